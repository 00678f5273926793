#pragma once
// Which way round a surface card runs. With position up and load up, a
// polished rod that lifts the heavier load on its way up does positive work
// over the stroke, ∮ load d(position) > 0; samples stored the other way
// round enclose the same area negatively.

#include <string>
#include <vector>

namespace pumpcard::wave {

/// ∮ load d(position) by trapezoids around the closed stroke, in·lb.
double loopWork(const std::vector<double>& position, const std::vector<double>& load);

enum class Orientation {
  AsGiven,     ///< positive work: the samples run the right way round
  Reversed,    ///< negative work: the samples run the wrong way round
  Unreadable,  ///< no area to tell by
};

/// The orientation of a card, and for an unreadable one why. A loop whose
/// work is below a thousandth of its bounding box (stroke × load range)
/// cannot be told from one traced the other way.
struct OrientationCheck {
  Orientation orientation = Orientation::AsGiven;
  double workInLb = 0;
  std::string reason;
};
OrientationCheck checkOrientation(const std::vector<double>& position, const std::vector<double>& load);

/// The samples in reverse order with the first one kept first, and the
/// times of the reversed stroke: the gaps between samples taken in reverse,
/// so equally spaced times stay as they were. `times` may be empty.
void reverseStroke(std::vector<double>& times, std::vector<double>& position, std::vector<double>& load,
                   double period);

}  // namespace pumpcard::wave
