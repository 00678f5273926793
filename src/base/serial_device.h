#pragma once
// The first serial port as the program reaches it: line settings, the modem
// control lines, one byte out at a time, and received bytes with their
// receive conditions. The real port, the simulated tablet and the simulated
// plotter are its implementations.

#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.h"

namespace pumpcard {

struct LineSettings {
  int speed = 9600;   ///< bits per second
  int dataBits = 8;   ///< 7 or 8
  char parity = 'N';  ///< 'N', 'E' or 'O'
  int stopBits = 1;
};

struct ModemLines {
  bool clearToSend = false;
  bool dataSetReady = false;
  bool carrierDetect = false;
};

/// One received byte as the port's receiver saw it.
struct ReceivedByte {
  uint8_t value = 0;
  bool overrun = false;
  bool framing = false;
  bool breakCondition = false;
  bool parity = false;
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  /// Takes the port; false when the machine has no such port or it cannot
  /// be had (error 68).
  virtual bool open() = 0;
  /// Stops reception and lets the port go.
  virtual void close() = 0;
  virtual void setLineSettings(const LineSettings& settings) = 0;
  virtual void setOutputLines(bool dataTerminalReady, bool requestToSend) = 0;
  virtual ModemLines inputLines() = 0;
  /// True when the transmitter can take a byte now.
  virtual bool canSend() = 0;
  virtual void send(uint8_t byte) = 0;
  /// The oldest byte received and not yet taken, if any; never waits.
  virtual std::optional<ReceivedByte> receive() = 0;
  /// Waits a little for bytes to come in: at most until the clock next
  /// advances, less when the device can tell that a byte has arrived. A
  /// device that delivers its bytes at once (a simulation) needs no more than
  /// this default.
  virtual void awaitReceive(Clock& clock) { clock.waitForNextTick(); }
  /// True once the line has gone for good (the device unplugged, its read
  /// failing): nothing will ever come again, so a read that still waits for
  /// a character ends the run instead (error 57). A device that is merely
  /// silent has not gone.
  virtual bool lineGone() { return false; }
  /// The device as the line after a fault message names it: "serial port /dev/ttyS0".
  virtual std::string deviceName() const { return "the first serial port"; }
  /// The system's reason for the device's last failure (its opening, a
  /// read), or empty when it has none to give.
  virtual std::string failureReason() const { return ""; }
};

}  // namespace pumpcard
