#pragma once

#include <concepts>

#include "ui/layout/Arrangement.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::ui::layout {

struct RowOptions {
    Arrangement horizontalArrangement = Arrangement::start();
    VerticalAlignment verticalAlignment = VerticalAlignment::TOP;
};

struct ColumnOptions {
    Arrangement verticalArrangement = Arrangement::top();
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::START;
};

// Children side by side. Children without weight are measured first (in the space left by the spacing); the
// rest of the Row's maximum width is shared by weight, a child with Fill::YES taking exactly its share and one
// with Fill::NO at most its share. A child's align() or alignByBaseline() overrides the vertical alignment.
void Row(const Modifier& modifier, const RowOptions& options, const Content& content,
         const Site& site = Site::current());
template <std::invocable F>
void Row(const Modifier& modifier, F&& content, const Site& site = Site::current()) {
    Row(modifier, RowOptions{}, Content(std::forward<F>(content)), site);
}
template <std::invocable F>
void Row(F&& content, const Site& site = Site::current()) {
    Row(Modifier(), RowOptions{}, Content(std::forward<F>(content)), site);
}

// Children one under the other; the same rules along the vertical axis.
void Column(const Modifier& modifier, const ColumnOptions& options, const Content& content,
            const Site& site = Site::current());
template <std::invocable F>
void Column(const Modifier& modifier, F&& content, const Site& site = Site::current()) {
    Column(modifier, ColumnOptions{}, Content(std::forward<F>(content)), site);
}
template <std::invocable F>
void Column(F&& content, const Site& site = Site::current()) {
    Column(Modifier(), ColumnOptions{}, Content(std::forward<F>(content)), site);
}

std::shared_ptr<MeasurePolicy> rowMeasurePolicy(RowOptions options);
std::shared_ptr<MeasurePolicy> columnMeasurePolicy(ColumnOptions options);

}  // namespace orv::ui::layout
