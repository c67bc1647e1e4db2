#include "platform/concurrent/CancelledError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "services/pictures/TitleScreenFinder.hpp"
#include "testing/KernelState.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace orv::services::pictures {
namespace {

namespace Names = TitleScreenNames;
using core::model::GameSystem;

const std::string BASE = "https://pictures.test/";
const std::string NES = "Nintendo_-_Nintendo_Entertainment_System";
const std::string FDS = "Nintendo_-_Family_Computer_Disk_System";
const std::string GB = "Nintendo_-_Game_Boy";
const std::string GBC = "Nintendo_-_Game_Boy_Color";
const std::string R1 = "1111111111111111111111111111111111111111";
const std::string R2 = "2222222222222222222222222222222222222222";
const std::string R3 = "3333333333333333333333333333333333333333";
const std::string R4 = "4444444444444444444444444444444444444444";

// Lists a test sets by folder, counting how often each is read.
class Lists {
  public:
    std::map<std::string, std::string> texts;

    TitleScreenFinder::ListSource source() {
        return [this](const std::string& folder, std::stop_token) -> std::optional<std::string> {
            const std::lock_guard lock(mutex_);
            ++reads_[folder];
            const auto found = texts.find(folder);
            if (found == texts.end())
                return std::nullopt;
            return found->second;
        };
    }
    int reads(const std::string& folder) {
        const std::lock_guard lock(mutex_);
        return reads_[folder];
    }

  private:
    std::mutex mutex_;
    std::map<std::string, int> reads_;
};

std::string address(const std::string& folder, const std::string& revision, const std::string& escapedName) {
    return BASE + "libretro-thumbnails/" + folder + "/" + revision + "/Named_Titles/" + escapedName + ".png";
}

class TitleScreenFinderTest : public ::testing::Test {
  protected:
    TitleScreenFinderTest() {
        lists.texts[NES] = R1 +
                           "\nLegend of Zelda, The (USA)\nLegend of Zelda, The (Japan)\nSpace Warrior Legend (USA)\n"
                           "Star Quest Alpha (USA)\nStar Quest Beta (Europe)\nSuper Mario Land 2 (USA)\n"
                           "Bubbles Deluxe (USA)\nFinal Fantasy III (Japan)\nDisk Hero (USA)\n";
        lists.texts[FDS] = R2 + "\nDisk Hero (Japan)\n";
        lists.texts[GB] = R3 + "\nBoth Worlds (USA)\nPocket Puzzle (Europe)\n";
        lists.texts[GBC] = R4 + "\nBoth Worlds (USA, Europe)\nColor Only (World)\n";
    }

    Lists lists;
    TitleScreenFinder finder{lists.source(), BASE};
};

TEST_F(TitleScreenFinderTest, TheSystemsFoldersAreSearchedInTheirOrder) {
    // The Game Boy list lacks it: the Game Boy Color list has it.
    EXPECT_EQ(finder.find("Color Only", GameSystem::GB, "en"), address(GBC, R4, "Color%20Only%20%28World%29"));
    EXPECT_EQ(finder.find("Both Worlds", GameSystem::GB, "en"), address(GB, R3, "Both%20Worlds%20%28USA%29"));
    EXPECT_EQ(finder.find("Both Worlds", GameSystem::GBC, "en"),
              address(GBC, R4, "Both%20Worlds%20%28USA%2C%20Europe%29"));
    EXPECT_EQ(finder.find("Pocket Puzzle", GameSystem::GBC, "en"), address(GB, R3, "Pocket%20Puzzle%20%28Europe%29"));
    EXPECT_EQ(finder.find("Disk Hero", GameSystem::FDS, "en"), address(FDS, R2, "Disk%20Hero%20%28Japan%29"));
    EXPECT_EQ(finder.find("Disk Hero", GameSystem::NES, "en"), address(NES, R1, "Disk%20Hero%20%28USA%29"));
    // A system whose lists are all missing, a title no list names, a title without a key.
    EXPECT_EQ(finder.find("Disk Hero", GameSystem::SNES, "en"), std::nullopt);
    EXPECT_EQ(finder.find("Nowhere At All", GameSystem::NES, "en"), std::nullopt);
    EXPECT_EQ(finder.find("?!", GameSystem::NES, "en"), std::nullopt);
}

TEST_F(TitleScreenFinderTest, TheAddressOfTheBestRelease) {
    EXPECT_EQ(finder.find("The Legend of Zelda", GameSystem::NES, "en"),
              BASE + "libretro-thumbnails/Nintendo_-_Nintendo_Entertainment_System/" + R1 +
                  "/Named_Titles/Legend%20of%20Zelda%2C%20The%20%28USA%29.png");
    EXPECT_EQ(finder.find("Legend of Zelda, The", GameSystem::NES, "ja-JP"),
              address(NES, R1, "Legend%20of%20Zelda%2C%20The%20%28Japan%29"));
    EXPECT_EQ(finder.find("Final Fantasy 3", GameSystem::NES, "en"),
              address(NES, R1, "Final%20Fantasy%20III%20%28Japan%29"));

    EXPECT_EQ(finder.addressOf(NES, R1, "Caf\xC3\xA9 & Ann's Quiz! C+ -._~"),
              address(NES, R1, "Caf%C3%A9%20%26%20Ann%27s%20Quiz%21%20C%2B%20-._~"));
    // A build without a picture host names no pictures.
    TitleScreenFinder hostless{lists.source(), ""};
    EXPECT_EQ(hostless.find("The Legend of Zelda", GameSystem::NES, "en"), std::nullopt);
}

TEST_F(TitleScreenFinderTest, NearKeysOnlyWhenLongUnambiguousAndOfTheSameNumbers) {
    // A subtitle on either side.
    EXPECT_EQ(finder.find("Space Warrior", GameSystem::NES, "en"),
              address(NES, R1, "Space%20Warrior%20Legend%20%28USA%29"));
    EXPECT_EQ(finder.find("Bubbles Deluxe Edition", GameSystem::NES, "en"),
              address(NES, R1, "Bubbles%20Deluxe%20%28USA%29"));
    // "bubbles" has 7 characters: no prefix match.
    EXPECT_EQ(finder.find("Bubbles", GameSystem::NES, "en"), std::nullopt);
    // Two keys qualify: ambiguous.
    EXPECT_EQ(finder.find("Star Quest", GameSystem::NES, "en"), std::nullopt);
    // Sequels stay apart.
    EXPECT_EQ(finder.find("Super Mario Land", GameSystem::NES, "en"), std::nullopt);
    EXPECT_EQ(finder.find("Super Mario Land 2 Deluxe", GameSystem::NES, "en"),
              address(NES, R1, "Super%20Mario%20Land%202%20%28USA%29"));
}

TEST_F(TitleScreenFinderTest, AListIsReadOnceWhateverItHolds) {
    lists.texts[NES] = "ABCDEF0123456789ABCDEF0123456789ABCDEF01\nLegend of Zelda, The (USA)\n";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(finder.find("The Legend of Zelda", GameSystem::NES, "en"), std::nullopt);
        EXPECT_EQ(finder.find("Disk Hero", GameSystem::FDS, "en"), address(FDS, R2, "Disk%20Hero%20%28Japan%29"));
        EXPECT_EQ(finder.find("Anything", GameSystem::SNES, "en"), std::nullopt);
    }
    EXPECT_EQ(finder.list(NES), nullptr);
    EXPECT_EQ(lists.reads(NES), 1);
    EXPECT_EQ(lists.reads(FDS), 1);
    EXPECT_EQ(lists.reads("Nintendo_-_Super_Nintendo_Entertainment_System"), 1);
    // Mending the list later changes nothing for this process.
    lists.texts[NES] = R1 + "\nLegend of Zelda, The (USA)\n";
    EXPECT_EQ(finder.find("The Legend of Zelda", GameSystem::NES, "en"), std::nullopt);
    EXPECT_EQ(lists.reads(NES), 1);
}

TEST_F(TitleScreenFinderTest, TwoFindsAtOnceReadTheListOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<int> reads = 0;
    TitleScreenFinder slow{[&](const std::string&, std::stop_token) -> std::optional<std::string> {
                               ++reads;
                               std::unique_lock lock(mutex);
                               entered = true;
                               changed.notify_all();
                               changed.wait(lock, [&] { return released; });
                               return R1 + "\nDisk Hero (USA)\n";
                           },
                           BASE};
    std::optional<std::string> first;
    std::optional<std::string> second;
    std::thread one([&] { first = slow.find("Disk Hero", GameSystem::NES, "en"); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    std::atomic<pid_t> secondThread = 0;
    std::thread two([&] {
        secondThread = ::gettid();
        secondThread.notify_all();
        second = slow.find("Disk Hero", GameSystem::NES, "en");
    });
    // The list is released once the second find waits (for the list being read, not to read it a second time).
    secondThread.wait(0);
    EXPECT_TRUE(orv::testing::waitUntil([&] { return orv::testing::blockedOrEnded(secondThread); }));
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    one.join();
    two.join();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(first, address(NES, R1, "Disk%20Hero%20%28USA%29"));
    EXPECT_EQ(second, first);
}

TEST(TitleScreenFinderBundleTest, ListsComeFromTheBundlesFolder) {
    const orv::testing::TempDir bundle;
    const auto folder = bundle.path() / "files" / "libretro";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Good.txt", std::ios::binary) << R1 << "\nCaf\xC3\xA9 (USA)\nBad \xFF byte (USA)\n";
    std::ofstream(folder / "Large.txt", std::ios::binary)
        << R1 << "\n"
        << std::string(TitleScreenFinder::MAX_LIST_BYTES, 'a') << " (USA)\n";
    std::filesystem::create_directories(folder / "Folder.txt");
    const auto source =
        TitleScreenFinder::bundledList(std::make_shared<platform::files::PosixFileSystem>(), bundle.path());

    EXPECT_EQ(source("Good", {}), R1 + "\nCaf\xC3\xA9 (USA)\nBad \xEF\xBF\xBD byte (USA)\n");
    for (const std::string name : {"Large", "Missing", "Folder", "../libretro/Good", ""})
        EXPECT_EQ(source(name, {}), std::nullopt) << name;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(source("Good", stop.get_token()), platform::concurrent::CancelledError);
}

// The systems whose search reaches each bundled list, with the folders searched before it.
GameSystem systemReaching(const std::string& folder) {
    for (const GameSystem system : core::model::GAME_SYSTEMS) {
        const auto folders = Names::foldersOf(system);
        if (!folders.empty() && folders.front() == folder)
            return system;
    }
    return GameSystem::PCE;
}

TEST(TitleScreenFinderBundleTest, TheBundledListsParseAtTheirRevisionsAndLeadToTheirPictures) {
    const auto files = std::make_shared<platform::files::PosixFileSystem>();
    const std::filesystem::path bundle = ORV_BUNDLE_DIR;
    // The revisions the source note gives: "| <folder> | games | without | names | <revision> (...) |".
    const auto note = files->read(bundle / "files" / "libretro" / "README.md", 1 << 20);
    const std::string noteText(note.begin(), note.end());
    const std::regex row(R"(\| ([A-Za-z0-9_-]+) \| (\d+) \| \d+ \| (\d+) \| ([0-9a-f]{40}) )");
    std::map<std::string, std::pair<std::string, std::size_t>> revisions;
    for (auto it = std::sregex_iterator(noteText.begin(), noteText.end(), row); it != std::sregex_iterator(); ++it)
        revisions[(*it)[1]] = {(*it)[4], std::stoul((*it)[3])};
    ASSERT_EQ(revisions.size(), 14u);

    TitleScreenFinder finder{TitleScreenFinder::bundledList(files, bundle), BASE};
    for (const GameSystem system : core::model::GAME_SYSTEMS) {
        for (const std::string_view folder : Names::foldersOf(system))
            ASSERT_TRUE(revisions.contains(std::string(folder))) << folder;
    }
    for (const auto& [folder, expected] : revisions) {
        const auto list = finder.list(folder);
        ASSERT_NE(list, nullptr) << folder;
        EXPECT_EQ(list->revision, expected.first) << folder;
        EXPECT_GT(list->releases.size(), expected.second * 9 / 10) << folder;
        // A title of the list, found in this folder (for a later folder of its system, the first title the
        // earlier folders do not name).
        const std::string prefix = BASE + "libretro-thumbnails/" + folder + "/" + expected.first + "/Named_Titles/";
        const GameSystem system = systemReaching(folder);
        bool found = false;
        for (std::size_t i = 0; i < list->releases.size() && i < 200 && !found; ++i) {
            const auto& release = list->releases[i];
            const std::string title = std::regex_replace(release.name, std::regex(R"(\([^)]*\))"), "");
            const auto address = finder.find(title, system, "en");
            ASSERT_TRUE(address) << title;
            if (!address->starts_with(prefix))
                continue;
            found = true;
            EXPECT_EQ(*address,
                      finder.addressOf(folder, expected.first, Names::best(list->byKey.at(release.key), "en").name));
        }
        EXPECT_TRUE(found) << folder;
    }
}

}  // namespace
}  // namespace orv::services::pictures
