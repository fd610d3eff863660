// The sample spectrum in examples/ must load and prepare as the worked
// session of docs/dialogue.md shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "menu/load_spectrum.h"
#include "menu/prepare_spectrum.h"
#include "support/dialogue.h"

namespace {

TEST(SampleSpectrum, LoadsAndPreparesToAPeakAtChannel34) {
  Workspace workspace;
  workspace.directory = TOFSPEK_EXAMPLES_DIR;
  const DialogueResult loaded = runOperation(loadSpectrum, "1024 sample", workspace);
  ASSERT_EQ(1024, loaded.workspace.channelCount) << loaded.out;
  EXPECT_EQ("", loaded.err);

  const DialogueResult prepared = runOperation(prepareSpectrum, "1 50", loaded.workspace);
  const Workspace& result = prepared.workspace;
  EXPECT_EQ(62, result.channelZero);
  EXPECT_EQ(962, result.channelCount);
  // The generator's background is 40 counts per channel.
  EXPECT_NEAR(40.0, result.backgroundMean, 3.0);
  EXPECT_NEAR(std::sqrt(40.0), result.backgroundSigma, 2.0);
  EXPECT_NEAR(1.0, std::accumulate(result.counts.begin() + 1, result.counts.end(), 0.0), 1e-5);
  // A Maxwellian at 300 K over 0.3 m peaks at 8.53e-5 s, channel 34 of 2.5e-6 s.
  const auto peak = std::max_element(result.counts.begin() + 1, result.counts.end());
  EXPECT_NEAR(34, peak - result.counts.begin(), 1);
}

}  // namespace
