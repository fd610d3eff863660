/*
 * Writes SVG markup into one growing string, body_. The constructor opens the document with a
 * white background, each drawing method appends one element, and finish adds the closing tag.
 * Numbers pass through svgNumber with two decimals and text content through escapeXml, while style
 * strings are copied as given. beginClippedGroup numbers its clip paths from clipCount_, and each
 * call needs a matching endGroup before finish for the markup to nest.
 */
#include "svg/svg_document.h"

#include "workspace/number_format.h"

// Everything is appended piece by piece with +=: besides saving copies, GCC 12
// at -O3 warns falsely (-Wrestrict) about literals prepended to strings.

namespace {

constexpr int kCoordinateDecimals = 2;

// Appends ` name="value"`.
void appendAttribute(std::string& out, std::string_view name, double value) {
  // Each attribute starts with a space, so attributes can follow a tag name or each other
  // directly.
  out += ' ';
  out += name;
  out += "=\"";
  out += svgNumber(value);
  out += '"';
}

// Appends the caller's style attributes and closes an empty element.
void appendStyleAndClose(std::string& out, std::string_view style) {
  out += ' ';
  out += style;
  out += "/>\n";
}

void appendPoint(std::string& out, double x, double y) {
  out += svgNumber(x);
  out += ',';
  out += svgNumber(y);
}

}  // namespace

std::string svgNumber(double value) { return formatFixed(value, kCoordinateDecimals); }

std::string escapeXml(std::string_view text) {
  std::string escaped;
  // Escaping works byte by byte. The bytes of multi-byte UTF-8 characters never match these cases
  // and pass through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
        break;
    }
  }
  return escaped;
}

SvgDocument::SvgDocument(double width, double height) {
  // width and height are also written as the viewBox size, so user units map one to one onto the
  // document's size.
  body_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
  appendAttribute(body_, "width", width);
  appendAttribute(body_, "height", height);
  body_ += " viewBox=\"0 0 ";
  body_ += svgNumber(width);
  body_ += ' ';
  body_ += svgNumber(height);
  body_ += "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" font-size=\"13\">\n";
  // The background is appended first, so it lies beneath every element drawn later.
  rect(0, 0, width, height, R"(fill="white")");
}

void SvgDocument::beginClippedGroup(double x, double y, double width, double height) {
  // The counter is incremented before use, so ids run clip1, clip2, ... and stay unique within one
  // document.
  const std::string id = "clip" + formatInteger(++clipCount_);
  body_ += "<clipPath id=\"";
  body_ += id;
  body_ += "\"><rect";
  appendAttribute(body_, "x", x);
  appendAttribute(body_, "y", y);
  appendAttribute(body_, "width", width);
  appendAttribute(body_, "height", height);
  body_ += "/></clipPath>\n<g clip-path=\"url(#";
  body_ += id;
  body_ += ")\">\n";
}

void SvgDocument::endGroup() { body_ += "</g>\n"; }

void SvgDocument::rect(double x, double y, double width, double height, std::string_view style) {
  body_ += "<rect";
  appendAttribute(body_, "x", x);
  appendAttribute(body_, "y", y);
  appendAttribute(body_, "width", width);
  appendAttribute(body_, "height", height);
  appendStyleAndClose(body_, style);
}

void SvgDocument::line(double x1, double y1, double x2, double y2, std::string_view style) {
  body_ += "<line";
  appendAttribute(body_, "x1", x1);
  appendAttribute(body_, "y1", y1);
  appendAttribute(body_, "x2", x2);
  appendAttribute(body_, "y2", y2);
  appendStyleAndClose(body_, style);
}

void SvgDocument::circle(double cx, double cy, double r, std::string_view style) {
  body_ += "<circle";
  appendAttribute(body_, "cx", cx);
  appendAttribute(body_, "cy", cy);
  appendAttribute(body_, "r", r);
  appendStyleAndClose(body_, style);
}

void SvgDocument::titledCircle(double cx, double cy, double r, std::string_view style,
                               std::string_view title) {
  // circle ends its element with "/>\n", so afterwards the last "/>" in body_ is this circle's
  // close. Erasing from there drops the newline as well.
  circle(cx, cy, r, style);
  // The element written open instead of closed, to hold its title.
  body_.erase(body_.rfind("/>"));
  body_ += "><title>" + escapeXml(title) + "</title></circle>\n";
}

void SvgDocument::polyline(const std::vector<std::pair<double, double>>& points,
                           std::string_view style) {
  // An empty list writes no element at all.
  if (points.empty()) {
    return;
  }
  body_ += "<polyline points=\"";
  // Points are written as x,y pairs separated by spaces, e.g. 1.00,2.50 3.00,4.00.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) {
      body_ += ' ';
    }
    appendPoint(body_, points[i].first, points[i].second);
  }
  body_ += '"';
  appendStyleAndClose(body_, style);
}

void SvgDocument::segments(const std::vector<Segment>& parts, std::string_view style) {
  if (parts.empty()) {
    return;
  }
  body_ += "<path d=\"";
  for (const Segment& part : parts) {
    // Each segment opens its own subpath with M, so consecutive segments never join.
    body_ += 'M';
    body_ += svgNumber(part.x1);
    body_ += ' ';
    body_ += svgNumber(part.y1);
    body_ += 'L';
    body_ += svgNumber(part.x2);
    body_ += ' ';
    body_ += svgNumber(part.y2);
  }
  body_ += '"';
  appendStyleAndClose(body_, style);
}

void SvgDocument::text(double x, double y, std::string_view content, std::string_view anchor,
                       std::string_view style, double rotation) {
  body_ += "<text";
  appendAttribute(body_, "x", x);
  appendAttribute(body_, "y", y);
  body_ += " text-anchor=\"";
  body_ += anchor;
  body_ += '"';
  // The rotation turns about (x, y), the text's own anchor, so the text turns in place.
  if (rotation != 0.0) {
    body_ += " transform=\"rotate(";
    body_ += svgNumber(rotation);
    body_ += ' ';
    body_ += svgNumber(x);
    body_ += ' ';
    body_ += svgNumber(y);
    body_ += ")\"";
  }
  body_ += ' ';
  body_ += style;
  body_ += '>';
  // Only the content is escaped. anchor and style are copied as given.
  body_ += escapeXml(content);
  body_ += "</text>\n";
}

// finish returns a copy with the closing tag, leaving body_ itself unchanged and still open.
std::string SvgDocument::finish() { return body_ + "</svg>\n"; }
