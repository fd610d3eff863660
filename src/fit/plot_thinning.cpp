/*
 * Thins page-unit marks and polylines so that each column of the page keeps only what it can show.
 * Both functions walk input sorted by x in runs, which columnEnd ends at the first item of another
 * column. Each run shrinks to a fixed few items, appended in x order.
 */
#include "fit/plot_thinning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

// The index of the column holding x: with columnWidth 1, x 3.7 lies in column 3.
double column(double x, double columnWidth) { return std::floor(x / columnWidth); }

// The end of the run of items from begin on that share begin's column.
template <typename Item, typename GetX>
std::size_t columnEnd(std::span<const Item> items, std::size_t begin, double columnWidth,
                      GetX getX) {
  const double first = column(getX(items[begin]), columnWidth);
  std::size_t end = begin + 1;
  while (end < items.size() && column(getX(items[end]), columnWidth) == first) {
    ++end;
  }
  return end;
}

}  // namespace

VisibleMarks visibleMarks(std::span<const PlotMark> marks, double columnWidth) {
  VisibleMarks visible;
  const auto markX = [](const PlotMark& mark) { return mark.x; };
  for (std::size_t begin = 0; begin < marks.size();) {
    const std::size_t end = columnEnd(marks, begin, columnWidth, markX);
    const auto run = marks.subspan(begin, end - begin);
    const auto byY = [](const PlotMark& a, const PlotMark& b) { return a.y < b.y; };
    // top is the smallest page y, the highest value on the page. With ties, minmax_element returns
    // the first smallest and the last largest.
    const auto [top, bottom] = std::minmax_element(run.begin(), run.end(), byY);
    double barTop = run.front().barTop;
    double barBottom = run.front().barBottom;
    for (const PlotMark& mark : run) {
      barTop = std::min(barTop, mark.barTop);
      barBottom = std::max(barBottom, mark.barBottom);
    }
    // The bar at the column's first x, so that a lone mark keeps its place exactly.
    const double x = run.front().x;
    visible.bars.push_back({x, barTop, x, barBottom});
    visible.dots.emplace_back(top->x, top->y);
    if (bottom->y != top->y) {
      visible.dots.emplace_back(bottom->x, bottom->y);
    }
    begin = end;
  }
  return visible;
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
      if (byY(k, highest)) {
        highest = k;
      }
      if (byY(lowest, k)) {
        lowest = k;
      }
    }
    // The indices are sorted and deduplicated so the kept points stay in their original order: a
    // run 10..14 with highest 12 and lowest 10 gives {10, 12, 10, 14}, which keeps 10, 12 and 14.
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
