#pragma once

#include <cstdint>
#include <string>

// Why a method has no channels to fit after cutting channelZero leading
// channels (channelsAfterCut remain) with fitStartChannel .. fitEndChannel
// the channels asked for, counted after the cut; "" when they are there.
// German clause, the same for both methods.
std::string fittedChannelsProblem(std::int32_t channelZero, std::int32_t channelsAfterCut,
                                  std::int32_t fitStartChannel, std::int32_t fitEndChannel);
