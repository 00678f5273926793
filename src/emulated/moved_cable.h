#pragma once
// One serial port and two devices on it, as when the operator moves the cable
// from the tablet to the plotter when told to: the port serves the tablet
// until the program opens it the way only the plotter is opened, with
// request-to-send held low and data-terminal-ready raised, and the plotter
// from then on. There is no way back: the plotting phase is the last.

#include "base/serial_device.h"

namespace pumpcard {

class MovedCable : public SerialDevice {
 public:
  MovedCable(SerialDevice& tablet, SerialDevice& plotter) : tablet_(tablet), plotter_(plotter) {}

  /// True once the cable is on the plotter.
  bool onPlotter() const { return onPlotter_; }

  bool open() override;
  void close() override;
  void setLineSettings(const LineSettings& settings) override;
  void setOutputLines(bool dataTerminalReady, bool requestToSend) override;
  ModemLines inputLines() override { return current().inputLines(); }
  bool canSend() override { return current().canSend(); }
  void send(uint8_t byte) override { current().send(byte); }
  std::optional<ReceivedByte> receive() override { return current().receive(); }
  void awaitReceive(Clock& clock) override { current().awaitReceive(clock); }
  bool lineGone() override { return current().lineGone(); }
  std::string deviceName() const override { return current().deviceName(); }
  std::string failureReason() const override { return current().failureReason(); }

 private:
  SerialDevice& current() { return onPlotter_ ? plotter_ : tablet_; }
  const SerialDevice& current() const { return onPlotter_ ? plotter_ : tablet_; }

  SerialDevice& tablet_;
  SerialDevice& plotter_;
  bool onPlotter_ = false;
  LineSettings settings_;
};

}  // namespace pumpcard
