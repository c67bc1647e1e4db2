#include "app/frame/ListDetailScene.hpp"

#include <functional>
#include <utility>

#include "design/layout/OrvelBreakpoints.hpp"
#include "design/layout/OrvelTwoPane.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::app::frame {

namespace {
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

ListDetailScene::ListDetailScene(Entry listEntry, Entry detailEntry, std::vector<Entry> previousEntries)
    : entries_{std::move(listEntry), std::move(detailEntry)}, previous_(std::move(previousEntries)) {}

ui::runtime::AnyKey ListDetailScene::key() const {
    return ui::runtime::AnyKey::of(std::string("ListDetailScene ") + listEntry().contentKey);
}

bool ListDetailScene::operator==(const ListDetailScene& other) const {
    return entries_ == other.entries_ && previous_ == other.previous_;
}

void ListDetailScene::content() const {
    auto& paneWidth = ui::runtime::remember(
        [] { return std::function<ui::unit::Dp(ui::unit::Dp)>(&design::layout::OrvelBreakpoints::listPaneWidth); });
    design::layout::OrvelTwoPane([&] { listEntry().Content(); }, [&] { detailEntry().Content(); }, {},
                                 {.firstPaneWidth = paneWidth});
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

}  // namespace orv::app::frame
