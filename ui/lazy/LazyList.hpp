#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "ui/layout/Layout.hpp"
#include "ui/lazy/LazyListScope.hpp"

namespace orv::ui::lazy {

struct LazyListOptions {
    // The list's position; empty: one remembered (and saved) by the list.
    std::optional<LazyListState> state{};
    // Space around the items inside the viewport (items scroll through it).
    layout::PaddingValues contentPadding{};
    // The gap between neighbouring items.
    unit::Dp spacing{};
    // Whether drags, flings and the wheel scroll it (the state can always be moved by code).
    bool userScrollEnabled = true;
    // What a release does instead of the decaying fling (see scroll::ScrollableOptions); a pager snaps with it.
    std::function<platform::concurrent::Task<void>(float velocity)> fling{};
};

// A vertically scrolling list that composes only the items it shows. `content` declares the items (intervals of
// LazyListScope calls); each composed item runs under its key, so its remembered state follows the key when items
// move. The list lays out from its state's first visible item and offset; when the viewport needs items outside
// the composed window, it writes a new window and the scene composes again in the same frame. It fills the
// incoming maximum along its axis, which must be bounded: StateError("A lazy list needs a bounded height")
// otherwise. Items are the list's direct children (zIndex orders them) and the list clips them.
void LazyColumn(const layout::Modifier& modifier, const LazyListOptions& options,
                const std::function<void(LazyListScope&)>& content,
                const runtime::Site& site = runtime::Site::current());

// The same along the horizontal axis ("A lazy list needs a bounded width").
void LazyRow(const layout::Modifier& modifier, const LazyListOptions& options,
             const std::function<void(LazyListScope&)>& content, const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::lazy
