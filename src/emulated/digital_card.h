#pragma once
// A digital surface card, as today's dynamometers and pump controllers record
// it, and its conversion into the tablet trace an operator would make of it,
// so that the whole analysis can run on a digital card through the simulated
// tablet.
//
// The card's points come from the one reader of card files (intake/
// card_file.h), in time order over one whole pumping stroke; the card is
// closed, the last point joining the first. To be traced it needs at least
// 20 points, a stroke (the span from the lowest to the highest position)
// above 0 and loads within +-1000000 lb.
//
// The card may start anywhere in the stroke: the trace starts the upstroke at
// the lowest position (the first one, when it repeats) and turns at the
// highest (the first one after the start, when it repeats).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pumpcard {

struct CardPoint {
  double position = 0;  ///< inches
  double load = 0;      ///< pounds
};

/// A digital card: its points in time order over one stroke.
struct DigitalCard {
  std::vector<CardPoint> points;
};

inline constexpr std::size_t kMinimumCardPoints = 20;
inline constexpr double kLargestCardLoad = 1000000;

/// The card of positions (in) and loads (lb), point by point.
DigitalCard digitalCardOf(const std::vector<double>& position, const std::vector<double>& load);

/// The stroke of a card: its highest position less its lowest, in inches.
double cardStroke(const DigitalCard& card);

/// What looks wrong with the units of a card that can be traced, one
/// warning a line: positions in feet (a stroke under 5), loads in thousands
/// of pounds (no load above 100). Empty when nothing does.
std::vector<std::string> cardUnitWarnings(const DigitalCard& card);

/// What makes a card unusable (too few points, no stroke, loads out of
/// range), or empty when it can be traced.
std::string cardProblem(const DigitalCard& card);

/// One answer of the tablet: the characters it sends before its carriage
/// return are "x,y,buttonCode".
struct TabletRecord {
  int32_t x = 0;
  int32_t y = 0;
  std::string buttonCode;
};

/// The counts of the trace. Positions: 8000 counts from the beginning point
/// to the turn point, so the calibration's 1000 / (Xt - Xb) is 0.125 exactly
/// and every whole thousandth of the stroke is a multiple of 8 counts. Loads:
/// a power of two pounds a count between round loads P and M, so
/// (P - M) / (Yt - Yb) is exact too. Every count lies in the tablet's working
/// area: columns 0.053 (x - 2000) from 105 to 530 and rows -0.025 (y - 6000)
/// from 10 to 140 of the 640 by 200 screen.
inline constexpr int32_t kTraceBeginX = 4000;
inline constexpr int32_t kTraceTurnX = 12000;
inline constexpr int32_t kCountsPerThousandth = 8;
inline constexpr int32_t kTraceLowestY = 400;
inline constexpr int32_t kTraceHighestY = 5600;

/// A tablet trace of a digital card, in the order the tablet answers the
/// tracing's queries, with the calibration loads the operator types for it.
struct TabletTrace {
  /// Top point, bottom point, the cursor coming to the beginning point
  /// (button "0"), the beginning point (button "1"), the upstroke from the
  /// beginning point's x (button "0"), the turn point (button "2"), the
  /// downstroke ending at exactly the beginning point's x.
  std::vector<TabletRecord> records;
  int32_t peakLoad = 0;     ///< P, the load of the top point, lb
  int32_t minimumLoad = 0;  ///< M, the load of the bottom point, lb
  int32_t topY = 0;         ///< Yt
  int32_t bottomY = 0;      ///< Yb
  double poundsPerCount = 0;
};

/// Traces a card that cardProblem accepts. Every upstroke and downstroke record
/// lies on a whole thousandth of the stroke (one record for each thousandth
/// the card has points in, the turn and the end included), and carries the
/// card's load there, linearly interpolated along the card and rounded to the
/// nearest count. The tracing therefore keeps every one of them, and the
/// calibration puts each at its exact thousandth: the conditioned card is the
/// digital card to within half a count of load and the midpoint passes.
TabletTrace traceDigitalCard(const DigitalCard& card);

/// The trace as the simulated tablet reads it: comment lines starting with
/// "#" (the source, the calibration loads, the scales), then one record a line.
std::string tabletTraceText(const TabletTrace& trace, const std::string& source);

}  // namespace pumpcard
