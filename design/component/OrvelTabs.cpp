#include "design/component/OrvelTabs.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <numeric>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/ModifierElements.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/BringIntoView.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::design::component {
namespace {

using platform::concurrent::Task;
using ui::graphics::Color;
using ui::layout::Modifier;

// A tab that became selected asks, a frame later, to be shown whole by the strip's scroll.
Task<void> bringIntoViewNextFrame(bool selected, std::shared_ptr<ui::runtime::FrameClock> clock,
                                  ui::scroll::BringIntoViewRequester requester) {
    if (!selected) {
        co_return;
    }
    co_await clock->nextFrame();
    co_await requester.bringIntoView();
}

// The selected tab's marker along its foot, behind the label. It paints inside the tab, so a frame that redraws
// something elsewhere need not draw the tab, and it acts like one with the same look, so a tab composed again as it
// was damages nothing.
class TabMarker final : public ui::layout::DrawModifierElement {
  public:
    TabMarker(bool marked, Color accent) : marked_(marked), accent_(accent) {}
    void draw(ui::layout::ContentDrawScope& scope) const override {
        if (marked_) {
            const int height = static_cast<int>(TabMarkerHeight.value * float(scope.density().density));
            scope.drawRect(accent_, {0, scope.size().height - height, scope.size().width, scope.size().height});
        }
        scope.drawContent();
    }
    bool paintsWithinBounds() const override { return true; }

  protected:
    bool actsLike(const ui::layout::ModifierElement& other) const override {
        const auto* marker = dynamic_cast<const TabMarker*>(&other);
        return marker && marker->marked_ == marked_ && marker->accent_ == accent_;
    }

  private:
    bool marked_;
    Color accent_;
};

void OrvelTab(const std::string& label, bool selected, std::function<void()> onClick) {
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    const ui::input::MutableInteractionSource& interactions =
        ui::runtime::remember([] { return ui::input::MutableInteractionSource(); });
    const bool pressed = interactions.isPressed();
    const Color titleColor = pressed ? colors.surface : selected ? colors.accent : colors.textDim;
    const ui::scroll::BringIntoViewRequester& requester =
        ui::runtime::remember([] { return ui::scroll::BringIntoViewRequester(); });
    ui::runtime::LaunchedEffect(
        selected, bringIntoViewNextFrame(selected, ui::runtime::currentComposer().frameClock(), requester));
    const bool marked = selected && !pressed;
    const Color accent = colors.accent;
    const Modifier tab =
        ui::scroll::bringIntoViewRequester(requester)
            .background(pressed ? colors.text : Color::TRANSPARENT)
            .then(std::make_shared<const TabMarker>(marked, accent))
            .then(ui::input::selectable(selected, std::move(onClick),
                                        {.role = ui::layout::Role::TAB, .interactionSource = interactions}));
    ui::layout::Box(tab, {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
        OrvelText(label, {}, {.style = theme::OrvelTheme::typography().label, .color = titleColor, .maxLines = 1});
    });
}

// Chooses the spacing level for the available width `available` and places the tabs side by side.
std::shared_ptr<ui::layout::MeasurePolicy> tabsPolicy(int available) {
    return ui::layout::measurePolicyOf([available](ui::layout::MeasureScope& scope,
                                                   std::span<ui::layout::Measurable* const> tabs,
                                                   const ui::unit::Constraints&) {
        const int m = scope.roundToPx(MinTouchSize);
        std::vector<int> natural;
        for (ui::layout::Measurable* tab : tabs) {
            natural.push_back(tab->maxIntrinsicWidth(m));
        }
        const auto widthsOf = [&](const TabSpacing& level) {
            std::vector<int> widths;
            for (const int width : natural) {
                widths.push_back(std::max(m, width + 2 * scope.roundToPx(level.padding)));
            }
            return widths;
        };
        const auto totalOf = [&](const TabSpacing& level, const std::vector<int>& widths) {
            if (widths.empty()) {
                return 0;
            }
            return std::accumulate(widths.begin(), widths.end(), 0) +
                   scope.roundToPx(level.gap) * static_cast<int>(widths.size() - 1);
        };
        const TabSpacing* chosen = &TabSpacings[5];
        for (const TabSpacing& level : TabSpacings) {
            if (totalOf(level, widthsOf(level)) <= available) {
                chosen = &level;
                break;
            }
        }
        const std::vector<int> widths = widthsOf(*chosen);
        const int gap = scope.roundToPx(chosen->gap);
        std::vector<ui::layout::Placeable*> placed;
        int height = tabs.empty() ? m : 0;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            placed.push_back(&tabs[i]->measure({widths[i], widths[i], m, ui::unit::Constraints::INFINITE}));
            height = std::max(height, placed.back()->height());
        }
        return scope.layout(std::max(0, totalOf(*chosen, widths)), height, [&](ui::layout::PlacementScope& placement) {
            int x = 0;
            for (ui::layout::Placeable* tab : placed) {
                placement.placeRelative(*tab, x, 0);
                x += tab->width() + gap;
            }
        });
    });
}

}  // namespace

void OrvelTabs(const std::vector<std::string>& titles, int selectedIndex, std::function<void(int)> onSelect,
               const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const ui::scroll::ScrollState& scroll = ui::scroll::rememberScrollState();
    ui::layout::BoxWithConstraints(
        modifier.fillMaxWidth(), {}, [&](const ui::layout::BoxWithConstraintsScope& constraints) {
            const int available =
                constraints.constraints.hasBoundedWidth() ? constraints.constraints.maxWidth : INT_MAX;
            const std::shared_ptr<ui::layout::MeasurePolicy>& policy =
                ui::runtime::remember(ui::runtime::Keys(available), [&] { return tabsPolicy(available); });
            ui::layout::Layout(Modifier()
                                   .then(ui::scroll::horizontalScroll(scroll))
                                   .then(ui::semantics::selectableGroup())
                                   .then(ui::input::focusGroup(ui::input::FocusGroupAxis::HORIZONTAL,
                                                               ui::input::FocusGroupTabStops::ONE)),
                               policy, [&] {
                                   for (std::size_t i = 0; i < titles.size(); ++i) {
                                       ui::runtime::key(i, [&] {
                                           const int index = static_cast<int>(i);
                                           OrvelTab(titles[i], index == selectedIndex,
                                                    [onSelect, index] { onSelect(index); });
                                       });
                                   }
                               });
        });
}

}  // namespace orv::design::component
