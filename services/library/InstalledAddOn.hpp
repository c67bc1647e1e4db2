#pragma once

#include "core/model/TextForm.hpp"

#include <ostream>
#include <string>

namespace orv::services::library {

// One installed pack as the pack storage lists it: its folder's name and the version of its addon.json.
struct InstalledAddOn {
    std::string id;
    std::string version;

    bool operator==(const InstalledAddOn&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const InstalledAddOn& pack) {
    core::model::RecordText(out, "InstalledAddOn").field("id", pack.id).field("version", pack.version);
    return out;
}

}  // namespace orv::services::library
