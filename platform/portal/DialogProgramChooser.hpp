#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/portal/FileChooser.hpp"

namespace orv::platform::portal {

// Which stand-alone dialog program a DialogProgramChooser runs.
enum class DialogProgram { ZENITY, KDIALOG };

// A file chooser that runs "zenity" or "kdialog" from PATH, without a shell: the title and the names are single
// arguments, never parsed. Exit 0 is a choice (one absolute path a line on standard output), 1 a cancel, any
// other end a failure; a program that is not installed is FileChooserUnavailable. Standard output is read up
// to MAX_OUTPUT_BYTES; a program that writes more is stopped and counts as failed. A stop request ends the
// program. Thread affinity: any thread.
class DialogProgramChooser final : public FileChooser {
  public:
    static constexpr std::size_t MAX_OUTPUT_BYTES = 1 << 20;

    explicit DialogProgramChooser(DialogProgram program);

    std::vector<std::filesystem::path> open(const OpenRequest& request, std::stop_token stop) override;
    std::optional<std::filesystem::path> save(const SaveRequest& request, std::stop_token stop) override;

  private:
    std::vector<std::filesystem::path> run(const std::vector<std::string>& arguments, std::stop_token stop) const;

    DialogProgram program_;
};

}  // namespace orv::platform::portal
