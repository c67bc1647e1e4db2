// orveltide-tunes: writes the built-in tunes into a folder (by default assets/nsf of the source tree).
//   orveltide-tunes [folder]
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/tunes/TuneFiles.hpp"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: orveltide-tunes [folder]\n");
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? std::filesystem::path(argv[1]) : ORV_DEFAULT_TUNES_FOLDER;
    try {
        for (const auto& file : orv::tools::tunes::writeTuneFiles(folder))
            std::printf("%s  %.1f s  %zu bytes  \"%s\"\n", (folder / file.fileName).c_str(), file.seconds,
                        file.bytes.size(), file.title.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orveltide-tunes: %s\n", error.what());
        return 1;
    }
    return 0;
}
