#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "likelihood/intervals/profile_likelihood.h"
#include "likelihood/terms/spectrum_model.h"

// The Poisson likelihood fit of a thermal time-of-flight spectrum: the
// temperatures and amplitudes of one to three Maxwellian components, where
// asked an epithermal term, a flat or sloped background and, where asked,
// the offset of time zero, found by
// minimising the Poisson deviance of the raw counts, with profile-likelihood
// intervals.

// A spectrum whose deviance falls by less than this when the thermal flux is
// added to the background holds no signal (about five standard deviations).
inline constexpr double kSignalDevianceGain = 25.0;
// Below this p-value the model does not describe the counts.
inline constexpr double kPoorFitProbability = 1e-3;
// A component's share is seen where it stands out of 0 by this many
// standard deviations.
inline constexpr double kDetectableShareSigmas = 2.0;
// A best ln T this close to an end of the search range lies on it.
inline constexpr double kSearchEdgeTolerance = 1e-6;

enum class BackgroundShape { Flat, Linear };

struct LikelihoodSettings {
  ModelComposition composition{};
  BackgroundShape backgroundShape = BackgroundShape::Flat;
  bool timeOffsetFree = false;
  double timeOffset = 0.0;  // channels: the fixed value, or where a free search starts
  // Counts per channel to start the background from; none: the mean of the
  // last quarter of the fitted channels.
  std::optional<double> backgroundStart{};
  // With composition.epithermal: the shape held (only phi is fitted); none:
  // alpha, lambda1 and lambda2 are fitted too.
  std::optional<EpithermalShape> epithermalShape{};
};

enum class LikelihoodStatus {
  Ok,
  TooFewChannels,            // no more channels than free parameters
  NoSignal,                  // the flux does not stand out of the background (or no counts at all)
  NotConverged,              // the minimisation did not settle
  TemperatureOutsideSearch,  // the best temperature lies at 1 K or 1e5 K
};

// One Maxwellian component of a fit.
struct ComponentFit {
  double temperature = 0.0;  // kelvin
  ProfileInterval temperatureInterval;
  double share = 0.0;  // of the neutrons of all components, A_i / sum A
  double shareSigma = 0.0;
  // The counts tell this component apart from the others: its share stands
  // out of 0 by two standard deviations, its temperature's interval closes on
  // both sides and does not reach another component's temperature.
  bool detectable = true;
};

// Whether a free parameter of the epithermal term has a standard deviation
// a reader can take as one: where its profile is close to the parabola the
// covariance assumes, the covariance's sigma is honest; elsewhere none is
// given, and this says why.
enum class EpithermalSigma {
  Honest,
  Held,                 // not fitted
  NoCovariance,         // the Hessian is not positive definite
  ShapeNotDetermined,   // a shape parameter of a shape the counts do not fix
  ProfileOpen,          // the profile does not rise by the error level within the bounds
  ProfileNotParabolic,  // the profile strays from the covariance's parabola within 3 sigma
  SecondValley,         // another valley of lambda1 lies close above the minimum
};

// The epithermal term of a fit; its parameters and their standard
// deviations are those of the model's list (epithermalParameter).
struct EpithermalFit {
  // Of the beam's expected counts in the fitted channels (every flux term,
  // the background left out).
  double share = 0.0;
  // The counts fix alpha, lambda1 and lambda2: lambda1 lies within the
  // range its starts cover, lambda2 is at least a channel wide in
  // wavelength, the profile deviance along lambda1 has no second valley
  // within 1 of the minimum, lambda1's interval closes within its range,
  // the covariance exists and no shape parameter is all but a function of
  // another free parameter. Held shapes are determined by definition. A
  // note on the shape only: the temperatures' intervals follow the shape's
  // valleys either way.
  bool shapeDetermined = true;
  // How far the lowest other valley along lambda1 lies above the minimum,
  // where one lies closer than kSecondValleyDistance (its bottom seen on a
  // grid over the starts' range and minimised from there); infinite
  // elsewhere. Each temperature's interval then spans both valleys.
  double otherValleyRise = std::numeric_limits<double>::infinity();
  // By EpithermalPart: each part's profile interval (where it was searched)
  // and whether its sigma stands.
  std::array<ProfileInterval, kEpithermalParts> intervals{};
  std::array<EpithermalSigma, kEpithermalParts> sigmas{};
};

struct LikelihoodFit {
  LikelihoodStatus status = LikelihoodStatus::NotConverged;
  ModelComposition composition{};
  // Sized for one component until a fit of more fills them.
  ParameterMask free = ParameterMask(kParameterCount, false);  // the parameters that were fitted
  ParameterValues values = ParameterValues(kParameterCount, 0.0);  // the minimum
  // kelvin, of the component with the largest share (the only one: exp(values[kLogTemperature]))
  double temperature = 0.0;
  // That component's number (0-based): its amplitude is the fit's amplitude
  // where one is shown beside the temperature.
  std::size_t mainComponent = 0;
  double deviance = 0.0;
  std::size_t channels = 0;
  std::int64_t degreesOfFreedom = 0;  // channels less free parameters
  double probability = 0.0;           // of a deviance at least this large (deviance_calibration.h)
  ProfileInterval temperatureInterval;  // kelvin, of that component
  ProfileInterval timeOffsetInterval;   // channels; only with the offset free
  // In the order of the model's components (component i has the amplitude
  // amplitudeParameter(i)).
  std::vector<ComponentFit> components;
  EpithermalFit epithermal{};  // only with composition.epithermal
  // Covariance of the free parameters at the minimum, the temperature in
  // kelvin (not its logarithm), row-major over freeParameters; empty when
  // the Hessian is not positive definite.
  std::vector<Parameter> freeParameters;
  std::vector<double> covariance;
  // Standard deviations from the covariance, by parameter (0 where not free);
  // the entries of ln T hold those of the temperatures in kelvin.
  ParameterValues sigma = ParameterValues(kParameterCount, 0.0);
};

// Fits the counts: the search climbs the model ladder to settings'
// composition (model_ladder.h), its top rung is judged and, where it is a
// result, described (fit_stages.h). The fit never ends above its best start
// nor, with the epithermal term, above the fit without it. Every status
// other than Ok leaves the numbers of the fit meaningless except deviance
// and channels.
LikelihoodFit fitThermalSpectrum(const SpectrumData& data, const LikelihoodSettings& settings);

// The profile deviance (minimised over every other free parameter of fit) at
// each temperature given, kelvin; +infinity where the minimisation fails.
std::vector<double> profileDevianceCurve(const SpectrumData& data, const LikelihoodFit& fit,
                                         std::span<const double> temperatures);

// fit's minimum as the minimiser gives one: its values, free parameters and
// deviance.
DevianceMinimum fitMinimum(const LikelihoodFit& fit);

// Where parameter stands in fit.freeParameters (their count where it is not free).
std::size_t freePosition(const LikelihoodFit& fit, std::size_t parameter);

// The correlation of two free parameters from the covariance of fit (indices
// into fit.freeParameters).
double parameterCorrelation(const LikelihoodFit& fit, std::size_t first, std::size_t second);
