// Writes the first inputs of the fuzz targets whose files the code base can make: zip archives as the zip fixtures
// of the tests make them and PSF-family files from the music makers. scripts/fuzz runs it into build/fuzz/seeds;
// each target's folder there seeds its corpus while that is empty.
//   fuzz-seeds <folder>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/archive/ZlibGlue.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/ZipFixture.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
namespace music = orv::shared::music;
namespace testing = orv::testing;

void write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + (folder / name).string());
    }
}

void zipSeeds(const std::filesystem::path& folder) {
    const Bytes song = music::makeNsf({});
    write(folder, "deflated",
          testing::FixtureZip{.entries = {{.name = "pack/nsf/song.nsf", .data = song},
                                          {.name = "pack/addon.json", .data = testing::bytesOf("{\"id\": \"x\"}")}}}
              .bytes());
    write(folder, "stored", testing::FixtureZip{.entries = {{.name = "song.nsf", .data = song, .method = 0}}}.bytes());
    write(
        folder, "descriptor",
        testing::FixtureZip{.entries = {{.name = "a/", .data = {}, .method = 0},
                                        {.name = "a/b.txt", .data = testing::bytesOf("text"), .descriptorStyle = true}},
                            .comment = "made for the fuzzer"}
            .bytes());
}

void psfSeeds(const std::filesystem::path& folder) {
    // Every input is read three ways: as a PSF file, after its first byte as raw deflate data, and as a gzip member.
    write(folder, "gsf", music::makeGsf({.tags = {.title = "T", .length = "1:30"}}));
    write(folder, "minigsf", music::makeMiniGsf({}));
    write(folder, "stored",
          testing::psf({1, 2, 3, 4}, testing::storedZlib(music::makeNsf({})), testing::bytesOf("[TAG]a=b")));
    Bytes deflated{0x07};
    const Bytes raw = testing::rawDeflate(music::makeNsf({}));
    deflated.insert(deflated.end(), raw.begin(), raw.end());
    write(folder, "deflate", deflated);
    write(folder, "gzip", orv::core::archive::platformGzip(testing::bytesOf("a program")));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz-seeds <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    zipSeeds(folder / "zip");
    psfSeeds(folder / "psf");
    return 0;
}
