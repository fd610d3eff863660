#pragma once

#include <cstdint>
#include <string>

// Why a method has no channels to fit after cutting channelZero leading
// channels (channelsAfterCut remain) with fitEndChannel the last channel
// asked for, counted after the cut; "" when channels 1 .. fitEndChannel are
// there. German clause, the same for both methods.
std::string fittedChannelsProblem(std::int32_t channelZero, std::int32_t channelsAfterCut,
                                  std::int32_t fitEndChannel);
