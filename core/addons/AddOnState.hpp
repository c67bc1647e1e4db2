#pragma once

#include "core/addons/AddOnProblem.hpp"
#include "core/addons/AddOnStatus.hpp"
#include "core/model/TextForm.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace orv::core::addons {

// The observable state of one pack. Every field is given by whoever builds a state.
struct AddOnState {
    std::string id;
    AddOnStatus status = AddOnStatus::NOT_INSTALLED;
    // The problem of the last failed install or uninstall; none after a success and while a new attempt runs.
    std::optional<AddOnProblem> problem;
    // Size of the pack file from the index; none until the index was read.
    std::optional<std::int64_t> bytes;
    // Size of the installed pack from the index; none when the index does not give it.
    std::optional<std::int64_t> installedBytes;
    // Bytes downloaded so far while DOWNLOADING; 0 in every other status.
    std::int64_t downloadedBytes = 0;
    // Share of verification and unpacking done, 0 to 1, while INSTALLING; none otherwise.
    std::optional<float> installProgress;

    bool operator==(const AddOnState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AddOnState& state) {
    model::RecordText(out, "AddOnState")
        .field("id", state.id)
        .field("status", state.status)
        .field("problem", state.problem)
        .field("bytes", state.bytes)
        .field("installedBytes", state.installedBytes)
        .field("downloadedBytes", state.downloadedBytes)
        .field("installProgress", state.installProgress);
    return out;
}

}  // namespace orv::core::addons
