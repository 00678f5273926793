#pragma once
// A simulated HP-GL pen plotter on the first serial port: it raises
// clear-to-send (unless it stands for a plotter that is switched off), keeps
// every byte it receives in a file, and draws each sheet (each IN) as an SVG
// picture next to that file: FILE-1.svg, FILE-2.svg, ... Like a real plotter
// it says nothing back on the line; what it cannot read it reports on the
// complaints stream. A file it cannot write (a full disk) ends the run with a
// message that names it: a plot that is not whole on the disk is never taken
// for one that is. Each picture is written aside and renamed into place.

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "base/serial_device.h"
#include "emulated/hpgl_interpreter.h"

namespace pumpcard {

struct SimulatedPlotterOptions {
  /// A plotter that is off or not plugged in: clear-to-send stays low.
  bool holdClearToSendLow = false;
  /// Where the plotter's complaints go ("plotter: sheet 1: ..."); may be null.
  std::ostream* complaints = nullptr;
};

class SimulatedPlotter : public SerialDevice {
 public:
  /// `path`: the file that receives every byte; it is started empty.
  explicit SimulatedPlotter(std::string path, SimulatedPlotterOptions options = {});
  ~SimulatedPlotter() override;
  SimulatedPlotter(const SimulatedPlotter&) = delete;
  SimulatedPlotter& operator=(const SimulatedPlotter&) = delete;

  /// False when the byte file could not be created.
  bool ready() const { return static_cast<bool>(bytes_); }
  /// The first file the plotter could not write, with the host's reason;
  /// empty while every byte and picture is on the disk.
  const std::string& failure() const { return failure_; }
  const HpglInterpreter& interpreter() const { return hpgl_; }
  /// The picture of sheet `number` (from 1).
  std::string sheetPath(std::size_t number) const;

  bool open() override;
  void close() override;
  void setLineSettings(const LineSettings& settings) override;
  void setOutputLines(bool dataTerminalReady, bool requestToSend) override;
  ModemLines inputLines() override;
  bool canSend() override;
  void send(uint8_t byte) override;
  std::optional<ReceivedByte> receive() override;

  std::string deviceName() const override { return "simulated plotter " + path_; }

 private:
  void reportComplaints();
  void writeSheet(std::size_t number);
  void noteFailure(const std::string& path);

  std::string path_;
  SimulatedPlotterOptions options_;
  std::ofstream bytes_;
  HpglInterpreter hpgl_;
  std::size_t complaintsReported_ = 0;
  std::size_t sheetsSeen_ = 0;
  std::string failure_;
};

}  // namespace pumpcard
