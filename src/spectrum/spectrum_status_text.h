#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "spectrum/spectrum_preparation.h"
#include "spectrum/spectrum_reading.h"
#include "workspace/message_form.h"

// Why reading did not give the numbers of channels 0 .. channelCount, or ""
// when it did. Without a channel count the data were read to their end, and
// only an entry that is not a number is a fault. Sentence: "Die Datei enthält
// zu wenige Zahlen (gelesen: 3, erwartet: 5 für die Kanäle 0 bis 4)"; Clause:
// "zu wenige Zahlen (gelesen: 3, ...)".
std::string readingEndText(const SpectrumReading& reading, std::optional<std::int32_t> channelCount,
                           MessageForm form);

// Why the preparation was refused, or "" when it was not: range is the
// background range asked for, channelCount the channels the spectrum is said
// to have and heldChannels those its arrays hold. Sentence: "Der Bereich 3
// bis 9 liegt nicht innerhalb der Kanäle 0 bis 5!"; Clause: "der
// Untergrundbereich 3:9 liegt nicht innerhalb der Kanäle 0 bis 5", the range
// as tofspek-fit's option takes it.
std::string preparationRefusalText(const PreparationOutcome& outcome, BackgroundRange range,
                                   std::int32_t channelCount, std::int32_t heldChannels,
                                   MessageForm form);

// The same for a refusal that comes without a preparation (tofspek-fit's
// Poisson method cuts the spectrum itself): refusedChannelZero is the channel
// zero a ChannelZeroBeyondLastChannel refusal names.
std::string preparationRefusalText(PreparationRefusal refusal, std::int32_t refusedChannelZero,
                                   BackgroundRange range, std::int32_t channelCount,
                                   std::int32_t heldChannels, MessageForm form);
