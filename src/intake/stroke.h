#pragma once
// One pumping stroke out of a card's samples: the samples turned so that the
// upstroke starts at the bottom of the stroke, the stroke length and, when
// the card has times, the pumping speed; and the checks that the card is one
// whole stroke recorded in inches and pounds.

#include <cstddef>
#include <optional>
#include <vector>

#include "intake/card_file.h"
#include "intake/input_error.h"
#include "intake/well_file.h"

namespace pumpcard {

/// A stroke shorter than this is taken for positions in feet.
inline constexpr double kShortestStrokeIn = 5;
/// A stroke shorter than this is warned of: no beam pumping unit has one.
inline constexpr double kShortestUnitStrokeIn = 12;
/// A stroke longer than this is longer than any pumping unit's.
inline constexpr double kLongestStrokeIn = 600;
/// A peak polished-rod load under this is taken for loads in thousands of pounds.
inline constexpr double kLightestPeakLoadLb = 100;

/// The least mean load, as a share of the rods' least weight in the fluid,
/// a parted string's card is taken for: a break in the top twentieth of the
/// string leaves the polished rod carrying little more than its own weight,
/// a card that no longer tells a unit from a break.
inline constexpr double kLeastPartedShare = 0.05;

/// Whether loads under the rods' weight in the fluid are those of the rods
/// above a parted string, and so pounds after all: every load above zero
/// (rods hanging in fluid pull on the polished rod through the stroke), the
/// mean at least kLeastPartedShare of the least buoyant weight, and the
/// loads in kN instead a mean heavier than the whole string in air with the
/// column's weight on the plunger, which no unit but the pound explains.
/// E.g. 1-in steel rods to 3000 ft, loads about 4,500 lb: read in kN a
/// million pounds, so a string parted about 60 % down.
bool partedStringLoads(const std::vector<double>& load, const Well& well);

/// One stroke in time order from the bottom of the stroke. Positions and
/// loads are the card's own values; sample 0 is the bottom.
struct Stroke {
  std::vector<double> time;      ///< s from the bottom, increasing; empty when the card has no times
  std::vector<double> position;  ///< in, as recorded
  std::vector<double> load;      ///< lb
  std::size_t bottomSample = 0;  ///< the card file's sample where the stroke starts
  std::size_t topIndex = 0;      ///< this stroke's sample of the highest position (the first of equals)
  double bottomPositionIn = 0;   ///< the lowest position of the card
  double strokeLengthIn = 0;     ///< highest less lowest position
  std::optional<double> periodS;           ///< with times: the span of the times plus one mean sample interval
  std::optional<double> strokesPerMinute;  ///< with times: 60 / periodS
};

/// The card's samples as one stroke from its bottom, checked against the
/// well file. The bottom is the lowest position (the first of equals); for a
/// card with times, the lowest of the positions smoothed over a few samples
/// on each side, so that a noisy sample does not move it. A card without
/// times has its samples taken as they come.
///
/// The card closes: its last sample is followed by its first one stroke
/// later, so the period is the time from the first sample to the last plus
/// one mean sample interval.
///
/// Refused, naming the card file (and the sample's line or index when one is
/// at fault): a card that is not one whole stroke (the position must rise
/// once to one top and fall back once, noise of up to a quarter of the
/// stroke aside, and end near where it starts); a stroke under 5 in (positions
/// in feet?) or over 600 in; a peak load under 100 lb (loads in thousands of
/// pounds?); a stroke more than twice or less than half the well file's
/// stroke_length_in (another unit?); times giving under 0.5 or over 60
/// strokes a minute (times not in seconds?); when the card's header did not
/// name the loads' unit, a peak load under 0.9 of the least the rods can
/// weigh in the well's fluid or under half the standing valve test (loads in
/// kN?). Warned: a stroke under 12 in; a stroke more than 10 % off
/// stroke_length_in; a speed from the times more than 5 % off
/// strokes_per_minute; the lowest or highest sample far beyond both its
/// neighbours (a glitch that sets the stroke), by its sample number.
InputReading<Stroke> strokeOfCard(const CardSamples& card, const Well& well);

}  // namespace pumpcard
