// The program in process in a real window on an Xvfb of the test's own, with a temporary home, the test's session
// bus and SDL's dummy audio; clicks and keys come as SDL events.
#include "core/addons/AddOnIndexAddress.hpp"
#include "design/format/PlaybackTime.hpp"
#include "design/theme/OrvelColors.hpp"
#include "host/DesktopHost.hpp"
#include "host/entry/OrveltideLinux.hpp"
#include "host/tests/FakeAppearancePortal.hpp"
#include "host/tests/WindowDriver.hpp"
#include "platform/portal/FileAddress.hpp"
#include "platform/portal/tests/FakePortal.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/ReadDatabase.hpp"
#include "testing/RunProgram.hpp"
#include "testing/TempDir.hpp"
#include "testing/XvfbServer.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

// What the system's GL driver keeps is its own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}

namespace orv::host {
namespace {

using Clock = std::chrono::steady_clock;

// The games of the four built-in tunes, in title order.
const std::vector<std::string> TUNES = {"Glass Meadow", "Lantern Steps", "Orveltide", "Tidewake"};

class WindowTest : public ::testing::Test {
  protected:
    orv::testing::XvfbServer xvfb;
    orv::testing::TempDir home;

    void SetUp() override {
        if (!xvfb.display())
            GTEST_SKIP() << "Xvfb could not be started";
        ::setenv("DISPLAY", xvfb.display()->c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("LANGUAGE", "en", 1);
        blockQuitSignals();
        // Mesa's software GL driver, which X11 loads for the window, keeps a few allocations to its end and is
        // closed before the leak check: kept open, it can be named in the suppressions below.
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    }

    // One step of a run: called on each frame once the preferences are read, true when done with.
    using Step = std::function<bool(ui::window::Window&, host::entry::OrveltideLinux&)>;

    // Runs the program until every step is done (then it quits as the close button does) or 240 s have passed;
    // returns how many steps were done.
    size_t run(std::vector<Step> steps, int width = 1280, int height = 800) {
        size_t done = 0;
        std::unique_ptr<testing::FrameTicker> ticker;
        // Only a flow that can never end is stopped here, before ctest's own bound of 300 s, so that the steps it
        // reached are reported; a loaded machine may take minutes through the whole flow.
        const auto limit = Clock::now() + std::chrono::seconds(240);
        const int status = runDesktopHost({
            .bundle = ORV_BUNDLE_DIR,
            .environment = [this](const std::string& name) -> std::optional<std::string> {
                if (name == "ORVELTIDE_HOME")
                    return (home / "app").string();
                return std::nullopt;
            },
            .width = width,
            .height = height,
            .afterFrame =
                [&](ui::window::Window& window, host::entry::OrveltideLinux& core) {
                    if (!ticker)
                        ticker = std::make_unique<testing::FrameTicker>(testing::windowIdOf(window));
                    if (core.services().currentPreferences()->preferences().value()) {
                        while (done < steps.size() && steps[done](window, core))
                            ++done;
                    }
                    const bool more = done < steps.size() && Clock::now() <= limit;
                    if (!more)
                        ticker.reset();
                    return more;
                },
            .endProcessAtQuit = false,
        });
        ticker.reset();
        EXPECT_EQ(status, 0);
        return done;
    }

    // Clicks the node labelled `label` once it shows.
    static Step clickOn(std::string label) {
        return [label](ui::window::Window& window, host::entry::OrveltideLinux&) {
            const auto at = testing::centreOf(window, label);
            if (at)
                testing::click(testing::windowIdOf(window), at->first, at->second);
            return at.has_value();
        };
    }
    // Turns the wheel over the left pane until the node labelled `label` is wholly inside the window.
    static Step scrollIntoView(std::string label) {
        return [label](ui::window::Window& window, host::entry::OrveltideLinux&) {
            const auto at = testing::centreOf(window, label);
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(window.sdlWindow(), &width, &height);
            if (!at || (at->second > 60 && at->second < height - 60))
                return at.has_value();
            testing::wheel(testing::windowIdOf(window), width / 3, height / 2, at->second < 60 ? 1.f : -1.f);
            return false;
        };
    }
    // The first start's welcome, past its two pages.
    static std::vector<Step> throughTheWelcome() {
        return {showing("Welcome to Orveltide"), clickOn("Next"), showing("Choose a look"), clickOn("Finish"),
                gone("Choose a look")};
    }
    // Once the catalog holds the four tunes: their track ids into `ids` (in the order of TUNES) and all four added
    // to the playlist by `filling` (the repository blocks on its database: off the main thread).
    Step fillingThePlaylist(std::vector<std::string>& ids, std::thread& filling) {
        return [this, &ids, &filling](ui::window::Window&, host::entry::OrveltideLinux& core) {
            try {
                SQLite::Database catalog = orv::testing::openForReading(home / "app/catalog.db");
                SQLite::Statement query(
                    catalog, "SELECT track.id FROM track JOIN game ON game.id = track.gameId ORDER BY game.title");
                std::vector<std::string> found;
                while (query.executeStep())
                    found.push_back(query.getColumn(0).getString());
                if (found.size() != 4)
                    return false;
                ids = found;
            } catch (const SQLite::Exception&) {
                return false;
            }
            filling = std::thread([playlist = core.services().playlistRepository(), ids = ids] { playlist->add(ids); });
            return true;
        };
    }
    static Step waitFor(std::function<bool(ui::window::Window&)> condition) {
        return [condition](ui::window::Window& window, host::entry::OrveltideLinux&) { return condition(window); };
    }
    static Step showing(std::string label) {
        return waitFor([label](ui::window::Window& window) { return testing::shows(window, label); });
    }
    static Step gone(std::string label) {
        return waitFor([label](ui::window::Window& window) { return !testing::shows(window, label); });
    }
    static std::vector<Step> nowPlayingPaused();
};

TEST_F(WindowTest, TheWelcomeComesOnceThenTheHomeAndItsScreensOpenAndClose) {
    // A build that names no maker host offers no apps list and no way to try it again.
    const std::string appsShown =
        core::addons::makerHost().empty() ? "The apps list is not offered by this build." : "Try again";
    std::vector<Step> first = throughTheWelcome();
    first.insert(first.end(), {
                                  [](ui::window::Window&, host::entry::OrveltideLinux& core) {
                                      return core.services().currentPreferences()->preferences().value()->welcomeShown;
                                  },
                                  showing("Favorites"),
                                  showing("Playlist"),
                                  clickOn("Settings"),
                                  showing("Appearance"),
                                  [](ui::window::Window& window, host::entry::OrveltideLinux&) {
                                      testing::pressEscape(testing::windowIdOf(window));
                                      return true;
                                  },
                                  gone("Appearance"),
                                  clickOn("More apps"),
                                  showing(appsShown),
                                  clickOn("Back"),
                                  gone(appsShown),
                              });
    EXPECT_EQ(run(first), first.size());

    // The second start on that home: the home at once, never the welcome.
    int frames = 0;
    const std::vector<Step> second = {
        [&frames](ui::window::Window& window, host::entry::OrveltideLinux&) {
            EXPECT_FALSE(testing::shows(window, "Welcome to Orveltide")) << "frame " << frames;
            return ++frames >= 20;
        },
        showing("Favorites"),
        // The catalog is seeded in the background and a quit cuts a seeding off: the run ends once the library
        // lists the built-in tunes' games, whichever of the two starts seeded them.
        waitFor([](ui::window::Window& window) {
            return std::all_of(TUNES.begin(), TUNES.end(),
                               [&window](const std::string& game) { return testing::shows(window, game); });
        }),
    };
    EXPECT_EQ(run(second), second.size());

    SQLite::Database catalog = orv::testing::openForReading(home / "app/catalog.db");
    EXPECT_EQ(catalog.execAndGet("SELECT COUNT(*) FROM track").getInt(), 4) << "the four built-in tunes";
}

// The share of the window's pixels in the background or the surface of `scheme`, as last drawn (the colour only:
// the window's picture has no alpha of its own).
double backgroundShare(ui::window::Window& window, const design::theme::OrvelColors& scheme) {
    const auto shot = window.screenshot();
    const auto colour = [](ui::graphics::Color c) { return c.argb & 0xFFFFFFu; };
    int matching = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const auto at = colour(shot.pixel(x, y));
            matching += at == colour(scheme.background) || at == colour(scheme.surface) ? 1 : 0;
        }
    }
    return static_cast<double>(matching) / std::max(1, shot.width() * shot.height());
}

// Until the desktop's portal answers (it may still be starting, or hang), the window shows the appearance the desktop
// told last time, kept with the preferences; the answer, when it comes, switches it.
TEST_F(WindowTest, UntilThePortalAnswersTheWindowShowsTheAppearanceTheDesktopToldLastTime) {
    const auto shows = [](const design::theme::OrvelColors& scheme) {
        return waitFor([&scheme](ui::window::Window& w) { return backgroundShare(w, scheme) > 0.5; });
    };
    {
        host::testing::FakeAppearancePortal portal(1);
        const std::vector<Step> first = {
            [](ui::window::Window&, host::entry::OrveltideLinux& core) {
                core.services().preferencesRepository()->setWelcomeShown();
                return true;
            },
            [](ui::window::Window&, host::entry::OrveltideLinux& core) {
                return core.services().currentPreferences()->preferences().value()->desktopDark;
            },
            showing("Favorites"),
            shows(design::theme::DarkOrvelColors),
        };
        EXPECT_EQ(run(first), first.size());
    }
    // The next start: the portal holds its answer until the home has shown.
    host::testing::FakeAppearancePortal portal(std::nullopt);
    const std::vector<Step> second = {
        showing("Favorites"),
        [&portal](ui::window::Window& w, host::entry::OrveltideLinux&) {
            EXPECT_GT(backgroundShare(w, design::theme::DarkOrvelColors), 0.5) << "the home's first frame is dark";
            EXPECT_LT(backgroundShare(w, design::theme::LightOrvelColors), 0.1) << "(the dark scheme's text is white)";
            portal.answer(0);
            return true;
        },
        shows(design::theme::LightOrvelColors),
        [](ui::window::Window&, host::entry::OrveltideLinux& core) {
            return !core.services().currentPreferences()->preferences().value()->desktopDark;
        },
    };
    EXPECT_EQ(run(second), second.size());
    EXPECT_EQ(portal.reads(), 1);
}

// How many pixels of the right half of two shots of one size differ.
int changedOnTheRight(const ui::graphics::ImageBitmap& before, const ui::graphics::ImageBitmap& after) {
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = before.width() / 2; x < before.width(); ++x)
            changed += before.pixel(x, y) == after.pixel(x, y) ? 0 : 1;
    }
    return changed;
}

TEST_F(WindowTest, TheKeyboardsComposeTableIsKeptInTheAppsCacheUnlessTheUserKeepsItElsewhere) {
    const Step firstFrame = [](ui::window::Window&, host::entry::OrveltideLinux&) { return true; };
    ::unsetenv("XCOMPOSECACHE");
    EXPECT_EQ(run({firstFrame}), 1u);
    ASSERT_NE(std::getenv("XCOMPOSECACHE"), nullptr);
    EXPECT_EQ(std::filesystem::path(std::getenv("XCOMPOSECACHE")), home / "app/cache/compose");
    EXPECT_TRUE(std::filesystem::is_directory(home / "app/cache/compose"));
    ::setenv("XCOMPOSECACHE", (home / "own").c_str(), 1);
    EXPECT_EQ(run({firstFrame}), 1u);
    EXPECT_EQ(std::filesystem::path(std::getenv("XCOMPOSECACHE")), home / "own");
}

TEST_F(WindowTest, OrnateIsStoredAndRedrawsTheFramesAndDeutschTurnsTheScreenGermanAtOnce) {
    std::optional<ui::graphics::ImageBitmap> classic;
    std::optional<ui::graphics::ImageBitmap> ornate;
    int framesToGerman = 0;
    std::vector<Step> first = throughTheWelcome();
    first.insert(first.end(),
                 {
                     clickOn("Settings"),
                     showing("Ornate"),
                     scrollIntoView("Ornate"),
                     scrollIntoView("Deutsch"),
                     // The frame rows are in the left pane; the right one changes only in its frame.
                     [&](ui::window::Window& window, host::entry::OrveltideLinux&) {
                         classic = window.screenshot();
                         return true;
                     },
                     clickOn("Ornate"),
                     [](ui::window::Window&, host::entry::OrveltideLinux& core) {
                         return core.services().currentPreferences()->preferences().value()->frame ==
                                core::preferences::FramePreference::ORNATE;
                     },
                     // The shot once the right pane has been drawn again after the choice was stored.
                     [&](ui::window::Window& window, host::entry::OrveltideLinux&) {
                         ornate = window.screenshot();
                         return changedOnTheRight(*classic, *ornate) > 100;
                     },
                     clickOn("Deutsch"),
                     [](ui::window::Window&, host::entry::OrveltideLinux& core) {
                         return core.services().currentPreferences()->preferences().value()->languageTag ==
                                std::optional<std::string>("de");
                     },
                     // Counted from the stored choice, so that the write's time on a busy machine is not counted.
                     [&](ui::window::Window& window, host::entry::OrveltideLinux&) {
                         ++framesToGerman;
                         return testing::shows(window, "Einstellungen");
                     },
                     showing("Verziert"),
                     showing("Sprache"),
                 });
    ASSERT_EQ(run(first), first.size());
    ASSERT_EQ(classic->width(), ornate->width());
    EXPECT_GT(changedOnTheRight(*classic, *ornate), 100) << "the right pane's frames are drawn ornate";
    EXPECT_LT(framesToGerman, 30) << "the language changes in the running window";

    // The next start reads both from the preferences file.
    const std::vector<Step> second = {
        [](ui::window::Window&, host::entry::OrveltideLinux& core) {
            const auto stored = *core.services().currentPreferences()->preferences().value();
            EXPECT_EQ(stored.frame, core::preferences::FramePreference::ORNATE);
            EXPECT_EQ(stored.languageTag, std::optional<std::string>("de"));
            return true;
        },
    };
    EXPECT_EQ(run(second), second.size());
}

// The lines of `path`.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The Debian package of every library in the NEEDED lists of the program and its decoder helper (readelf -d,
// dpkg -S), by library; the C and C++ runtimes of the system aside.
std::map<std::string, std::string> packagesOfTheLinkedLibraries(const orv::testing::TempDir& scratch) {
    const auto dynamic = scratch / "dynamic.txt";
    std::vector<std::string> lines;
    for (const char* program : {ORV_PROGRAM, ORV_DECODER_HELPER}) {
        EXPECT_EQ(orv::testing::runProgram({"readelf", "-d", program}, dynamic), 0);
        const std::vector<std::string> more = linesOf(dynamic);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    // The libraries as the loader finds them, in either of the multiarch folders, asked of dpkg in one call: each
    // call reads all of dpkg's file lists, which takes seconds on a busy machine.
    const std::vector<std::string> folders = {"/lib/x86_64-linux-gnu/", "/usr/lib/x86_64-linux-gnu/"};
    std::vector<std::string> names;
    std::vector<std::string> query = {"dpkg", "-S"};
    for (const std::string& line : lines) {
        const auto open = line.find("Shared library: [");
        if (line.find("(NEEDED)") == std::string::npos || open == std::string::npos)
            continue;
        names.push_back(line.substr(open + 17, line.find(']', open) - open - 17));
        for (const auto& folder : folders)
            query.push_back(folder + names.back());
    }
    // "package[:arch]: path" for each path dpkg knows (it fails for those it does not, which is expected).
    const auto owners = scratch / "owners.txt";
    orv::testing::runProgram(query, owners);
    std::map<std::string, std::string> ownerOf;
    for (const std::string& line : linesOf(owners)) {
        const auto path = line.rfind(": /");
        if (path != std::string::npos)
            ownerOf[line.substr(path + 2)] = line.substr(0, line.find(':'));
    }
    std::map<std::string, std::string> packages;
    for (const auto& name : names) {
        std::string package = "(no package)";
        for (const auto& folder : folders) {
            const auto owner = ownerOf.find(folder + name);
            if (owner != ownerOf.end()) {
                package = owner->second;
                break;
            }
        }
        if (package != "libc6" && package != "libstdc++6" && package != "libgcc-s1")
            packages[name] = package;
    }
    return packages;
}

// What the licences screen calls the work of each package the program may link.
const std::map<std::string, std::string> CREDIT_OF_PACKAGE = {
    {"libgme0", "game-music-emu"}, {"libmgba0.10", "mGBA"},      {"zlib1g", "zlib"},
    {"libsqlite3-0", "SQLite"},    {"libinih1", "inih"},         {"libssl3", "OpenSSL"},
    {"libsdl2-2.0-0", "SDL2"},     {"libfreetype6", "FreeType"}, {"libharfbuzz0b", "HarfBuzz"},
    {"libicu72", "ICU"},           {"libpng16-16", "libpng"},    {"libjpeg62-turbo", "libjpeg-turbo"},
    {"libwebp7", "libwebp"},       {"libcurl4", "libcurl"},      {"libsdbus-c++1", "sdbus-c++"},
    {"libsystemd0", "libsystemd"}, {"libexpat1", "Expat"},       {"libx11-6", "libX11"},
    {"libseccomp2", "libseccomp"},
};

TEST_F(WindowTest, TheCreditsShowTheVersionAndTheLicencesCreditEveryLibraryTheProgramLinks) {
    // Every text of the licences screen, and each name of a list ("sdbus-c++, libsystemd") on its own.
    std::set<std::string> licences;
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  showing("More apps"),
                                  clickOn("Credits"),
                                  showing("1.00"),
                                  clickOn("Show licenses"),
                                  showing("Libraries of this system"),
                                  // What lies below the first screen is composed from the frame after it.
                                  [framesSeen = 0](ui::window::Window&, host::entry::OrveltideLinux&) mutable {
                                      return ++framesSeen > 1;
                                  },
                                  [&](ui::window::Window& window, host::entry::OrveltideLinux&) {
                                      for (const auto& node : testing::shownNodes(window)) {
                                          if (!node.config.text)
                                              continue;
                                          std::stringstream names(*node.config.text);
                                          licences.insert(*node.config.text);
                                          for (std::string name; std::getline(names, name, ',');)
                                              licences.insert(name.substr(name.find_first_not_of(' ')));
                                      }
                                      testing::pressEscape(testing::windowIdOf(window));
                                      return true;
                                  },
                                  gone("Libraries of this system"),
                                  showing("1.00"),
                                  [](ui::window::Window& window, host::entry::OrveltideLinux&) {
                                      testing::pressEscape(testing::windowIdOf(window));
                                      return true;
                                  },
                                  gone("1.00"),
                                  showing("Favorites"),
                              });
    ASSERT_EQ(run(steps), steps.size());

    const auto linked = packagesOfTheLinkedLibraries(home);
    EXPECT_GE(linked.size(), 10u) << "the program's own libraries were found";
    for (const auto& [library, package] : linked) {
        const auto credit = CREDIT_OF_PACKAGE.find(package);
        if (credit == CREDIT_OF_PACKAGE.end()) {
            ADD_FAILURE() << library << " (" << package << ") is linked but credited nowhere";
            continue;
        }
        EXPECT_TRUE(licences.contains(credit->second))
            << library << " (" << package << "): the licences screen does not show " << credit->second;
    }
}

// The playlist's rows as shown: the game titles below the node labelled `header`, top to bottom, each with the
// left end and the middle height of its line.
std::vector<std::pair<std::string, std::pair<int, int>>> rowsBelow(ui::window::Window& window,
                                                                   const std::string& header) {
    const auto top = testing::centreOf(window, header);
    std::vector<std::pair<std::string, std::pair<int, int>>> rows;
    if (!top)
        return rows;
    for (const auto& node : testing::shownNodes(window)) {
        const auto& at = node.boundsInRoot;
        const int y = (at.top + at.bottom) / 2;
        if (node.config.text && y > top->second &&
            std::find(TUNES.begin(), TUNES.end(), *node.config.text) != TUNES.end())
            rows.push_back({*node.config.text, {at.left, y}});
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.second < b.second.second; });
    // The list's rows, not the mini player's line: those starting where the first row's does.
    std::erase_if(
        rows, [first = rows.empty() ? 0 : rows[0].second.first](const auto& row) { return row.second.first != first; });
    return rows;
}

std::vector<std::string> titlesOf(const std::vector<std::pair<std::string, std::pair<int, int>>>& rows) {
    std::vector<std::string> titles;
    for (const auto& row : rows)
        titles.push_back(row.first);
    return titles;
}

// The track ids of the playlist stored in the user's database, in order.
std::vector<std::string> storedPlaylist(const std::filesystem::path& app) {
    SQLite::Database db = orv::testing::openForReading(app / "user.db");
    SQLite::Statement query(db, "SELECT trackId FROM playlist_track ORDER BY position");
    std::vector<std::string> ids;
    while (query.executeStep())
        ids.push_back(query.getColumn(0).getString());
    return ids;
}

// The four built-in tunes in the playlist; arranged by a mouse drag in the handle strip of the first row, past the
// next two; the order stored, exported through a portal of the test's own and played; the clear question closed by
// Escape and by the mouse's back button.
TEST_F(WindowTest, AMouseDragInArrangeModeStoresTheOrderTheUserMade) {
    std::vector<std::string> ids;  // the tunes' track ids, in the order of TUNES
    std::thread filling;
    std::vector<std::vector<std::string>> seen;  // the orders shown while the drag runs
    int pitch = 0;                               // from one row to the next
    std::pair<int, int> grip;                    // where the drag holds the row
    int travelled = 0;
    std::optional<std::vector<std::string>> queued;
    platform::portal::testing::FakePortal portal;
    const auto exported = home / "exported.m3u";
    portal.answerNext({0, {platform::portal::fileAddressOf(exported)}});
    const auto window = [](ui::window::Window& w) { return testing::windowIdOf(w); };
    // Does `act` on one frame and is done on the next, so the window has handled what it sent.
    const auto thenAFrame = [](std::function<void(ui::window::Window&)> act) -> Step {
        return [act, sent = false](ui::window::Window& w, host::entry::OrveltideLinux&) mutable {
            if (sent)
                return true;
            act(w);
            sent = true;
            return false;
        };
    };

    std::vector<Step> steps = throughTheWelcome();
    steps.push_back(fillingThePlaylist(ids, filling));
    steps.push_back(clickOn("Playlist"));
    steps.push_back(waitFor([](ui::window::Window& w) { return titlesOf(rowsBelow(w, "Play all")) == TUNES; }));
    steps.push_back(clickOn("More playlist actions"));
    steps.push_back(clickOn("Arrange"));
    steps.push_back(waitFor([&](ui::window::Window& w) {
        const auto rows = rowsBelow(w, "Drag the handles, or press Alt+Up and Alt+Down, to change the order");
        if (titlesOf(rows) != TUNES)
            return false;
        pitch = rows[1].second.second - rows[0].second.second;
        // The handle of the first row: the one drawn level with it.
        for (const auto& node : testing::shownNodes(w)) {
            const auto& at = node.boundsInRoot;
            const bool handle = std::find(node.contentDescriptions.begin(), node.contentDescriptions.end(),
                                          "Drag to move") != node.contentDescriptions.end();
            if (handle && std::abs((at.top + at.bottom) / 2 - rows[0].second.second) < pitch / 2)
                grip = {(at.left + at.right) / 2, (at.top + at.bottom) / 2};
        }
        return pitch > 0 && grip.first > 0;
    }));
    steps.push_back(thenAFrame([&](ui::window::Window& w) {
        testing::moveTo(window(w), grip.first, grip.second);
        testing::button(window(w), grip.first, grip.second, true);
    }));
    // Down by two rows and a quarter, a twelfth of a row each frame.
    for (int step = 1; step <= 27; ++step) {
        steps.push_back(thenAFrame([&, step](ui::window::Window& w) {
            seen.push_back(
                titlesOf(rowsBelow(w, "Drag the handles, or press Alt+Up and Alt+Down, to change the order")));
            travelled = pitch * step / 12;
            testing::moveTo(window(w), grip.first, grip.second + travelled, true);
        }));
    }
    steps.push_back(thenAFrame([&](ui::window::Window& w) {
        seen.push_back(titlesOf(rowsBelow(w, "Drag the handles, or press Alt+Up and Alt+Down, to change the order")));
        testing::button(window(w), grip.first, grip.second + travelled, false);
    }));
    const std::vector<std::string> arranged = {"Lantern Steps", "Orveltide", "Glass Meadow", "Tidewake"};
    steps.push_back(waitFor([&](ui::window::Window& w) {
        if (titlesOf(rowsBelow(w, "Drag the handles, or press Alt+Up and Alt+Down, to change the order")) != arranged)
            return false;
        if (const char* shot = std::getenv("ORV_PLAYLIST_SHOT"))
            testing::savePng(w, shot);
        return storedPlaylist(home / "app") == std::vector<std::string>{ids[1], ids[2], ids[0], ids[3]};
    }));
    steps.push_back(clickOn("Done"));
    steps.push_back(clickOn("Clear"));
    steps.push_back(showing("Remove every track from the playlist?"));
    steps.push_back(thenAFrame([&](ui::window::Window& w) { testing::pressEscape(window(w)); }));
    steps.push_back(gone("Remove every track from the playlist?"));
    steps.push_back(clickOn("Clear"));
    steps.push_back(showing("Remove every track from the playlist?"));
    steps.push_back(thenAFrame([&](ui::window::Window& w) { testing::pressMouseBack(window(w)); }));
    steps.push_back(gone("Remove every track from the playlist?"));
    steps.push_back(clickOn("More playlist actions"));
    steps.push_back(clickOn("Export"));
    steps.push_back(showing("4 tracks exported"));
    steps.push_back(clickOn("Play all"));
    steps.push_back([&](ui::window::Window&, host::entry::OrveltideLinux& core) {
        const auto player = core.services().playbackController()->state().value();
        if (player.queue.size() != 4)
            return false;
        queued.emplace();
        for (const auto& item : player.queue)
            queued->push_back(item.id);
        return true;
    });
    steps.push_back(waitFor([&](ui::window::Window& w) { return titlesOf(rowsBelow(w, "Play all")) == arranged; }));
    const size_t done = run(steps);
    if (filling.joinable())
        filling.join();
    ASSERT_EQ(done, steps.size());

    // The row under the mouse at once: past the second row, then past the third, and nothing else on the way.
    std::vector<std::vector<std::string>> orders;
    for (const auto& order : seen) {
        if (orders.empty() || orders.back() != order)
            orders.push_back(order);
    }
    EXPECT_EQ(orders, (std::vector<std::vector<std::string>>{
                          TUNES, {"Lantern Steps", "Glass Meadow", "Orveltide", "Tidewake"}, arranged}));
    const std::vector<std::string> stored = {ids[1], ids[2], ids[0], ids[3]};
    EXPECT_EQ(storedPlaylist(home / "app"), stored) << "the order survives the program, and Escape cleared nothing";
    EXPECT_EQ(queued, stored) << "Play all queues the arranged order";
    std::vector<std::string> links;
    for (const auto& line : linesOf(exported)) {
        if (!line.empty() && line[0] != '#')
            links.push_back(line);
    }
    EXPECT_EQ(links, (std::vector<std::string>{"orveltide:track:" + stored[0], "orveltide:track:" + stored[1],
                                               "orveltide:track:" + stored[2], "orveltide:track:" + stored[3]}));
    ASSERT_EQ(portal.calls().size(), 1u);
    EXPECT_EQ(portal.calls()[0].method, "SaveFile");
}

// A step of WindowTest::run().
using WindowStep = std::function<bool(ui::window::Window&, host::entry::OrveltideLinux&)>;

// A key pressed and released once, on the frame the step is reached.
WindowStep pressing(SDL_Scancode scancode, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    return [=](ui::window::Window& window, host::entry::OrveltideLinux&) {
        testing::pressKey(testing::windowIdOf(window), scancode, key, mod);
        return true;
    };
}

// The node the keyboard's focus is on, in the merged tree.
std::optional<ui::semantics::SemanticsNode> focusedNode(ui::window::Window& window) {
    for (auto& node : testing::shownNodes(window, ui::semantics::TreeMode::MERGED)) {
        if (node.config.focused == true)
            return node;
    }
    return std::nullopt;
}

bool reads(const ui::semantics::SemanticsNode& node, const std::string& label) {
    return std::find(node.texts.begin(), node.texts.end(), label) != node.texts.end() ||
           std::find(node.contentDescriptions.begin(), node.contentDescriptions.end(), label) !=
               node.contentDescriptions.end();
}

// Presses Tab until the focused node is what `is` takes, each press once the last one moved the focus (a frame
// drawn before a press was handled would press again and go past the node); the step never ends after 60 presses.
WindowStep tabUntil(std::function<bool(const ui::semantics::SemanticsNode&)> is) {
    using Place =
        std::optional<std::pair<decltype(ui::semantics::SemanticsNode::boundsInRoot), std::vector<std::string>>>;
    return [is, presses = 0, pressedAt = Place()](ui::window::Window& window, host::entry::OrveltideLinux&) mutable {
        const auto now = focusedNode(window);
        if (now && is(*now))
            return true;
        const Place at = now ? Place(std::pair(now->boundsInRoot, now->texts)) : std::nullopt;
        if (presses > 0 && at == pressedAt)
            return false;
        if (++presses <= 60) {
            testing::pressKey(testing::windowIdOf(window), SDL_SCANCODE_TAB, SDLK_TAB);
            pressedAt = at;
        }
        return false;
    };
}

// Waits for the focus to be on the node reading `label`.
WindowStep focusOn(std::string label) {
    return [label](ui::window::Window& window, host::entry::OrveltideLinux&) {
        const auto now = focusedNode(window);
        return now && reads(*now, label);
    };
}

WindowStep tabUntilReading(std::string label) {
    return tabUntil([label](const ui::semantics::SemanticsNode& node) { return reads(node, label); });
}

playback::api::PlayerState playerOf(host::entry::OrveltideLinux& core) {
    return core.services().playbackController()->state().value();
}

// Waits for the node reading `label` to show as selected (a tab, a list's chosen row).
WindowStep selectedReading(std::string label) {
    return [label](ui::window::Window& w, host::entry::OrveltideLinux&) {
        for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
            if (node.config.selected.value_or(false) && reads(node, label))
                return true;
        }
        return false;
    };
}

// The Tracks tab once it is the selected tab: "Lantern Steps" names a game as well as its track, so a click on it
// before the tab has changed would open the game.
WindowStep tracksTabShown() {
    return selectedReading("Tracks");
}

// A click on the mini player, which opens now playing.
WindowStep openNowPlaying() {
    return [](ui::window::Window& w, host::entry::OrveltideLinux&) {
        for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
            if (node.config.onClickLabel == "Open now playing") {
                testing::clickNode(w, node);
                return true;
            }
        }
        return false;
    };
}

// The player as a step waits for it.
WindowStep player(std::function<bool(const playback::api::PlayerState&)> is) {
    return [is](ui::window::Window&, host::entry::OrveltideLinux& core) { return is(playerOf(core)); };
}

bool playing(const playback::api::PlayerState& state) {
    return state.status == playback::api::PlaybackStatus::READY && state.playWhenReady;
}
bool paused(const playback::api::PlayerState& state) {
    return state.status == playback::api::PlaybackStatus::READY && !state.playWhenReady;
}

// From the home: Lantern Steps played from the Tracks tab, now playing opened from the mini player, and paused.
std::vector<WindowTest::Step> WindowTest::nowPlayingPaused() {
    return {
        clickOn("Tracks"),
        tracksTabShown(),
        clickOn("Lantern Steps"),
        player([](const auto& s) { return playing(s) && s.positionMs > 0 && s.durationMs; }),
        openNowPlaying(),
        showing("Now playing"),
        pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
        player(paused),
    };
}

// One length for one track: a music file imported through Settings (its header gives its length) is listed in the
// tracks with the time now playing counts to, its length and then the fade, which is the duration the player
// publishes.
TEST_F(WindowTest, TheTracksListAndNowPlayingShowOneLengthForATrack) {
    const std::string dot = " \u00B7 ";
    const auto music = home / "quarth.vgm";
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/machines/fixtures/real-music/msxgl_scc_quarth_02.vgm",
                               music);
    platform::portal::testing::FakePortal portal;
    portal.answerNext({0, {platform::portal::fileAddressOf(music)}});
    std::string listed;
    std::optional<ui::semantics::SemanticsNode> row;
    // The row of the imported track: the one whose second line ends in a length.
    const auto findRow = [&](ui::window::Window& w, host::entry::OrveltideLinux&) {
        for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
            for (const std::string& text : node.texts) {
                if (text.rfind(dot, 0) == 0 && node.config.onClick) {
                    listed = text.substr(dot.size());
                    row = node;
                }
            }
        }
        return row.has_value();
    };
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  clickOn("Settings"),
                                  showing("Appearance"),
                                  scrollIntoView("Add files"),
                                  clickOn("Add files"),
                                  showing("Added: 1"),
                                  pressing(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
                                  gone("Appearance"),
                                  clickOn("Tracks"),
                                  tracksTabShown(),
                                  findRow,
                                  [&](ui::window::Window& w, host::entry::OrveltideLinux&) {
                                      testing::clickNode(w, *row);
                                      return true;
                                  },
                                  player([](const auto& s) { return playing(s) && s.durationMs; }),
                                  openNowPlaying(),
                                  showing("Now playing"),
                                  [&](ui::window::Window& w, host::entry::OrveltideLinux& core) {
                                      const auto duration = playerOf(core).durationMs;
                                      EXPECT_TRUE(duration && design::format::formatPlaybackTime(*duration) == listed)
                                          << "the player's duration " << duration.value_or(-1) << " ms, listed "
                                          << listed;
                                      const std::string end = " / " + listed;
                                      for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
                                          for (const std::string& text : node.texts) {
                                              if (text.size() > end.size() &&
                                                  text.compare(text.size() - end.size(), end.size(), end) == 0)
                                                  return true;
                                          }
                                      }
                                      return false;
                                  },
                              });
    EXPECT_EQ(run(steps), steps.size());
}

// Space plays and pauses while a button has the focus, which Enter (not Space) presses; the media keys play,
// pause, skip and stop in the window, on the home and in Settings alike.
TEST_F(WindowTest, SpaceAndTheMediaKeysPlayWhereverTheFocusIsAndEnterPressesTheFocusedButton) {
    std::vector<Step> steps = throughTheWelcome();
    int index = -1;
    steps.insert(steps.end(), {
                                  clickOn("Tracks"),
                                  tracksTabShown(),
                                  clickOn("Lantern Steps"),
                                  player(playing),
                                  tabUntilReading("Settings"),
                                  pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
                                  player(paused),
                                  // Space pressed no button: the home is still there.
                                  waitFor([](ui::window::Window& w) { return !testing::shows(w, "Appearance"); }),
                                  pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                                  showing("Appearance"),
                                  pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
                                  player(playing),
                                  pressing(SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY),
                                  player(paused),
                                  pressing(SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY),
                                  player(playing),
                                  [&index](ui::window::Window& w, host::entry::OrveltideLinux& core) {
                                      index = playerOf(core).currentIndex;
                                      testing::pressKey(testing::windowIdOf(w), SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT);
                                      return true;
                                  },
                                  player([&index](const auto& s) { return s.currentIndex == index + 1; }),
                                  pressing(SDL_SCANCODE_AUDIOSTOP, SDLK_AUDIOSTOP),
                                  player([](const auto& s) { return s.status == playback::api::PlaybackStatus::IDLE; }),
                                  pressing(SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY),
                                  player(playing),
                                  pressing(SDL_SCANCODE_AUDIOPREV, SDLK_AUDIOPREV),
                                  player([&index](const auto& s) { return s.currentIndex == index && playing(s); }),
                              });
    EXPECT_EQ(run(steps), steps.size());
}

// The focused seek bar of now playing: Right and Left move the track 5 s, Home to its start and End to its end.
TEST_F(WindowTest, TheFocusedSeekBarTakesTheArrowsHomeAndEnd) {
    std::vector<Step> steps = throughTheWelcome();
    std::int64_t at = 0;
    const auto seekBar = [](const ui::semantics::SemanticsNode& node) {
        return node.config.progressBarRangeInfo.has_value() && node.config.setProgress;
    };
    const auto near = [](std::int64_t position, std::int64_t expected) {
        return position >= expected - 300 && position <= expected + 900;
    };
    const std::vector<Step> opening = nowPlayingPaused();
    steps.insert(steps.end(), opening.begin(), opening.end());
    steps.insert(steps.end(), {
                                  tabUntil(seekBar),
                                  [&at](ui::window::Window& w, host::entry::OrveltideLinux& core) {
                                      at = playerOf(core).positionMs;
                                      testing::pressKey(testing::windowIdOf(w), SDL_SCANCODE_RIGHT, SDLK_RIGHT);
                                      testing::pressKey(testing::windowIdOf(w), SDL_SCANCODE_RIGHT, SDLK_RIGHT);
                                      return true;
                                  },
                                  player([&](const auto& s) { return near(s.positionMs, at + 10000); }),
                                  pressing(SDL_SCANCODE_LEFT, SDLK_LEFT),
                                  player([&](const auto& s) { return near(s.positionMs, at + 5000); }),
                                  // The focus stayed on the bar: the arrows moved no focus.
                                  waitFor([&](ui::window::Window& w) {
                                      const auto now = focusedNode(w);
                                      return now && seekBar(*now);
                                  }),
                                  pressing(SDL_SCANCODE_HOME, SDLK_HOME),
                                  player([&](const auto& s) { return near(s.positionMs, 0); }),
                                  [&at](ui::window::Window& w, host::entry::OrveltideLinux& core) {
                                      at = playerOf(core).currentIndex;
                                      testing::pressKey(testing::windowIdOf(w), SDL_SCANCODE_END, SDLK_END);
                                      return true;
                                  },
                                  // At its end (paused there, or on to the next track).
                                  player([&](const auto& s) {
                                      return s.currentIndex == at + 1 || (s.currentIndex == at && s.durationMs &&
                                                                          s.positionMs >= *s.durationMs - 1000);
                                  }),
                              });
    EXPECT_EQ(run(steps), steps.size());
}

// In arrange mode Tab reaches the playlist's rows and Alt+Down and Alt+Up move the focused one, which keeps the
// focus; the order is stored.
TEST_F(WindowTest, InArrangeModeAltAndTheArrowsMoveTheFocusedRow) {
    std::vector<std::string> ids;
    std::thread filling;
    std::vector<Step> steps = throughTheWelcome();
    steps.push_back(fillingThePlaylist(ids, filling));
    const std::string header = "Drag the handles, or press Alt+Up and Alt+Down, to change the order";
    const auto order = [header](std::vector<std::string> expected) {
        return waitFor(
            [header, expected](ui::window::Window& w) { return titlesOf(rowsBelow(w, header)) == expected; });
    };
    const auto stored = [&](std::vector<int> at) {
        return waitFor([&, at](ui::window::Window&) {
            std::vector<std::string> expected;
            for (int i : at)
                expected.push_back(ids[static_cast<size_t>(i)]);
            return storedPlaylist(home / "app") == expected;
        });
    };
    const auto focusOnGlassMeadow = focusOn("Glass Meadow");
    steps.insert(steps.end(),
                 {
                     clickOn("Playlist"),
                     waitFor([](ui::window::Window& w) { return titlesOf(rowsBelow(w, "Play all")) == TUNES; }),
                     clickOn("More playlist actions"),
                     clickOn("Arrange"),
                     order(TUNES),
                     tabUntilReading("Glass Meadow"),
                     pressing(SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT),
                     order({"Lantern Steps", "Glass Meadow", "Orveltide", "Tidewake"}),
                     pressing(SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT),
                     order({"Lantern Steps", "Orveltide", "Glass Meadow", "Tidewake"}),
                     stored({1, 2, 0, 3}),
                     focusOnGlassMeadow,
                     pressing(SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT),
                     order({"Lantern Steps", "Glass Meadow", "Orveltide", "Tidewake"}),
                     stored({1, 0, 2, 3}),
                     focusOnGlassMeadow,
                 });
    const size_t done = run(steps);
    if (filling.joinable())
        filling.join();
    EXPECT_EQ(done, steps.size());
}

// The welcome by keyboard: its look step goes back by its Back button and Shift+Tab from its last button reaches the
// one before it; Escape closes it for good, as Finish does.
class WelcomeWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(WelcomeWindowTest, TheWelcomeGoesBackByItsButtonAndClosesWithEscape) {
    const std::vector<Step> steps = {
        showing("Welcome to Orveltide"),
        clickOn("Next"),
        showing("Choose a look"),
        clickOn("Back"),
        showing("Welcome to Orveltide"),
        tabUntilReading("Next"),
        pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
        focusOn("Add folder"),
        pressing(SDL_SCANCODE_TAB, SDLK_TAB),
        focusOn("Next"),
        pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
        showing("Choose a look"),
        tabUntilReading("Finish"),
        pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
        focusOn("Back"),
        pressing(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
        gone("Choose a look"),
        [](ui::window::Window&, host::entry::OrveltideLinux& core) {
            return core.services().currentPreferences()->preferences().value()->welcomeShown;
        },
    };
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

// A wide window and a narrow one, whose welcome body scrolls.
INSTANTIATE_TEST_SUITE_P(WideAndNarrow, WelcomeWindowTest, ::testing::Values(1280, 420));

// The overflow menu by keyboard: Enter on its button opens it with the focus on the first row, Up, Down, Home and End
// move between the rows, Escape closes it with the focus back on the button, and Enter picks the focused row.
TEST_F(WindowTest, TheOverflowMenuTakesTheArrowsHomeEndEnterAndEscape) {
    std::vector<std::string> ids;
    std::thread filling;
    std::vector<Step> steps = throughTheWelcome();
    steps.push_back(fillingThePlaylist(ids, filling));
    const auto lastRow = [](ui::window::Window& w) {
        const auto now = focusedNode(w);
        return now && (reads(*now, "Import") || reads(*now, "Share"));
    };
    steps.insert(steps.end(),
                 {
                     clickOn("Playlist"),
                     waitFor([](ui::window::Window& w) { return titlesOf(rowsBelow(w, "Play all")) == TUNES; }),
                     tabUntilReading("More playlist actions"),
                     pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                     focusOn("Arrange"),
                     pressing(SDL_SCANCODE_DOWN, SDLK_DOWN),
                     focusOn("Export"),
                     pressing(SDL_SCANCODE_END, SDLK_END),
                     waitFor(lastRow),
                     pressing(SDL_SCANCODE_HOME, SDLK_HOME),
                     focusOn("Arrange"),
                     pressing(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
                     gone("Import"),
                     focusOn("More playlist actions"),
                     pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                     focusOn("Arrange"),
                     pressing(SDL_SCANCODE_DOWN, SDLK_DOWN),
                     pressing(SDL_SCANCODE_UP, SDLK_UP),
                     focusOn("Arrange"),
                     pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                     showing("Drag the handles, or press Alt+Up and Alt+Down, to change the order"),
                 });
    const size_t done = run(steps);
    if (filling.joinable())
        filling.join();
    EXPECT_EQ(done, steps.size());
}

bool isChip(const ui::semantics::SemanticsNode& node) {
    return node.config.role == ui::layout::Role::RADIO_BUTTON;
}

// A row of chips is one Tab stop: Tab reaches its first chip, Right moves along the row, and the next Tab leaves the
// row, as Shift+Tab does.
TEST_F(WindowTest, ARowOfChipsIsOneTabStopWhoseChipsTheArrowsMoveBetween) {
    std::optional<ui::semantics::SemanticsNode> first;
    std::vector<Step> steps = throughTheWelcome();
    const auto focusedChip = [](ui::window::Window& w) {
        const auto now = focusedNode(w);
        return now && isChip(*now) ? now : std::nullopt;
    };
    const auto leftTheRow = [&first](ui::window::Window& w) {
        const auto now = focusedNode(w);
        return now && (!isChip(*now) || now->boundsInRoot.top != first->boundsInRoot.top);
    };
    steps.insert(steps.end(), {
                                  showing("Glass Meadow"),
                                  tabUntil(isChip),
                                  [&](ui::window::Window& w, host::entry::OrveltideLinux&) {
                                      first = focusedChip(w);
                                      return first.has_value();
                                  },
                                  pressing(SDL_SCANCODE_RIGHT, SDLK_RIGHT),
                                  waitFor([&](ui::window::Window& w) {
                                      const auto now = focusedChip(w);
                                      return now && now->boundsInRoot.top == first->boundsInRoot.top &&
                                             now->boundsInRoot.left > first->boundsInRoot.left;
                                  }),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB),
                                  waitFor(leftTheRow),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
                                  waitFor([&](ui::window::Window& w) {
                                      const auto now = focusedChip(w);
                                      return now && now->boundsInRoot == first->boundsInRoot;
                                  }),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
                                  waitFor(leftTheRow),
                              });
    EXPECT_EQ(run(steps), steps.size());
}

bool isTab(const ui::semantics::SemanticsNode& node) {
    return node.config.role == ui::layout::Role::TAB;
}

// The home's tabs are one Tab stop too: Tab reaches the selected tab (Games, at the start), the arrows move along
// them, Enter opens the focused one, and one Tab leaves the row, as one Shift+Tab from there does, back on the tab
// now selected; at either width.
class TabsWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(TabsWindowTest, TheTabsAreOneTabStopWhoseTabsTheArrowsMoveBetween) {
    const auto focusedTab = [](std::string label) {
        return waitFor([label](ui::window::Window& w) {
            const auto now = focusedNode(w);
            return now && isTab(*now) && reads(*now, label);
        });
    };
    const auto offTheTabs = waitFor([](ui::window::Window& w) {
        const auto now = focusedNode(w);
        return now && !isTab(*now);
    });
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  showing("Glass Meadow"),
                                  tabUntil(isTab),
                                  focusedTab("Games"),
                                  pressing(SDL_SCANCODE_LEFT, SDLK_LEFT),
                                  focusedTab("Consoles"),
                                  pressing(SDL_SCANCODE_RIGHT, SDLK_RIGHT),
                                  focusedTab("Games"),
                                  pressing(SDL_SCANCODE_RIGHT, SDLK_RIGHT),
                                  focusedTab("Tracks"),
                                  pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                                  tracksTabShown(),
                                  // The screen's rows have come, so Tab has somewhere to go past the tabs.
                                  showing("Lantern Steps"),
                                  focusedTab("Tracks"),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB),
                                  offTheTabs,
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
                                  focusedTab("Tracks"),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
                                  offTheTabs,
                                  focusOn("Credits"),
                              });
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, TabsWindowTest, ::testing::Values(1280, 420));

// Home and End in a row of chips go to its first and its last chip, the last brought into view where the row is
// wider than the window; Tab then leaves the row and Shift+Tab comes back to the chip still selected; at either
// width.
class ChipEndsWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChipEndsWindowTest, HomeAndEndGoToTheRowsFirstAndLastChip) {
    // The chips of the row the focus is in, left to right.
    const auto chipsBeside = [](ui::window::Window& w, const ui::semantics::SemanticsNode& chip) {
        std::vector<ui::semantics::SemanticsNode> row;
        for (auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
            if (isChip(node) && node.boundsInRoot.top == chip.boundsInRoot.top)
                row.push_back(node);
        }
        std::sort(row.begin(), row.end(),
                  [](const auto& a, const auto& b) { return a.boundsInRoot.left < b.boundsInRoot.left; });
        return row;
    };
    const auto textOf = [](const ui::semantics::SemanticsNode& node) {
        return node.texts.empty() ? std::string() : node.texts.front();
    };
    std::vector<std::string> chips;
    std::string selected;
    int rowTop = 0;
    const auto focusedChipReads = [&](const std::string* label) {
        return waitFor([&, label](ui::window::Window& w) {
            const auto now = focusedNode(w);
            return now && isChip(*now) && textOf(*now) == *label;
        });
    };
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  showing("Glass Meadow"),
                                  tabUntil(isChip),
                                  [&](ui::window::Window& w, host::entry::OrveltideLinux&) {
                                      const auto now = focusedNode(w);
                                      for (const auto& chip : chipsBeside(w, *now))
                                          chips.push_back(textOf(chip));
                                      selected = textOf(*now);
                                      rowTop = now->boundsInRoot.top;
                                      return chips.size() >= 3;
                                  },
                                  pressing(SDL_SCANCODE_END, SDLK_END),
                                  [&](ui::window::Window& w, host::entry::OrveltideLinux& core) {
                                      return focusedChipReads(&chips.back())(w, core);
                                  },
                                  [&](ui::window::Window& w, host::entry::OrveltideLinux&) {
                                      // Brought into view: wholly inside the window.
                                      const auto now = focusedNode(w);
                                      int width = 0, height = 0;
                                      SDL_GetWindowSize(w.sdlWindow(), &width, &height);
                                      const int right = static_cast<int>(now->boundsInRoot.right / w.density().density);
                                      return now->boundsInRoot.left >= 0 && right <= width;
                                  },
                                  pressing(SDL_SCANCODE_HOME, SDLK_HOME),
                                  [&](ui::window::Window& w, host::entry::OrveltideLinux& core) {
                                      return focusedChipReads(&chips.front())(w, core);
                                  },
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB),
                                  waitFor([&rowTop](ui::window::Window& w) {
                                      const auto now = focusedNode(w);
                                      return now && (!isChip(*now) || now->boundsInRoot.top != rowTop);
                                  }),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
                                  focusedChipReads(&selected),
                              });
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, ChipEndsWindowTest, ::testing::Values(1280, 420));

// The desktop's keys for search, Ctrl+F and "/" (the keypad's too), open the search screen with the focus in its
// field, at either width; Escape goes back to the home.
class SearchKeysWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(SearchKeysWindowTest, CtrlFAndSlashReachTheSearchField) {
    const auto inTheField = [](ui::window::Window& w) {
        const auto now = focusedNode(w);
        return now && now->config.testTag == std::optional<std::string>("search");
    };
    // The search screen has left once its field is no longer in the tree (its exit may take a few frames).
    const auto noField = [](ui::window::Window& w) {
        for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
            if (node.config.testTag == std::optional<std::string>("search"))
                return false;
        }
        return true;
    };
    std::vector<Step> steps = throughTheWelcome();
    steps.push_back(showing("Favorites"));
    struct Press {
        SDL_Scancode scancode;
        SDL_Keycode key;
        Uint16 mod;
    };
    for (const Press& press : {Press{SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL}, Press{SDL_SCANCODE_SLASH, SDLK_SLASH, 0},
                               Press{SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0}}) {
        steps.insert(steps.end(), {
                                      pressing(press.scancode, press.key, press.mod),
                                      waitFor(inTheField),
                                      pressing(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
                                      showing("Favorites"),
                                      waitFor(noField),
                                  });
    }
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, SearchKeysWindowTest, ::testing::Values(1280, 420));

// While the welcome is open its keys are the only ones: "/", Ctrl+F and typed letters open no search under it,
// Space starts nothing; Tab stays in it, and Escape closes it onto the home, with no search screen; then "/" opens
// the search as usual. At either width.
class DialogKeysWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(DialogKeysWindowTest, TheScreensShortcutsWaitUntilTheWelcomeCloses) {
    const auto searchField = [](ui::window::Window& w) {
        for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
            if (node.config.testTag == std::optional<std::string>("search"))
                return true;
        }
        return false;
    };
    // The focused node of the welcome's layer, none when the focus is elsewhere.
    const auto focusInTheWelcome = [](ui::window::Window& w) -> std::optional<ui::semantics::SemanticsNode> {
        const auto& layers = w.scene().layers();
        if (layers.empty())
            return std::nullopt;
        for (auto& node : ui::semantics::buildSemanticsTree(*layers.back(), ui::semantics::TreeMode::MERGED)) {
            if (node.config.focused == true)
                return node;
        }
        return std::nullopt;
    };
    std::optional<ui::semantics::SemanticsNode> before;
    const auto nothingOpened = [&](const char* after) {
        return [&, after](ui::window::Window& w, host::entry::OrveltideLinux& core) {
            EXPECT_TRUE(testing::shows(w, "Welcome to Orveltide")) << after;
            EXPECT_FALSE(searchField(w)) << after;
            EXPECT_EQ(playerOf(core).status, playback::api::PlaybackStatus::IDLE) << after;
            return true;
        };
    };
    const std::vector<Step> steps = {
        showing("Welcome to Orveltide"),
        [&](ui::window::Window& w, host::entry::OrveltideLinux&) {
            before = focusInTheWelcome(w);
            return before.has_value();
        },
        pressing(SDL_SCANCODE_SLASH, SDLK_SLASH),
        [](ui::window::Window& w, host::entry::OrveltideLinux&) {
            testing::typeText(testing::windowIdOf(w), "mega");
            return true;
        },
        pressing(SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL),
        pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
        pressing(SDL_SCANCODE_DOWN, SDLK_DOWN),
        // Tab comes after them: once it has moved the focus inside the welcome, they have all been handled.
        pressing(SDL_SCANCODE_TAB, SDLK_TAB),
        waitFor([&](ui::window::Window& w) {
            const auto now = focusInTheWelcome(w);
            return now && now->boundsInRoot != before->boundsInRoot;
        }),
        // What they would have opened has had frames to show in.
        [frames = 0](ui::window::Window&, host::entry::OrveltideLinux&) mutable { return ++frames > 5; },
        nothingOpened("the keys"),
        pressing(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
        gone("Welcome to Orveltide"),
        showing("Favorites"),
        [&](ui::window::Window& w, host::entry::OrveltideLinux& core) {
            EXPECT_FALSE(searchField(w)) << "Escape leaves the user on the home";
            return core.services().currentPreferences()->preferences().value()->welcomeShown;
        },
        pressing(SDL_SCANCODE_SLASH, SDLK_SLASH),
        waitFor([](ui::window::Window& w) {
            const auto now = focusedNode(w);
            return now && now->config.testTag == std::optional<std::string>("search");
        }),
    };
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, DialogKeysWindowTest, ::testing::Values(1280, 420));

// On now playing the heart and the plus stand above the seek bar, and Tab reaches them first, as they are read.
TEST_F(WindowTest, OnNowPlayingTabReachesTheHeartAndThePlusBeforeTheSeekBar) {
    const auto seekBar = [](const ui::semantics::SemanticsNode& node) {
        return node.config.progressBarRangeInfo.has_value() && node.config.setProgress;
    };
    const auto trackControl = [seekBar](const ui::semantics::SemanticsNode& node) {
        return seekBar(node) || reads(node, "Add to favorites") || reads(node, "Add to playlist");
    };
    std::vector<Step> steps = throughTheWelcome();
    const std::vector<Step> opening = nowPlayingPaused();
    steps.insert(steps.end(), opening.begin(), opening.end());
    steps.insert(steps.end(), {
                                  tabUntil(trackControl),
                                  focusOn("Add to favorites"),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB),
                                  focusOn("Add to playlist"),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB),
                                  waitFor([&](ui::window::Window& w) {
                                      const auto now = focusedNode(w);
                                      return now && seekBar(*now);
                                  }),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT),
                                  focusOn("Add to playlist"),
                              });
    EXPECT_EQ(run(steps), steps.size());
}

// The heart and the plus lie over the seek bar's top edge, where their touch boxes reach into it: a press there,
// 2 to 14 px below the bar's top, toggles the favourite or the playlist and leaves the paused track where it was; at
// either width.
class RowActionsOverTheBarWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(RowActionsOverTheBarWindowTest, APressWhereTheHeartOrThePlusOverlapsTheBarPressesThemAndDoesNotSeek) {
    const auto seekBar = [](const ui::semantics::SemanticsNode& node) {
        return node.config.progressBarRangeInfo.has_value() && node.config.setProgress;
    };
    std::int64_t pausedAt = -1;
    // A press at the middle of the node reading `label`, `below` px under the seek bar's top edge.
    const auto pressOverTheBar = [&](std::string label, int below) -> Step {
        return [&, label, below](ui::window::Window& w, host::entry::OrveltideLinux& core) {
            const auto bar = testing::firstNode(w, seekBar, ui::semantics::TreeMode::MERGED);
            const auto action = testing::firstNode(
                w, [&](const ui::semantics::SemanticsNode& node) { return reads(node, label); },
                ui::semantics::TreeMode::MERGED);
            if (!bar || !action)
                return false;
            // Only where the two overlap does the press tell them apart.
            EXPECT_GT(action->boundsInRoot.bottom, bar->boundsInRoot.top + below);
            pausedAt = playerOf(core).positionMs;
            const float scale = static_cast<float>(w.density().density);
            testing::click(testing::windowIdOf(w),
                           static_cast<int>((action->boundsInRoot.left + action->boundsInRoot.right) / 2 / scale),
                           static_cast<int>((bar->boundsInRoot.top + below) / scale));
            return true;
        };
    };
    const auto stillAt = [&]() -> Step {
        return player([&](const auto& s) {
            EXPECT_EQ(s.positionMs, pausedAt) << "the press seeks";
            return true;
        });
    };
    std::vector<Step> steps = throughTheWelcome();
    const std::vector<Step> opening = nowPlayingPaused();
    steps.insert(steps.end(), opening.begin(), opening.end());
    steps.insert(steps.end(), {
                                  pressOverTheBar("Add to favorites", 2),
                                  showing("Remove from favorites"),
                                  stillAt(),
                                  pressOverTheBar("Remove from favorites", 14),
                                  showing("Add to favorites"),
                                  stillAt(),
                                  pressOverTheBar("Add to playlist", 2),
                                  showing("Remove from playlist"),
                                  stillAt(),
                                  pressOverTheBar("Remove from playlist", 14),
                                  showing("Add to playlist"),
                                  stillAt(),
                              });
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, RowActionsOverTheBarWindowTest, ::testing::Values(1280, 420));

// A click on the seek bar seeks and gives the bar the focus: Right then moves the track on 5 s.
TEST_F(WindowTest, AClickOnTheSeekBarGivesItTheFocusForTheArrows) {
    std::vector<Step> steps = throughTheWelcome();
    std::int64_t at = 0;
    const auto seekBar = [](const ui::semantics::SemanticsNode& node) {
        return node.config.progressBarRangeInfo.has_value() && node.config.setProgress;
    };
    const std::vector<Step> opening = nowPlayingPaused();
    steps.insert(steps.end(), opening.begin(), opening.end());
    steps.insert(steps.end(),
                 {
                     [&](ui::window::Window& w, host::entry::OrveltideLinux&) {
                         for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
                             if (!seekBar(node))
                                 continue;
                             // A click at the middle of the bar.
                             testing::clickNode(w, node);
                             return true;
                         }
                         return false;
                     },
                     waitFor([&](ui::window::Window& w) {
                         const auto now = focusedNode(w);
                         return now && seekBar(*now);
                     }),
                     [&](ui::window::Window& w, host::entry::OrveltideLinux& core) {
                         const auto state = playerOf(core);
                         // The click took the track to its middle.
                         if (!state.durationMs || state.positionMs < *state.durationMs / 2 - 2000)
                             return false;
                         at = state.positionMs;
                         testing::pressKey(testing::windowIdOf(w), SDL_SCANCODE_RIGHT, SDLK_RIGHT);
                         return true;
                     },
                     player([&](const auto& s) { return s.positionMs >= at + 4700 && s.positionMs <= at + 5900; }),
                 });
    EXPECT_EQ(run(steps), steps.size());
}

// A new language composes Settings anew where the user was: the language list just used stays in view.
class LanguageWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(LanguageWindowTest, SettingsKeepsItsPlaceThroughALanguageChange) {
    int height = 0;
    const auto inView = [&height](std::string label) {
        return waitFor([label, &height](ui::window::Window& w) {
            int width = 0;
            SDL_GetWindowSize(w.sdlWindow(), &width, &height);
            const auto at = testing::centreOf(w, label);
            return at && at->second > 60 && at->second < height - 60;
        });
    };
    const auto language = [](std::optional<std::string> tag) -> Step {
        return [tag](ui::window::Window&, host::entry::OrveltideLinux& core) {
            return core.services().currentPreferences()->preferences().value()->languageTag == tag;
        };
    };
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  clickOn("Settings"),
                                  showing("Appearance"),
                                  scrollIntoView("\u65E5\u672C\u8A9E"),
                                  scrollIntoView("Deutsch"),
                                  clickOn("\u65E5\u672C\u8A9E"),
                                  language("ja"),
                                  showing("\u8A00\u8A9E"),
                                  inView("Deutsch"),
                                  clickOn("Deutsch"),
                                  language("de"),
                                  showing("Sprache"),
                                  inView("\u65E5\u672C\u8A9E"),
                                  inView("Deutsch"),
                              });
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, LanguageWindowTest, ::testing::Values(1280, 420));

// The choice lists of Settings are one Tab stop each, entered at the chosen row: the arrows move in a list, Home and
// End go to its ends, Space and Enter choose, and Tab goes on to the next list; at either width.
class ChoiceListsWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

WindowStep preferring(std::function<bool(const core::preferences::UserPreferences&)> is) {
    return [is](ui::window::Window&, host::entry::OrveltideLinux& core) {
        const auto preferences = core.services().currentPreferences()->preferences().value();
        return preferences && is(*preferences);
    };
}

WindowStep pressingKey(SDL_Scancode scancode, SDL_Keycode key, std::string thenOn, Uint16 mod = KMOD_NONE) {
    return [=, pressed = false](ui::window::Window& window, host::entry::OrveltideLinux&) mutable {
        if (!pressed) {
            testing::pressKey(testing::windowIdOf(window), scancode, key, mod);
            pressed = true;
            return false;
        }
        const auto now = focusedNode(window);
        return now && reads(*now, thenOn);
    };
}

WindowStep down(std::string thenOn) {
    return pressingKey(SDL_SCANCODE_DOWN, SDLK_DOWN, std::move(thenOn));
}

TEST_P(ChoiceListsWindowTest, EachChoiceListIsOneTabStopThatTheArrowsHomeEndSpaceAndEnterWork) {
    using core::preferences::FontPreference;
    using core::preferences::FramePreference;
    using core::preferences::ThemeMode;
    const auto tabOnce = [](std::string thenOn) { return pressingKey(SDL_SCANCODE_TAB, SDLK_TAB, std::move(thenOn)); };
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(),
                 {
                     clickOn("Settings"),
                     showing("Appearance"),
                     tabUntilReading("As the system"),
                     down("Light"),
                     pressingKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT, "Dark"),
                     pressingKey(SDL_SCANCODE_UP, SDLK_UP, "Light"),
                     pressingKey(SDL_SCANCODE_LEFT, SDLK_LEFT, "As the system"),
                     pressingKey(SDL_SCANCODE_END, SDLK_END, "Dark"),
                     pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
                     preferring([](const auto& p) { return p.themeMode == ThemeMode::DARK; }),
                     pressingKey(SDL_SCANCODE_HOME, SDLK_HOME, "As the system"),
                     // The text style's list, entered at its chosen font (sorted by name).
                     tabOnce("Classic"),
                     down("Fantasy (VI)"),
                     pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                     preferring([](const auto& p) { return p.font == FontPreference::FANTASY_VI; }),
                     // The screen shows the stored choice a little after the store has it, and a list is entered
                     // at the row it shows as chosen: the Shift+Tab back into this list waits for that row.
                     selectedReading("Fantasy (VI)"),
                     pressingKey(SDL_SCANCODE_HOME, SDLK_HOME, "Bros. (1)"),
                     pressingKey(SDL_SCANCODE_END, SDLK_END, "To the Past"),
                     // The frames, entered at the chosen one; the last by name is Terra.
                     tabOnce("Classic"),
                     // Shift+Tab goes back to the text style at its chosen font.
                     pressingKey(SDL_SCANCODE_TAB, SDLK_TAB, "Fantasy (VI)", KMOD_SHIFT),
                     tabOnce("Classic"),
                     pressingKey(SDL_SCANCODE_END, SDLK_END, "Terra"),
                     pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
                     preferring([](const auto& p) { return p.frame == FramePreference::TERRA; }),
                     tabUntilReading("As the system"),
                     down("English"),
                     down("English (UK)"),
                     down("\u65E5\u672C\u8A9E"),
                     down("Fran\u00E7ais"),
                     down("Espa\u00F1ol"),
                     down("Deutsch"),
                     pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
                     preferring([](const auto& p) { return p.languageTag == std::optional<std::string>("de"); }),
                     showing("Sprache"),
                 });
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

// The welcome's look step: each of its three lists is one Tab stop with the same keys.
TEST_P(ChoiceListsWindowTest, TheWelcomesLooksAreChoiceListsToo) {
    using core::preferences::FontPreference;
    using core::preferences::FramePreference;
    using core::preferences::ThemeMode;
    const std::vector<Step> steps = {
        showing("Welcome to Orveltide"),
        clickOn("Next"),
        showing("Choose a look"),
        tabUntilReading("As the system"),
        down("Light"),
        pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
        preferring([](const auto& p) { return p.themeMode == ThemeMode::LIGHT; }),
        pressingKey(SDL_SCANCODE_TAB, SDLK_TAB, "Classic"),
        pressingKey(SDL_SCANCODE_END, SDLK_END, "To the Past"),
        pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
        preferring([](const auto& p) { return p.font == FontPreference::TO_THE_PAST; }),
        pressingKey(SDL_SCANCODE_TAB, SDLK_TAB, "Classic"),
        down("Rounded"),
        pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
        preferring([](const auto& p) { return p.frame == FramePreference::ROUNDED; }),
        pressingKey(SDL_SCANCODE_TAB, SDLK_TAB, "Back"),
        showing("Choose a look"),
    };
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, ChoiceListsWindowTest, ::testing::Values(1280, 420));

// A language chosen by keyboard: Settings is composed anew in it with the focus on the chosen language, and Tab and
// Shift+Tab go on from there to the controls around the list, which differ with the width.
struct LanguageByKeyboard {
    int width;
    // In Japanese, the controls after and before the list; then in German, the one after.
    std::string nextJa;
    std::string previousJa;
    std::string nextDe;
};

// Named by its width in the test list.
void PrintTo(const LanguageByKeyboard& at, std::ostream* out) {
    *out << at.width;
}

class LanguageByKeyboardWindowTest : public WindowTest, public ::testing::WithParamInterface<LanguageByKeyboard> {};

TEST_P(LanguageByKeyboardWindowTest, TheFocusStaysOnTheChosenLanguageThroughTheNewScreen) {
    const LanguageByKeyboard& at = GetParam();
    const auto tabOnce = [](std::string thenOn, Uint16 mod = KMOD_NONE) {
        return pressingKey(SDL_SCANCODE_TAB, SDLK_TAB, std::move(thenOn), mod);
    };
    const auto language = [](std::string tag) {
        return preferring([tag](const auto& p) { return p.languageTag == std::optional<std::string>(tag); });
    };
    // The screen in the new language, its title and the chosen row drawn anew, and the focus on that row.
    const auto composedAnewOn = [](std::string title, std::string chosen) {
        return waitFor([title, chosen](ui::window::Window& w) {
            if (!testing::shows(w, title))
                return false;
            for (const auto& node : testing::shownNodes(w, ui::semantics::TreeMode::MERGED)) {
                if (node.config.selected.value_or(false) && node.config.focused.value_or(false) && reads(node, chosen))
                    return true;
            }
            return false;
        });
    };
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  clickOn("Settings"),
                                  showing("Appearance"),
                                  // Off the theme's "As the system", so that the next one Tab reaches is the
                                  // language list's.
                                  tabUntilReading("As the system"),
                                  down("Light"),
                                  tabUntilReading("As the system"),
                                  down("English"),
                                  down("English (UK)"),
                                  down("\u65E5\u672C\u8A9E"),
                                  pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                                  language("ja"),
                                  composedAnewOn("\u8A00\u8A9E", "\u65E5\u672C\u8A9E"),
                                  tabOnce(at.nextJa),
                                  tabOnce("\u65E5\u672C\u8A9E", KMOD_SHIFT),
                                  tabOnce(at.previousJa, KMOD_SHIFT),
                                  // Back into the list at the chosen row, and on to German, chosen by Space.
                                  tabOnce("\u65E5\u672C\u8A9E"),
                                  down("Fran\u00E7ais"),
                                  down("Espa\u00F1ol"),
                                  down("Deutsch"),
                                  pressing(SDL_SCANCODE_SPACE, SDLK_SPACE),
                                  language("de"),
                                  composedAnewOn("Sprache", "Deutsch"),
                                  tabOnce(at.nextDe),
                              });
    EXPECT_EQ(run(steps, at.width, 800), steps.size());
}

// Wide, the list heads the second column: after it come the files, before it the first column's last control, the
// fade's. Narrow, the playback settings come after it and the frames before it.
INSTANTIATE_TEST_SUITE_P(WideAndNarrow, LanguageByKeyboardWindowTest,
                         ::testing::Values(LanguageByKeyboard{1280, "\u30D5\u30A1\u30A4\u30EB\u3092\u8FFD\u52A0",
                                                              "\u9577\u304F\u3059\u308B", "Dateien hinzuf\u00FCgen"},
                                           LanguageByKeyboard{420, "\u77ED\u304F\u3059\u308B",
                                                              "\u30AF\u30E9\u30B7\u30C3\u30AF", "K\u00FCrzer"}),
                         [](const ::testing::TestParamInfo<LanguageByKeyboard>& info) {
                             return std::to_string(info.param.width);
                         });

// Settings over 200 imported files by the page keys, from no focus: End reaches the page's foot with the focus on the
// last file's button, Page Up and Page Down move a page with the focus on what came into view, Ctrl+Home and Home
// the top, Ctrl+End the foot again; at either width.
class PageKeysWindowTest : public WindowTest, public ::testing::WithParamInterface<int> {};

// The page's scroll position and its greatest value: the scrolling node of the longest range.
std::optional<std::pair<float, float>> pageScroll(ui::window::Window& window) {
    std::optional<std::pair<float, float>> page;
    for (const auto& node : testing::shownNodes(window)) {
        const auto& range = node.config.verticalScrollAxisRange;
        if (range && (!page || range->maxValue() > page->second))
            page = std::pair{range->value(), range->maxValue()};
    }
    return page;
}

TEST_P(PageKeysWindowTest, ThePageKeysMoveSettingsAndTheFocusFollows) {
    constexpr int FILES = 200;
    const std::filesystem::path music = home / "app/imported-music";
    std::filesystem::create_directories(music);
    for (int i = 0; i < FILES; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tune %03d.nsf", i);
        const auto bytes = orv::shared::music::makeNsf({.title = name});
        std::ofstream(music / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    float before = 0.f;
    // After `key`: the page at `where` (a function of its position and greatest value) and the focus on a node
    // wholly in the window that `is` takes.
    const auto pageKey = [&](SDL_Scancode scancode, SDL_Keycode key, Uint16 mod,
                             std::function<bool(float, float)> where,
                             std::function<bool(const ui::semantics::SemanticsNode&)> is) -> Step {
        return [=, &before, pressed = false](ui::window::Window& w, host::entry::OrveltideLinux&) mutable {
            if (!pressed) {
                before = pageScroll(w)->first;
                testing::pressKey(testing::windowIdOf(w), scancode, key, mod);
                pressed = true;
                return false;
            }
            const auto page = pageScroll(w);
            const auto now = focusedNode(w);
            int width = 0;
            int height = 0;
            SDL_GetRendererOutputSize(SDL_GetRenderer(w.sdlWindow()), &width, &height);
            return page && where(page->first, page->second) && now && is(*now) && now->boundsInRoot.top >= 0 &&
                   now->boundsInRoot.bottom <= height;
        };
    };
    const auto atFoot = [](float at, float max) { return at == max; };
    const auto atTop = [](float at, float) { return at == 0.f; };
    const auto any = [](const ui::semantics::SemanticsNode&) { return true; };
    // The page's last button, the crash reports' Disable, comes after the files' Delete buttons.
    const auto last = [](const ui::semantics::SemanticsNode& node) { return reads(node, "Disable"); };
    const auto aFile = [](const ui::semantics::SemanticsNode& node) {
        for (const auto& said : node.contentDescriptions) {
            if (said.rfind("Delete tune ", 0) == 0)
                return true;
        }
        return false;
    };
    const auto back = [](const ui::semantics::SemanticsNode& node) { return reads(node, "Back"); };
    const auto up = [&](float at, float) { return at < before; };
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  clickOn("Settings"),
                                  showing("Appearance"),
                                  // Every file listed: the page is longer than the files' rows.
                                  waitFor([](ui::window::Window& w) {
                                      const auto page = pageScroll(w);
                                      return page && page->second > FILES * 30;
                                  }),
                                  pageKey(SDL_SCANCODE_END, SDLK_END, KMOD_NONE, atFoot, last),
                                  pageKey(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, up, any),
                                  pageKey(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, up, any),
                                  pageKey(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, up, aFile),
                                  pageKey(
                                      SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE,
                                      [&](float at, float) { return at > before; }, aFile),
                                  pageKey(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_CTRL, atTop, back),
                                  pageKey(
                                      SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE,
                                      [&](float at, float) { return at > 0.f && at < 800.f; }, any),
                                  pageKey(SDL_SCANCODE_END, SDLK_END, KMOD_CTRL, atFoot, last),
                                  pageKey(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, atTop, back),
                              });
    EXPECT_EQ(run(steps, GetParam(), 800), steps.size());
}

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, PageKeysWindowTest, ::testing::Values(1280, 420));

// Add files by keyboard through the desktop's portal: once the chooser has answered and the file is in, the focus is
// still on the button that opened it, and Tab goes on from there.
TEST_F(WindowTest, AfterThePortalsFileChooserTheFocusIsBackOnTheButtonThatOpenedIt) {
    const auto music = home / "quarth.vgm";
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/machines/fixtures/real-music/msxgl_scc_quarth_02.vgm",
                               music);
    platform::portal::testing::FakePortal portal;
    portal.answerNext({0, {platform::portal::fileAddressOf(music)}});
    std::vector<Step> steps = throughTheWelcome();
    steps.insert(steps.end(), {
                                  clickOn("Settings"),
                                  showing("Appearance"),
                                  tabUntilReading("Add files"),
                                  pressing(SDL_SCANCODE_RETURN, SDLK_RETURN),
                                  showing("Added: 1"),
                                  focusOn("Add files"),
                                  pressing(SDL_SCANCODE_TAB, SDLK_TAB),
                                  focusOn("Add folder"),
                              });
    EXPECT_EQ(run(steps), steps.size());
    ASSERT_EQ(portal.calls().size(), 1u);
    EXPECT_EQ(portal.calls()[0].method, "OpenFile");
}

}  // namespace
}  // namespace orv::host
