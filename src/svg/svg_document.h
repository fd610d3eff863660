#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Builds an SVG document as text. Coordinates are user units of the
// document's own view box (y grows downwards), written with two decimals and
// a decimal point whatever the locale; texts are escaped for XML.
class SvgDocument {
 public:
  SvgDocument(double width, double height);

  // Everything drawn until endGroup() is clipped to the rectangle.
  void beginClippedGroup(double x, double y, double width, double height);
  void endGroup();

  // style is an attribute list such as R"(fill="none" stroke="#333")".
  void rect(double x, double y, double width, double height, std::string_view style);
  void line(double x1, double y1, double x2, double y2, std::string_view style);
  void circle(double cx, double cy, double r, std::string_view style);
  // A circle that a browser names with title when the pointer rests on it.
  void titledCircle(double cx, double cy, double r, std::string_view style, std::string_view title);
  void polyline(const std::vector<std::pair<double, double>>& points, std::string_view style);
  // One path of separate straight segments (x1, y1, x2, y2), for many error
  // bars or ticks in one element.
  struct Segment {
    double x1, y1, x2, y2;
  };
  void segments(const std::vector<Segment>& parts, std::string_view style);
  // anchor is "start", "middle" or "end"; rotation in degrees about (x, y).
  void text(double x, double y, std::string_view content, std::string_view anchor,
            std::string_view style, double rotation = 0.0);

  // The finished document.
  std::string finish();

 private:
  std::string body_;
  int clipCount_ = 0;
};

// A number as SVG writes it: two decimals ("12.50"), zero without sign.
std::string svgNumber(double value);

// text with &, <, >, " and ' replaced by their XML entities.
std::string escapeXml(std::string_view text);
