#include "thermal/scan_engine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "thermal/model_formula.h"
#include "workspace/parallel_for.h"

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
void fillFlightTimeTables(float dwellTime, std::size_t first, std::size_t last, std::size_t count,
                          double* inverseSquared, double* power) {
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
  std::size_t threads = engine.threads != 0 ? engine.threads : workersForAllCores();
  threads = std::min(threads, blocks);
  threads = std::min(threads, static_cast<std::size_t>(values / kValuesPerThread) + 1);
  threads = std::min(threads, kScratchBudgetBytes / std::max<std::size_t>(scratchBytes, 1));
  return static_cast<unsigned>(std::max<std::size_t>(threads, 1));
}

// The grid points whose temperature the lanes take (positive and finite), in
// grid order, and the lowest thermal energy among them.
struct LaneTemperatures {
  std::vector<std::int32_t> steps;
  double lowestEnergy = 0.0;
};

LaneTemperatures laneTemperatures(const TemperatureGrid& grid) {
  LaneTemperatures lanes;
  lanes.steps.reserve(static_cast<std::size_t>(grid.steps));
  for (std::int32_t k = 1; k <= grid.steps; ++k) {
    const float temperature = gridTemperature(grid, k);
    if (temperatureSuitsLanes(temperature)) {
      const double energy = modelThermalEnergy(temperature);
      lanes.lowestEnergy = lanes.steps.empty() ? energy : std::min(lanes.lowestEnergy, energy);
      lanes.steps.push_back(k);
    }
  }
  return lanes;
}

// What a scan computes once for all its temperatures. channels points into
// the tables; a move keeps their storage, a copy would not.
struct ScanTables {
  ScanTables() = default;
  ScanTables(const ScanTables&) = delete;
  ScanTables& operator=(const ScanTables&) = delete;
  ScanTables(ScanTables&&) = default;
  ScanTables& operator=(ScanTables&&) = default;

  std::vector<double> inverseSquared;      // indexed by channel; index 0 unused
  std::vector<double> power;               // indexed by channel; index 0 unused
  std::vector<double> zeroModelChiSquare;  // see ScanChannels
  std::vector<double> inverseErrors;       // see ScanChannels
  ScanChannels channels{};
};

// The tables of channels 1 .. fitEndChannel for temperatures whose thermal
// energy is lowestEnergy or more.
ScanTables scanTables(std::span<const float> counts, std::span<const float> errors,
                      std::int32_t fitEndChannel, InstrumentSettings instrument,
                      double lowestEnergy) {
  const auto last = static_cast<std::size_t>(fitEndChannel);
  const double numerator = modelExponentNumerator(instrument.flightPath);
  ScanTables tables;
  tables.inverseSquared.assign(last + 1, 1.0);
  tables.power.assign(last + 1, 0.0);
  fillFlightTimeTables(instrument.dwellTime, 1, last, last, tables.inverseSquared.data() + 1,
                       tables.power.data() + 1);
  // Only the channels that some block skips need their share of chi-square
  // against a model of 0; the lowest temperature skips the most.
  const auto skippedAtMost = static_cast<std::size_t>(
      firstChannelAboveCutoff(numerator, lowestEnergy, instrument.dwellTime, fitEndChannel) - 1);
  std::vector<double>& zeroModelChiSquare = tables.zeroModelChiSquare;
  zeroModelChiSquare.assign(skippedAtMost + 1, 0.0);
  for (std::size_t i = 1; i <= skippedAtMost; ++i) {
    zeroModelChiSquare[i] = zeroModelChiSquare[i - 1] + chiSquareTerm(counts[i], errors[i], 0.0F);
  }
  // Channels that divide (see ScanChannels::inverseErrors) keep a 0 here.
  std::vector<double>& inverseErrors = tables.inverseErrors;
  inverseErrors.assign(last + 1, 0.0);
  for (std::size_t i = 1; i <= last; ++i) {
    if (std::isfinite(counts[i]) && std::isfinite(errors[i]) && errors[i] != 0.0F) {
      inverseErrors[i] = 1.0 / static_cast<double>(errors[i]);
    }
  }
  tables.channels = {.channels = fitEndChannel,
                     .exponentNumerator = numerator,
                     .dwellTime = instrument.dwellTime,
                     .inverseSquaredFlightTime = tables.inverseSquared.data(),
                     .power = tables.power.data(),
                     .counts = counts.data(),
                     .errors = errors.data(),
                     .inverseErrors = inverseErrors.data(),
                     .zeroModelChiSquare = zeroModelChiSquare.data()};
  return tables;
}

// Scans the temperatures of grid points blockSteps (at most kernel.width) in
// one call of the kernel and stores their statuses and chi-square values.
void scanBlock(const ScanKernel& kernel, const ScanTables& tables, const TemperatureGrid& grid,
               std::span<const std::int32_t> blockSteps, float* valueScratch, KernelTally& tally,
               std::span<ModelStatus> statuses, std::span<float> chiSquare) {
  const ScanChannels& channels = tables.channels;
  const std::size_t width = kernel.width;
  const std::size_t used = blockSteps.size();
  assert(used >= 1 && used <= width && width <= kMaxWidth);
  // Lanes beyond the used ones repeat the last temperature; their results are dropped.
  std::array<double, kMaxWidth> thermalEnergy{};
  double highest = 0.0;
  for (std::size_t lane = 0; lane < width; ++lane) {
    const std::int32_t k = blockSteps[std::min(lane, used - 1)];
    thermalEnergy[lane] = modelThermalEnergy(gridTemperature(grid, k));
    highest = std::max(highest, thermalEnergy[lane]);
  }
  const std::int32_t first = firstChannelAboveCutoff(channels.exponentNumerator, highest,
                                                     channels.dwellTime, channels.channels);
  // The kernel's preconditions: lane temperatures positive and finite, and
  // the skipped channels within the zero-model table, which the lowest
  // temperature of the scan sized.
  assert(std::all_of(thermalEnergy.begin(), thermalEnergy.begin() + width,
                     [](double energy) { return energy > 0.0 && std::isfinite(energy); }));
  assert(first >= 1 && static_cast<std::size_t>(first) <= tables.zeroModelChiSquare.size());
  std::array<double, kMaxWidth> modelSum{};
  std::array<double, kMaxWidth> laneChiSquare{};
  kernel.scanTemperatureLanes(channels, first, thermalEnergy.data(), valueScratch, modelSum.data(),
                              laneChiSquare.data(), tally);
  const auto last = static_cast<std::size_t>(channels.channels);
  const auto computed = last + 1 - static_cast<std::size_t>(first);
  tally.laneValues += static_cast<std::int64_t>(computed * width);
  tally.skippedValues += static_cast<std::int64_t>((last - computed) * width);
  for (std::size_t lane = 0; lane < used; ++lane) {
    const auto k = static_cast<std::size_t>(blockSteps[lane]);
    statuses[k] = modelSumStatus(modelSum[lane]);
    chiSquare[k] = chiSquareCurveValue(statuses[k], laneChiSquare[lane]);
  }
}

// Runs the blocks of lanes.steps, kernel.width grid points each, on the
// threads the engine allows, and adds what the kernel met to tally. May
// throw std::bad_alloc before it has written anything.
void scanLaneBlocks(const ScanEngine& engine, const ScanKernel& kernel, const ScanTables& tables,
                    const TemperatureGrid& grid, const LaneTemperatures& lanes,
                    std::span<ModelStatus> statuses, std::span<float> chiSquare,
                    KernelTally& tally) {
  const std::size_t width = kernel.width;
  const auto last = static_cast<std::size_t>(tables.channels.channels);
  const std::size_t blocks = (lanes.steps.size() + width - 1) / width;
  const std::size_t scratchFloats = width * last;
  const unsigned threads =
      threadsFor(engine, blocks, static_cast<std::int64_t>(lanes.steps.size() * last),
                 scratchFloats * sizeof(float));
  // One block for all threads: freed, it stays with the allocator for the
  // next scan, where per-thread blocks would go back to the system and have
  // to be paged in anew every time.
  const auto scratch = std::make_unique_for_overwrite<float[]>(threads * scratchFloats);
  std::vector<KernelTally> tallies(threads);

  // From here on nothing allocates but parallelFor, before it starts a block.
  parallelFor(blocks, threads, [&](std::size_t block, unsigned worker) {
    const std::size_t begin = block * width;
    const std::span<const std::int32_t> blockSteps =
        std::span(lanes.steps).subspan(begin, std::min(width, lanes.steps.size() - begin));
    scanBlock(kernel, tables, grid, blockSteps, scratch.get() + worker * scratchFloats,
              tallies[worker], statuses, chiSquare);
  });
  for (const KernelTally& threadTally : tallies) {
    tally.add(threadTally);
  }
}

// Computes the grid points the lanes do not take with the reference and
// gathers the findings of all grid points in grid order.
ScanFindings finishWithReference(std::span<const float> counts, std::span<const float> errors,
                                 std::int32_t fitEndChannel, InstrumentSettings instrument,
                                 const TemperatureGrid& grid, std::span<float> model,
                                 std::span<ModelStatus> statuses, std::span<float> chiSquare,
                                 KernelTally& tally) {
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

// The scan with temperatures in vector lanes. May throw std::bad_alloc before
// it has written anything.
ScanFindings laneScan(const ScanEngine& engine, std::span<const float> counts,
                      std::span<const float> errors, std::int32_t fitEndChannel,
                      InstrumentSettings instrument, const TemperatureGrid& grid,
                      std::span<float> model, std::span<float> chiSquare, KernelTally& tally) {
  const ScanKernel& kernel = scanKernelFor(engine.unit);
  std::vector<ModelStatus> statuses(static_cast<std::size_t>(grid.steps) + 1, ModelStatus::Ok);
  const LaneTemperatures lanes = laneTemperatures(grid);
  const ScanTables tables =
      scanTables(counts, errors, fitEndChannel, instrument, lanes.lowestEnergy);
  scanLaneBlocks(engine, kernel, tables, grid, lanes, statuses, chiSquare, tally);
  return finishWithReference(counts, errors, fitEndChannel, instrument, grid, model, statuses,
                             chiSquare, tally);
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

ModelStatus computeThermalModelWith(VectorUnit unit, std::span<float> model, std::int32_t channels,
                                    float temperature, InstrumentSettings instrument,
                                    KernelTally* tally) {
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
