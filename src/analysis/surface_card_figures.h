#pragma once
// Figures of the surface card: one pass over the 500 points converts the
// positions to inches from mid-stroke, finds the peak polished-rod load,
// integrates the load over the upstroke and the downstroke and gives every
// point its time and strain; the "Dynagraph Data" block follows.

#include "base/analysis_state.h"
#include "base/devices.h"
#include "base/print_items.h"

namespace pumpcard {

/// The pass over the SurfaceCard and the "Dynagraph Data" block on the
/// ReportPrinter. StrokesPerMinute 0, StrokeLength 0 and RodStiffness(1) 0
/// are each error 11.
void computeSurfaceCardFigures(Devices& devices, AnalysisState& state);
void computeSurfaceCardFigures(ReportPrinter& printer, AnalysisState& state);

/// A position in thousandths of the stroke as inches from mid-stroke, as the
/// pass turns each point: thousandths / 1000 x StrokeLength - HalfStroke.
float surfacePositionInches(const AnalysisState& state, long double thousandths);

}  // namespace pumpcard
