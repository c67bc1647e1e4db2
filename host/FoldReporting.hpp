#pragma once

namespace orv::host {

// A display's division region as a platform gives it, in points: its frame and the margins inside it.
struct DivisionRegion {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginLeft = 0;
    double marginBottom = 0;
    double marginRight = 0;
};

// What the core is told: the fold's rectangle in device pixels, whether it stands upright, whether it separates.
struct FoldReport {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool vertical = false;
    bool separating = false;

    bool operator==(const FoldReport&) const = default;
};

// The report of a region: the margins are taken off the frame, then the rectangle is scaled by the display's pixels
// per point; a fold at least as tall as it is wide is vertical; hinge status 2 means it separates.
// A desktop window has no division region: its host clears the fold at every resize instead.
FoldReport foldReportOf(const DivisionRegion& region, double scale, int hingeStatus);

}  // namespace orv::host
