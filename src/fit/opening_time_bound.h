#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fit/fit_options.h"

// The bound that the chopper's opening time of options exceeds, as a German
// noun phrase: the chopper's period 1/f ("die Periode des Choppers
// (1/f = 0.005 s)"), or, where channels (after channel 0) are known, the
// spectrum's span of channels times the dwell time; none when it lies
// within both. An opening longer than either is a slip of unit, and its
// triangle would cost time and memory in proportion to its width.
std::optional<std::string> exceededOpeningBound(const FitOptions& options,
                                                std::optional<std::int32_t> channels);

// "die Öffnungszeit 1 s des Choppers ist länger als BOUND": the message
// refusing a spectrum or a row whose settings make the opening too long.
std::string openingTooLongText(const FitOptions& options, const std::string& bound);
