#include "spectrum/spectrum_status_text.h"

#include <utility>

#include "workspace/number_format.h"

std::string readingEndText(const SpectrumReading& reading, std::optional<std::int32_t> channelCount,
                           MessageForm form) {
  const bool sentence = form == MessageForm::Sentence;
  const std::string read = formatInteger(static_cast<std::int64_t>(reading.counts.size()));
  std::string text;
  std::string expectation;
  if (channelCount) {
    expectation = ", erwartet: " + formatInteger(std::int64_t{*channelCount} + 1) +
                  " für die Kanäle 0 bis " + formatInteger(*channelCount);
  }
  switch (reading.end) {
    case SpectrumReadingEnd::Complete:
      break;
    case SpectrumReadingEnd::TooFewNumbers:
      if (!channelCount) {
        break;  // read to the end, as asked
      }
      text = sentence ? "Die Datei enthält zu wenige Zahlen" : "zu wenige Zahlen";
      return text + " (gelesen: " + read + expectation + ")";
    case SpectrumReadingEnd::NotANumber:
      text = sentence ? "Die Datei enthält einen Eintrag, der keine Zahl ist"
                      : "ein Eintrag ist keine Zahl";
      return text + " (gültige Zahlen davor: " + read + expectation + ")";
  }
  return {};
}

namespace {

// The dialogue asked for a lower and an upper channel; tofspek-fit's option
// reads VON:BIS.
std::string rangeName(BackgroundRange range, MessageForm form) {
  if (form == MessageForm::Sentence) {
    return "Bereich " + formatInteger(range.lo) + " bis " + formatInteger(range.hi);
  }
  return "Untergrundbereich " + formatInteger(range.lo) + ":" + formatInteger(range.hi);
}

std::string refusalClause(PreparationRefusal refusal, std::int32_t refusedChannelZero,
                          BackgroundRange range, std::int32_t channelCount,
                          std::int32_t heldChannels, MessageForm form) {
  const std::string lastChannel = formatInteger(channelCount);
  switch (refusal) {
    case PreparationRefusal::None:
      break;
    case PreparationRefusal::ChannelCountNotHeld:
      return "die Anzahl der Kanäle (" + lastChannel + ") passt nicht zu den geladenen Daten (" +
             formatInteger(heldChannels) + " Kanäle)";
    case PreparationRefusal::RangeOutsideChannels:
      return "der " + rangeName(range, form) + " liegt nicht innerhalb der Kanäle 0 bis " +
             lastChannel;
    case PreparationRefusal::RangeIncludesUndefinedChannelZero:
      return "das Spektrum ist schon aufbereitet, Kanal 0 enthält keinen Wert mehr; "
             "der Bereich muss bei Kanal 1 oder später beginnen";
    case PreparationRefusal::EmptyRange:
      return "der " + rangeName(range, form) + " enthält keinen Kanal";
    case PreparationRefusal::ZeroFrequencyOrDwellTime:
      return "Chopperfrequenz und dwelltime dürfen nicht 0 sein";
    case PreparationRefusal::ChannelZeroUndefined:
      return "aus Chopperfrequenz und dwelltime lässt sich kein Kanal 0 berechnen "
             "(einer der Werte ist keine Zahl)";
    case PreparationRefusal::ChannelZeroNegative:
      return "der Kanal 0 wäre negativ: Chopperfrequenz und dwelltime müssen dasselbe "
             "Vorzeichen haben";
    case PreparationRefusal::ChannelZeroBeyondIntegerRange:
      return "der Kanal 0 liegt jenseits von 2147483647: Chopperfrequenz und dwelltime "
             "sind zu klein";
    case PreparationRefusal::ChannelZeroBeyondLastChannel:
      return "der Kanal 0 (" + formatInteger(refusedChannelZero) +
             ") liegt hinter dem letzten Kanal (" + lastChannel + ")";
    case PreparationRefusal::ZeroSum:
      return "die Kanäle nach dem Kanal 0 ergeben ohne Untergrund die Summe 0 und lassen "
             "sich nicht normieren";
  }
  return {};
}

}  // namespace

std::string preparationRefusalText(const PreparationOutcome& outcome, BackgroundRange range,
                                   std::int32_t channelCount, std::int32_t heldChannels,
                                   MessageForm form) {
  return preparationRefusalText(outcome.refusal, outcome.spectrum.channelZero, range, channelCount,
                                heldChannels, form);
}

std::string preparationRefusalText(PreparationRefusal refusal, std::int32_t refusedChannelZero,
                                   BackgroundRange range, std::int32_t channelCount,
                                   std::int32_t heldChannels, MessageForm form) {
  std::string clause =
      refusalClause(refusal, refusedChannelZero, range, channelCount, heldChannels, form);
  if (clause.empty() || form == MessageForm::Clause) {
    return clause;
  }
  return capitalised(std::move(clause)) + "!";
}
