#pragma once
// Tracing the card on the tablet, and its shape on the screen.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

enum class TraceOutcome { Accepted, Redo };

/// Guides the operator through the tracing of one card: top and bottom
/// points, the beginning point, the upstroke up to button #1 and the
/// downstroke back to the beginning point; then draws the traced shape and
/// asks whether it is right. Redo when the operator rejects it (or the trace
/// outgrows the point tables) and the sequence must start again.
TraceOutcome traceCard(Devices& devices, AnalysisState& state);

/// Pixel column and row of a tablet point on the 640 by 200 display.
long long traceColumnOf(float x);
long long traceRowOf(float y);

/// Draws the traced card: the beginning-point marker inverted, then straight
/// lines from point to point, clipped at the display's edges.
void drawTrace(Screen& screen, AnalysisState& state);

}  // namespace pumpcard
