#pragma once
// The digitizer tablet: its set-up, the point query and the tracing command.

#include "base/analysis_state.h"
#include "base/devices.h"

namespace pumpcard {

/// Prepares the tablet on the first serial port and leaves the DigitizerChannel open.
void setUpDigitizer(Devices& devices);

/// Asks the tablet for the cursor ("?") and reads its record: x, y and the button code.
PointRecord queryPoint(Devices& devices);

/// Puts the tablet into tracing mode ("SRj2l").
void sendTracingCommand(Devices& devices);

}  // namespace pumpcard
