#include "svg/plot_legend.h"

namespace {

// From the panel's top right corner to the first line's text base.
constexpr double kFirstLineDown = 22.0;
// From the box's left edge to the marks, and from the marks to the texts.
constexpr double kMarkIndent = 12.0;
constexpr double kTextIndent = 16.0;
// From the first line's text base to the box's top edge.
constexpr double kBoxAboveFirstLine = 16.0;
constexpr double kDotRadius = 2.2;

}  // namespace

void drawLegend(SvgDocument& svg, const Panel& panel, const LegendBox& box,
                std::span<const LegendEntry> entries) {
  const double x = panel.right - box.width;
  const double top = panel.top + kFirstLineDown;
  svg.rect(x - kMarkIndent, top - kBoxAboveFirstLine, box.width, box.height,
           R"(fill="white" fill-opacity="0.9" stroke="#bbb")");
  double base = top;
  for (const LegendEntry& entry : entries) {
    // The mark's middle sits a little above the text's base line.
    const double middle = base - 3.0;
    switch (entry.mark) {
      case LegendEntry::Mark::DotWithBar:
        svg.line(x, middle - 5.0, x, middle + 5.0,
                 colourStyle("stroke", entry.colour, R"(stroke-width="1")"));
        svg.circle(x, middle, kDotRadius, colourStyle("fill", entry.colour));
        break;
      case LegendEntry::Mark::Dot:
        svg.circle(x, middle, kDotRadius, colourStyle("fill", entry.colour));
        break;
      case LegendEntry::Mark::Line:
        svg.line(x - 8.0, middle, x + 8.0, middle,
                 colourStyle("stroke", entry.colour, entry.lineStyle));
        break;
    }
    svg.text(x + kTextIndent, base + 1.0, entry.text, "start", kAxisTitleStyle);
    base += box.lineSpacing;
  }
}
