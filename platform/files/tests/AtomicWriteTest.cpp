#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/FileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"

#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace orv::platform::files {
namespace {

std::string readText(FileSystem& fileSystem, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = fileSystem.read(file, 1 << 20);
    return std::string(bytes.begin(), bytes.end());
}

class AtomicWriteTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir_;
    PosixFileSystem fileSystem_;
};

TEST_F(AtomicWriteTest, CreatesOrReplacesTheTargetAndLeavesNoTemporary) {
    const auto target = dir_ / "playback-queue.txt";
    fileSystem_.writeAtomically(target, asBytes("first"));
    EXPECT_EQ(readText(fileSystem_, target), "first");
    fileSystem_.writeAtomically(target, asBytes("second, longer"), ".new");
    EXPECT_EQ(readText(fileSystem_, target), "second, longer");
    fileSystem_.writeAtomically(target, asBytes(""));
    EXPECT_EQ(readText(fileSystem_, target), "");
    ASSERT_TRUE(fileSystem_.list(dir_.path()).has_value());
    EXPECT_EQ(*fileSystem_.list(dir_.path()), std::vector<std::filesystem::path>{target});
}

// Whatever someone left at the names a save could use, the save writes a file of its own and nothing else:
// what a link points to stays as it was, a FIFO does not hold the save, and the entry itself is left.
// Staged files change no target until they are replaced together; a sync that fails first leaves every target as
// it was, a rename that fails leaves those before it in place; no temporary stays either way.
TEST_F(AtomicWriteTest, StagedFilesReplaceTheirTargetsTogetherOrNotAtAll) {
    struct Case {
        std::string name;
        FileOperation failing;
        int nth;
        std::vector<std::string> expected;  // the three targets' texts afterwards
    };
    const std::vector<Case> cases = {
        {"all in place", FileOperation::SYNC, 0, {"new a", "new b", "new c"}},
        {"the first sync fails", FileOperation::SYNC, 1, {"old a", "", ""}},
        {"the second rename fails", FileOperation::RENAME, 2, {"new a", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::testing::TempDir folder;
        auto faulty = std::make_shared<FaultyFileSystem>(std::make_shared<PosixFileSystem>());
        fileSystem_.write(folder / "a.nsf", asBytes("old a"));
        std::vector<FileSystem::StagedFile> staged;
        for (const std::string name : {"a", "b", "c"})
            staged.push_back(faulty->stageReplacement(folder / (name + ".nsf"), asBytes("new " + name)));
        EXPECT_EQ(readText(fileSystem_, folder / "a.nsf"), "old a");
        EXPECT_FALSE(fileSystem_.metadata(folder / "b.nsf"));
        faulty->failNth(c.failing, c.nth);
        if (c.nth == 0) {
            faulty->replaceStaged(staged);
            EXPECT_EQ(faulty->calls(FileOperation::SYNC), 2);
        } else {
            EXPECT_THROW(faulty->replaceStaged(staged), IoError);
        }
        std::vector<std::string> texts;
        for (const std::string name : {"a", "b", "c"}) {
            const auto target = folder / (name + ".nsf");
            texts.push_back(fileSystem_.metadata(target) ? readText(fileSystem_, target) : "");
        }
        EXPECT_EQ(texts, c.expected);
        std::vector<std::filesystem::path> left =
            fileSystem_.list(folder.path()).value_or(std::vector<std::filesystem::path>{});
        EXPECT_TRUE(
            std::none_of(left.begin(), left.end(), [](const auto& path) { return path.extension() == ".part"; }));
    }
}

TEST_F(AtomicWriteTest, WhatLiesAtTheTemporaryNamesIsNeverFollowedOrOpened) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path& at)> plant;
    };
    const auto victim = dir_ / "victim.txt";
    const std::vector<Case> cases = {
        {"a symbolic link to another file",
         [&](const std::filesystem::path& at) { std::filesystem::create_symlink(victim, at); }},
        {"a dangling symbolic link",
         [&](const std::filesystem::path& at) { std::filesystem::create_symlink(dir_ / "nowhere", at); }},
        {"a FIFO no one reads", [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a stale regular file", [&](const std::filesystem::path& at) { fileSystem_.write(at, asBytes("stale")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::testing::TempDir folder;
        fileSystem_.write(victim, asBytes("precious"));
        const auto target = folder / "orveltide-favorites-2026-12-16.xml";
        for (const std::string suffix : {".part", ".new"}) {
            c.plant(folder / (target.filename().string() + suffix));
        }
        fileSystem_.writeAtomically(target, asBytes("<favorites/>"));
        fileSystem_.writeAtomically(target, asBytes("<favorites>2</favorites>"), ".new");
        EXPECT_EQ(readText(fileSystem_, victim), "precious");
        EXPECT_FALSE(fileSystem_.metadata(dir_ / "nowhere").has_value());
        EXPECT_TRUE(fileSystem_.metadata(target)->isRegularFile);
        EXPECT_EQ(readText(fileSystem_, target), "<favorites>2</favorites>");
        for (const std::string suffix : {".part", ".new"}) {
            const auto planted = fileSystem_.metadata(folder / (target.filename().string() + suffix));
            ASSERT_TRUE(planted.has_value()) << "what was there stays";
            if (planted->isRegularFile) {
                EXPECT_EQ(readText(fileSystem_, folder / (target.filename().string() + suffix)), "stale");
            }
        }
        EXPECT_EQ(fileSystem_.list(folder.path())->size(), 3u) << "no temporary of ours is left";
    }
}

TEST_F(AtomicWriteTest, ALinkAtTheTargetIsReplacedNotFollowed) {
    const auto victim = dir_ / "victim.txt";
    fileSystem_.write(victim, asBytes("precious"));
    const auto target = dir_ / "export.m3u";
    std::filesystem::create_symlink(victim, target);
    fileSystem_.writeAtomically(target, asBytes("#EXTM3U\n"));
    EXPECT_EQ(readText(fileSystem_, victim), "precious");
    EXPECT_FALSE(fileSystem_.metadata(target)->isSymlink);
    EXPECT_EQ(readText(fileSystem_, target), "#EXTM3U\n");
}

TEST_F(AtomicWriteTest, TheTemporaryOfTheLongestNameStillFits) {
    // 85 three-byte characters: 255 bytes, the longest name; the temporary's cut must not split one.
    std::string name;
    for (int i = 0; i < 85; ++i) {
        name += "\xE3\x81\x82";
    }
    const auto target = dir_ / name;
    fileSystem_.writeAtomically(target, asBytes("long"));
    EXPECT_EQ(readText(fileSystem_, target), "long");
    EXPECT_EQ(*fileSystem_.list(dir_.path()), std::vector<std::filesystem::path>{target});
}

TEST_F(AtomicWriteTest, LeftoversOfAKilledWriteGoAtTheNextOpenAndNothingElse) {
    const std::string token = ".0123456789abcdef";
    fileSystem_.write(dir_ / "song.nsf", asBytes("kept"));
    // Temporaries of ours, as a write killed before its rename leaves them.
    fileSystem_.writeNew(dir_ / ("song.nsf" + token + ".part"), asBytes("half"));
    fileSystem_.writeNew(dir_ / ("b.m3u" + token + ".part"), asBytes("half"));
    // Not ours: other programs' partial files, other suffixes, names that only look alike, a folder.
    const std::vector<std::string> foreign = {"song.nsf.part",
                                              "b.m3u.part",
                                              ".part",
                                              token + ".part",
                                              "song.nsf" + token + ".new",
                                              "song.nsf.0123456789ABCDEF.part",
                                              "song.nsf.0123456789abcde.part",
                                              "song.nsf_0123456789abcdef.part"};
    for (const std::string& name : foreign) {
        fileSystem_.write(dir_ / name, asBytes("foreign"));
    }
    fileSystem_.createDirectories(dir_ / ("folder" + token + ".part"));
    fileSystem_.removeLeftovers(dir_.path(), ".part");
    std::vector<std::filesystem::path> expected = {dir_ / ("folder" + token + ".part"), dir_ / "song.nsf"};
    for (const std::string& name : foreign) {
        expected.push_back(dir_ / name);
        EXPECT_EQ(readText(fileSystem_, dir_ / name), "foreign") << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*fileSystem_.list(dir_.path()), expected);
    fileSystem_.removeLeftovers(dir_ / "missing", ".part");  // no folder: nothing to do
}

TEST_F(AtomicWriteTest, LeftoversOfOneTargetGoAndThoseOfItsNeighboursStay) {
    const std::string token = ".fedcba9876543210";
    fileSystem_.writeNew(dir_ / ("settings" + token + ".new"), asBytes("half"));
    fileSystem_.writeNew(dir_ / ("queue" + token + ".new"), asBytes("being written by another store"));
    fileSystem_.removeLeftoversOf(dir_ / "settings", ".new");
    EXPECT_EQ(*fileSystem_.list(dir_.path()), std::vector<std::filesystem::path>{dir_ / ("queue" + token + ".new")});
}

TEST_F(AtomicWriteTest, WriteNewMakesOnlyNewFiles) {
    const auto file = dir_ / "fresh";
    fileSystem_.writeNew(file, asBytes("one"), WriteSync::FSYNC);
    EXPECT_EQ(readText(fileSystem_, file), "one");
    EXPECT_THROW(fileSystem_.writeNew(file, asBytes("two")), IoError);
    EXPECT_EQ(readText(fileSystem_, file), "one");
}

TEST_F(AtomicWriteTest, FailureWhereTheTemporaryCannotBeMadeLeavesNothing) {
    const auto target = dir_ / "missing-folder" / "file";
    try {
        fileSystem_.writeAtomically(target, asBytes("x"));
        FAIL() << "expected an IoError";
    } catch (const IoError& error) {
        EXPECT_TRUE(error.isNotFound()) << error.what();
    }
    EXPECT_EQ(fileSystem_.list(dir_.path())->size(), 0u);
}

TEST_F(AtomicWriteTest, RenameOntoAFolderFailsAndRemovesTheTemporary) {
    const auto target = dir_ / "busy";
    fileSystem_.createDirectories(target / "inside");
    EXPECT_THROW(fileSystem_.writeAtomically(target, asBytes("x")), IoError);
    EXPECT_EQ(*fileSystem_.list(dir_.path()), std::vector<std::filesystem::path>{target});
    EXPECT_TRUE(fileSystem_.metadata(target / "inside")->isDirectory);
}

TEST_F(AtomicWriteTest, RefusesSuffixesThatAreNoNamePart) {
    for (const std::string suffix : {"", "/x", "/"}) {
        SCOPED_TRACE(suffix);
        EXPECT_THROW(fileSystem_.writeAtomically(dir_ / "f", asBytes("x"), suffix), std::invalid_argument);
    }
    EXPECT_EQ(fileSystem_.list(dir_.path())->size(), 0u);
}

}  // namespace
}  // namespace orv::platform::files
