#include "platform/kss/FmNotice.hpp"

#include <cstdio>

namespace orv::platform::kss {

void reportFmNotEmulated(std::uint8_t deviceFlags, bool& reported) {
    if (reported || (deviceFlags & KSS_FM_FLAGS) == 0) {
        return;
    }
    reported = true;
    std::printf(
        "Orveltide warning: this MSX music file uses FM sound (MSX-MUSIC or MSX-AUDIO), which is not "
        "emulated; its PSG and SCC parts play\n");
    std::fflush(stdout);
}

}  // namespace orv::platform::kss
