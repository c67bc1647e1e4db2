// The unmatched titles' lines and file: the lines earlier launches wrote are the lines of the same games now.
#include "services/pictures/UnmatchedTitles.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orv::services::pictures {
namespace {

using core::model::GameSystem;
using platform::hash::Sha256;

struct Kept {
    const char* id;
    const char* title;
    GameSystem system;
    const char* fingerprint;
    const char* line;  // as the file holds it
};

// Lines of a file an earlier launch wrote, in the file's order.
const Kept KEPT[] = {
    {"local-0123456789abcdef", "Alpha", GameSystem::NES, "fp-2",
     "5345ecc842451b8cd6f1de18ae41446b64a920fc71fee5fa8d4aeced5c34bc31"},
    {"local-0123456789abcdef", "Alpha", GameSystem::NES, "fp-1",
     "54e4b308f6d710b441f452ef6092f406e4479d3d3ce6d91fef315fa462ac8208"},
    {"local-fedcba9876543210", "Pok\u00e9mon \u30c9\u30e9\u30b4\u30f3", GameSystem::GBC, "fp-2",
     "e72dc45026be9b510a948435b815de090b346bb2f8825532edb7ae3736a5fb01"},
};

class UnmatchedTitlesTest : public ::testing::Test {
  protected:
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string text() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path file() const { return dir / "unmatched-titles.txt"; }

    orv::testing::TempDir dir;
    UnmatchedTitles titles{std::make_shared<platform::files::PosixFileSystem>(), [this] { return file(); }};
};

TEST_F(UnmatchedTitlesTest, AFileAnEarlierLaunchWroteKeepsItsGamesAndIsWrittenBackTheSame) {
    std::string earlier = "Orveltide unmatched titles 1\n";
    for (const Kept& kept : KEPT)
        earlier += std::string(kept.line) + "\n";
    write(earlier);

    const auto lines = titles.load();
    EXPECT_EQ(lines.size(), std::size(KEPT));
    for (const Kept& kept : KEPT) {
        SCOPED_TRACE(kept.line);
        const auto line = UnmatchedTitles::lineOf(kept.id, kept.title, kept.system, kept.fingerprint);
        EXPECT_EQ(Sha256::hexOf(line), kept.line);
        EXPECT_TRUE(lines.contains(line));
    }

    std::filesystem::remove(file());
    titles.save(lines);
    EXPECT_EQ(text(), earlier);
    titles.save({});
    EXPECT_EQ(text(), "Orveltide unmatched titles 1\n");
    EXPECT_TRUE(titles.load().empty());
}

TEST_F(UnmatchedTitlesTest, AFileOfAnythingButWholeLowerCaseDigestLinesKeepsNone) {
    const std::string good = std::string(KEPT[0].line) + "\n";
    const std::string upper = "5345ECC842451b8cd6f1de18ae41446b64a920fc71fee5fa8d4aeced5c34bc31\n";
    const std::pair<const char*, std::string> files[] = {
        {"another header", "Orveltide unmatched titles 2\n" + good},
        {"no header's end", "Orveltide unmatched titles 1"},
        {"an upper-case digit", "Orveltide unmatched titles 1\n" + good + upper},
        {"a digit short", "Orveltide unmatched titles 1\n" + good.substr(1)},
        {"a digit over", "Orveltide unmatched titles 1\n0" + good},
        {"a line cut short", "Orveltide unmatched titles 1\n" + good + good.substr(0, 64)},
        {"an empty line", "Orveltide unmatched titles 1\n\n" + good},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        write(text);
        EXPECT_TRUE(titles.load().empty());
    }
    write("Orveltide unmatched titles 1\n" + good);
    EXPECT_EQ(titles.load().size(), 1u);
}

}  // namespace
}  // namespace orv::services::pictures
