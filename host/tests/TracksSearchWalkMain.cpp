// The program with the real core and window, tried as a new user would: the Tracks tab, a click on its first
// track, the home bar's search, "lantern" typed, the game clicked, back twice. Each step waits for what it needs
// on the semantics tree, acts through SDL events and leaves a screenshot in <folder>; the last line says whether
// every check held: `orveltide_tracks_search_walk <folder> [width height]`. The words it looks for follow the
// program's language through $ORV_WALK_WORDS ("Titel,Spiel,Suchen,Spiele,Zurück" with LANGUAGE=de).
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/DesktopHost.hpp"
#include "host/entry/OrveltideLinux.hpp"
#include "host/tests/WindowDriver.hpp"
#include "playback/api/PlaybackController.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/window/Window.hpp"

namespace {

using orv::ui::semantics::SemanticsNode;
using orv::ui::semantics::TreeMode;
namespace driver = orv::host::testing;

// Merged is the default here and in find(), while the driver's own lookups default to unmerged.
// The row searches in main need it, because they test a click action and the texts on one and the
// same node.
std::vector<SemanticsNode> tree(orv::ui::window::Window& window) {
    return driver::shownNodes(window, TreeMode::MERGED);
}

std::optional<SemanticsNode> find(orv::ui::window::Window& window, const std::function<bool(const SemanticsNode&)>& is,
                                  TreeMode mode = TreeMode::MERGED) {
    return driver::firstNode(window, is, mode);
}

std::function<bool(const SemanticsNode&)> withText(const std::string& text) {
    return orv::ui::semantics::hasText(text).matches;
}
std::function<bool(const SemanticsNode&)> described(const std::string& text) {
    return orv::ui::semantics::hasContentDescription(text).matches;
}
std::function<bool(const SemanticsNode&)> tagged(const std::string& tag) {
    return orv::ui::semantics::hasTestTag(tag).matches;
}

// One stage of the walk. A run that returns false is asked again on a later frame, so it has to
// return true in the very call that clicks or types; otherwise the same input would be sent again.
struct Step {
    std::string name;
    // Done when it returns true; called after each frame until then.
    std::function<bool(orv::ui::window::Window&, orv::host::entry::OrveltideLinux&)> run;
};

}  // namespace

// Exits with 2 on a wrong number of arguments, 0 when every check held and the host ended with 0,
// and 1 otherwise. Width and height come as a pair, so a single extra argument is refused.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 4)
        return 2;
    const std::filesystem::path folder = argv[1];
    // savePng opens its files without creating folders, so the folder has to exist before the
    // first shot.
    std::filesystem::create_directories(folder);
    orv::host::blockQuitSignals();
    const auto environment = orv::linux::systemEnvironment();

    bool ok = true;
    // A failed check is noted and the walk goes on, so one run can report several failures; once
    // false, ok stays false.
    auto check = [&](bool held, const std::string& what) {
        std::cout << (held ? "ok: " : "FAILED: ") << what << std::endl;
        ok = ok && held;
    };
    // The words looked for, in the program's language: $ORV_WALK_WORDS as "tab,arrangement,search,heading,back".
    std::vector<std::string> words = {"Tracks", "Game", "Search", "Games", "Back"};
    if (const char* given = std::getenv("ORV_WALK_WORDS")) {
        std::string list = given;
        // A short list replaces only the first words. "Titel,Spiel" has 11 characters: the first
        // pass takes 0 to 5 and sets start to 6, the second finds no comma, takes 6 to 11 and sets
        // start to 12, which ends the loop with "Search", "Games" and "Back" kept. The test on
        // start also keeps substr in range, as it throws beyond the end. An empty entry gives an
        // empty word.
        for (std::size_t i = 0, start = 0; i < words.size() && start <= list.size(); ++i) {
            const std::size_t end = std::min(list.find(',', start), list.size());
            words[i] = list.substr(start, end - start);
            start = end + 1;
        }
    }
    // These refer into words, which must not grow or shrink from here on.
    const std::string& tabWord = words[0];
    const std::string& arrangementWord = words[1];
    const std::string& searchWord = words[2];
    const std::string& headingWord = words[3];
    const std::string& backWord = words[4];
    // Set by the "tracks" step from the row it clicks, and read by "playing" to find that row
    // again.
    std::string firstTrack;
    int rowsTop = 0;
    // Counts the unsuccessful looks of "playing", "page" and "home again" together and is not
    // reset between them, so their limits apply to the running total. At the ticker's pace of 50
    // ms, 600 looks take about 30 s; extra frames shorten that.
    int waited = 0;
    // The steps run in this order, each starting from the screen the one before it opened. They
    // capture main's locals by reference, so those must outlive the host's run.
    const std::vector<Step> steps = {
        {"home",
         [&](auto& window, auto& core) {
             if (!core.services().currentPreferences()->preferences().value())
                 return false;
             auto tab = find(window, withText(tabWord));
             if (!tab)
                 return false;
             driver::savePng(window, folder / "1-home.png");
             // The click is only queued here; its effect shows on a later frame, which is why the
             // next step starts by waiting.
             driver::clickNode(window, *tab);
             return true;
         }},
        {"tracks",
         [&](auto& window, auto&) {
             if (!find(window, tagged("list-search"), TreeMode::UNMERGED))
                 return false;
             // The first row below the arrangement control.
             auto arrangement = find(window, withText(arrangementWord), TreeMode::UNMERGED);
             // Keeps the topmost clickable node with text below the control: with the control
             // ending at 200 and rows at 300, 220 and 260, the one at 220 wins. While the control
             // is not shown no row is taken, and the step waits.
             std::optional<SemanticsNode> row;
             for (auto& node : tree(window)) {
                 if (node.config.onClick && !node.texts.empty() && arrangement &&
                     node.boundsInRoot.top > arrangement->boundsInRoot.bottom &&
                     (!row || node.boundsInRoot.top < row->boundsInRoot.top))
                     row = node;
             }
             if (!row)
                 return false;
             firstTrack = row->texts.front();
             rowsTop = row->boundsInRoot.top;
             driver::savePng(window, folder / "2-tracks.png");
             driver::clickNode(window, *row);
             return true;
         }},
        {"playing",
         [&](auto& window, auto& core) {
             const auto player = core.services().playbackController()->state().value();
             // When the limit is reached the step goes on, so the check below reports the failure
             // instead of the walk waiting on.
             if (player.status != orv::playback::api::PlaybackStatus::READY && ++waited < 600)
                 return false;
             check(player.status == orv::playback::api::PlaybackStatus::READY, "the controller is READY");
             const auto item = player.currentItem();
             check(item.has_value(), "a track is current: " + (item ? item->metadata.title : std::string("none")));
             // Selected nodes above the first row, such as the chosen tab, are left out. Comparing
             // with a list of one title fails both when no row is marked and when a second one is.
             std::vector<std::string> marked;
             for (auto& node : tree(window)) {
                 if (node.config.selected == true && node.config.onClick && !node.texts.empty() &&
                     node.boundsInRoot.top >= rowsTop)
                     marked.push_back(node.texts.front());
             }
             check(marked == std::vector<std::string>{firstTrack}, "its row alone is marked: " + firstTrack);
             driver::savePng(window, folder / "3-playing.png");
             auto search = find(window, described(searchWord));
             if (search)
                 driver::clickNode(window, *search);
             check(search.has_value(), "the home bar has the search button");
             return true;
         }},
        {"search",
         [&](auto& window, auto&) {
             if (!find(window, tagged("search"), TreeMode::UNMERGED))
                 return false;
             // Nothing clicks the field first: the text reaches it only if the search opens with
             // the focus there.
             driver::typeText(driver::windowIdOf(window), "lantern");
             return true;
         }},
        {"found",
         [&](auto& window, auto&) {
             auto game = find(window, withText("Lantern Steps"), TreeMode::UNMERGED);
             auto heading = find(window, withText(headingWord), TreeMode::UNMERGED);
             if (!game || !heading)
                 return false;
             check(heading->boundsInRoot.top < game->boundsInRoot.top, "Lantern Steps under the games heading");
             driver::savePng(window, folder / "4-found.png");
             // Looked up again in the merged tree, the mode used for the other clicks too.
             driver::clickNode(window, *find(window, withText("Lantern Steps")));
             return true;
         }},
        {"page",
         [&](auto& window, auto&) {
             // The search narrows to the list pane; the game's page takes the other.
             auto field = find(window, tagged("search"), TreeMode::UNMERGED);
             const int width = window.scene().windowSize().width;
             // In a window 1280 wide, a field ending at 1200 is waited for and one ending at 620
             // passes. A field not found is waited for without counting.
             if (!field || (field->boundsInRoot.right > width / 2 && ++waited < 2000))
                 return false;
             check(field->boundsInRoot.right <= width / 2, "the game's page beside the search");
             driver::savePng(window, folder / "5-page.png");
             driver::pressEscape(driver::windowIdOf(window));
             return true;
         }},
        {"back",
         [&](auto& window, auto&) {
             auto field = find(window, tagged("search"), TreeMode::UNMERGED);
             const int width = window.scene().windowSize().width;
             // A field still within the left half means that Escape has not yet closed the game's
             // page. The click below is the second way back.
             if (field && field->boundsInRoot.right <= width / 2)
                 return false;
             auto back = find(window, described(backWord));
             if (back)
                 driver::clickNode(window, *back);
             return true;
         }},
        {"home again",
         [&](auto& window, auto&) {
             // Passed with the field gone or the limit reached, so the check looks for the field
             // once more.
             if (find(window, tagged("search"), TreeMode::UNMERGED) && ++waited < 1200)
                 return false;
             check(!find(window, tagged("search"), TreeMode::UNMERGED) && find(window, withText(tabWord)),
                   "back twice returns home");
             driver::savePng(window, folder / "6-home-again.png");
             return true;
         }},
    };
    std::size_t at = 0;
    // A frame every 50 ms, so the steps are looked at again while nothing changes.
    std::unique_ptr<driver::FrameTicker> ticker;
    const int status = orv::host::runDesktopHost({
        .bundle = orv::host::bundleFolder(environment),
        .environment = environment,
        .width = argc == 4 ? std::atoi(argv[2]) : 1280,
        .height = argc == 4 ? std::atoi(argv[3]) : 800,
        .afterFrame =
            [&](orv::ui::window::Window& window, orv::host::entry::OrveltideLinux& core) {
                // Made on the first frame, as the window's id is not known earlier.
                if (!ticker)
                    ticker = std::make_unique<driver::FrameTicker>(driver::windowIdOf(window));
                // The break allows one step a frame at most, so the window can handle the events
                // just sent before the next step looks.
                while (at < steps.size() && steps[at].run(window, core)) {
                    std::cout << "step: " << steps[at].name << std::endl;
                    ++at;
                    break;
                }
                if (at == steps.size())
                    ticker.reset();  // while SDL still runs (see FrameTicker)
                return at < steps.size();
            },
        .endProcessAtQuit = false,
    });
    // Stops the ticker of a run that ended before its last step; otherwise it is already gone.
    ticker.reset();
    // Catches a window closed early, when the checks of the remaining steps never ran.
    check(at == steps.size(), "every step ran");
    std::cout << (ok ? "PASSED" : "FAILED") << std::endl;
    return ok && status == 0 ? 0 : 1;
}
