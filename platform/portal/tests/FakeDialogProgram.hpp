#pragma once

// Fake "zenity" and "kdialog" programs for the tests: shell scripts in a folder of their own, which is all of PATH
// (so a real zenity or kdialog on the machine is never found), that write their arguments (NUL-separated) to
// "<name>.args", print "<name>.answer" and exit with the status in "<name>.status" (0 when there is none); with
// "<name>.hang" present they wait instead of answering. The scripts name the few tools they use by their paths.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/TempDir.hpp"

namespace orv::platform::portal::testing {

class FakeDialogPrograms {
  public:
    // `names`: the programs to provide; none makes a PATH on which no dialog program is found. PATH becomes their
    // folder alone; restored when the object goes.
    explicit FakeDialogPrograms(const std::vector<std::string>& names) {
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        for (const auto& name : names) {
            const auto script = folder_ / name;
            std::ofstream(script) << "#!/bin/sh\n"
                                     "dir=${0%/*}; me=${0##*/}\n"
                                     "printf '%s\\0' \"$@\" > \"$dir/$me.args\"\n"
                                     "[ -f \"$dir/$me.hang\" ] && exec /bin/sleep 30\n"
                                     "[ -f \"$dir/$me.answer\" ] && /bin/cat \"$dir/$me.answer\"\n"
                                     "[ -f \"$dir/$me.status\" ] && read -r s < \"$dir/$me.status\" && exit \"$s\"\n"
                                     "exit 0\n";
            ::chmod(script.c_str(), 0755);
        }
        ::setenv("PATH", folder_.path().c_str(), 1);
    }
    ~FakeDialogPrograms() { ::setenv("PATH", oldPath_.c_str(), 1); }

    void answer(const std::string& name, const std::string& text, int status = 0) {
        std::ofstream(folder_ / (name + ".answer"), std::ios::binary) << text;
        std::ofstream(folder_ / (name + ".status")) << status << "\n";
    }
    void hang(const std::string& name) { std::ofstream(folder_ / (name + ".hang")) << ""; }

    // The arguments of the program's last run; none before it ran.
    std::vector<std::string> arguments(const std::string& name) const {
        std::ifstream in(folder_ / (name + ".args"), std::ios::binary);
        if (!in)
            return {};
        const std::string all(std::istreambuf_iterator<char>(in), {});
        std::vector<std::string> arguments;
        std::string current;
        for (const char c : all) {
            if (c == '\0') {
                arguments.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        return arguments;
    }
    bool ran(const std::string& name) const { return std::filesystem::exists(folder_ / (name + ".args")); }

  private:
    orv::testing::TempDir folder_{"orveltide-dialogs"};
    std::string oldPath_;
};

}  // namespace orv::platform::portal::testing
