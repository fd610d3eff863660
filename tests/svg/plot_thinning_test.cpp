#include "svg/plot_thinning.h"

#include <gtest/gtest.h>

#include <vector>

// Found by the vector's comparison: the segment lives in the global namespace.
static bool operator==(const SvgDocument::Segment& a, const SvgDocument::Segment& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

namespace {

TEST(PlotThinning, MarksInOneColumnMergeIntoOneBarAndTheirExtremeDots) {
  const std::vector<PlotMark> marks = {
      // Column 10: three marks; the bar spans all their ends, dots at the
      // highest (y 3) and lowest (y 9) value.
      {10.1, 5, 4, 6},
      {10.4, 3, 1, 5},
      {10.9, 9, 8, 12},
      // Column 11: alone, kept as it is.
      {11.5, 7, 6, 8},
      // Column 13: two marks at one height give one dot.
      {13.0, 2, 1, 3},
      {13.5, 2, 0, 4},
  };
  const VisibleMarks visible = visibleMarks(marks, 1.0);
  const std::vector<SvgDocument::Segment> bars = {
      {10.1, 1, 10.1, 12}, {11.5, 6, 11.5, 8}, {13.0, 0, 13.0, 4}};
  EXPECT_EQ(visible.bars, bars);
  const std::vector<PagePoint> dots = {{10.4, 3}, {10.9, 9}, {11.5, 7}, {13.0, 2}};
  EXPECT_EQ(visible.dots, dots);
  // Marks further apart than a column stay untouched.
  EXPECT_EQ(visibleMarks(marks, 0.1).dots.size(), marks.size());
  EXPECT_TRUE(visibleMarks({}, 1.0).bars.empty());
}

TEST(PlotThinning, PolylineKeepsFirstExtremesAndLastOfEachColumnInOrder) {
  const std::vector<PagePoint> line = {
      {0.0, 5}, {0.2, 1}, {0.4, 4}, {0.6, 9}, {0.8, 6},  // column 0
      {1.0, 6}, {1.5, 7},                                // column 1: two points
      {3.2, 2},                                          // column 3: one
  };
  const std::vector<PagePoint> expected = {{0.0, 5}, {0.2, 1}, {0.6, 9}, {0.8, 6},
                                           {1.0, 6}, {1.5, 7}, {3.2, 2}};
  EXPECT_EQ(visiblePolyline(line, 1.0), expected);
  // Within a column a falling run keeps its ends, which are its extremes,
  // each once.
  const std::vector<PagePoint> falling = {{0.0, 1}, {0.5, 2}, {0.9, 3}};
  EXPECT_EQ(visiblePolyline(falling, 1.0), (std::vector<PagePoint>{{0.0, 1}, {0.9, 3}}));
}

}  // namespace
