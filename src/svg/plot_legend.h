#pragma once

#include <span>
#include <string>
#include <string_view>

#include "svg/plot_panel.h"
#include "svg/svg_document.h"

// One line of a legend: its mark in colour, and its text.
struct LegendEntry {
  enum class Mark {
    Dot,         // a measured value
    DotWithBar,  // a measured value with its error bar
    Line,        // a curve, drawn with lineStyle (e.g. stroke-width="1.8")
  };
  Mark mark;
  std::string_view colour;
  std::string text;
  std::string_view lineStyle = {};
};

// The size of a legend box and the distance of its lines, in user units.
struct LegendBox {
  double width;
  double height;
  double lineSpacing;
};

// A legend in the top right corner inside panel: a white box with the
// entries one below the other, each mark left of its text.
void drawLegend(SvgDocument& svg, const Panel& panel, const LegendBox& box,
                std::span<const LegendEntry> entries);
