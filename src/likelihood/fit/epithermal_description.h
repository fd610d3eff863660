#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "likelihood/fit/thermal_fit.h"
#include "likelihood/intervals/profile_likelihood.h"
#include "likelihood/minimiser/deviance_minimum.h"

// What a fit reports of its epithermal term beside the minimum: whether the
// counts fix the term's shape, and which of its parameters has a standard
// deviation that stands. Profiles, not the covariance alone, decide both.

// The cut-offs lambda1 (Angstrom) the term's fit starts from, over where
// moderators put it. Its deviance has more than one valley along lambda1
// (a narrow cut-off can trade with a wide one), so these are also where a
// profile's probe looks for the other valleys.
inline constexpr std::array<double, 4> kCutoffStarts{0.6, 0.9, 1.4, 2.0};
// The grid of lambda1 over kCutoffStarts' range on which a profile looks for
// another valley: fine enough that a valley as narrow as lambda1's usual
// interval (a few tenths of an Angstrom) cannot hide between two points.
inline constexpr double kCutoffGridStep = 0.1;

// A sigma stands where the profile is close to the parabola the covariance
// assumes: where each end of the closed interval (its distance from value,
// the rise there the error level) and the profile 2 and 3 sigma out on
// either side (or at the bound, where nearer) each imply a sigma, distance
// / sqrt(rise), within a fifth (a quarter at 3 sigma) of the covariance's.
// Then a reader's +-sigma is the interval. profile: about the minimum of
// deviance minimum where parameter has value.
bool followsItsParabola(DevianceProfile& profile, const ParameterDescription& description,
                        std::size_t parameter, double value, double sigma, double minimum,
                        const ProfileInterval& interval);

// Where the shape of fit is free and not determined, the bottoms of its
// other valleys that lie less than the error level above fit's minimum
// (minimised with every parameter free from fit's minimum with lambda1 at
// each of kCutoffStarts, lambda1 then more than kSameValley from fit's):
// the restarts of a profile that must follow the shape's valleys
// (DevianceProfile). A valley higher than that cannot bring a profile below
// the level of its interval. Empty elsewhere.
std::vector<DevianceMinimum> lowOtherValleys(const LikelihoodFit& fit, ModelEvaluation& model);

// The restarts of a free shape's own profiles: the fit's minimum, and the
// same with lambda2 at the typical width. Along the cut-off the deviance
// has several valleys, and a valley with a narrow cut-off is not reached
// from a wide one by a walk in lambda1; a probe of another shape parameter
// that lets lambda1 move needs the same.
std::vector<ParameterValues> cutoffProfileRestarts(const LikelihoodFit& fit);

// Do the counts fix the free epithermal shape of fit? See EpithermalFit.
// cutoffProfile: fit's profile with cutoffProfileRestarts. Leaves
// lambda1's interval in fit.epithermal.intervals where it was searched, and
// fit.epithermal.otherValleyRise.
struct ShapeVerdict {
  bool determined = false;
  // Where the profile along lambda1 outside its interval lies less than
  // kSecondValleyDistance above the minimum, lowest first: on the flank of
  // the fit's valley or in another one (empty where lambda1's interval
  // does not close).
  std::vector<ParameterValues> closeValleyStarts;
};
ShapeVerdict judgeEpithermalShape(LikelihoodFit& fit, DevianceProfile& cutoffProfile,
                                  const ChannelTiming& timing);

// Another valley of lambda1 less than this above the minimum (two standard
// deviations) holds the truth too often for intervals about the deepest
// valley alone to stand: a draw puts the wrong one deepest, and there the
// profile can look parabolic all the same.
inline constexpr double kSecondValleyDistance = 4.0;

// fit.epithermal.sigmas, and the intervals they rest on, of every part;
// lambda1's interval must be there already where the shape is determined.
// profile: where the shape is free, fit's profile with
// cutoffProfileRestarts; else any profile of fit.
void judgeEpithermalSigmas(LikelihoodFit& fit, DevianceProfile& profile);

// The bottom of the lowest other valley along lambda1 that a minimisation
// from starts (ShapeVerdict::closeValleyStarts, in order) reaches outside
// lambda1's interval less than kSecondValleyDistance above fit's minimum;
// none where each finds its way back to the fit's own valley. Sets
// fit.epithermal.otherValleyRise.
std::optional<DevianceMinimum> closeValleyOf(LikelihoodFit& fit, ModelEvaluation& model,
                                             std::span<const ParameterValues> starts);

// Each temperature's interval spans its interval in valley too (about that
// valley's own minimum): a draw puts the wrong valley deepest often enough
// that the deepest one's interval alone would not hold the truth as often
// as it says. An end that either valley leaves open stays open.
void spanCloseValley(LikelihoodFit& fit, const SpectrumData& data, double backgroundStart,
                     const DevianceMinimum& valley);
