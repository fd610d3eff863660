#pragma once

#include <span>
#include <utility>
#include <vector>

#include "svg/svg_document.h"

// A picture of a long spectrum holds only what its width can show: points
// that fall into the same column of the page (one user unit wide at the
// picture's natural size) cannot be told apart, so they are merged before
// they are written. All coordinates are page units, y growing downwards.

// Marks closer together than this, in user units, fall on one pixel column
// at a picture's natural size.
inline constexpr double kPageColumnWidth = 1.0;

using PagePoint = std::pair<double, double>;

// A vertical stroke at x from top to bottom (top <= bottom).
struct VerticalBar {
  double x;
  double top;
  double bottom;
};

// One measured value: its position and the page y of its error bar's ends.
struct PlotMark {
  double x;
  double y;
  double barTop;
  double barBottom;
};

// The marks that stay visible.
struct VisibleMarks {
  std::vector<SvgDocument::Segment> bars;  // as visibleBars
  std::vector<PagePoint> dots;             // as visibleDots
};

// All functions here take items in order of increasing x, merge them by
// column of columnWidth (> 0) and keep that order.

// Per column one bar at the column's first x (so that a lone bar keeps its
// place exactly), from the highest top to the lowest bottom.
std::vector<SvgDocument::Segment> visibleBars(std::span<const VerticalBar> bars,
                                              double columnWidth);

// Per column the highest point, then the lowest (one if both are as high).
std::vector<PagePoint> visibleDots(std::span<const PagePoint> points, double columnWidth);

// The error bars and the dots of marks.
VisibleMarks visibleMarks(std::span<const PlotMark> marks, double columnWidth);

// A polyline whose x increase, reduced per column of columnWidth (> 0) to
// its first, highest, lowest and last point in their original order: the
// line drawn covers the same pixels, since within a column it only runs up
// and down between those extremes.
std::vector<PagePoint> visiblePolyline(std::span<const PagePoint> points, double columnWidth);
