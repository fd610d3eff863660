#pragma once

// Seconds to the microseconds in which the pictures and the campaign page
// show flight times and the channel width.
inline constexpr double kMicrosecondsPerSecond = 1e6;
