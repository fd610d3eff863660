#pragma once

#include <cstddef>
#include <string_view>

// Characters a terminal shows for UTF-8 text: every byte that does not
// continue a sequence. The text tables pad their cells by it.
std::size_t displayWidth(std::string_view text);
