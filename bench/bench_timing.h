#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "workspace/number_format.h"

// Side-by-side timing for the benchmarks: every contender runs several times
// in the same process and the fastest run counts, so that a moment of load
// from elsewhere on the machine hurts neither side's figure.

// Seconds of wall time of the fastest of `runs` calls of work.
template <class Work>
double fastestRun(int runs, Work&& work) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Prints a line of text as it stands.
inline void report(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

// One result line: what was measured, both times and how many times faster,
// and the target ratio where there is one (target 0: none).
inline void reportRatio(const std::string& what, const std::string& baseline,
                        double baselineSeconds, const std::string& contender,
                        double contenderSeconds, double target = 0.0) {
  report(what + ": " + baseline + " " + formatFixed(baselineSeconds * 1e3, 2) + " ms, " +
         contender + " " + formatFixed(contenderSeconds * 1e3, 2) +
         " ms: " + formatFixed(baselineSeconds / contenderSeconds, 1) + "x faster" +
         (target > 0.0 ? " (target " + formatFixed(target, 0) + "x)" : ""));
}

// The middle value of times (the upper of the two middle ones for an even
// count); times must not be empty.
inline double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Seconds of wall time of the median of `runs` calls of work: what a run
// takes typically on a machine that others share.
template <class Work>
double medianRun(int runs, Work&& work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  return median(std::move(times));
}
