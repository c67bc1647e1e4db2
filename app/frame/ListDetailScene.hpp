#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/frame/NavKeys.hpp"
#include "ui/navigation/Scene.hpp"

namespace orv::app::frame {

using Entry = ui::navigation::NavEntry<NavKey>;

// The list-detail role an entry declares in its metadata.
struct ListDetail {
    static inline const std::string roleKey = "orveltide.listDetailRole";
    static inline const std::string listRole = "list";
    static inline const std::string detailRole = "detail";
    static const ui::navigation::NavMetadata& listPane();
    static const ui::navigation::NavMetadata& detailPane();
};

// A list entry and the detail entry above it, side by side in the design system's two panes: the list pane
// OrvelBreakpoints::listPaneWidth wide (at most the width less the gap), a 12 dp gap, the detail taking the rest,
// both of full height; a separating fold splits them at the fold instead. Its key is the list entry's, so
// replacing the detail keeps the scene.
class ListDetailScene final : public ui::navigation::Scene<NavKey> {
  public:
    ListDetailScene(Entry listEntry, Entry detailEntry, std::vector<Entry> previousEntries);

    ui::runtime::AnyKey key() const override;
    const std::vector<Entry>& entries() const override { return entries_; }
    const std::vector<Entry>& previousEntries() const override { return previous_; }
    void content() const override;

    const Entry& listEntry() const { return entries_[0]; }
    const Entry& detailEntry() const { return entries_[1]; }
    // Equal when both entries and the previous entries are.
    bool operator==(const ListDetailScene& other) const;

  private:
    std::vector<Entry> entries_;
    std::vector<Entry> previous_;
};

// Shows the top two entries as a ListDetailScene when the window has room for two panes, the last one is a
// detail and the one below it a list; otherwise gives none.
class ListDetailSceneStrategy final : public ui::navigation::SceneStrategy<NavKey> {
  public:
    explicit ListDetailSceneStrategy(bool twoPane) : twoPane_(twoPane) {}
    std::shared_ptr<const ui::navigation::Scene<NavKey>> calculateScene(
        const std::vector<Entry>& entries) const override;

  private:
    bool twoPane_;
};

}  // namespace orv::app::frame
