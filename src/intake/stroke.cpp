#include "intake/stroke.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace pumpcard {
namespace {

/// The sample the stroke starts at. With times, a card comes from a
/// transducer sampled at a steady rate and its noise is averaged out over a
/// few samples each way, round the closed card; near the bottom the true
/// motion is flat, so the average does not move the bottom itself.
std::size_t bottomSample(const CardSamples& card) {
  const std::vector<double>& position = card.position;
  const std::size_t count = position.size();
  if (card.time.empty()) {
    return static_cast<std::size_t>(std::min_element(position.begin(), position.end()) - position.begin());
  }
  const std::size_t reach = std::max<std::size_t>(1, count / 50);
  std::size_t lowest = 0;
  double lowestMean = 0;
  for (std::size_t i = 0; i < count; ++i) {
    double sum = 0;
    for (std::size_t k = count + i - reach; k <= count + i + reach; ++k) sum += position[k % count];
    const double mean = sum / static_cast<double>(2 * reach + 1);
    if (i == 0 || mean < lowestMean) {
      lowest = i;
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

/// The fault in the units of the card, alone or against the well file.
std::optional<std::string> unitFault(const Stroke& stroke, const Well& well) {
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

std::vector<std::string> wellWarnings(const CardSamples& card, const Stroke& stroke, const Well& well) {
  std::vector<std::string> warnings;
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
  if (const std::optional<std::string> fault = unitFault(stroke, well)) {
    reading.error = {card.file, 0, "", *fault};
    return reading;
  }
  if (const std::optional<InputError> fault = shapeFault(card, stroke)) {
    reading.error = *fault;
    return reading;
  }
  reading.warnings = wellWarnings(card, stroke, well);
  reading.record = std::move(stroke);
  return reading;
}

}  // namespace pumpcard
