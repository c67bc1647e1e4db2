/*
 * Reads text out of entry metadata; the pointer form of any_cast yields nullptr, not an exception,
 * for another type, even a stored const char*.
 */
#include "ui/navigation/NavEntry.hpp"

namespace orv::ui::navigation {

const std::string* metadataText(const NavMetadata& metadata, const std::string& name) {
    auto found = metadata.find(name);
    if (found == metadata.end())
        return nullptr;
    return std::any_cast<std::string>(&found->second);
}

}  // namespace orv::ui::navigation
