#pragma once
// The first serial port as a serial device of the host (/dev/ttyS0, a USB
// adapter's /dev/ttyUSB0, ...), driven through termios.
//
// The line is raw: no translation of carriage returns or line feeds, no
// software or hardware flow control by the host (the program itself watches
// clear-to-send before every byte, and sets data-terminal-ready and
// request-to-send as the open text says), and carrier-detect does not gate
// the port. Receive conditions are read from the kernel's marking of
// received bytes (PARMRK) together with the driver's error counters.
//
// A reader thread takes every byte off the line the moment the kernel has
// it, so that nothing the device sends is held up in the kernel while the
// program is busy; the channel collects the bytes at its next operation.
// When the line hangs up or its read fails (a USB adapter pulled out, the
// other side of a pseudo-terminal closed), the reader stops and the port
// reports the line gone.
//
// One port, one program: the port is taken exclusively (TIOCEXCL, and a
// lock that holds for every user), and a port another process holds is
// refused with the process named. A device without modem lines (a
// pseudo-terminal, a three-wire cable, an adapter that does not wire CTS and
// DSR) can be used with its lines ignored: they then read as on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/serial_device.h"

namespace pumpcard {

/// Line errors the driver counted since the last look.
struct LineErrorCounts {
  bool known = false;  ///< false when the driver keeps no counters
  int framing = 0;
  int overrun = 0;
  int breaks = 0;
};

/// Undoes the kernel's marking of received bytes: 0xFF 0xFF is the byte
/// 0xFF; 0xFF 0x00 c is the byte c received with a framing or parity error
/// (0xFF 0x00 0x00 also stands for a break). The counters tell which
/// condition it was: a marked byte is a framing error while framing errors
/// are counted and not yet matched, a marked NUL a break likewise; otherwise
/// it is a parity error. Without counters a marked NUL is taken as a break
/// and any other marked byte as a parity error. An overrun marks the last
/// byte taken with it (or the next one to come).
struct MarkedInputDecoder {
  int marked = 0;  ///< 0xFF bytes (1) or 0xFF 0x00 (2) of a mark seen so far
  int framingToMatch = 0;
  int breaksToMatch = 0;
  bool overrunPending = false;
};

void decodeMarkedInput(MarkedInputDecoder& decoder, std::span<const uint8_t> bytes,
                       const LineErrorCounts& counted, std::vector<ReceivedByte>& out);

/// What the port makes of the modem input lines (CTS, DSR, CD).
enum class ModemLineUse {
  Watched,  ///< as the device reports them
  Ignored,  ///< read as on, for a device or cable that cannot report them
};

/// The process other than `self` that holds the character device at `path`
/// open, as "process 1234 (pumpcard)"; empty when none is found.
std::string deviceHolder(const std::string& path, int selfFd);

class PosixSerialPort : public SerialDevice {
 public:
  explicit PosixSerialPort(std::string path, ModemLineUse modemLines = ModemLineUse::Watched);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  /// False (error 68) when the device does not exist, cannot be opened, is
  /// not a terminal device, or another process holds it.
  bool open() override;
  void close() override;
  void setLineSettings(const LineSettings& settings) override;
  void setOutputLines(bool dataTerminalReady, bool requestToSend) override;
  /// All lines read as off on a device without modem lines, unless the
  /// lines are ignored: then all read as on.
  ModemLines inputLines() override;
  bool canSend() override { return true; }
  /// Returns once the byte has left the transmitter, so that the program's
  /// look at clear-to-send before the next byte means what it says.
  void send(uint8_t byte) override;
  std::optional<ReceivedByte> receive() override;
  void awaitReceive(Clock& clock) override;
  bool lineGone() override;
  std::string deviceName() const override { return "serial port " + path_; }
  /// Read only after open() failed or lineGone() said so, which orders it
  /// after the reader thread's write.
  std::string failureReason() const override { return failure_; }

 private:
  void readLoop();
  void applyLineSettings();
  LineErrorCounts newLineErrors();

  std::string path_;
  ModemLineUse modemLines_;
  LineSettings line_;
  int fd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<ReceivedByte> queue_;
  bool gone_ = false;  ///< under mutex_: the reader stopped on a hang-up or a failed read
  std::string failure_;  ///< the system's reason for a failed opening, or (under mutex_) the line gone
  MarkedInputDecoder decoder_;
  bool countersKnown_ = false;
  int framingSeen_ = 0;
  int overrunSeen_ = 0;
  int breaksSeen_ = 0;
};

}  // namespace pumpcard
