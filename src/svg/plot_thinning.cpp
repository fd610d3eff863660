/*
 * Reduces marks and polylines to what a page column can show before they are written to SVG. Each
 * function walks items sorted by x and uses columnEnd to find the run sharing one column index,
 * floor(x / columnWidth). It then emits at most a few items per run. visibleMarks splits marks
 * into bars and dots with the same x, so both are grouped into the same columns.
 */
#include "svg/plot_thinning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

double column(double x, double columnWidth) { return std::floor(x / columnWidth); }

// The end of the run of items from begin on that share begin's column.
template <typename Item, typename GetX>
std::size_t columnEnd(std::span<const Item> items, std::size_t begin, double columnWidth,
                      GetX getX) {
  // Column indices are compared, so at width 1 the x values 3.2 and 3.9 share column 3, while 3.9
  // and 4.0 do not.
  const double first = column(getX(items[begin]), columnWidth);
  std::size_t end = begin + 1;
  // Only consecutive items are grouped, so input not sorted by x would split one column into
  // several runs.
  while (end < items.size() && column(getX(items[end]), columnWidth) == first) {
    ++end;
  }
  return end;
}

}  // namespace

std::vector<SvgDocument::Segment> visibleBars(std::span<const VerticalBar> bars,
                                              double columnWidth) {
  std::vector<SvgDocument::Segment> visible;
  const auto barX = [](const VerticalBar& bar) { return bar.x; };
  for (std::size_t begin = 0; begin < bars.size();) {
    const std::size_t end = columnEnd(bars, begin, columnWidth, barX);
    double top = bars[begin].top;
    double bottom = bars[begin].bottom;
    for (std::size_t k = begin + 1; k < end; ++k) {
      // y grows downwards, so the smallest top is the highest end on the page.
      top = std::min(top, bars[k].top);
      bottom = std::max(bottom, bars[k].bottom);
    }
    visible.push_back({bars[begin].x, top, bars[begin].x, bottom});
    begin = end;
  }
  return visible;
}

std::vector<PagePoint> visibleDots(std::span<const PagePoint> points, double columnWidth) {
  std::vector<PagePoint> visible;
  const auto pointX = [](const PagePoint& point) { return point.first; };
  for (std::size_t begin = 0; begin < points.size();) {
    const std::size_t end = columnEnd(points, begin, columnWidth, pointX);
    const auto run = points.subspan(begin, end - begin);
    const auto byY = [](const PagePoint& a, const PagePoint& b) { return a.second < b.second; };
    // minmax_element yields the first smallest y and the last largest y of the run.
    const auto [top, bottom] = std::minmax_element(run.begin(), run.end(), byY);
    visible.push_back(*top);
    // When both extremes lie at the same height, one dot stands for the column.
    if (bottom->second != top->second) {
      visible.push_back(*bottom);
    }
    begin = end;
  }
  return visible;
}

VisibleMarks visibleMarks(std::span<const PlotMark> marks, double columnWidth) {
  std::vector<VerticalBar> bars;
  std::vector<PagePoint> dots;
  bars.reserve(marks.size());
  dots.reserve(marks.size());
  for (const PlotMark& mark : marks) {
    bars.push_back({mark.x, mark.barTop, mark.barBottom});
    dots.emplace_back(mark.x, mark.y);
  }
  return {visibleBars(bars, columnWidth), visibleDots(dots, columnWidth)};
}

std::vector<PagePoint> visiblePolyline(std::span<const PagePoint> points, double columnWidth) {
  std::vector<PagePoint> visible;
  const auto pointX = [](const PagePoint& point) { return point.first; };
  for (std::size_t begin = 0; begin < points.size();) {
    const std::size_t end = columnEnd(points, begin, columnWidth, pointX);
    const auto byY = [&points](std::size_t a, std::size_t b) {
      return points[a].second < points[b].second;
    };
    std::size_t highest = begin;
    std::size_t lowest = begin;
    for (std::size_t k = begin + 1; k < end; ++k) {
      // Strict comparisons keep the first of several equally high or equally low points.
      if (byY(k, highest)) {
        highest = k;
      }
      if (byY(lowest, k)) {
        lowest = k;
      }
    }
    // Example: a run 10 .. 14 with highest 12 and lowest 10 gives 10, 12, 10, 14. Sorting and
    // deduplicating leaves 10, 12, 14 in their original order.
    std::array<std::size_t, 4> kept = {begin, highest, lowest, end - 1};
    std::sort(kept.begin(), kept.end());
    const auto keptEnd = std::unique(kept.begin(), kept.end());
    for (auto k = kept.begin(); k != keptEnd; ++k) {
      visible.push_back(points[*k]);
    }
    begin = end;
  }
  return visible;
}
