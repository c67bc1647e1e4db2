#include "machines/msx/KssMachineChoice.hpp"

#include <atomic>
#include <string>

#include "machines/msx/GmeKssMachine.hpp"
#include "machines/msx/MsxMusicMachine.hpp"
#include "platform/log/ProcessLog.hpp"

namespace orv::machines::msx {

std::unique_ptr<driver::MusicMachine> openKssMachine(std::span<const std::uint8_t> file, std::int32_t sampleRate) {
    std::string why;
    if (std::unique_ptr<MsxMusicMachine> ours = MsxMusicMachine::open(file, sampleRate, why)) {
        return ours;
    }
    std::unique_ptr<driver::MusicMachine> fallback = GmeKssMachine::open(file, sampleRate);
    static std::atomic<bool> reported{false};
    if (fallback != nullptr && !reported.exchange(true)) {
        platform::log::processLog().warn("an MSX music file plays on game-music-emu's machine: " + why);
    }
    return fallback;
}

}  // namespace orv::machines::msx
