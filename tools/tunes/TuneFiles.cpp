/*
 * Renders each built-in score with the driver its chip selects and pairs the bytes with the tune's
 * name and playing time, either in memory or also written to a folder.
 */
#include "tools/tunes/TuneFiles.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "tools/tunes/Drivers.hpp"
#include "tools/tunes/Tunes.hpp"

namespace orv::tools::tunes {

namespace {

constexpr double FRAMES_PER_SECOND = 60.0;

std::vector<uint8_t> render(const TuneScore& score) {
    switch (score.chip) {
        case Chip::NES_APU:
            return makeNesTune(score);
        case Chip::GAME_BOY:
            return makeGameBoyTune(score);
        case Chip::SN76489:
            return makeSn76489Tune(score);
    }
    // Reached only when chip holds none of the enumerators.
    return {};
}

}  // namespace

std::vector<TuneFile> makeTuneFiles() {
    std::vector<TuneFile> files;
    for (const TuneScore& score : builtInTunes()) {
        files.push_back({.fileName = score.fileName,
                         .title = score.title,
                         .chip = score.chip,
                         .seconds = arrange(score).totalFrames / FRAMES_PER_SECOND,
                         .bytes = render(score)});
    }
    return files;
}

std::vector<TuneFile> writeTuneFiles(const std::filesystem::path& folder) {
    platform::files::PosixFileSystem fileSystem;
    fileSystem.createDirectories(folder);
    // All tunes are rendered before the first is written, so a score that throws leaves the files
    // already in the folder untouched.
    std::vector<TuneFile> files = makeTuneFiles();
    for (const TuneFile& file : files)
        fileSystem.writeAtomically(folder / file.fileName, file.bytes, ".part");
    return files;
}

}  // namespace orv::tools::tunes
