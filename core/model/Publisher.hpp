#pragma once

#include <ostream>
#include <string>

#include "core/model/TextForm.hpp"

namespace orv::core::model {

// A game's publisher; the id is a slug of the name.
struct Publisher {
    std::string id;
    std::string name;

    bool operator==(const Publisher&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Publisher& p) {
    RecordText(out, "Publisher").field("id", p.id).field("name", p.name);
    return out;
}

}  // namespace orv::core::model
