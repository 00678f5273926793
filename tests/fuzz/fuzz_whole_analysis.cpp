// One whole analysis, from the well name to the output, driven by any tablet
// records and any answers. Every run must end: the simulated tablet ends it
// when its records are used up (or when the program waits for more than a
// record holds), the keyboard at the end of the typed answers. It ends with
// a normal end, a fault with its error number and a location that names its
// step, or a RunEnded; anything else escaping is a finding.
//
// Input: the tablet file, a NUL byte, then the answers, one a line. Without
// a NUL byte the whole input is the tablet file and nothing is typed. The
// plotting phase draws on a simulated plotter.
//
// Set PUMPCARD_FUZZ_SHOW=1 to see the screen and the report of each run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/sequence.h"
#include "base/fault.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_support.h"
#include "emulated/moved_cable.h"
#include "emulated/simulated_plotter.h"
#include "emulated/simulated_tablet.h"
#include "support/test_devices.h"

namespace {

using namespace pumpcard;
namespace fs = std::filesystem;

/// Drive C of this fuzzing process and the plotter's file beside it.
const std::filesystem::path& driveFolder() {
  static const std::filesystem::path drive = [] {
    const std::filesystem::path folder = fuzzing::fuzzFolder().root / "c";
    std::filesystem::create_directory(folder);
    return folder;
  }();
  return drive;
}

std::string driveRoot() { return driveFolder().string(); }
std::string plotterFile() { return (fuzzing::fuzzFolder().root / "plot.hpgl").string(); }

/// Every run starts from the two empty folders of a fresh drive.
void emptyTheDrive() {
  const fs::path root = driveRoot();
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, ignored)) fs::remove_all(entry, ignored);
  createDriveFolders(root.string());
}

/// The rows of the one file on the drive (the run started with none).
int exportedRows() {
  int files = 0;
  int rows = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(driveRoot())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++rows;
  }
  FUZZ_REQUIRE(files == 1);
  return rows;
}

bool knownErrorNumber(int16_t number) {
  for (int16_t known : {error::kInvalidOperation, error::kOverflow, error::kDivisionByZero, error::kDeviceTimeout,
                        error::kOutOfPaper, error::kFileNotFound, error::kFileAlreadyOpen, error::kDeviceIoError,
                        error::kBadFileName, error::kTooManyFiles, error::kDeviceUnavailable,
                        error::kBufferOverflow, error::kPathFileAccess, error::kPathNotFound}) {
    if (number == known) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view tabletFile = input.substr(0, split);
  const std::string answers(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
  std::optional<TabletScript> script = parseTabletScript(tabletFile, nullptr);
  if (!script) return 0;

  emptyTheDrive();
  testsupport::TestDevices bench(answers);
  SimulatedTablet tablet(std::move(*script));
  // The plotter sits at the other end of the cable, which the plotting
  // phase moves over from the tablet.
  std::ostringstream complaints;
  SimulatedPlotter plotter(plotterFile(), {false, &complaints});
  MovedCable cable(tablet, plotter);
  bench.devices.channel.device = &cable;
  bench.standDriveOn(driveRoot());
  AnalysisState state;
  std::string end = "normal end";
  try {
    runSequence(bench.devices, state);
  } catch (const Fault& fault) {
    FUZZ_REQUIRE(knownErrorNumber(fault.errorNumber));
    FUZZ_REQUIRE(fault.location != Location::Unknown);
    end = faultMessage(fault);
  } catch (const RunEnded& ended) {
    FUZZ_REQUIRE(ended.exitStatus != 0);
    end = ended.what();
  }
  closeChannel(bench.devices.channel);

  // A file named in the report is on the disk, whole (the run may still end
  // at the last prompt, after the file is saved).
  const std::string& report = bench.report();
  if (std::getenv("PUMPCARD_FUZZ_SHOW")) {
    std::cout << bench.transcript() << "\n---- report\n" << report << "\n---- plotter\n"
              << complaints.str() << "\n---- " << end << std::endl;
  }
  // The saved-file line comes after the rod string; the well name above it
  // may hold any text, that line's words included.
  const std::size_t rodString = report.find("     Rod String Data\r\n");
  if (rodString != std::string::npos && report.find("      Data saved under:", rodString) != std::string::npos) {
    FUZZ_REQUIRE(!state.ExportFileName.empty());
    FUZZ_REQUIRE(exportedRows() == std::min<int>(state.GridCount, kCardPoints));
  }
  return 0;
}
