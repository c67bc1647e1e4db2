#include "navigation/ListDetailScene.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/layout/Box.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::navigation {

namespace {
constexpr ui::unit::Dp LIST_PANE_MIN_WIDTH{340.f};
constexpr ui::unit::Dp LIST_PANE_MAX_WIDTH{440.f};
constexpr ui::unit::Dp PANE_GAP{12.f};

bool hasRole(const Entry& entry, const std::string& role) {
    const std::string* value = ui::navigation::metadataText(entry.metadata, ListDetail::roleKey);
    return value && *value == role;
}
}  // namespace

const ui::navigation::NavMetadata& ListDetail::listPane() {
    static const ui::navigation::NavMetadata pane{{roleKey, listRole}};
    return pane;
}

const ui::navigation::NavMetadata& ListDetail::detailPane() {
    static const ui::navigation::NavMetadata pane{{roleKey, detailRole}};
    return pane;
}

ui::unit::Dp listPaneWidth(ui::unit::Dp width) {
    if (std::isnan(width.value))
        return LIST_PANE_MAX_WIDTH;
    return std::clamp(width * 0.36f, LIST_PANE_MIN_WIDTH, LIST_PANE_MAX_WIDTH);
}

ListDetailScene::ListDetailScene(Entry listEntry, Entry detailEntry, std::vector<Entry> previousEntries)
    : entries_{std::move(listEntry), std::move(detailEntry)}, previous_(std::move(previousEntries)) {}

ui::runtime::AnyKey ListDetailScene::key() const {
    return ui::runtime::AnyKey::of(std::string("ListDetailScene ") + listEntry().contentKey);
}

bool ListDetailScene::operator==(const ListDetailScene& other) const {
    return entries_ == other.entries_ && previous_ == other.previous_;
}

void ListDetailScene::content() const {
    auto policy = ui::layout::measurePolicyOf([](ui::layout::MeasureScope& scope,
                                                 std::span<ui::layout::Measurable* const> children,
                                                 const ui::unit::Constraints& c) {
        int gap = scope.roundToPx(PANE_GAP);
        int available = c.maxWidth;
        int list =
            std::min(scope.roundToPx(listPaneWidth(scope.density().toDp(available))), std::max(0, available - gap));
        int detail = std::max(0, available - gap - list);
        auto& first = children[0]->measure({list, list, c.maxHeight, c.maxHeight});
        auto& second = children[1]->measure({detail, detail, c.maxHeight, c.maxHeight});
        return scope.layout(available, c.maxHeight, [&](ui::layout::PlacementScope& at) {
            at.place(first, 0, 0);
            at.place(second, list + gap, 0);
        });
    });
    ui::layout::Layout(ui::layout::Modifier().fillMaxSize(), std::move(policy), [&] {
        ui::layout::Box([&] { listEntry().Content(); });
        ui::layout::Box([&] { detailEntry().Content(); });
    });
}

std::shared_ptr<const ui::navigation::Scene<NavKey>> ListDetailSceneStrategy::calculateScene(
    const std::vector<Entry>& entries) const {
    if (!twoPane_ || entries.size() < 2)
        return nullptr;
    const Entry& last = entries.back();
    const Entry& previous = entries[entries.size() - 2];
    if (!hasRole(last, ListDetail::detailRole) || !hasRole(previous, ListDetail::listRole))
        return nullptr;
    return std::make_shared<ListDetailScene>(previous, last, std::vector<Entry>(entries.begin(), entries.end() - 1));
}

}  // namespace orv::navigation
