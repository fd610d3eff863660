#include "spectrum/spectrum_status_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Both wordings of every refusal: the dialogue's sentence and tofspek-fit's
// clause must say the same thing, differing only where each names the
// background range in its own terms.
TEST(PreparationRefusalText, SentenceAndClauseOfEveryRefusal) {
  const BackgroundRange range{3, 9};
  const struct {
    PreparationRefusal refusal;
    const char* sentence;
    const char* clause;
  } cases[] = {
      {PreparationRefusal::None, "", ""},
      {PreparationRefusal::ChannelCountNotHeld,
       "Die Anzahl der Kanäle (5) passt nicht zu den geladenen Daten (4 Kanäle)!",
       "die Anzahl der Kanäle (5) passt nicht zu den geladenen Daten (4 Kanäle)"},
      {PreparationRefusal::RangeOutsideChannels,
       "Der Bereich 3 bis 9 liegt nicht innerhalb der Kanäle 0 bis 5!",
       "der Untergrundbereich 3:9 liegt nicht innerhalb der Kanäle 0 bis 5"},
      {PreparationRefusal::EmptyRange, "Der Bereich 3 bis 9 enthält keinen Kanal!",
       "der Untergrundbereich 3:9 enthält keinen Kanal"},
      {PreparationRefusal::ChannelZeroUndefined,
       "Aus Chopperfrequenz und dwelltime lässt sich kein Kanal 0 berechnen (einer der Werte ist "
       "keine Zahl)!",
       "aus Chopperfrequenz und dwelltime lässt sich kein Kanal 0 berechnen (einer der Werte ist "
       "keine Zahl)"},
      {PreparationRefusal::ChannelZeroBeyondLastChannel,
       "Der Kanal 0 (7) liegt hinter dem letzten Kanal (5)!",
       "der Kanal 0 (7) liegt hinter dem letzten Kanal (5)"},
      {PreparationRefusal::ZeroSum,
       "Die Kanäle nach dem Kanal 0 ergeben ohne Untergrund die Summe 0 und lassen sich nicht "
       "normieren!",
       "die Kanäle nach dem Kanal 0 ergeben ohne Untergrund die Summe 0 und lassen sich nicht "
       "normieren"},
  };
  for (const auto& c : cases) {
    PreparationOutcome outcome;
    outcome.refusal = c.refusal;
    outcome.spectrum.channelZero = 7;
    EXPECT_EQ(c.sentence, preparationRefusalText(outcome, range, 5, 4, MessageForm::Sentence));
    EXPECT_EQ(c.clause, preparationRefusalText(outcome, range, 5, 4, MessageForm::Clause));
  }
}

TEST(ReadingEndText, WithAndWithoutAChannelCount) {
  SpectrumReading reading;
  reading.counts = {1.0F, 2.0F, 3.0F};
  const struct {
    SpectrumReadingEnd end;
    std::optional<std::int32_t> channelCount;
    const char* sentence;
    const char* clause;
  } cases[] = {
      {SpectrumReadingEnd::Complete, 2, "", ""},
      {SpectrumReadingEnd::TooFewNumbers, 4,
       "Die Datei enthält zu wenige Zahlen (gelesen: 3, erwartet: 5 für die Kanäle 0 bis 4)",
       "zu wenige Zahlen (gelesen: 3, erwartet: 5 für die Kanäle 0 bis 4)"},
      {SpectrumReadingEnd::NotANumber, 4,
       "Die Datei enthält einen Eintrag, der keine Zahl ist (gültige Zahlen davor: 3, erwartet: 5 "
       "für die Kanäle 0 bis 4)",
       "ein Eintrag ist keine Zahl (gültige Zahlen davor: 3, erwartet: 5 für die Kanäle 0 bis 4)"},
      // Read to the end of the data: running out is no fault, a word is.
      {SpectrumReadingEnd::TooFewNumbers, std::nullopt, "", ""},
      {SpectrumReadingEnd::NotANumber, std::nullopt,
       "Die Datei enthält einen Eintrag, der keine Zahl ist (gültige Zahlen davor: 3)",
       "ein Eintrag ist keine Zahl (gültige Zahlen davor: 3)"},
  };
  for (const auto& c : cases) {
    reading.end = c.end;
    EXPECT_EQ(c.sentence, readingEndText(reading, c.channelCount, MessageForm::Sentence));
    EXPECT_EQ(c.clause, readingEndText(reading, c.channelCount, MessageForm::Clause));
  }
}

}  // namespace
