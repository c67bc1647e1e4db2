#include "linux/AppFolders.hpp"

#include "platform/errors/StateError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include "platform/files/IoError.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace orv::linux {
namespace {

namespace fs = std::filesystem;

// An environment the test can change between calls; counts the lookups.
struct FakeEnvironment {
    std::map<std::string, std::string> variables;
    std::atomic<int> lookups = 0;

    EnvironmentLookup lookup() {
        return [this](const std::string& name) -> std::optional<std::string> {
            ++lookups;
            const auto found = variables.find(name);
            if (found == variables.end())
                return std::nullopt;
            return found->second;
        };
    }
};

class AppFoldersTest : public ::testing::Test {
  protected:
    AppFolders make() { return AppFolders(std::make_shared<platform::files::PosixFileSystem>(), environment.lookup()); }

    testing::TempDir temp;
    FakeEnvironment environment;
};

TEST_F(AppFoldersTest, RootIsUnderXdgDataHomeAndPrivate) {
    environment.variables = {{"XDG_DATA_HOME", temp.path().string()}, {"HOME", "/nonexistent-home"}};
    AppFolders folders = make();
    const fs::path root = folders.root();
    EXPECT_EQ(root, temp / "orveltide");
    struct stat info {};
    ASSERT_EQ(::stat(root.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AppFoldersTest, RootRules) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string expectedUnderTemp;
    };
    const std::string t = temp.path().string();
    const std::vector<Case> cases = {
        {{{"ORVELTIDE_HOME", t + "/own"}, {"XDG_DATA_HOME", t + "/xdg"}, {"HOME", t + "/home"}}, "own"},
        {{{"ORVELTIDE_HOME", "relative"}, {"XDG_DATA_HOME", t + "/xdg"}}, "xdg/orveltide"},
        {{{"XDG_DATA_HOME", "relative/xdg"}, {"HOME", t + "/home"}}, "home/.local/share/orveltide"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", t + "/home"}}, "home/.local/share/orveltide"},
    };
    for (const auto& c : cases) {
        environment.variables = c.variables;
        AppFolders folders = make();
        EXPECT_EQ(folders.root(), temp / c.expectedUnderTemp) << c.expectedUnderTemp;
        EXPECT_TRUE(fs::is_directory(temp / c.expectedUnderTemp));
    }
}

TEST_F(AppFoldersTest, CacheRulesAndThePrivateCacheFolder) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string cacheUnderTemp;  // empty: no cache folder
    };
    const std::string t = temp.path().string();
    const std::vector<Case> cases = {
        {{{"ORVELTIDE_HOME", t + "/own"}, {"XDG_CACHE_HOME", t + "/xdg"}, {"HOME", t + "/home"}}, "own/cache"},
        {{{"ORVELTIDE_HOME", "relative"}, {"XDG_CACHE_HOME", t + "/xdg"}}, "xdg/orveltide"},
        {{{"XDG_CACHE_HOME", "relative/xdg"}, {"HOME", t + "/home"}}, "home/.cache/orveltide"},
        {{{"XDG_CACHE_HOME", ""}, {"HOME", t + "/home"}, {"XDG_DATA_HOME", t + "/data"}}, "home/.cache/orveltide"},
        {{{"HOME", "relative"}, {"XDG_DATA_HOME", t + "/data"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cacheUnderTemp);
        environment.variables = c.variables;
        AppFolders folders = make();
        if (c.cacheUnderTemp.empty()) {
            EXPECT_THROW(folders.cacheFolder("emblems"), platform::errors::StateError);
            continue;
        }
        EXPECT_EQ(folders.cacheFolder("emblems"), temp / c.cacheUnderTemp / "emblems");
        EXPECT_TRUE(fs::is_directory(temp / c.cacheUnderTemp / "emblems"));
        struct stat info {};
        ASSERT_EQ(::stat((temp / c.cacheUnderTemp).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // Asked again, it is there.
        EXPECT_EQ(folders.cacheFolder("emblems"), temp / c.cacheUnderTemp / "emblems");
    }
}

TEST_F(AppFoldersTest, NoFolderFailsAndTheNextCallTriesAgain) {
    environment.variables = {{"HOME", "relative"}};
    AppFolders folders = make();
    try {
        folders.root();
        FAIL() << "no root expected";
    } catch (const platform::errors::StateError& e) {
        EXPECT_STREQ(e.what(), "No Application Support folder");
    }
    EXPECT_THROW(folders.folder("add-ons"), platform::errors::StateError);

    environment.variables = {{"HOME", temp.path().string()}};
    EXPECT_EQ(folders.root(), temp / ".local/share/orveltide");
    // Found once, kept: a changed environment no longer matters.
    environment.variables.clear();
    EXPECT_EQ(folders.root(), temp / ".local/share/orveltide");
}

TEST_F(AppFoldersTest, FolderMakesEveryLevelAndCanBeAskedAgain) {
    environment.variables = {{"ORVELTIDE_HOME", (temp / "root").string()}};
    AppFolders folders = make();
    const fs::path nested = folders.folder("a/b");
    EXPECT_EQ(nested, temp / "root/a/b");
    EXPECT_TRUE(fs::is_directory(temp / "root/a"));
    EXPECT_TRUE(fs::is_directory(nested));

    const fs::path first = folders.folder("fetched-artwork");
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_EQ(folders.folder("fetched-artwork"), first);
}

TEST_F(AppFoldersTest, FileInTheWayOfAFolderFails) {
    environment.variables = {{"ORVELTIDE_HOME", (temp / "root").string()}};
    AppFolders folders = make();
    { std::ofstream(folders.root() / "add-ons") << "x"; }
    EXPECT_THROW(folders.folder("add-ons"), platform::files::IoError);
}

TEST_F(AppFoldersTest, BackupMarkIsSetWhereSupportedAndNeverFails) {
    environment.variables = {{"ORVELTIDE_HOME", (temp / "root").string()}};
    AppFolders folders = make();
    const fs::path folder = folders.folder("add-ons");
    char value[16] = {};
    const ssize_t length = ::getxattr(folder.c_str(), "user.xdg.robots.backup", value, sizeof(value));
    if (length >= 0)
        EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), "false");
    else
        EXPECT_EQ(errno, ENOTSUP) << "the mark is missing on a file system that supports it";

    const fs::path missing = temp / "root/not-there";
    AppFolders::excludeFromBackup(missing);
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(AppFoldersTest, RootIsFoundOnceUnderConcurrentReaders) {
    environment.variables = {{"ORVELTIDE_HOME", (temp / "root").string()}};
    AppFolders folders = make();
    std::vector<fs::path> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&folders, &slot] { slot = folders.root(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& path : seen)
        EXPECT_EQ(path, temp / "root");
    EXPECT_EQ(environment.lookups.load(), 1);
}

TEST_F(AppFoldersTest, FreeBytesOfTheRootsVolume) {
    environment.variables = {{"ORVELTIDE_HOME", (temp / "root").string()}};
    AppFolders folders = make();
    const auto free = folders.freeBytes();
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
}

}  // namespace
}  // namespace orv::linux
