/*
 * Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "chi²" is five
 * bytes but has a width of 4.
 */
#include "fit/report/formats/display_width.h"

#include <algorithm>

std::size_t displayWidth(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}
