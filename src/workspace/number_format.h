#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The program's own number formats. They follow the classic printf layouts
// but with two rules of their own, whatever the platform or locale does:
//   - a value that is exactly zero (negative zero too) has no sign;
//   - a value that is not finite is the bare word +INF, -INF, +NAN or -NAN,
//     its sign taken from the sign bit (also for a not-a-number).
// The decimal separator is always a point.

// Longest text formatDataReal writes: "-1.23456789E+308" is 16 characters.
inline constexpr std::size_t kDataRealMaxLength = 16;

// Writes v in the data-file format "%.8E" (one digit, point, eight digits,
// capital E, signed exponent of at least two digits) to out, which must have
// room for kDataRealMaxLength characters. Returns the end of what was written;
// nothing is terminated.
char* formatDataReal(char* out, double v);

// Writes value as "%d" to out, which must have room for 20 characters;
// returns the end.
char* formatInteger(char* out, std::int64_t value);

// "%.<decimals>f" with the program's rules (the menus' %1.3f, %3.2f, %3.1f,
// and preparation's %f with 6 decimals; the minimum widths never pad).
std::string formatFixed(double v, int decimals);

// The value that formatFixed(v, decimals) shows, as the double nearest to
// it: the exact value of v rounded to decimals places (ties to even, as the
// text is), with the sign the text has ("-0.000" gives -0.0). v finite,
// 0 <= decimals <= 22. Where |v| * 10^decimals reaches 2^53 the spacing of
// v's neighbours is at least a unit of the last place, so the text reads
// back as v, and v is returned.
double fixedValue(double v, int decimals);

// formatFixed without the zeros that end its decimals, and without a point
// that ends it then: "0.3", "200", "2.5" for 2.5 with 6 decimals. For
// numbers as a person typed them, which the fixed decimals would pad.
std::string formatFixedTrimmed(double v, int decimals);

// "%.<decimals>e" or, with upperCase, "%.<decimals>E" with the program's rules
// (the menus' %2.2e, the listing's %.3E).
std::string formatScientific(double v, int decimals, bool upperCase);

std::string formatInteger(std::int64_t value);
