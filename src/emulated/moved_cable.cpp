#include "emulated/moved_cable.h"

namespace pumpcard {

bool MovedCable::open() { return current().open(); }

void MovedCable::close() { current().close(); }

void MovedCable::setLineSettings(const LineSettings& settings) {
  settings_ = settings;
  current().setLineSettings(settings);
}

void MovedCable::setOutputLines(bool dataTerminalReady, bool requestToSend) {
  if (!onPlotter_ && dataTerminalReady && !requestToSend) {
    // The plotter's opening: the tablet's end of the cable is let go and the
    // plotter's taken up with the settings the port has just been given.
    tablet_.close();
    onPlotter_ = true;
    plotter_.open();
    plotter_.setLineSettings(settings_);
  }
  current().setOutputLines(dataTerminalReady, requestToSend);
}

}  // namespace pumpcard
