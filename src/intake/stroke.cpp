#include "intake/stroke.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "well/constants.h"

namespace pumpcard {
namespace {

/// Pounds in a kilonewton: a card in kN read as pounds is this much light.
constexpr double kPoundsPerKilonewton = 1000 * kPoundsPerNewton;

/// The sum of the positions of the window of `reach` samples each side of
/// sample `i`, round the closed card, added in the window's order.
double windowSum(const std::vector<double>& position, std::size_t i, std::size_t reach) {
  const std::size_t count = position.size();
  double sum = 0;
  for (std::size_t k = count + i - reach; k <= count + i + reach; ++k) sum += position[k % count];
  return sum;
}

/// The sample the stroke starts at. With times, a card comes from a
/// transducer sampled at a steady rate and its noise is averaged out over a
/// few samples each way, round the closed card; near the bottom the true
/// motion is flat, so the average does not move the bottom itself.
///
/// The window is slid along the card, one sample in and one out, so that the
/// search takes a time in proportion to the samples however wide the window.
/// A slid sum drifts from the window's own sum by rounding, so the windows
/// within that drift of the least are summed afresh and the first least of
/// those is the bottom: the sample a fresh sum of every window would choose.
std::size_t bottomSample(const CardSamples& card) {
  const std::vector<double>& position = card.position;
  const std::size_t count = position.size();
  if (card.time.empty()) {
    return static_cast<std::size_t>(std::min_element(position.begin(), position.end()) - position.begin());
  }
  const std::size_t reach = std::max<std::size_t>(1, count / 50);
  const std::size_t width = 2 * reach + 1;
  std::vector<double> slid(count);
  double sum = windowSum(position, 0, reach);
  double largest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) sum += position[(i + reach) % count] - position[(count + i - 1 - reach) % count];
    slid[i] = sum;
    largest = std::max(largest, std::fabs(position[i]));
  }
  const double least = *std::min_element(slid.begin(), slid.end());
  const double drift = 4 * std::numeric_limits<double>::epsilon() * largest * static_cast<double>(width + 2) *
                       static_cast<double>(count + width);
  // A card flat at its bottom for very many samples has many windows within
  // the drift; past a bound of work the slid sums choose alone.
  std::vector<std::size_t> near;
  for (std::size_t i = 0; i < count; ++i) {
    if (slid[i] <= least + drift) near.push_back(i);
  }
  if (near.size() * width > 50'000'000) {
    return static_cast<std::size_t>(std::min_element(slid.begin(), slid.end()) - slid.begin());
  }
  std::size_t lowest = near.front();
  double lowestMean = windowSum(position, lowest, reach) / static_cast<double>(width);
  for (std::size_t n = 1; n < near.size(); ++n) {
    const double mean = windowSum(position, near[n], reach) / static_cast<double>(width);
    if (mean < lowestMean) {
      lowest = near[n];
      lowestMean = mean;
    }
  }
  return lowest;
}

/// The card's samples from the bottom on, the ones before it moved to the
/// end, a period later.
Stroke rotatedStroke(const CardSamples& card, std::size_t bottom) {
  const std::size_t count = card.position.size();
  Stroke stroke;
  stroke.bottomSample = bottom;
  if (!card.time.empty()) {
    const double span = card.time.back() - card.time.front();
    stroke.periodS = span * static_cast<double>(count) / static_cast<double>(count - 1);
    stroke.strokesPerMinute = 60 / *stroke.periodS;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = (bottom + k) % count;
    stroke.position.push_back(card.position[i]);
    stroke.load.push_back(card.load[i]);
    if (stroke.periodS) {
      stroke.time.push_back(card.time[i] - card.time[bottom] + (bottom + k >= count ? *stroke.periodS : 0));
    }
  }
  const auto [lowest, highest] = std::minmax_element(card.position.begin(), card.position.end());
  stroke.bottomPositionIn = *lowest;
  stroke.strokeLengthIn = *highest - *lowest;
  stroke.topIndex =
      static_cast<std::size_t>(std::max_element(stroke.position.begin(), stroke.position.end()) - stroke.position.begin());
  return stroke;
}

/// The least the rod string can weigh in the well's fluid, lb: the rods as
/// bare metal or glass of the lightest density either has (steel 0.2836
/// lb/in³, glass-fibre rod 0.065 lb/in³), without couplings, in a fluid of
/// the well's gravity or, when it is not given, of 1.3 (the heaviest brine a
/// well produces). The polished rod carries at least this over a stroke on
/// average (the fluid load adds to it, the rods' acceleration and the
/// viscous drag average to nothing), so a card's peak load below it is not
/// in pounds. 0 for a well without rods.
double leastBuoyantRodWeightLb(const Well& well) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kWaterLbPerCuIn = 62.4 / 1728;
  const double gravity = well.fluidGravity.value_or(1.3);
  double weight = 0;
  for (const RodSection& rod : well.rods) {
    const double density = rod.material == RodMaterial::Steel ? 0.2836 : 0.065;
    const double volume = kPi / 4 * rod.diameterIn * rod.diameterIn * rod.lengthFt * 12;
    weight += std::max(0.0, density - gravity * kWaterLbPerCuIn) * volume;
  }
  return weight;
}

/// The most the polished rod can carry on average over a stroke with the
/// whole string hanging, lb: every rod at the heavier density either
/// material has in air (no buoyancy), a sixth more for couplings and
/// sinker-bar ends, and the whole column above the plunger (the discharge
/// pressure with no pressure at the intake, in a fluid of the well's gravity
/// or of 1.3) lifted every moment of the stroke.
double heaviestStringLoadLb(const Well& well) {
  constexpr double kPi = 3.14159265358979323846;
  double weight = 0;
  double length = 0;
  for (const RodSection& rod : well.rods) {
    const double density = rod.material == RodMaterial::Steel ? 0.2836 : 0.075;
    weight += density * kPi / 4 * rod.diameterIn * rod.diameterIn * rod.lengthFt * 12;
    length += rod.lengthFt;
  }
  const double depth = well.pumpDepthFt.value_or(length);
  const double discharge =
      well.tubingHeadPressurePsi + kWaterGradientPsiPerFt * well.fluidGravity.value_or(1.3) * depth + kAtmospherePsi;
  const double area = kPi / 4 * well.plungerDiameterIn * well.plungerDiameterIn;
  return 7.0 / 6.0 * weight + area * discharge;
}

}  // namespace

bool partedStringLoads(const std::vector<double>& load, const Well& well) {
  if (load.empty()) return false;
  const double least = leastBuoyantRodWeightLb(well);
  if (!(least > 0)) return false;
  double mean = 0;
  for (const double value : load) {
    if (!(value > 0)) return false;
    mean += value / static_cast<double>(load.size());
  }
  return mean >= kLeastPartedShare * least && mean * kPoundsPerKilonewton > heaviestStringLoadLb(well);
}

namespace {

/// Why loads under the rods' weight are not taken for a parted string's:
/// too light for the rods above any break but the shallowest. (Loads light
/// enough to be a whole string's in kN are lighter still.)
std::string partedStringNote(const std::vector<double>& load, const Well& well) {
  const double least = leastBuoyantRodWeightLb(well);
  double mean = 0;
  for (const double value : load) mean += value / static_cast<double>(load.size());
  if (!(least > 0) || !(mean > 0) || mean >= kLeastPartedShare * least) return "";
  return "; nor do they read as the rods above a parted string, whose mean load would be at least " +
         figureText(kLeastPartedShare * least, 4) + " lb";
}

/// The fault in the units of the card, alone or against the well file.
std::optional<std::string> unitFault(const Stroke& stroke, const Well& well, bool loadUnitNamed) {
  const double length = stroke.strokeLengthIn;
  if (length < kShortestStrokeIn) {
    return "the stroke (the span of the positions) is " + figureText(length, 4) + " in, under " +
           figureText(kShortestStrokeIn, 4) + " in: are the positions in feet? They must be in inches";
  }
  if (length > kLongestStrokeIn) {
    return "the stroke (the span of the positions) is " + figureText(length, 4) + " in, longer than any pumping unit's (" +
           figureText(kLongestStrokeIn, 4) + " in): are the positions in another unit than inches?";
  }
  const double peak = *std::max_element(stroke.load.begin(), stroke.load.end());
  if (peak < kLightestPeakLoadLb) {
    return "the peak load is " + figureText(peak, 4) + " lb, under " + figureText(kLightestPeakLoadLb, 4) +
           " lb: are the loads in thousands of pounds? They must be in pounds";
  }
  // A parted string's card lies below the whole string's weight, and is
  // read in pounds when it can be nothing else.
  if (!loadUnitNamed && !partedStringLoads(stroke.load, well)) {
    const double buoyant = leastBuoyantRodWeightLb(well);
    if (buoyant > 0 && peak < 0.9 * buoyant) {
      return "the peak load is " + figureText(peak, 4) + " lb, under the weight of the rods in the fluid alone (" +
             figureText(buoyant, 4) + " lb at the least): are the loads in kN? They must be in pounds, or the "
             "header must name their unit (\"Load (kN)\")" + partedStringNote(stroke.load, well);
    }
    if (well.standingValveLb > 0 && peak < 0.5 * well.standingValveLb) {
      return "the peak load is " + figureText(peak, 4) + " lb, under half the standing valve test of " +
             std::to_string(well.standingValveLb) + " lb: are the loads in kN (or is standing_valve_lb wrong)? They must be in pounds, or "
             "the header must name their unit (\"Load (kN)\")" + partedStringNote(stroke.load, well);
    }
  }
  if (well.strokeLengthIn) {
    const double ratio = length / *well.strokeLengthIn;
    if (ratio > 2 || ratio < 0.5) {
      return "the stroke (the span of the positions) is " + figureText(length, 4) + " in, " +
             (ratio > 1 ? figureText(ratio, 3) + " times" : "1/" + figureText(1 / ratio, 3) + " of") +
             " the well file's stroke_length_in of " + figureText(*well.strokeLengthIn, 4) +
             " in: are the positions in another unit than inches?";
    }
  }
  if (stroke.strokesPerMinute && (*stroke.strokesPerMinute < 0.5 || *stroke.strokesPerMinute > 60)) {
    return "the times give " + figureText(*stroke.strokesPerMinute, 4) +
           " strokes a minute (a stroke of " + figureText(*stroke.periodS, 4) +
           " s): are the times in another unit than seconds?";
  }
  return std::nullopt;
}

/// The fault in the shape of the card: it must be one stroke, closed. The
/// position is followed round the closed card from the bottom with a dead
/// band of a quarter of the stroke, so that noise and rod vibration picked up
/// by the transducer do not count as turns; one whole stroke turns once at
/// the top and comes back to the bottom.
std::optional<InputError> shapeFault(const CardSamples& card, const Stroke& stroke) {
  const std::vector<double>& position = stroke.position;
  const std::size_t count = position.size();
  const double band = stroke.strokeLengthIn / 4;
  int tops = 0;
  bool rising = true;
  double extreme = position[0];
  for (std::size_t k = 1; k <= count; ++k) {
    const double p = position[k % count];
    if (rising ? p > extreme : p < extreme) {
      extreme = p;
    } else if (std::fabs(p - extreme) > band) {
      rising = !rising;
      extreme = p;
      if (!rising && ++tops == 2) {
        const std::size_t sample = (stroke.bottomSample + k) % count;
        return sampleError(card, sample, "position",
                           "the position rises and falls a second time here: the card holds more than one "
                           "stroke; give it one whole stroke");
      }
    }
  }
  assert(tops == 1);

  double largestStep = 0;
  for (std::size_t i = 1; i < count; ++i) {
    largestStep = std::max(largestStep, std::fabs(card.position[i] - card.position[i - 1]));
  }
  const double gap = std::fabs(card.position.back() - card.position.front());
  if (gap > band && gap > 2 * largestStep) {
    return sampleError(card, count - 1, "position",
                       "the card ends " + figureText(gap, 4) + " in (" + figureText(100 * gap / stroke.strokeLengthIn, 3) +
                           " % of the stroke) away from where it starts: not one whole stroke (half a stroke?)");
  }
  return std::nullopt;
}

std::string warningText(const CardSamples& card, const std::string& message) {
  return inputErrorText({card.file, 0, "", message});
}

/// A warning for the lowest and the highest sample when it lies far beyond
/// both its neighbours: a glitch of the transducer, that sets the bottom or
/// the top of the stroke and so the stroke itself. Far is more than 1 % of
/// the stroke and more than eight times the typical departure of a sample
/// from the mean of its neighbours over the card (which a smooth motion
/// keeps at most about 1.4 times, at its turns).
std::vector<std::string> glitchWarnings(const CardSamples& card, const Stroke& stroke) {
  const std::vector<double>& position = card.position;
  const std::size_t count = position.size();
  auto departure = [&](std::size_t i) {
    return position[i] - (position[(i + count - 1) % count] + position[(i + 1) % count]) / 2;
  };
  std::vector<double> departures(count);
  for (std::size_t i = 0; i < count; ++i) departures[i] = std::fabs(departure(i));
  std::nth_element(departures.begin(), departures.begin() + static_cast<std::ptrdiff_t>(count / 2), departures.end());
  const double typical = departures[count / 2];
  const auto [lowest, highest] = std::minmax_element(position.begin(), position.end());
  std::vector<std::string> warnings;
  for (const auto& [extreme, which, side] : {std::tuple{lowest, "bottom", "below"}, std::tuple{highest, "top", "above"}}) {
    const std::size_t i = static_cast<std::size_t>(extreme - position.begin());
    const double away = std::fabs(departure(i));
    if (away > 0.01 * stroke.strokeLengthIn && away > 8 * typical) {
      warnings.push_back(inputErrorText(sampleError(
          card, i, "position",
          "sample " + std::to_string(i + 1) + " at " + figureText(position[i], 6) + " in lies " +
              figureText(away, 3) + " in " + side + " its neighbours and sets the " + which +
              " of the stroke: a glitch of the transducer? Mend or drop the sample")));
    }
  }
  return warnings;
}

std::vector<std::string> wellWarnings(const CardSamples& card, const Stroke& stroke, const Well& well) {
  std::vector<std::string> warnings = glitchWarnings(card, stroke);
  if (stroke.strokeLengthIn < kShortestUnitStrokeIn) {
    warnings.push_back(warningText(card, "the stroke (the span of the positions) is " +
                                             figureText(stroke.strokeLengthIn, 4) + " in, shorter than any pumping "
                                             "unit's (" + figureText(kShortestUnitStrokeIn, 4) +
                                             " in): are the positions in feet?"));
  }
  if (well.strokeLengthIn && std::fabs(stroke.strokeLengthIn / *well.strokeLengthIn - 1) > 0.10) {
    warnings.push_back(warningText(card, "the stroke (the span of the positions) is " +
                                             figureText(stroke.strokeLengthIn, 4) +
                                             " in, more than 10 % off the well file's stroke_length_in of " +
                                             figureText(*well.strokeLengthIn, 4) + " in"));
  }
  if (well.strokesPerMinute && stroke.strokesPerMinute &&
      std::fabs(*stroke.strokesPerMinute / *well.strokesPerMinute - 1) > 0.05) {
    warnings.push_back(warningText(card, "the times give " + figureText(*stroke.strokesPerMinute, 4) +
                                             " strokes a minute, more than 5 % off the well file's "
                                             "strokes_per_minute of " +
                                             figureText(*well.strokesPerMinute, 4)));
  }
  return warnings;
}

}  // namespace

InputReading<Stroke> strokeOfCard(const CardSamples& card, const Well& well) {
  assert(card.position.size() >= kMinimumCardSamples && card.load.size() == card.position.size());
  assert(card.time.empty() || card.time.size() == card.position.size());
  InputReading<Stroke> reading;
  Stroke stroke = rotatedStroke(card, bottomSample(card));
  if (const std::optional<std::string> fault = unitFault(stroke, well, card.loadUnitNamed)) {
    reading.error = {card.file, 0, "", *fault};
    return reading;
  }
  if (const std::optional<InputError> fault = shapeFault(card, stroke)) {
    reading.error = *fault;
    return reading;
  }
  reading.warnings = wellWarnings(card, stroke, well);
  const double peak = *std::max_element(stroke.load.begin(), stroke.load.end());
  if (!card.loadUnitNamed && peak < 0.9 * leastBuoyantRodWeightLb(well) && partedStringLoads(stroke.load, well)) {
    reading.warnings.push_back(warningText(card, "the peak load is " + figureText(peak, 4) +
                               " lb, under the weight of the rods in the fluid alone (" +
                               figureText(leastBuoyantRodWeightLb(well), 4) +
                               " lb at the least), yet in no other unit a whole string's: read as the rods above a "
                               "parted string"));
  }
  reading.record = std::move(stroke);
  return reading;
}

}  // namespace pumpcard
