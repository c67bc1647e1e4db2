#include "feature/settings/SettingsScreen.hpp"

#include <map>
#include <memory>
#include <variant>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelStepper.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/format/PlaybackTime.hpp"
#include "design/layout/OrvelBreakpoints.hpp"
#include "design/layout/OrvelTwoPane.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/settings/AddOnRow.hpp"
#include "feature/settings/LookChoices.hpp"
#include "feature/settings/Res.hpp"
#include "feature/settings/RouteEffects.hpp"
#include "feature/settings/SettingsTexts.hpp"
#include "platform/lang/Overloaded.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Focus.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/FlowRow.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/UniformRows.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"
#include "ui/runtime/StateTracking.hpp"
#include "ui/scroll/BringIntoView.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"

namespace orv::feature::settings {
namespace {

namespace component = design::component;
namespace strings = resources::Res::string;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Arrangement;
using ui::layout::Modifier;
using ui::layout::Spacer;
using namespace ui::unit::literals;

constexpr ui::unit::Dp SECTION_SPACING = 12_dp;
constexpr ui::unit::Dp BLOCK_SPACING = 8_dp;

void Gap(ui::unit::Dp height, const ui::runtime::Site& site = ui::runtime::Site::current()) {
    Spacer(Modifier().height(height), site);
}

// A row of buttons that wraps, 8 dp apart both ways.
void ButtonRow(const ui::layout::Content& content, const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::layout::FlowRow(Modifier(),
                        {.horizontalArrangement = Arrangement::spacedBy(BLOCK_SPACING),
                         .verticalArrangement = Arrangement::spacedBy(BLOCK_SPACING)},
                        content, site);
}

// A full-width framed section window with its title and a column of content.
void Section(const ui::resources::TextResource& title, const ui::layout::Content& content,
             const ui::runtime::Site& site = ui::runtime::Site::current()) {
    component::OrvelWindow(Modifier().fillMaxWidth(), {.title = stringResource(title)}, content, site);
}

void AppearanceWindow(const SettingsState& state, const IntentSink& onIntent) {
    Section(strings::appearance_title(), [&] { ThemeChoices(state, onIntent); });
}

void TextStyleWindow(const SettingsState& state, const IntentSink& onIntent) {
    Section(strings::text_style_title(), [&] { FontChoices(state, onIntent); });
}

void PlaybackWindow(const SettingsState& state, const IntentSink& onIntent) {
    using core::preferences::MAX_FADE_MS;
    using core::preferences::MAX_TRACK_LENGTH_MS;
    using core::preferences::MIN_FADE_MS;
    using core::preferences::MIN_TRACK_LENGTH_MS;
    Section(strings::playback_title(), [&] {
        const std::string shorter = stringResource(strings::action_shorter());
        const std::string longer = stringResource(strings::action_longer());
        StepperRow(stringResource(strings::track_length_label()), [&] {
            component::OrvelStepper(
                design::format::formatPlaybackTime(state.trackLengthMs),
                [onIntent] { onIntent(intent::StepTrackLength{-1}); },
                [onIntent] { onIntent(intent::StepTrackLength{1}); }, shorter, longer, {},
                {.canDecrease = state.trackLengthMs > MIN_TRACK_LENGTH_MS,
                 .canIncrease = state.trackLengthMs < MAX_TRACK_LENGTH_MS});
        });
        Gap(BLOCK_SPACING);
        StepperRow(stringResource(strings::fade_label()), [&] {
            component::OrvelStepper(
                stringResource(strings::seconds_value(), static_cast<int32_t>(state.fadeMs / 1000)),
                [onIntent] { onIntent(intent::StepFade{-1}); }, [onIntent] { onIntent(intent::StepFade{1}); }, shorter,
                longer, {}, {.canDecrease = state.fadeMs > MIN_FADE_MS, .canIncrease = state.fadeMs < MAX_FADE_MS});
        });
        Gap(BLOCK_SPACING);
        Hint(stringResource(strings::track_length_hint()));
    });
}

// A language of the list: none is the system's.
using LanguageChoice = std::optional<core::localization::AppLanguage>;

// A language chosen while its row had the focus (by the keyboard), and the language the list was shown in then.
struct ChosenWithFocus {
    LanguageChoice language;
    std::string shownIn;
};

// Whether `row` names the row of `language` (a row of the system's language being one).
bool isRowOf(const std::optional<LanguageChoice>& row, const LanguageChoice& language) {
    return row.has_value() && *row == language;
}

// Focuses `row` once the list is composed, when `wanted`.
platform::concurrent::Task<void> focusChosenRow(ui::input::FocusRequester row, bool wanted) {
    if (wanted)
        row.requestFocus();
    co_return;
}

// A new language composes the whole screen anew, its rows with focus targets of their own: the list composed in the
// language chosen from a focused row gives that row the focus, as the other lists, kept through a choice, keep it.
void LanguageWindow(const SettingsState& state, const IntentSink& onIntent) {
    // Saved, so that the list composed anew finds it; made at the choice and taken by the first list shown in
    // another language.
    const auto& chosen =
        ui::runtime::rememberSaveable([] { return std::make_shared<std::optional<ChosenWithFocus>>(); });
    // The row that has the focus, if one has.
    const auto& focused = ui::runtime::remember([] { return std::make_shared<std::optional<LanguageChoice>>(); });
    const std::string shownIn = currentLanguageTag();
    const std::optional<LanguageChoice> refocus = ui::runtime::remember([&]() -> std::optional<LanguageChoice> {
        const std::optional<ChosenWithFocus> taken = *chosen;
        if (!taken || taken->shownIn == shownIn)
            return std::nullopt;
        chosen->reset();
        return taken->language;
    });
    const auto& requester = ui::runtime::remember([] { return ui::input::FocusRequester(); });
    ui::runtime::LaunchedEffect(0, focusChosenRow(requester, refocus.has_value()));
    const auto row = [&](const std::string& name, LanguageChoice language) {
        Modifier modifier = ui::input::onFocusChanged([focused, language](bool now) {
            if (now)
                *focused = language;
            else if (isRowOf(*focused, language))
                focused->reset();
        });
        if (isRowOf(refocus, language))
            modifier = ui::input::focusRequester(requester).then(modifier);
        // Noted while the row has the focus (a click does not give it the focus) and for a language other than the
        // chosen one: choosing that one again composes nothing anew. Any other choice drops the note.
        const auto choose = [onIntent, chosen, focused, language, current = state.language, shownIn] {
            *chosen = std::nullopt;
            if (isRowOf(*focused, language) && language != current)
                *chosen = ChosenWithFocus{language, shownIn};
            onIntent(intent::SelectLanguage{language});
        };
        component::OrvelListItem(name, choose, modifier, {.selected = state.language == language, .titleMaxLines = 2});
    };
    Section(strings::language_title(), [&] {
        ChoiceList([&] {
            row(stringResource(strings::language_system()), std::nullopt);
            for (const core::localization::AppLanguage language : core::localization::APP_LANGUAGES) {
                ui::runtime::key(static_cast<int>(language),
                                 [&] { row(std::string(core::localization::nativeName(language)), language); });
            }
        });
    });
}

// A file's row, kept as it is while the file stays: a scroll that composes the rows coming into view leaves the
// others alone.
void ImportedFileRow(const core::userdata::ImportedFile& file, const IntentSink& onIntent) {
    ui::runtime::skippableGroup(ui::runtime::Site::current(), ui::runtime::Keys(file), [file, onIntent] {
        ui::layout::Row(
            Modifier().fillMaxWidth(), {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
                component::OrvelText(file.name, Modifier().weight(1.f), {.maxLines = 1});
                component::OrvelIconButton(component::PixelIcons::Close(),
                                           stringResource(strings::action_remove_file(), file.name),
                                           [onIntent, name = file.name] { onIntent(intent::RemoveMusicFile{name}); });
            });
    });
}

void FilesWindow(const SettingsState& state, const IntentSink& onIntent) {
    Section(strings::files_title(), [&] {
        Hint(stringResource(strings::files_hint()));
        Gap(BLOCK_SPACING);
        AddMusic(state, onIntent);
        Gap(SECTION_SPACING);
        component::OrvelText(stringResource(strings::fetch_pictures_label()));
        Gap(BLOCK_SPACING);
        ButtonRow([&] {
            component::OrvelButton(stringResource(strings::option_off()),
                                   [onIntent] { onIntent(intent::SetFetchPictures{false}); }, {},
                                   {.selected = !state.fetchPictures});
            component::OrvelButton(stringResource(strings::option_on()),
                                   [onIntent] { onIntent(intent::SetFetchPictures{true}); }, {},
                                   {.selected = state.fetchPictures});
        });
        Gap(BLOCK_SPACING);
        Hint(stringResource(strings::fetch_pictures_hint()));
        if (!state.importedFiles.empty())
            Gap(4_dp);
        // One row per file, all of one height; a library of tens of thousands of files composes only those near
        // the window.
        const std::vector<core::userdata::ImportedFile>& files = state.importedFiles;
        ui::lazy::UniformRows(
            Modifier().fillMaxWidth(), static_cast<int>(files.size()),
            [&files](int i) { return ui::runtime::AnyKey::of(files[static_cast<size_t>(i)].name); },
            [&](int i) { ImportedFileRow(files[static_cast<size_t>(i)], onIntent); });
    });
}

void AddOnsWindow(const SettingsState& state, const IntentSink& onIntent) {
    Section(strings::addons_title(), [&] {
        Hint(stringResource(state.addOnsOffered ? strings::addons_hint() : strings::addons_not_offered()));
        for (const core::addons::AddOnState& pack : listedAddOns(state)) {
            ui::runtime::key(pack.id, [&] {
                Gap(BLOCK_SPACING);
                AddOnRow(
                    pack, [onIntent, id = pack.id] { onIntent(intent::InstallAddOn{id}); },
                    [onIntent, id = pack.id] { onIntent(intent::UninstallAddOn{id}); },
                    [onIntent, id = pack.id] { onIntent(intent::CancelAddOn{id}); });
            });
        }
    });
}

// What the backup line is about: the job that runs, the outcome of the last one, and how many have ended. It
// stays the same when only the line's language changes, and differs for each job, even one that ends as the last.
struct BackupStatusOf {
    std::optional<orv::services::favoritesbackup::BackupWork> work;
    std::optional<orv::services::favoritesbackup::BackupOutcome> outcome;
    std::int64_t ended = 0;
    bool operator==(const BackupStatusOf&) const = default;
};

// The backup status the section showed last, and how many new ones it has shown since it was first composed.
struct StatusSeen {
    BackupStatusOf last;
    int news = 0;
};

platform::concurrent::Task<void> revealStatus(std::shared_ptr<ui::runtime::FrameClock> clock,
                                              ui::scroll::BringIntoViewRequester requester, bool shown) {
    if (!shown)
        co_return;
    // One frame first, so the new line has been laid out.
    co_await clock->nextFrame();
    co_await requester.bringIntoView();
}

void FavoritesBackupWindow(const SettingsState& state, const IntentSink& onIntent) {
    Section(strings::favorites_title(), [&] {
        Hint(stringResource(strings::favorites_hint()));
        Gap(BLOCK_SPACING);
        const bool idle = !state.backupWork.has_value();
        ButtonRow([&] {
            component::OrvelButton(stringResource(strings::action_back_up()),
                                   [onIntent] { onIntent(intent::BackUpFavorites{}); }, {},
                                   {.enabled = idle && state.favoriteCount > 0});
            component::OrvelButton(stringResource(strings::action_restore()),
                                   [onIntent] { onIntent(intent::RestoreFavorites{}); }, {}, {.enabled = idle});
        });
        const std::optional<StatusText> status = backupStatus(state);
        const auto& requester = ui::runtime::remember([] { return ui::scroll::BringIntoViewRequester(); });
        // A status the screen found when it opened is old news: only one that appears or changes while the
        // screen shows is brought into view, once.
        const BackupStatusOf now{state.backupWork, state.backupOutcome, state.backupJobsEnded};
        const auto& seen = ui::runtime::remember([&] { return std::make_shared<StatusSeen>(StatusSeen{now}); });
        if (now != seen->last) {
            seen->last = now;
            ++seen->news;
        }
        ui::runtime::LaunchedEffect(seen->news, revealStatus(ui::runtime::currentComposer().frameClock(), requester,
                                                             status.has_value() && seen->news > 0));
        if (status) {
            Gap(BLOCK_SPACING);
            StatusLine(*status, ui::scroll::bringIntoViewRequester(requester));
        } else if (state.favoriteCount == 0) {
            Gap(BLOCK_SPACING);
            Hint(stringResource(strings::favorites_none()));
        }
    });
}

void CrashReportingWindow(const SettingsState& state, const IntentSink& onIntent) {
    Section(strings::crash_reporting_title(), [&] {
        // No crash-report service is part of this build: the choice is kept, and the section says so.
        Hint(stringResource(strings::crash_reporting_not_sent()));
        Gap(BLOCK_SPACING);
        ButtonRow([&] {
            component::OrvelButton(stringResource(strings::option_enable()),
                                   [onIntent] { onIntent(intent::SetCrashReporting{true}); }, {},
                                   {.selected = state.crashReporting});
            component::OrvelButton(stringResource(strings::option_disable()),
                                   [onIntent] { onIntent(intent::SetCrashReporting{false}); }, {},
                                   {.selected = !state.crashReporting});
        });
    });
}

void TitleRow(const IntentSink& onIntent) {
    ui::layout::Row(Modifier(), {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
        component::OrvelIconButton(component::PixelIcons::Back(), stringResource(strings::action_back()),
                                   [onIntent] { onIntent(intent::Back{}); });
        ui::layout::Spacer(Modifier().width(4_dp));
        component::OrvelText(stringResource(strings::settings_title()), {},
                             {.style = OrvelTheme::typography().heading, .maxLines = 1});
    });
}

using SectionWindow = void (*)(const SettingsState&, const IntentSink&);
using SharedState = std::shared_ptr<const SettingsState>;

// A section window composed again only when `keys` (the part of the state it shows) changed; otherwise it keeps
// its nodes and state as they are.
template <typename... K>
void SkippableSection(SectionWindow window, const SharedState& state, const IntentSink& onIntent,
                      const ui::runtime::Keys<K...>& keys,
                      const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::skippableGroup(site, keys, [window, state, onIntent] { window(*state, onIntent); });
}

void AppearanceSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(AppearanceWindow, s, onIntent, ui::runtime::Keys(s->themeMode));
}
void TextStyleSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(TextStyleWindow, s, onIntent, ui::runtime::Keys(s->font));
}
// The frame window, its rows laid out as `choices` asks.
void FrameSection(const SharedState& s, const IntentSink& onIntent, const LookChoicesOptions& choices) {
    ui::runtime::skippableGroup(ui::runtime::Site::current(), ui::runtime::Keys(s->frame), [s, onIntent, choices] {
        Section(strings::frame_title(), [&] { FrameChoices(*s, onIntent, choices); });
    });
}
void PlaybackSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(PlaybackWindow, s, onIntent, ui::runtime::Keys(s->trackLengthMs, s->fadeMs));
}
void LanguageSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(LanguageWindow, s, onIntent, ui::runtime::Keys(s->language));
}
// The imported files of a state as a key: equal when the files are, without a copy of a list that can hold tens of
// thousands of them.
struct FilesOf {
    SharedState state;
    bool operator==(const FilesOf& other) const { return state->importedFiles == other.state->importedFiles; }
};

void FilesSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(FilesWindow, s, onIntent,
                     ui::runtime::Keys(FilesOf{s}, s->importOutcome, s->importing, s->fetchPictures));
}
void AddOnsSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(AddOnsWindow, s, onIntent, ui::runtime::Keys(s->addOns, s->addOnsOffered));
}
void FavoritesBackupSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(FavoritesBackupWindow, s, onIntent,
                     ui::runtime::Keys(s->backupWork, s->backupOutcome, s->backupJobsEnded, s->favoriteCount));
}
void CrashReportingSection(const SharedState& s, const IntentSink& onIntent) {
    SkippableSection(CrashReportingWindow, s, onIntent, ui::runtime::Keys(s->crashReporting));
}

// The same sink in every composition, calling the `onIntent` of the latest one: skipped sections keep the
// callbacks they were composed with.
const IntentSink& rememberLatestSink(const IntentSink& onIntent) {
    auto latest = ui::runtime::remember([] { return std::make_shared<IntentSink>(); });
    *latest = onIntent;
    return ui::runtime::remember([latest] { return IntentSink([latest](const SettingsIntent& i) { (*latest)(i); }); });
}

ui::layout::ColumnOptions sectionColumn() {
    return {.verticalArrangement = Arrangement::spacedBy(SECTION_SPACING)};
}

// Keeps the frame row chosen last where the pointer chose it. A new frame style changes the depth of the band of
// every window above the choices (and of their own), which moves them up or down the page; the page scrolls by as
// much, as far as it can.
struct FrameAnchor {
    std::optional<core::preferences::FramePreference> chosen;
    // The theme's frame style at the last composition, and whether it changed since the chosen row was last placed.
    std::string style;
    bool restyled = false;
    // Each row's top in the page's content (its top in the window plus the scroll), in pixels.
    std::map<core::preferences::FramePreference, int> tops;
};

// The anchor of this screen, told of a new frame style.
std::shared_ptr<FrameAnchor> rememberFrameAnchor() {
    const std::string style = OrvelTheme::frameStyle().name;
    const auto& anchor =
        ui::runtime::remember([&] { return std::make_shared<FrameAnchor>(FrameAnchor{.style = style}); });
    if (anchor->style != style) {
        anchor->style = style;
        anchor->restyled = anchor->chosen.has_value();
    }
    return anchor;
}

// `onIntent`, noting which frame was chosen.
IntentSink noteChosenFrame(const std::shared_ptr<FrameAnchor>& anchor, const IntentSink& onIntent) {
    return [anchor, onIntent](const SettingsIntent& sent) {
        if (const auto* select = std::get_if<intent::SelectFrame>(&sent))
            anchor->chosen = select->frame;
        onIntent(sent);
    };
}

// Frame rows that report their places to `anchor`; the chosen one, moved by a new style, scrolls `scroll` back.
LookChoicesOptions anchoredFrameChoices(const std::shared_ptr<FrameAnchor>& anchor,
                                        const ui::scroll::ScrollState& scroll) {
    return {.onFramePlaced = [anchor, scroll](core::preferences::FramePreference frame,
                                              const ui::layout::LayoutCoordinates& at) {
        const int top = at.boundsInWindow.top + scroll.value();
        const auto last = anchor->tops.find(frame);
        int shift = 0;
        if (frame == anchor->chosen && anchor->restyled) {
            anchor->restyled = false;
            if (last != anchor->tops.end())
                shift = top - last->second;
        }
        // Rows told after a scroll here store a top off by the shift; the scroll moves them, so they are told again.
        anchor->tops[frame] = top;
        if (shift != 0)
            scroll.scrollBy(static_cast<float>(shift));
    }};
}

}  // namespace

namespace {

std::string backupProblemText(core::userdata::BackupProblem problem) {
    using core::userdata::BackupProblem;
    switch (problem) {
        case BackupProblem::NOT_A_BACKUP:
            return stringResource(strings::backup_error_invalid());
        case BackupProblem::NEWER_VERSION:
            return stringResource(strings::backup_error_newer());
        case BackupProblem::NO_PERMISSION:
            return stringResource(strings::backup_error_permission());
        case BackupProblem::NO_FILE_MANAGER:
            return stringResource(strings::backup_error_no_file_manager());
        case BackupProblem::NO_SPACE:
            return stringResource(strings::backup_error_no_space());
        case BackupProblem::OTHER:
            return stringResource(strings::backup_error_other());
    }
    return stringResource(strings::backup_error_other());
}

// The page's place when the screen is composed anew from its saved state (a new language rebuilds it): a layout of
// the new page made before all of it is there can pull the kept position back, so the place is set again once the
// page has been drawn.
platform::concurrent::Task<void> keepPlace(std::shared_ptr<ui::runtime::FrameClock> clock,
                                           ui::scroll::ScrollState scroll, int place) {
    if (place <= 0)
        co_return;
    co_await clock->nextFrame();
    if (scroll.value() != place)
        scroll.scrollTo(place);
}

}  // namespace

std::optional<StatusText> importStatus(const SettingsState& state) {
    if (state.importing)
        return StatusText{stringResource(strings::import_busy())};
    if (!state.importOutcome)
        return std::nullopt;
    const core::userdata::ImportOutcome& outcome = *state.importOutcome;
    if (outcome.noFileChooser)
        return StatusText{stringResource(strings::import_no_file_chooser()), true};
    if (outcome == core::userdata::ImportOutcome{})
        return StatusText{stringResource(strings::import_nothing())};
    std::string line;
    switch (outcome.failure) {
        case core::userdata::ImportFailure::NONE:
            break;
        case core::userdata::ImportFailure::NO_SPACE:
            line = stringResource(strings::import_failed_no_space());
            break;
        case core::userdata::ImportFailure::NOT_STORED:
            line = stringResource(strings::import_failed());
            break;
    }
    // A failed import tells what it did before it stopped, after why it stopped.
    const auto add = [&](std::int32_t count, const ui::resources::TextResource& text) {
        if (count < 1)
            return;
        if (!line.empty())
            line += " \u00B7 ";
        line += stringResource(text, count);
    };
    add(outcome.added, strings::import_added());
    add(outcome.alreadyThere, strings::import_already_there());
    add(outcome.rejected, strings::import_rejected());
    return StatusText{line, outcome.failure != core::userdata::ImportFailure::NONE};
}

std::optional<StatusText> backupStatus(const SettingsState& state) {
    if (state.backupWork) {
        return StatusText{stringResource(*state.backupWork == orv::services::favoritesbackup::BackupWork::SAVING
                                             ? strings::backup_saving()
                                             : strings::backup_restoring())};
    }
    if (!state.backupOutcome)
        return std::nullopt;
    namespace outcome = orv::services::favoritesbackup::backup_outcome;
    return std::visit(platform::lang::Overloaded{
                          [](const outcome::Saved& saved) {
                              return StatusText{stringResource(strings::backup_saved(), saved.count)};
                          },
                          [](const outcome::Restored& restored) {
                              return StatusText{stringResource(strings::backup_restored(), restored.count)};
                          },
                          [](const outcome::Failed& failed) {
                              return StatusText{backupProblemText(failed.problem), true};
                          },
                      },
                      *state.backupOutcome);
}

void StepperRow(const std::string& label, const std::function<void()>& content, const ui::runtime::Site& site) {
    ui::layout::Row(
        Modifier().fillMaxWidth(),
        {.horizontalArrangement = Arrangement::spacedBy(BLOCK_SPACING),
         .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
        [&] {
            component::OrvelText(label, Modifier().weight(1.f), {.maxLines = 2});
            content();
        },
        site);
}

void AddMusic(const SettingsState& state, const IntentSink& onIntent, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        ButtonRow([&] {
            component::OrvelButton(stringResource(strings::action_add_files()),
                                   [onIntent] { onIntent(intent::AddMusicFiles{}); }, {},
                                   {.icon = &component::PixelIcons::Plus()});
            component::OrvelButton(stringResource(strings::action_add_folder()),
                                   [onIntent] { onIntent(intent::AddMusicFolder{}); }, {},
                                   {.icon = &component::PixelIcons::Plus()});
        });
        if (const std::optional<StatusText> status = importStatus(state)) {
            Gap(BLOCK_SPACING);
            StatusLine(*status);
        }
    });
}

void SettingsScreen(const SettingsState& state, const IntentSink& onIntent, const Modifier& modifier,
                    const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const ui::scroll::ScrollState scroll = ui::scroll::rememberScrollState();
        const int place = ui::runtime::remember([&] {
            const ui::runtime::detail::ReadObservation untracked(nullptr);
            return scroll.value();
        });
        ui::runtime::LaunchedEffect(0, keepPlace(ui::runtime::currentComposer().frameClock(), scroll, place));
        const IntentSink& sink = rememberLatestSink(onIntent);
        const std::shared_ptr<FrameAnchor> anchor = rememberFrameAnchor();
        const IntentSink& frameSink = ui::runtime::remember([&] { return noteChosenFrame(anchor, sink); });
        const LookChoicesOptions frameChoices = anchoredFrameChoices(anchor, scroll);
        const SharedState shared = std::make_shared<const SettingsState>(state);
        ui::layout::BoxWithConstraints(
            modifier.fillMaxSize(), {},
            [&](const ui::layout::BoxWithConstraintsScope& box) {
                const bool wide = box.maxWidth >= design::layout::OrvelBreakpoints::mediumMinWidth;
                ui::layout::Column(Modifier().fillMaxSize().then(ui::scroll::verticalScroll(scroll)), sectionColumn(),
                                   [&] {
                                       // The title keeps what it drew: nothing in it follows the state.
                                       ui::runtime::skippableGroup(ui::runtime::Site::current(), ui::runtime::Keys<>(),
                                                                   [sink] { TitleRow(sink); });
                                       if (wide) {
                                           design::layout::OrvelTwoPane(
                                               [&] {
                                                   ui::layout::Column(Modifier().fillMaxWidth(), sectionColumn(), [&] {
                                                       AppearanceSection(shared, sink);
                                                       TextStyleSection(shared, sink);
                                                       FrameSection(shared, frameSink, frameChoices);
                                                       PlaybackSection(shared, sink);
                                                   });
                                               },
                                               [&] {
                                                   ui::layout::Column(Modifier().fillMaxWidth(), sectionColumn(), [&] {
                                                       LanguageSection(shared, sink);
                                                       FilesSection(shared, sink);
                                                       AddOnsSection(shared, sink);
                                                       FavoritesBackupSection(shared, sink);
                                                       CrashReportingSection(shared, sink);
                                                   });
                                               },
                                               {}, {.gap = SECTION_SPACING});
                                       } else {
                                           AppearanceSection(shared, sink);
                                           TextStyleSection(shared, sink);
                                           FrameSection(shared, frameSink, frameChoices);
                                           LanguageSection(shared, sink);
                                           PlaybackSection(shared, sink);
                                           FilesSection(shared, sink);
                                           AddOnsSection(shared, sink);
                                           FavoritesBackupSection(shared, sink);
                                           CrashReportingSection(shared, sink);
                                       }
                                   });
            },
            site);
    });
}

void SettingsRoute(const std::shared_ptr<SettingsViewModel>& viewModel, std::function<void()> onBack,
                   const Modifier& modifier, std::function<void()> onPickMusicFiles,
                   std::function<void()> onPickMusicFolder, std::function<void()> onBackUpFavorites,
                   std::function<void()> onRestoreFavorites, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const ui::runtime::MutableState<SettingsState> collected = ui::lifecycle::collectAsState(viewModel->state());
        const SettingsState& state = collected.value();
        CollectSettingsEffects(viewModel, [onBack, onPickMusicFiles, onPickMusicFolder, onBackUpFavorites,
                                           onRestoreFavorites](SettingsEffect effect) {
            const std::function<void()>* callback = nullptr;
            switch (effect) {
                case SettingsEffect::NavigateBack:
                    callback = &onBack;
                    break;
                case SettingsEffect::PickMusicFiles:
                    callback = &onPickMusicFiles;
                    break;
                case SettingsEffect::PickMusicFolder:
                    callback = &onPickMusicFolder;
                    break;
                case SettingsEffect::BackUpFavorites:
                    callback = &onBackUpFavorites;
                    break;
                case SettingsEffect::RestoreFavorites:
                    callback = &onRestoreFavorites;
                    break;
            }
            if (callback && *callback)
                (*callback)();
        });
        SettingsScreen(state, rememberIntentSink(viewModel), modifier);
    });
}

}  // namespace orv::feature::settings
