#pragma once
// One half of a card traced through the whole thousandths of the stroke, as
// an operator's tracing gives it: the tablet keeps a record only when the
// cursor has moved on, and the conversion takes each record to its
// thousandth. Both the simulated tablet's trace of a digital card and the
// digital-card analysis make their cards this way.

#include <vector>

namespace pumpcard {

/// A point of one half of the card, its position in thousandths of the stroke.
struct HalfPoint {
  double thousandth = 0;
  double load = 0;
};

/// The whole thousandths one half of the card passes through, in tracing
/// order: each point is moved along the card to its nearest whole thousandth,
/// and only a point reaching a thousandth beyond the last one kept is kept, as
/// the tracing keeps only records that move on. The half ends at its last
/// thousandth (1000 going up, 0 going down); `from` is the thousandth before
/// its first point.
std::vector<HalfPoint> thousandthsAlong(const std::vector<HalfPoint>& half, long from, long last);

}  // namespace pumpcard
