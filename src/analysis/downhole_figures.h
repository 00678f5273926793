#pragma once
// Figures of the downhole pump card: its extremes, the position where the
// load drops off in the second half of the cycle (the travelling valve
// opening), the maximum and effective pump strokes and the pumping rate that
// the effective stroke would give.

#include "base/analysis_state.h"
#include "base/print_items.h"

namespace pumpcard {

/// MaxPumpPosition, MinPumpPosition, MaxPumpLoad, MinPumpLoad over steps
/// 1..GridCount, and LoadDropPosition: the position of the first step past
/// half the cycle whose load is below 5 % of the running maximum load (left
/// as it was when there is none).
void scanPumpCard(AnalysisState& state);

/// The scan, then the "Downhole Dynagraph Data" block with EffectivePumpStroke
/// and TheoreticalPumpingRate computed as they are printed.
void reportDownholeFigures(ReportPrinter& printer, AnalysisState& state);

}  // namespace pumpcard
