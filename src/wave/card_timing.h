#pragma once
// Times for a card that has positions and loads only, from the motion of the
// pumping unit at a constant crank speed: each sample's position is turned
// back into the crank angle that gives it (on the upstroke before the top
// of the stroke, on the downstroke after it), and the angle's share of a
// turn is its share of the period.

#include <functional>
#include <vector>

namespace pumpcard::wave {

/// The polished rod's height as a share of its stroke (0 at the bottom, 1 at
/// the top) at a share 0..1 of one crank turn from the bottom of the stroke:
/// rising to 1 and falling back to 0 once a turn. A pumping unit's linkage
/// plugs in here.
using StrokeShape = std::function<double(double turnShare)>;

/// The harmonic unit: (1 - cos 2πφ) / 2, the top at half a turn.
double harmonicStrokeShape(double turnShare);

/// Times (s from the first sample) of the samples of one stroke that starts
/// at the bottom, for a unit of `shape` making one stroke in `period`. The
/// positions are put on the stroke by the card's own lowest and highest
/// sample; a noisy position that would put a sample before the one ahead of
/// it is pooled with it (the angles made monotone by pooling adjacent
/// violators) and the pooled run spread evenly over its span.
std::vector<double> timesFromKinematics(const std::vector<double>& position, double period, const StrokeShape& shape);

}  // namespace pumpcard::wave
