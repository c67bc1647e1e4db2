#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace orv::platform::portal {

// No file chooser answered: none is installed, or none can do what was asked.
class FileChooserUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file chooser was there but failed to show or answer; the message tells what happened.
class FileChooserFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What to ask the user for when opening: one file or several, or one folder.
struct OpenRequest {
    std::string title{};
    bool multiple = false;
    bool directory = false;
    // The window the dialog belongs to, in the portal's form ("x11:<hex id>"), or empty.
    std::string parentWindow{};

    bool operator==(const OpenRequest&) const = default;
};

// Where to save one file, offering `currentName` as its name.
struct SaveRequest {
    std::string title{};
    std::string currentName{};
    std::string parentWindow{};

    bool operator==(const SaveRequest&) const = default;
};

// The desktop's dialog for choosing files. Both calls block until the user answers (call them on the IO pool).
// A stop request closes the dialog and throws CancelledError. Throws FileChooserUnavailable when this chooser
// cannot be used here, FileChooserFailed when it failed.
class FileChooser {
  public:
    virtual ~FileChooser() = default;

    // The chosen files (or folder), in the order the dialog gave them; empty when the user cancelled.
    virtual std::vector<std::filesystem::path> open(const OpenRequest& request, std::stop_token stop) = 0;
    // The chosen path to save to; none when the user cancelled.
    virtual std::optional<std::filesystem::path> save(const SaveRequest& request, std::stop_token stop) = 0;
};

// The portal's form of a parent window: "x11:" and the X11 window id in lower-case hexadecimal, or empty when
// there is no X11 window (Wayland, no window yet).
std::string parentWindowOf(std::optional<std::uint64_t> x11Window);

}  // namespace orv::platform::portal
