#include "services/library/DecoderProbe.hpp"

#include "playback/api/AudioDecodeException.hpp"

#include <utility>

namespace orv::services::library {

namespace {

using core::catalog::InspectedSoundtrack;
using core::catalog::InspectedTrack;

class ProbeFileInspector final : public core::catalog::SoundtrackFileInspector {
  public:
    explicit ProbeFileInspector(Probe probe) : probe_(std::move(probe)) {}

    std::optional<InspectedSoundtrack> inspect(std::span<const std::uint8_t> bytes, std::string* whyNot) override {
        playback::api::SourceInfo info;
        try {
            info = probe_(bytes);
        } catch (const playback::api::AudioDecodeException& error) {
            if (whyNot)
                *whyNot = error.what();
            return std::nullopt;
        }
        if (info.tracks.empty()) {
            if (whyNot)
                *whyNot = "it holds no track";
            return std::nullopt;
        }
        const auto& first = info.tracks.front();
        InspectedSoundtrack soundtrack{first.album, first.author, first.system, {}};
        soundtrack.tracks.reserve(info.tracks.size());
        for (const auto& track : info.tracks)
            soundtrack.tracks.push_back(InspectedTrack{track.title, track.lengthMs, track.fadeMs});
        return soundtrack;
    }

  private:
    const Probe probe_;
};

}  // namespace

std::shared_ptr<core::catalog::SoundtrackFileInspector> probeInspector(Probe probe) {
    return std::make_shared<ProbeFileInspector>(std::move(probe));
}

}  // namespace orv::services::library
