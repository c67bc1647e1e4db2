#pragma once

#include "core/addons/AddOnProblem.hpp"
#include "core/model/TextForm.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace orv::core::addons {

// A finished install or uninstall, shown once. `number` counts results from 1 in a run, so two results of the
// same pack and outcome are different values.
struct AddOnResult {
    std::string id;
    // None when the job succeeded.
    std::optional<AddOnProblem> problem;
    std::int64_t number = 0;
    bool uninstalled = false;

    bool operator==(const AddOnResult&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AddOnResult& result) {
    model::RecordText(out, "AddOnResult")
        .field("id", result.id)
        .field("problem", result.problem)
        .field("number", result.number)
        .field("uninstalled", result.uninstalled);
    return out;
}

}  // namespace orv::core::addons
