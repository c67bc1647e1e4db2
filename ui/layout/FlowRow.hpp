#pragma once

#include <climits>

#include "ui/layout/Arrangement.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::ui::layout {

struct FlowRowOptions {
    Arrangement horizontalArrangement = Arrangement::start();
    Arrangement verticalArrangement = Arrangement::top();
    int maxItemsInEachRow = INT_MAX;
};

// Children left to right, starting a new line when the next child does not fit the maximum width (or the line
// holds maxItemsInEachRow). Lines stack with the vertical arrangement's spacing; children in a line are top-aligned.
void FlowRow(const Modifier& modifier, const FlowRowOptions& options, const Content& content,
             const Site& site = Site::current());

}  // namespace orv::ui::layout
