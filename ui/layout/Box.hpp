#pragma once

#include <concepts>

#include "ui/layout/Layout.hpp"

namespace orv::ui::layout {

struct BoxOptions {
    Alignment contentAlignment = Alignment::TOP_START;
    // Children get the Box's minimum constraints too (otherwise 0).
    bool propagateMinConstraints = false;
    bool operator==(const BoxOptions&) const = default;
};

// Stacks its children, each placed by its align() or the content alignment. Sized to the largest child, within
// the constraints; children that fill (fillMax*) match the others' size only when the Box has one.
void Box(const Modifier& modifier, const BoxOptions& options, const Content& content,
         const Site& site = Site::current());
void Box(const Modifier& modifier = {}, const Site& site = Site::current());
// (Templates, so a braced options argument never tries to become a Content.)
template <std::invocable F>
void Box(const Modifier& modifier, F&& content, const Site& site = Site::current()) {
    Box(modifier, BoxOptions{}, Content(std::forward<F>(content)), site);
}
template <std::invocable F>
void Box(F&& content, const Site& site = Site::current()) {
    Box(Modifier(), BoxOptions{}, Content(std::forward<F>(content)), site);
}

// Takes space: its size comes from its modifier only.
void Spacer(const Modifier& modifier, const Site& site = Site::current());

std::shared_ptr<MeasurePolicy> boxMeasurePolicy(BoxOptions options);

}  // namespace orv::ui::layout
