#include "feature/playlist/PlaylistScreen.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelFastScroller.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelMenu.hpp"
#include "design/component/OrvelReorder.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelTrackRow.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/format/PlaybackTime.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/playlist/detail/HoldUntilCancelled.hpp"
#include "feature/playlist/resources/Res.hpp"
#include "platform/lang/Overloaded.hpp"
#include "ui/animation/Animatable.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/FlowRow.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

// Design note. The screen's own state: `asking` (the clear question is open) and `arranging` (arrange mode), both
// saved; `localOrder`, the entry ids in the order the user arranged, kept only while composed. The rows shown are
// the state's rows in the local order (shownRowsOf). A move up or down, or a drag's end, sends one Move and leaves
// the local order standing until the view model reports exactly that order with no drag under way (released after
// the composition that sees it). Arrange mode turns itself off once fewer than two rows are shown, never while
// loading. A drag moves the row in the local order at each row it passes (onMove) and sends one Move at its end
// (onDrop); the dragged row is drawn above the others and shifted under the pointer while drawing, so following
// the pointer composes nothing. The local order is released only while no drag runs.

namespace orv::feature::playlist {

namespace component = design::component;
namespace strings = resources::Res::string;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::runtime::MutableState;
using namespace ui::unit::literals;
using EntryIds = std::vector<std::int64_t>;
using LocalOrder = MutableState<std::optional<EntryIds>>;

namespace {

EntryIds entryIdsOf(const std::vector<PlaylistTrackItem>& rows) {
    EntryIds ids;
    ids.reserve(rows.size());
    for (const PlaylistTrackItem& row : rows)
        ids.push_back(row.entryId);
    return ids;
}

// How an arranged row that is not dragged reaches a new place: it slides there from where it was drawn.
constexpr ui::animation::SpringSpec SLIDE{.dampingRatio = 1.f, .stiffness = 400.f, .visibilityThreshold = 1.f};

// An arranged row's slide: its shift from its laid-out place, and its index and height when last composed.
struct Slide {
    ui::animation::Animatable<float> shift;
    int index = -1;
    int height = 0;
};

platform::concurrent::Task<void> slideBy(ui::animation::Animatable<float> shift, float from) {
    shift.snapTo(from);
    if (from != 0.f)
        co_await shift.animateTo(0.f, SLIDE);
}

platform::concurrent::Task<void> stay() {
    co_return;
}

// Starts the row's slide when its index changed since it was last composed (rows moved around it), from where it
// was drawn then; the dragged row does not slide (it follows the pointer) and ends any slide it had.
// Returns the index it had then (-1 at first).
int slideOnMove(const std::shared_ptr<Slide>& slide, int index, bool dragged) {
    const int before = std::exchange(slide->index, index);
    const bool moved = before >= 0 && before != index;
    const float from =
        moved && !dragged ? slide->shift.value() + static_cast<float>((before - index) * slide->height) : 0.f;
    ui::runtime::LaunchedEffect(index, moved ? slideBy(slide->shift, from) : stay());
    return before;
}

// Once the row the keyboard moved is laid out in its new place, the list shows all of it.
platform::concurrent::Task<void> revealMoved(std::shared_ptr<ui::runtime::FrameClock> clock,
                                             std::shared_ptr<ui::input::FocusTarget> row, bool down) {
    co_await clock->nextFrame();
    row->bringIntoView(down);
}

// An arranged row the keyboard reaches: Alt+Up and Alt+Down move it a place while it has the focus (which stays
// with it), its mark drawn meanwhile.
Modifier arrangedKeys(std::shared_ptr<ui::input::FocusTarget> row, std::function<void()> moveUp,
                      std::function<void()> moveDown) {
    return ui::input::focusable(row, true, std::nullopt)
        .then(ui::input::onKeyEvent([row, moveUp, moveDown](const ui::input::KeyEvent& event) {
            using ui::input::Key;
            const auto& m = event.modifiers;
            if (!m.alt || m.ctrl || m.meta || m.shift || (event.key != Key::UP && event.key != Key::DOWN))
                return false;
            const bool down = event.key == Key::DOWN;
            const std::function<void()>& move = down ? moveDown : moveUp;
            if (event.isDown() && move) {
                // Half of its new place shows at once, so the list keeps it composed.
                row->bringIntoView(down);
                move();
            }
            return true;
        }))
        .then(ui::input::focusMark(row));
}

// An arranged row's place in the drawing: the dragged one above its neighbours, shifted from where the list lays it
// out to where the pointer holds it; the others where their slide is (both read while drawing).
Modifier arrangedPlace(const component::OrvelReorderState& reorder, std::int64_t entryId, bool dragged,
                       std::shared_ptr<Slide> slide) {
    return Modifier()
        .zIndex(dragged ? 1.f : 0.f)
        .onSizeChanged([slide](ui::unit::IntSize size) { slide->height = size.height; })
        .drawWithContent([reorder, entryId, slide](ui::layout::ContentDrawScope& draw) {
            float shift = slide->shift.value();
            if (reorder.draggingKey() == ui::runtime::AnyKey::of(entryId)) {
                const auto moving = reorder.movingItem();
                shift = static_cast<float>(reorder.startOffset()) + reorder.dragOffset() -
                        static_cast<float>(moving ? moving->offset : 0);
            }
            const int dy = static_cast<int>(std::lround(shift));
            if (dy == 0) {
                draw.drawContent();
                return;
            }
            draw.canvas().save();
            draw.canvas().translate(0, dy);
            draw.drawContent();
            draw.canvas().restore();
        });
}

// The entry of a dragged row's key in `order`; none when the order does not hold it.
std::optional<std::int64_t> entryOf(const ui::runtime::AnyKey& key, const EntryIds& order) {
    for (std::int64_t id : order) {
        if (ui::runtime::AnyKey::of(id) == key)
            return id;
    }
    return std::nullopt;
}

using HostAction = MutableState<std::function<void()>>;

// Runs each effect of the view model with the host's latest action for it (none: nothing runs).
platform::concurrent::Subscription followEffects(PlaylistViewModel& viewModel, HostAction onExport, HostAction onImport,
                                                 HostAction onShare, platform::concurrent::DispatcherPtr main) {
    return viewModel.effects().collect(std::move(main), [=](const PlaylistEffect& effect) {
        namespace e = playlist_effect;
        const std::function<void()>& action =
            std::visit(platform::lang::Overloaded{
                           [&](const e::Export&) -> const std::function<void()>& { return onExport.value(); },
                           [&](const e::Import&) -> const std::function<void()>& { return onImport.value(); },
                           [&](const e::Share&) -> const std::function<void()>& { return onShare.value(); },
                       },
                       effect);
        if (action)
            action();
    });
}

platform::concurrent::Task<void> runEffects(std::shared_ptr<PlaylistViewModel> viewModel, HostAction onExport,
                                            HostAction onImport, HostAction onShare,
                                            platform::concurrent::DispatcherPtr main) {
    co_await detail::holdUntilCancelled(followEffects(*viewModel, onExport, onImport, onShare, main));
}

}  // namespace

std::vector<PlaylistTrackItem> shownRowsOf(const std::vector<PlaylistTrackItem>& tracks,
                                           const std::optional<EntryIds>& localOrder) {
    if (!localOrder)
        return tracks;
    std::unordered_map<std::int64_t, const PlaylistTrackItem*> byId;
    byId.reserve(tracks.size());
    for (const PlaylistTrackItem& row : tracks)
        byId.emplace(row.entryId, &row);
    std::vector<PlaylistTrackItem> shown;
    shown.reserve(tracks.size());
    std::unordered_set<std::int64_t> taken;
    for (std::int64_t id : *localOrder) {
        const auto found = byId.find(id);
        if (found != byId.end() && taken.insert(id).second)
            shown.push_back(*found->second);
    }
    if (shown.size() == tracks.size())
        return shown;
    for (const PlaylistTrackItem& row : tracks) {
        if (!taken.contains(row.entryId))
            shown.push_back(row);
    }
    return shown;
}

std::string rowLabel(int index) {
    return std::to_string(index + 1);
}

std::optional<EntryIds> draggedOrder(const EntryIds& shown, const ui::lazy::LazyListLayoutInfo& layout, int from,
                                     int to) {
    const int count = static_cast<int>(shown.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return std::nullopt;
    const auto dragged = std::find_if(layout.visibleItemsInfo.begin(), layout.visibleItemsInfo.end(),
                                      [from](const ui::lazy::LazyListItemInfo& item) { return item.index == from; });
    if (dragged == layout.visibleItemsInfo.end() ||
        !(dragged->key == ui::runtime::AnyKey::of(shown[static_cast<std::size_t>(from)])))
        return std::nullopt;
    return moved(shown, from, to);
}

std::optional<playlist_intent::Move> moveIn(const EntryIds& order, std::int64_t entryId) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != entryId)
            continue;
        const std::optional<std::int64_t> before = i + 1 < order.size() ? std::optional(order[i + 1]) : std::nullopt;
        return playlist_intent::Move{entryId, before};
    }
    return std::nullopt;
}

void Header(const PlaylistState& state, const HeaderCommands& commands, const PlaylistIntents& onIntent,
            std::function<void()> onClear, std::function<void()> onArrange, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    auto send = [&onIntent](PlaylistIntent intent) { return [onIntent, intent] { onIntent(intent); }; };
    const Modifier iconSize = Modifier().width(component::RowActionWidth).height(component::MinTouchSize);
    ui::layout::Row(Modifier().fillMaxWidth(), {.verticalAlignment = ui::layout::VerticalAlignment::TOP}, [&] {
        ui::layout::FlowRow(Modifier().weight(1.f),
                            {.horizontalArrangement = ui::layout::Arrangement::spacedBy(8_dp),
                             .verticalArrangement = ui::layout::Arrangement::spacedBy(8_dp)},
                            [&] {
                                component::OrvelButton(
                                    stringResource(strings::playlist_play_all()), send(playlist_intent::PlayAll{}), {},
                                    {.enabled = commands.hasRows, .icon = &component::PixelIcons::Play()});
                                component::OrvelButton(stringResource(strings::playlist_clear()), onClear, {},
                                                       {.enabled = commands.hasRows});
                            });
        component::OrvelIconButton(
            component::PixelIcons::Shuffle(), stringResource(strings::action_shuffle()),
            send(playlist_intent::ToggleShuffle{}), iconSize,
            {.selected = state.shuffleEnabled,
             .stateDescription = stringResource(state.shuffleEnabled ? strings::shuffle_on() : strings::shuffle_off()),
             .iconSize = HeaderIconSize});
        using playback::api::RepeatMode;
        const ui::resources::TextResource& repeatState = state.repeatMode == RepeatMode::ONE   ? strings::repeat_one()
                                                         : state.repeatMode == RepeatMode::ALL ? strings::repeat_all()
                                                                                               : strings::repeat_off();
        component::OrvelIconButton(
            state.repeatMode == RepeatMode::ONE ? component::PixelIcons::RepeatOne() : component::PixelIcons::Repeat(),
            stringResource(strings::action_repeat()), send(playlist_intent::CycleRepeatMode{}), iconSize,
            {.selected = state.repeatMode != RepeatMode::OFF,
             .stateDescription = stringResource(repeatState),
             .iconSize = HeaderIconSize});
        std::vector<component::OrvelMenuItem> entries{
            {stringResource(strings::playlist_arrange()), onArrange, commands.canArrange},
            {stringResource(strings::playlist_export()), send(playlist_intent::Export{}),
             commands.hasRows && commands.idle},
            {stringResource(strings::playlist_import()), send(playlist_intent::Import{}), commands.idle},
        };
        if (commands.canShare)
            entries.push_back({stringResource(strings::playlist_share()), send(playlist_intent::Share{}),
                               commands.hasRows && commands.idle});
        component::OrvelMenu(stringResource(strings::playlist_more()), entries, {}, false, component::RowActionWidth);
    });
}

void ArrangeHeader(std::function<void()> onDone, ui::unit::Dp padding, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ui::layout::Row(Modifier().fillMaxWidth().padding(0_dp, 0_dp, padding, 0_dp),
                    {.horizontalArrangement = ui::layout::Arrangement::spacedBy(12_dp),
                     .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                    [&] {
                        component::OrvelButton(stringResource(strings::playlist_done()), onDone);
                        component::OrvelText(
                            stringResource(strings::playlist_arrange_hint()), Modifier().weight(1.f),
                            {.style = OrvelTheme::typography().caption, .color = OrvelTheme::colors().textDim});
                    });
}

void PlaylistRow(const PlaylistTrackItem& item, const PlaylistIntents& onIntent, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    component::OrvelTrackRow(
        playback::api::faceOf(item.track),
        [onIntent, entryId = item.entryId] { onIntent(playlist_intent::PlayTrack{entryId}); }, {},
        {.trailing = [onIntent, entryId = item.entryId, trackId = item.track.id, isFavorite = item.track.isFavorite] {
            component::OrvelRowActions(
                isFavorite, [onIntent, trackId] { onIntent(playlist_intent::ToggleFavorite{trackId}); },
                component::OrvelPlaylistAction::REMOVE,
                [onIntent, entryId] { onIntent(playlist_intent::Remove{entryId}); });
        }});
}

void ArrangedRow(const PlaylistTrackItem& item, bool isDragged, std::function<void()> moveUp,
                 std::function<void()> moveDown, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    component::OrvelTrackRowOptions face{.highlighted = isDragged};
    face.trailing = [isDragged] {
        ui::layout::Box(Modifier().size(HandleWidth, component::MinTouchSize),
                        {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
                            component::PixelIconImage(
                                component::PixelIcons::Reorder(), stringResource(strings::playlist_drag()),
                                {.tint = isDragged ? OrvelTheme::colors().surface : OrvelTheme::colors().text,
                                 .size = HandleIconSize});
                        });
    };
    std::vector<ui::layout::CustomAccessibilityAction> actions;
    if (moveUp)
        actions.push_back({stringResource(strings::playlist_move_up()), [moveUp] {
                               moveUp();
                               return true;
                           }});
    if (moveDown)
        actions.push_back({stringResource(strings::playlist_move_down()), [moveDown] {
                               moveDown();
                               return true;
                           }});
    component::OrvelTrackRow(
        playback::api::faceOf(item.track), nullptr,
        modifier.semantics([actions = std::move(actions)](ui::layout::SemanticsConfiguration& config) {
            config.customActions = actions;
        }),
        face);
}

namespace {

// The screen's own state (see the design note).
struct ScreenState {
    MutableState<bool> asking;
    MutableState<bool> arranging;
    LocalOrder localOrder;
};

ScreenState rememberScreenState(bool arrangeAtStart) {
    return {ui::runtime::rememberSaveable([] { return MutableState<bool>(false); }),
            ui::runtime::rememberSaveable([arrangeAtStart] { return MutableState<bool>(arrangeAtStart); }),
            ui::runtime::remember([] { return LocalOrder(std::nullopt); })};
}

// The rows as shown and their entry ids. Items are composed while the list lays out, after the screen returned:
// they share these.
struct ShownRows {
    std::shared_ptr<const std::vector<PlaylistTrackItem>> rows;
    std::shared_ptr<const EntryIds> ids;
};

ShownRows shownRows(const std::vector<PlaylistTrackItem>& rows) {
    return {std::make_shared<const std::vector<PlaylistTrackItem>>(rows),
            std::make_shared<const EntryIds>(entryIdsOf(rows))};
}

// Sends the Move that puts the entry where `order` has it.
using MoveSender = std::function<void(const EntryIds& order, std::int64_t entryId)>;

MoveSender moveSender(const PlaylistIntents& onIntent) {
    return [onIntent](const EntryIds& order, std::int64_t entryId) {
        if (std::optional<playlist_intent::Move> move = moveIn(order, entryId))
            onIntent(*move);
    };
}

// The drag of arrange mode: each row passed moves the dragged one in the local order, the drop sends one Move.
component::OrvelReorderState rememberRowDrag(const ui::lazy::LazyListState& listState, LocalOrder localOrder,
                                             std::shared_ptr<const EntryIds> ids, MoveSender sendMove) {
    auto onMove = [ids, localOrder, listState](int from, int to) {
        if (std::optional<EntryIds> order = draggedOrder(*ids, *listState.layoutInfo(), from, to))
            localOrder.setValue(std::move(*order));
    };
    // Without a local order the row passed no other: nothing moved. A row missing from a standing one (added after
    // an earlier arrangement) did not move either, and a row no longer shown (removed meanwhile) has no place. The
    // Move names the successor the user sees.
    auto onDrop = [localOrder, ids, sendMove](const ui::runtime::AnyKey& key) {
        const std::optional<EntryIds>& order = localOrder.peek();
        if (!order)
            return;
        const std::optional<std::int64_t> entryId = entryOf(key, *order);
        if (entryId && std::find(ids->begin(), ids->end(), *entryId) != ids->end())
            sendMove(*ids, *entryId);
    };
    return component::rememberOrvelReorderState(listState, onMove, onDrop);
}

// Arrange mode turns itself off once fewer than two rows are shown, never while loading.
void leaveArrangingUnderTwoRows(bool loading, MutableState<bool> arranging, std::size_t rowCount) {
    ui::runtime::DisposableEffect(std::tuple(loading, arranging.value(), rowCount),
                                  [=](ui::runtime::DisposableEffectScope& scope) mutable {
                                      if (!loading && arranging.value() && rowCount < 2)
                                          arranging.setValue(false);
                                      return scope.onDispose({});
                                  });
}

// Released after any composition in which the view model shows the arranged order and no drag runs (cheap unless
// one stands).
void releaseLocalOrderOnceReported(const PlaylistState& state, LocalOrder localOrder, bool dragging) {
    const EntryIds stateOrder = localOrder.value() ? entryIdsOf(state.tracks) : EntryIds{};
    ui::runtime::SideEffect([localOrder, stateOrder, dragging]() mutable {
        if (!dragging && localOrder.value() && *localOrder.value() == stateOrder)
            localOrder.setValue(std::nullopt);
    });
}

// The row at `i` in arrange mode: its moves up and down, its slide when rows moved around it, and its place while
// dragged. Composable (within an item of the list).
void ArrangedItem(const ShownRows& shown, int i, const MoveSender& sendMove, LocalOrder localOrder,
                  const component::OrvelReorderState& reorder) {
    const PlaylistTrackItem& row = (*shown.rows)[static_cast<std::size_t>(i)];
    auto moveBy = [ids = shown.ids, i, sendMove, localOrder, entryId = row.entryId](int step) {
        return [ids, i, step, sendMove, localOrder, entryId]() mutable {
            EntryIds order = moved(*ids, i, i + step);
            localOrder.setValue(order);
            sendMove(order, entryId);
        };
    };
    const bool dragged = reorder.draggingKey() == ui::runtime::AnyKey::of(row.entryId);
    const auto& slide = ui::runtime::remember([] {
        return std::make_shared<Slide>(
            Slide{ui::animation::Animatable<float>(0.f, ui::runtime::currentComposer().frameClock())});
    });
    const int before = slideOnMove(slide, i, dragged);
    const std::shared_ptr<ui::input::FocusTarget> focus = ui::input::rememberFocusTarget();
    const bool movedFocused = before >= 0 && before != i && focus->peekFocused();
    ui::runtime::LaunchedEffect(
        std::pair(i, movedFocused),
        movedFocused ? revealMoved(ui::runtime::currentComposer().frameClock(), focus, i > before) : stay());
    std::function<void()> up = i >= 1 ? moveBy(-1) : std::function<void()>{};
    std::function<void()> down = i + 1 < static_cast<int>(shown.ids->size()) ? moveBy(1) : std::function<void()>{};
    const Modifier place = arrangedPlace(reorder, row.entryId, dragged, slide).then(arrangedKeys(focus, up, down));
    ArrangedRow(row, dragged, std::move(up), std::move(down), place);
}

// The rows under the fast scroller, as normal rows or (when `arrange`) as arranged ones with the drag handles.
// Composable.
void Rows(const ShownRows& shown, bool arrange, const ui::lazy::LazyListState& listState,
          const component::OrvelReorderState& reorder, const PlaylistIntents& onIntent, const MoveSender& sendMove,
          LocalOrder localOrder, ui::unit::Dp gutter, const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::detail::GroupScope group(site);
    const Modifier list = Modifier().fillMaxSize();
    component::OrvelFastScroller(
        listState, Modifier().weight(1.f).fillMaxWidth(),
        {.gutterWidth = gutter,
         .label = [](int index) { return std::optional(rowLabel(index)); },
         .expandedTouch = !arrange},
        [&] {
            ui::lazy::LazyColumn(
                arrange ? component::orvelReorderHandles(list, reorder, HandleWidth) : list, {.state = listState},
                [&](ui::lazy::LazyListScope& items) {
                    items.items(
                        static_cast<int>(shown.rows->size()),
                        [rows = shown.rows](int i) {
                            return ui::runtime::AnyKey::of((*rows)[static_cast<std::size_t>(i)].entryId);
                        },
                        [](int) { return ui::runtime::AnyKey::of("track"); },
                        [shown, arrange, onIntent, sendMove, localOrder, reorder](const ui::lazy::LazyItemScope&,
                                                                                  int i) {
                            if (arrange)
                                ArrangedItem(shown, i, sendMove, localOrder, reorder);
                            else
                                PlaylistRow((*shown.rows)[static_cast<std::size_t>(i)], onIntent);
                        });
                });
        });
}

// The question before clearing the playlist. Composable.
void ClearQuestion(MutableState<bool> asking, const PlaylistIntents& onIntent,
                   const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::detail::GroupScope group(site);
    component::OrvelDialog([asking]() mutable { asking.setValue(false); }, stringResource(strings::playlist_clear()),
                           [asking, onIntent]() mutable {
                               asking.setValue(false);
                               onIntent(playlist_intent::Clear{});
                           },
                           {}, {.dismissText = stringResource(strings::action_cancel())},
                           [] { component::OrvelText(stringResource(strings::playlist_clear_question())); });
}

}  // namespace

void PlaylistScreen(const PlaylistState& state, PlaylistIntents onIntent, const Modifier& modifier, bool canShare,
                    bool arrangeAtStart, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const ScreenState screen = rememberScreenState(arrangeAtStart);
    const std::vector<PlaylistTrackItem> rows = shownRowsOf(state.tracks, screen.localOrder.value());
    const ShownRows shown = shownRows(rows);
    const MoveSender sendMove = moveSender(onIntent);
    const ui::lazy::LazyListState listState = ui::lazy::rememberLazyListState();
    const component::OrvelReorderState reorder = rememberRowDrag(listState, screen.localOrder, shown.ids, sendMove);
    const bool dragging = reorder.draggingKey().has_value();
    const bool loading = state.isLoading;
    leaveArrangingUnderTwoRows(loading, screen.arranging, rows.size());
    releaseLocalOrderOnceReported(state, screen.localOrder, dragging);

    const ui::unit::Dp p = OrvelTheme::frameStyle().contentPadding;
    component::OrvelWindow(
        modifier.fillMaxSize(),
        {.title = stringResource(strings::playlist_title()), .padding = ui::layout::PaddingValues{p, p, 0_dp, p}}, [&] {
            if (loading) {
                component::OrvelLoading(stringResource(strings::playlist_loading()),
                                        Modifier().padding(0_dp, 0_dp, p, 0_dp));
                return;
            }
            if (screen.arranging.value()) {
                ArrangeHeader([arranging = screen.arranging]() mutable { arranging.setValue(false); }, p);
            } else {
                Header(
                    state,
                    {.hasRows = !rows.empty(),
                     .idle = !state.working,
                     .canShare = canShare,
                     .canArrange = rows.size() > 1},
                    onIntent, [asking = screen.asking]() mutable { asking.setValue(true); },
                    [arranging = screen.arranging]() mutable { arranging.setValue(true); });
            }
            ui::layout::Spacer(Modifier().height(HeaderGap));
            if (rows.empty()) {
                component::OrvelText(stringResource(strings::playlist_empty()), Modifier().padding(0_dp, 0_dp, p, 0_dp),
                                     {.color = OrvelTheme::colors().textDim});
                return;
            }
            Rows(shown, screen.arranging.value(), listState, reorder, onIntent, sendMove, screen.localOrder, p);
        });

    if (screen.asking.value())
        ClearQuestion(screen.asking, onIntent);
}

void PlaylistRoute(std::shared_ptr<PlaylistViewModel> viewModel, std::function<void()> onExport,
                   std::function<void()> onImport, std::function<void()> onShare, const Modifier& modifier,
                   const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const PlaylistState state = ui::lifecycle::collectAsState(viewModel->state()).value();
    const bool canShare = static_cast<bool>(onShare);
    auto exportAction = ui::runtime::rememberUpdatedState(std::move(onExport));
    auto importAction = ui::runtime::rememberUpdatedState(std::move(onImport));
    auto shareAction = ui::runtime::rememberUpdatedState(std::move(onShare));
    ui::runtime::LaunchedEffect(viewModel.get(), runEffects(viewModel, exportAction, importAction, shareAction,
                                                            ui::runtime::currentComposer().mainDispatcher()));
    const PlaylistIntents& onIntent = ui::runtime::remember(ui::runtime::Keys(viewModel.get()), [&] {
        return PlaylistIntents([model = viewModel](const PlaylistIntent& intent) { model->onIntent(intent); });
    });
    PlaylistScreen(state, onIntent, modifier, canShare);
}

}  // namespace orv::feature::playlist
