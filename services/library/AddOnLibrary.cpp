#include "services/library/AddOnLibrary.hpp"

#include "platform/text/Utf16.hpp"

#include <algorithm>

namespace orv::services::library {

std::string AddOnLibrary::version() {
    std::vector<InstalledAddOn> packs = installed();
    std::stable_sort(packs.begin(), packs.end(), [](const InstalledAddOn& a, const InstalledAddOn& b) {
        return platform::text::compareUtf16(a.id, b.id) < 0;
    });
    std::string text;
    for (const auto& pack : packs) {
        if (!text.empty())
            text += ';';
        text += pack.id;
        text += ':';
        text += pack.version;
    }
    return text;
}

}  // namespace orv::services::library
