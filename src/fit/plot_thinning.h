#pragma once

#include <span>
#include <utility>
#include <vector>

#include "fit/svg_document.h"

// A picture of a long spectrum holds only what its width can show: points
// that fall into the same column of the page (one user unit wide at the
// picture's natural size) cannot be told apart, so they are merged before
// they are written. All coordinates are page units, y growing downwards.

using PagePoint = std::pair<double, double>;

// One measured value: its position and the page y of its error bar's ends.
struct PlotMark {
  double x;
  double y;
  double barTop;
  double barBottom;
};

// The marks that stay visible.
struct VisibleMarks {
  std::vector<SvgDocument::Segment> bars;  // one per column: from the highest to the lowest bar end
  std::vector<PagePoint> dots;  // per column the highest and the lowest value (one if equal)
};

// Merges marks by column of columnWidth (> 0). marks are in order of
// increasing x; the result keeps that order.
VisibleMarks visibleMarks(std::span<const PlotMark> marks, double columnWidth);

// A polyline whose x increase, reduced per column of columnWidth (> 0) to
// its first, highest, lowest and last point in their original order: the
// line drawn covers the same pixels, since within a column it only runs up
// and down between those extremes.
std::vector<PagePoint> visiblePolyline(std::span<const PagePoint> points, double columnWidth);
