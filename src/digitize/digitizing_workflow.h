#pragma once
// Tracing the card on the tablet, and its shape on the screen.

#include "app/analysis_state.h"
#include "app/devices.h"

namespace pumpcard {

enum class TraceOutcome { Accepted, Redo };

/// Guides the operator through the tracing of one card and shows its shape;
/// Redo when the operator rejects it and the sequence must start again.
TraceOutcome traceCard(Devices& devices, AnalysisState& state);

}  // namespace pumpcard
