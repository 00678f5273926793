#pragma once
// Calibration of the traced card: the loads of its top and bottom points, the
// three test values written on the card, and the conversion of the trace from
// tablet counts to positions in thousandths of the stroke and loads in pounds.

#include <vector>

#include "base/analysis_state.h"
#include "base/card_thousandths.h"
#include "base/devices.h"

namespace pumpcard {

/// The five calibration answers, the closing of the card and its conversion
/// to the raw SurfaceCard (points 1..PointCount). Test values outside
/// -32768..32767 are error 6; a turn point above the beginning point or a top
/// point level with the bottom point is error 11.
void enterCalibration(Devices& devices, AnalysisState& state);

/// Closes the card (its last point takes the counts of point 1) and converts
/// points 1..PointCount to `SurfacePosition` and `SurfaceLoad`, whole numbers
/// rounded up: the beginning point's x is position 0, the turn point's x is
/// 1000; the top point's y is `PeakPolishedRodLoad`, the bottom point's y is
/// `MinimumPolishedRodLoad`.
void convertTraceToCard(AnalysisState& state);

/// The raw SurfaceCard of a card that is already in thousandths of the
/// stroke and pounds (a digital card's whole thousandths, each half in
/// order), as the conversion leaves a trace whose calibration is exact: each
/// position and load rounded up to a whole number, the last point closing
/// the card on the first. Sets PointCount.
void loadCardInThousandths(AnalysisState& state, const std::vector<HalfPoint>& points);

}  // namespace pumpcard
