#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

namespace orv::platform::portal {

// Shows `file` to the user in the desktop's file manager: org.freedesktop.FileManager1's ShowItems opens its folder
// with the file selected; without a file manager on the session bus, the desktop portal's OpenURI.OpenDirectory
// opens the folder (the portal is handed the open file, never a path it would trust) and is waited for: when it asks
// the user for a program (it knows none, or none it may start unasked), the answer comes once the user chose or
// cancelled. `parentWindow` is the portal's parent-window text ("x11:<hex>" or ""). False when neither could show it:
// no file manager and no portal, a portal that answered with a cancel or a failure, or one that went away unanswered.
// A stop request closes the portal's question and throws CancelledError.
// Thread affinity: any thread; blocks for the bus calls and the user's answer (the IO pool).
bool showInFileManager(const std::filesystem::path& file, const std::string& parentWindow, std::stop_token stop);

}  // namespace orv::platform::portal
