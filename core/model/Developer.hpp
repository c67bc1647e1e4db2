#pragma once

#include <ostream>
#include <string>

#include "core/model/TextForm.hpp"

namespace orv::core::model {

// A game's developer; the id is a slug of the name.
struct Developer {
    std::string id;
    std::string name;

    bool operator==(const Developer&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Developer& p) {
    RecordText(out, "Developer").field("id", p.id).field("name", p.name);
    return out;
}

}  // namespace orv::core::model
