#pragma once

#include "core/model/TextForm.hpp"

#include <ostream>
#include <string>

namespace orv::core::addons {

// A pack the app knows of: its id and the name of the console whose music it carries (plain text such as
// "NES", compared as text).
struct KnownAddOn {
    std::string id;
    std::string console;

    bool operator==(const KnownAddOn&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const KnownAddOn& pack) {
    model::RecordText(out, "KnownAddOn").field("id", pack.id).field("console", pack.console);
    return out;
}

}  // namespace orv::core::addons
