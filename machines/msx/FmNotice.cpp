#include "machines/msx/FmNotice.hpp"

#include "platform/log/ProcessLog.hpp"

namespace orv::machines::msx {

void reportFmNotEmulated(std::uint8_t deviceFlags, bool& reported) {
    if (reported || (deviceFlags & KSS_FM_FLAGS) == 0) {
        return;
    }
    reported = true;
    platform::log::processLog().warn(
        "this MSX music file uses FM sound (MSX-MUSIC or MSX-AUDIO), which is not emulated; its PSG and SCC parts "
        "play");
}

}  // namespace orv::machines::msx
