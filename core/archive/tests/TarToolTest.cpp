// Archives that GNU tar makes while the test runs, in its ustar, gnu and pax formats: the reader must give the same
// regular files with the same paths and bytes from each, long names and folders included.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/TarReader.hpp"
#include "core/archive/XzReader.hpp"
#include "testing/RunProgram.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::archive {
namespace {

using orv::testing::runProgram;
using orv::testing::TempDir;

using Files = std::map<std::string, std::string>;

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pack's files, relative to the folder that is archived. Every path of more than 100 bytes has a "/" that lets
// ustar split it into prefix and name; `singleLongName` adds a file whose own name is 150 bytes long, which only
// the gnu and pax formats can hold.
Files packFiles(bool singleLongName) {
    std::string bytes513(513, '\0');
    for (size_t i = 0; i < bytes513.size(); ++i) {
        bytes513[i] = static_cast<char>(i * 31);
    }
    Files files{
        {"pack/addon.json", "{\"id\": \"demo\"}\n"},
        {"pack/empty.txt", ""},
        {"pack/nsf/a.nsf", std::string(512, 'n')},
        {"pack/nsf/b.nsf", bytes513},
        {"pack/" + std::string(60, 'd') + "/" + std::string(50, 'e') + "/track.spc", std::string(3000, 's')},
        {"pack/gsf/deep/er/still/Sound Test (v1.1).minigsf", "tags"},
    };
    if (singleLongName) {
        files.emplace("pack/" + std::string(150, 'l') + ".vgz", "long");
    }
    return files;
}

void createFiles(const TempDir& dir, const Files& files) {
    for (const auto& [path, data] : files) {
        const std::filesystem::path file = dir.path() / "tree" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
}

// The archive of the folder "pack" that GNU tar writes in `format`; `compress` adds "--xz" (tar runs the xz tool).
std::vector<uint8_t> tarOf(const TempDir& dir, const std::string& format, bool compress = false) {
    const std::filesystem::path archive = dir / ("pack-" + format + (compress ? ".tar.xz" : ".tar"));
    std::vector<std::string> arguments{"tar",       "--format=" + format, "--sort=name",        "--owner=0",
                                       "--group=0", "--numeric-owner",    "--mtime=@1700000000"};
    if (compress) {
        arguments.push_back("--xz");
    }
    arguments.insert(arguments.end(), {"-C", (dir.path() / "tree").string(), "-cf", archive.string(), "pack"});
    EXPECT_EQ(runProgram(arguments), 0);
    return readFile(archive);
}

TarReader::Source piecesOf(std::vector<uint8_t> bytes, size_t pieceSize) {
    auto state = std::make_shared<std::pair<std::vector<uint8_t>, size_t>>(std::move(bytes), 0);
    return [state, pieceSize]() -> std::optional<std::vector<uint8_t>> {
        auto& [all, at] = *state;
        if (at == all.size()) {
            return std::nullopt;
        }
        const size_t n = std::min(pieceSize, all.size() - at);
        std::vector<uint8_t> piece(all.begin() + static_cast<std::ptrdiff_t>(at),
                                   all.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return piece;
    };
}

Files walk(TarReader& reader) {
    Files files;
    while (std::optional<TarReader::Entry> entry = reader.next()) {
        const std::vector<uint8_t> data = reader.read();
        EXPECT_EQ(static_cast<int64_t>(data.size()), entry->size);
        EXPECT_TRUE(files.emplace(entry->path, std::string(data.begin(), data.end())).second) << entry->path;
    }
    return files;
}

TEST(TarReaderWithGnuTar, ReadsTheSameFilesFromEveryFormat) {
    struct Case {
        std::string format;
        bool singleLongName;
    };
    for (const Case& c : {Case{"ustar", false}, Case{"gnu", true}, Case{"pax", true}}) {
        SCOPED_TRACE(c.format);
        const TempDir dir("orveltide-tar");
        const Files files = packFiles(c.singleLongName);
        createFiles(dir, files);
        const std::vector<uint8_t> tar = tarOf(dir, c.format);
        for (const size_t pieceSize : {size_t{1000}, size_t{65536}}) {
            SCOPED_TRACE(pieceSize);
            TarReader reader(piecesOf(tar, pieceSize));
            EXPECT_EQ(walk(reader), files);
        }
    }
}

TEST(TarReaderWithGnuTar, ReadsATarXzThroughTheXzReader) {
    // The path a pack takes: GNU tar, compressed by the xz tool, read by the xz reader and then the tar reader.
    const TempDir dir("orveltide-tar");
    const Files files = packFiles(true);
    createFiles(dir, files);
    auto xz = std::make_shared<XzReader>(
        [bytes = tarOf(dir, "pax", true), done = false]() mutable {
            std::vector<uint8_t> piece;
            if (!done) {
                piece = std::move(bytes);
                done = true;
            }
            return piece;
        },
        64 * 1024 * 1024);
    TarReader reader([xz] { return xz->next(); });
    EXPECT_EQ(walk(reader), files);
    // The zero blocks after the end and the xz index are the caller's to drain.
    while (xz->next()) {
    }
}

}  // namespace
}  // namespace orv::core::archive
