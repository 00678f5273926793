/*
 * Stores incoming plotter bytes in a file and feeds them to the HP-GL reader, turning each
 * finished sheet into an SVG picture. A sheet is written when the next one begins, the last one by
 * close(), which the destructor also calls. The first failed write is kept in failure_; send()
 * throws it, while close() only records it.
 */
#include "emulated/simulated_plotter.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/fault.h"
#include "emulated/plot_svg.h"

namespace pumpcard {

// bytes_ opens path_, not the moved-from parameter, so path_ must stay declared before bytes_.
SimulatedPlotter::SimulatedPlotter(std::string path, SimulatedPlotterOptions options)
    : path_(std::move(path)), options_(options), bytes_(path_, std::ios::binary | std::ios::trunc) {}

SimulatedPlotter::~SimulatedPlotter() { close(); }

std::string SimulatedPlotter::sheetPath(std::size_t number) const {
  return path_ + "-" + std::to_string(number) + ".svg";
}

bool SimulatedPlotter::open() { return true; }

/// The cable may be pulled or the program may end: the sheet in the plotter
/// is shown as far as it has been drawn.
void SimulatedPlotter::close() {
  // The waiting instruction may still add a stroke or a complaint, so it is carried out before
  // both are written out.
  flushPlotter(hpgl_);
  reportComplaints();
  if (bytes_) bytes_.flush();
  if (!bytes_ && failure_.empty()) noteFailure(path_);
  if (!hpgl_.sheets.empty()) writeSheet(hpgl_.sheets.size());
}

void SimulatedPlotter::setLineSettings(const LineSettings&) {}
void SimulatedPlotter::setOutputLines(bool, bool) {}

ModemLines SimulatedPlotter::inputLines() {
  ModemLines lines;
  lines.clearToSend = !options_.holdClearToSendLow;
  lines.dataSetReady = !options_.holdClearToSendLow;
  return lines;
}

bool SimulatedPlotter::canSend() { return true; }

void SimulatedPlotter::send(uint8_t byte) {
  if (options_.holdClearToSendLow) return;  // nobody is listening
  const char c = static_cast<char>(byte);
  if (bytes_) bytes_.put(c);
  if (!bytes_ && failure_.empty()) noteFailure(path_);
  feedPlotter(hpgl_, c);
  reportComplaints();
  // A new sheet means the one before it is finished.
  for (; sheetsSeen_ < hpgl_.sheets.size(); ++sheetsSeen_) {
    // When the second sheet appears, sheetsSeen_ is 1 and sheet 1 is written; at the first sheet
    // nothing is finished yet.
    if (sheetsSeen_ > 0) writeSheet(sheetsSeen_);
  }
  if (!failure_.empty()) throw RunEnded(1, "The simulated plotter " + failure_);
}

std::optional<ReceivedByte> SimulatedPlotter::receive() { return std::nullopt; }

void SimulatedPlotter::reportComplaints() {
  for (; complaintsReported_ < hpgl_.complaints.size(); ++complaintsReported_) {
    if (options_.complaints) *options_.complaints << "plotter: " << hpgl_.complaints[complaintsReported_] << '\n';
  }
}

void SimulatedPlotter::writeSheet(std::size_t number) {
  const std::string path = sheetPath(number);
  const std::string aside = path + ".part";
  {
    std::ofstream picture(aside, std::ios::binary | std::ios::trunc);
    picture << sheetSvg(hpgl_.sheets[number - 1]);
    picture.flush();
    if (picture) {
      picture.close();
      if (picture && std::rename(aside.c_str(), path.c_str()) == 0) return;
    }
  }
  // The reason is taken from errno, so it is noted before std::remove can change it.
  if (failure_.empty()) noteFailure(path);
  std::remove(aside.c_str());
}

void SimulatedPlotter::noteFailure(const std::string& path) {
  const int code = errno;
  failure_ = "cannot write " + path + (code != 0 ? ": " + std::generic_category().message(code) : "");
}

}  // namespace pumpcard
