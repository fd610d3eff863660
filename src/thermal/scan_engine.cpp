#include "thermal/scan_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "thermal/model_formula.h"

namespace {

// Temperatures per call of the widest kernel.
constexpr std::size_t kMaxWidth = 16;
// Model values per thread below which another thread costs more than it saves.
constexpr std::int64_t kValuesPerThread = std::int64_t{1} << 16;
// Scratch for model values that the threads of one scan may hold together;
// a spectrum too long for every thread to have its share runs on fewer.
constexpr std::size_t kScratchBudgetBytes = std::size_t{1} << 28;

// A positive finite dwell time and a finite flight path keep every
// intermediate of the model a normal double (or the numerator 0): as floats,
// t lies between 2^-149 and 2^159, and so do the squares, the fifth powers,
// the thermal energy and their products well inside the double range.
// Anything else is left to the reference.
bool instrumentSuitsLanes(InstrumentSettings instrument) {
  return instrument.dwellTime > 0.0F && std::isfinite(instrument.dwellTime) &&
         std::isfinite(instrument.flightPath);
}

bool temperatureSuitsLanes(float temperature) {
  return temperature > 0.0F && std::isfinite(temperature);
}

// 1 / t^2 and t^-5 of channels first, first + 1, ... at index 0, 1, ... for
// `count` entries, the channels beyond `last` given as a harmless padding
// channel (1 / t^2 = 1, power 0: value 0) for kernels that take whole steps.
// The power is 1 / (t^2 * t^2 * t), four roundings within 5 * 2^-53 of t^-5,
// instead of a call of pow per channel; a value that needs the exact power is
// recomputed with pow itself.
void fillFlightTimeTables(float dwellTime, std::size_t first, std::size_t last,
                          std::size_t count, double* inverseSquared, double* power) {
  for (std::size_t j = 0; j < count; ++j) {
    if (first + j > last) {
      inverseSquared[j] = 1.0;
      power[j] = 0.0;
      continue;
    }
    const double t = flightTime(first + j, dwellTime);
    const double squared = t * t;
    inverseSquared[j] = 1.0 / squared;
    power[j] = 1.0 / (squared * squared * t);
  }
}

// The first channel of 1 .. last + 1 whose exponent at thermalEnergy reaches
// kCertainZeroExponent. The exponent numerator / (thermalEnergy * t * t) rises
// (towards 0) with the channel and with the thermal energy, rounding included,
// so the channels before it are certainly 0 at this and every lower energy.
std::int32_t firstChannelAboveCutoff(double numerator, double thermalEnergy, float dwellTime,
                                     std::int32_t last) {
  std::int64_t low = 1;
  std::int64_t high = std::int64_t{last} + 1;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    const double t = flightTime(static_cast<std::size_t>(middle), dwellTime);
    if (modelExponent(numerator, thermalEnergy, t) < kCertainZeroExponent) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return static_cast<std::int32_t>(low);
}

unsigned threadsFor(const ScanEngine& engine, std::size_t blocks, std::int64_t values,
                    std::size_t scratchBytes) {
  std::size_t threads = engine.threads != 0 ? engine.threads : std::thread::hardware_concurrency();
  threads = std::min(threads, blocks);
  threads = std::min(threads, static_cast<std::size_t>(values / kValuesPerThread) + 1);
  threads = std::min(threads, kScratchBudgetBytes / std::max<std::size_t>(scratchBytes, 1));
  return static_cast<unsigned>(std::max<std::size_t>(threads, 1));
}

// The scan with temperatures in vector lanes. May throw std::bad_alloc before
// it has written anything.
ScanFindings laneScan(const ScanEngine& engine, std::span<const float> counts,
                      std::span<const float> errors, std::int32_t fitEndChannel,
                      InstrumentSettings instrument, const TemperatureGrid& grid,
                      std::span<float> model, std::span<float> chiSquare, KernelTally& tally) {
  const ScanKernel& kernel = scanKernelFor(engine.unit);
  const std::size_t width = kernel.width;
  const auto last = static_cast<std::size_t>(fitEndChannel);
  const double numerator = modelExponentNumerator(instrument.flightPath);

  const auto steps = static_cast<std::size_t>(grid.steps);
  std::vector<ModelStatus> statuses(steps + 1, ModelStatus::Ok);
  std::vector<std::int32_t> laneSteps;
  laneSteps.reserve(steps);
  double lowestEnergy = 0.0;
  for (std::int32_t k = 1; k <= grid.steps; ++k) {
    const float temperature = gridTemperature(grid, k);
    if (temperatureSuitsLanes(temperature)) {
      const double energy = modelThermalEnergy(temperature);
      lowestEnergy = laneSteps.empty() ? energy : std::min(lowestEnergy, energy);
      laneSteps.push_back(k);
    }
  }

  // Indexed by channel; index 0 unused.
  std::vector<double> inverseSquared(last + 1, 1.0);
  std::vector<double> power(last + 1, 0.0);
  fillFlightTimeTables(instrument.dwellTime, 1, last, last, inverseSquared.data() + 1,
                       power.data() + 1);
  // Only the channels that some block skips need their share of chi-square
  // against a model of 0; the lowest temperature skips the most.
  const auto skippedAtMost = static_cast<std::size_t>(
      firstChannelAboveCutoff(numerator, lowestEnergy, instrument.dwellTime, fitEndChannel) - 1);
  std::vector<double> zeroModelChiSquare(skippedAtMost + 1, 0.0);
  for (std::size_t i = 1; i <= skippedAtMost; ++i) {
    zeroModelChiSquare[i] = zeroModelChiSquare[i - 1] + chiSquareTerm(counts[i], errors[i], 0.0F);
  }
  std::vector<double> inverseErrors(last + 1, 0.0);
  for (std::size_t i = 1; i <= last; ++i) {
    if (std::isfinite(counts[i]) && std::isfinite(errors[i]) && errors[i] != 0.0F) {
      inverseErrors[i] = 1.0 / static_cast<double>(errors[i]);
    }
  }
  const ScanChannels channels{.channels = fitEndChannel,
                              .exponentNumerator = numerator,
                              .dwellTime = instrument.dwellTime,
                              .inverseSquaredFlightTime = inverseSquared.data(),
                              .power = power.data(),
                              .counts = counts.data(),
                              .errors = errors.data(),
                              .inverseErrors = inverseErrors.data(),
                              .zeroModelChiSquare = zeroModelChiSquare.data()};

  const std::size_t blocks = (laneSteps.size() + width - 1) / width;
  const std::size_t scratchFloats = width * last;
  const unsigned threads =
      threadsFor(engine, blocks, static_cast<std::int64_t>(laneSteps.size() * last),
                 scratchFloats * sizeof(float));
  // One block for all threads: freed, it stays with the allocator for the
  // next scan, where per-thread blocks would go back to the system and have
  // to be paged in anew every time.
  const auto scratch = std::make_unique_for_overwrite<float[]>(threads * scratchFloats);
  std::vector<KernelTally> tallies(threads);
  std::vector<std::thread> helpers;
  helpers.reserve(threads);

  // From here on nothing allocates but the threads themselves.
  std::atomic<std::size_t> nextBlock{0};
  auto scanBlocks = [&](float* valueScratch, KernelTally& threadTally) {
    for (std::size_t block = nextBlock++; block < blocks; block = nextBlock++) {
      const std::size_t begin = block * width;
      const std::size_t used = std::min(width, laneSteps.size() - begin);
      // Lanes beyond the used ones repeat the last temperature; their results are dropped.
      std::array<double, kMaxWidth> thermalEnergy{};
      double highest = 0.0;
      for (std::size_t lane = 0; lane < width; ++lane) {
        const std::int32_t k = laneSteps[begin + std::min(lane, used - 1)];
        thermalEnergy[lane] = modelThermalEnergy(gridTemperature(grid, k));
        highest = std::max(highest, thermalEnergy[lane]);
      }
      const std::int32_t first =
          firstChannelAboveCutoff(numerator, highest, instrument.dwellTime, fitEndChannel);
      std::array<double, kMaxWidth> modelSum{};
      std::array<double, kMaxWidth> laneChiSquare{};
      kernel.scanTemperatureLanes(channels, first, thermalEnergy.data(), valueScratch,
                                  modelSum.data(), laneChiSquare.data(), threadTally);
      const auto computed = last + 1 - static_cast<std::size_t>(first);
      threadTally.laneValues += static_cast<std::int64_t>(computed * width);
      threadTally.skippedValues += static_cast<std::int64_t>((last - computed) * width);
      for (std::size_t lane = 0; lane < used; ++lane) {
        const auto k = static_cast<std::size_t>(laneSteps[begin + lane]);
        statuses[k] = modelSumStatus(modelSum[lane]);
        chiSquare[k] = chiSquareCurveValue(statuses[k], laneChiSquare[lane]);
      }
    }
  };
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(scanBlocks, scratch.get() + t * scratchFloats, std::ref(tallies[t]));
    } catch (const std::exception&) {
      break;  // no thread to be had: the ones that did start share all blocks
    }
  }
  scanBlocks(scratch.get(), tallies[0]);
  for (std::thread& helper : helpers) {
    helper.join();
  }
  for (const KernelTally& threadTally : tallies) {
    tally.add(threadTally);
  }

  // The grid points the lanes do not take, and the findings in grid order.
  ScanFindings findings;
  findings.firstZeroErrorChannel = firstZeroErrorChannel(errors, fitEndChannel);
  for (std::int32_t k = 1; k <= grid.steps; ++k) {
    const float temperature = gridTemperature(grid, k);
    const auto index = static_cast<std::size_t>(k);
    if (!temperatureSuitsLanes(temperature)) {
      ++tally.referenceTemperatures;
      statuses[index] = computeThermalModelReference(model, fitEndChannel, temperature, instrument);
      const double sum = statuses[index] == ModelStatus::Ok
                             ? modelChiSquare(counts, errors, model, fitEndChannel)
                             : 0.0;
      chiSquare[index] = chiSquareCurveValue(statuses[index], sum);
    }
    if (statuses[index] != ModelStatus::Ok) {
      noteUnsoundTemperature(findings, temperature, statuses[index]);
    }
  }
  return findings;
}

// Channels per run of the model's kernel: the tables of a run stay in the
// first-level cache, and a long spectrum needs no tables of its full length.
constexpr std::size_t kChannelsPerRun = 1024;

// The model of one temperature with channels in vector lanes. May throw
// std::bad_alloc before it has written anything.
ModelStatus laneModel(VectorUnit unit, std::span<float> model, std::int32_t channels,
                      float temperature, InstrumentSettings instrument, KernelTally& tally) {
  const ScanKernel& kernel = scanKernelFor(unit);
  const std::size_t step = kernel.channelStep;
  const auto last = static_cast<std::size_t>(channels);
  const double numerator = modelExponentNumerator(instrument.flightPath);
  const double thermalEnergy = modelThermalEnergy(temperature);
  const auto first = static_cast<std::size_t>(
      firstChannelAboveCutoff(numerator, thermalEnergy, instrument.dwellTime, channels));
  // Whole steps, kChannelsPerRun being a multiple of every step.
  const std::size_t runLength =
      std::min(kChannelsPerRun, (last + 1 - first + step - 1) / step * step);
  std::vector<double> inverseSquared(runLength);
  std::vector<double> power(runLength);
  std::vector<float> values(runLength);

  std::fill(model.begin() + 1, model.begin() + static_cast<std::ptrdiff_t>(first), 0.0F);
  for (std::size_t start = first; start <= last; start += runLength) {
    const std::size_t computed = std::min(runLength, last + 1 - start);
    const std::size_t padded = (computed + step - 1) / step * step;
    fillFlightTimeTables(instrument.dwellTime, start, last, padded, inverseSquared.data(),
                         power.data());
    const ChannelRun run{.exponentNumerator = numerator,
                         .dwellTime = instrument.dwellTime,
                         .firstChannel = static_cast<std::int32_t>(start),
                         .inverseSquaredFlightTime = inverseSquared.data(),
                         .power = power.data(),
                         .count = padded};
    kernel.modelChannels(run, thermalEnergy, values.data(), tally);
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(computed),
              model.begin() + static_cast<std::ptrdiff_t>(start));
    tally.laneValues += static_cast<std::int64_t>(padded);
  }
  tally.skippedValues += static_cast<std::int64_t>(first - 1);
  double sum = 0.0;
  for (std::size_t i = 1; i <= last; ++i) {
    sum += static_cast<double>(model[i]);
  }
  return normaliseModel(model, last, sum);
}

}  // namespace

void KernelTally::add(const KernelTally& other) {
  laneValues += other.laneValues;
  skippedValues += other.skippedValues;
  exactNearMidpoint += other.exactNearMidpoint;
  exactSubnormal += other.exactSubnormal;
  dividedTerms += other.dividedTerms;
  referenceTemperatures += other.referenceTemperatures;
}

const ScanKernel& scanKernelFor(VectorUnit unit) {
  switch (unit) {
#if defined(TOFSPEK_X86_KERNELS)
    case VectorUnit::Avx512:
      return kAvx512ScanKernel;
    case VectorUnit::Avx2:
      return kAvx2ScanKernel;
#endif
    default:
      return kPortableScanKernel;
  }
}

ScanFindings scanChiSquareWith(const ScanEngine& engine, std::span<const float> counts,
                               std::span<const float> errors, std::int32_t fitEndChannel,
                               InstrumentSettings instrument, const TemperatureGrid& grid,
                               std::span<float> model, std::span<float> chiSquare,
                               KernelTally* tally) {
  KernelTally scanTally;
  if (fitEndChannel > 0 && grid.steps > 0 && instrumentSuitsLanes(instrument)) {
    try {
      const ScanFindings findings = laneScan(engine, counts, errors, fitEndChannel, instrument,
                                             grid, model, chiSquare, scanTally);
      if (tally != nullptr) {
        tally->add(scanTally);
      }
      return findings;
    } catch (const std::bad_alloc&) {
      // The tables did not fit; the reference needs no memory of its own.
    }
  }
  if (tally != nullptr) {
    tally->referenceTemperatures += std::max(grid.steps, 0);
  }
  return scanChiSquareReference(counts, errors, fitEndChannel, instrument, grid, model, chiSquare);
}

ModelStatus computeThermalModelWith(VectorUnit unit, std::span<float> model,
                                    std::int32_t channels, float temperature,
                                    InstrumentSettings instrument, KernelTally* tally) {
  if (channels > 0 && temperatureSuitsLanes(temperature) && instrumentSuitsLanes(instrument)) {
    try {
      KernelTally modelTally;
      const ModelStatus status =
          laneModel(unit, model, channels, temperature, instrument, modelTally);
      if (tally != nullptr) {
        tally->add(modelTally);
      }
      return status;
    } catch (const std::bad_alloc&) {
      // As in the scan: the reference needs no tables.
    }
  }
  if (tally != nullptr && channels > 0) {
    ++tally->referenceTemperatures;
  }
  return computeThermalModelReference(model, channels, temperature, instrument);
}
