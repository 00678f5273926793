#include "card/conditioning.h"

#include <array>
#include <cmath>

#include "base/arithmetic.h"
#include "base/fault.h"
#include "base/print_items.h"

namespace pumpcard {
namespace {

constexpr int kLastEntry = kPointTableSize - 1;  ///< the point tables end at index 5000
constexpr float kTopPosition = 1000.0f;

[[noreturn]] void endWithInterpolationError(Screen& screen) {
  printText(screen, "Error in Interpolation");
  printLineEnd(screen);
  throw RunEnded(1, "");
}

}  // namespace

std::optional<int> eliminateDuplicates(AnalysisState& state) {
  std::vector<float>& position = state.SurfacePosition;

  // Both passes read one entry past the point they are at, and the downstroke
  // pass writes one past its end point. Every step up gains at least one
  // thousandth and every step down loses at least one, so a card that has an
  // end has it by point 2001, whatever its number of traced points (a card
  // of 4999 or 5000 points included). A card that would need entries past
  // the end of the tables has no end: it cannot be conditioned and ends the
  // run as a failed interpolation does.
  position[1] = 0.0f;
  int m = 1;
  for (; position[m] < kTopPosition; ++m) {
    if (m == kLastEntry) return std::nullopt;
    if (!(position[m + 1] > position[m])) position[m + 1] = static_cast<float>(position[m] + 1.0L);
  }
  position[m] = kTopPosition;
  // A downstroke that jumps past position 0 (a closing point left of the
  // beginning point) keeps descending and never meets 0 again.
  for (; m < kLastEntry; ++m) {
    if (!(position[m + 1] < position[m])) position[m + 1] = static_cast<float>(position[m] - 1.0L);
    if (position[m] == 0.0f) return m;
  }
  return std::nullopt;
}

int16_t interpolationPass(AnalysisState& state) {
  const std::vector<float>& position = state.SurfacePosition;
  const std::vector<float>& load = state.SurfaceLoad;
  std::vector<float>& workPosition = state.WorkPosition;
  std::vector<float>& workLoad = state.WorkLoad;

  // The pass writes at least one point for every card point it reads (p >= m),
  // so a pass that would run out of table has already written far more than
  // 2001 points: it stops there and reports what it has.
  int p = 1;
  int m = 1;
  auto ranOutOfTable = [&] { return p + 1 > kLastEntry; };

  while (position[m] != kTopPosition) {
    if (ranOutOfTable()) return state.PassPointCount = static_cast<int16_t>(p);
    const long double a = position[m], fa = load[m], b = position[m + 1], fb = load[m + 1];
    workPosition[p] = static_cast<float>(a);
    workLoad[p] = static_cast<float>(fa);
    if (b - a == 1.0L) {
      p += 1;
    } else {
      // The halving is exact; an odd gap puts the midpoint on the upper side.
      workPosition[p + 1] = static_cast<float>(a + std::ceil((b - a) / 2.0L));
      workLoad[p + 1] = static_cast<float>(fa + std::ceil((fb - fa) / 2.0L));
      p += 2;
    }
    ++m;
  }
  for (;;) {
    if (ranOutOfTable()) return state.PassPointCount = static_cast<int16_t>(p);
    const long double a = position[m], fa = load[m], b = position[m + 1], fb = load[m + 1];
    workPosition[p] = static_cast<float>(a);
    workLoad[p] = static_cast<float>(fa);
    int increment = 1;
    if (a - b != 1.0L) {
      workPosition[p + 1] = static_cast<float>(a - std::ceil((a - b) / 2.0L));
      workLoad[p + 1] = static_cast<float>(fa - std::ceil((fa - fb) / 2.0L));
      increment = 2;
    }
    // The midpoint written after the end point lies beyond the card and is
    // not counted.
    if (a == 0.0L) return state.PassPointCount = static_cast<int16_t>(p);
    p += increment;
    ++m;
  }
}

void resampleCard(AnalysisState& state) {
  // The entry each point takes depends on the point alone: worked out once.
  static const std::array<int, kCardPoints + 1> kSampleOf = [] {
    std::array<int, kCardPoints + 1> sample{};
    for (int j = 1; j <= kCardPoints; ++j) sample[j] = static_cast<int>(roundHalfEven(j * 2001.0L / 501.0L));
    return sample;
  }();
  // The sample index runs ahead of j, so every entry is read before it is
  // overwritten.
  for (int j = 1; j <= kCardPoints; ++j) {
    const int s = kSampleOf[static_cast<std::size_t>(j)];
    state.SurfacePosition[j] = state.SurfacePosition[s];
    state.SurfaceLoad[j] = state.SurfaceLoad[s];
  }
}

Conditioning conditionCard(AnalysisState& state) {
  Conditioning conditioning;
  if (!eliminateDuplicates(state)) return conditioning;
  conditioning.duplicatesEliminated = true;
  // Each pass at least halves every gap, so a card needs at most ten passes.
  for (;;) {
    const int16_t count = interpolationPass(state);
    conditioning.passPointCounts.push_back(count);
    if (count > kInterpolatedPoints) return conditioning;
    for (int q = 1; q <= count; ++q) {
      state.SurfacePosition[q] = state.WorkPosition[q];
      state.SurfaceLoad[q] = state.WorkLoad[q];
    }
    if (count == kInterpolatedPoints) break;
  }
  resampleCard(state);
  conditioning.conditioned = true;
  return conditioning;
}

void conditionSurfaceCard(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;
  const Conditioning conditioning = conditionCard(state);
  if (!conditioning.duplicatesEliminated) endWithInterpolationError(screen);
  printText(screen, "Duplicate Points Eliminated..Wait");
  printLineEnd(screen);
  for (const int16_t count : conditioning.passPointCounts) {
    printText(screen, "num=");
    printNumber(screen, count);
    printLineEnd(screen);
  }
  if (!conditioning.conditioned) endWithInterpolationError(screen);
  printText(screen, "Interpolation Completed");
  printLineEnd(screen);
  printLineEnd(screen);
}

}  // namespace pumpcard
