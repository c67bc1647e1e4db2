#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::model {

// A composer: the id is a slug of the stored name; `name` is the name shown in the app language and
// `alternateNames` the composer's other names.
struct Composer {
    std::string id;
    std::string name;
    std::vector<std::string> alternateNames;

    bool operator==(const Composer&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Composer& c) {
    RecordText(out, "Composer").field("id", c.id).field("name", c.name).field("alternateNames", c.alternateNames);
    return out;
}

}  // namespace orv::core::model
