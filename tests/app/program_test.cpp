// The built program as a process: what a pipe, a full disk, a busy port, a
// pseudo-terminal and Ctrl-C do to a whole run.

#include "app/program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/demo.h"
#include "app/sequence.h"
#include "platform/posix_serial_port.h"
#include "emulated/moved_cable.h"
#include "emulated/simulated_plotter.h"
#include "emulated/simulated_tablet.h"
#include "support/spawned_program.h"
#include "support/temporary_drive.h"
#include "support/test_devices.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;
using testsupport::readWholeFile;
using testsupport::SpawnedProgram;
using testsupport::writeWholeFile;

const fs::path kSteel = fs::path(PUMPCARD_SOURCE_DIR) / "examples" / "steel-normal";

/// The lines of `text` from `first` (counted from 0) up to `end`, each with its line feed.
std::string linesOf(const std::string& text, int first, int end) {
  std::string lines;
  std::size_t at = 0;
  for (int line = 0; line < end && at < text.size(); ++line) {
    const std::size_t next = text.find('\n', at) + 1;
    if (line >= first) lines += text.substr(at, next - at);
    at = next;
  }
  return lines;
}

void writeAll(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

/// A run's folder with drive C, the steel example's trace and its answers.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    folder = fs::path(::testing::TempDir()) /
             ("pumpcard-program-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder / "drive" / "123" / "files");
    fs::create_directories(folder / "drive" / "wells" / "files");
    answers = readWholeFile(kSteel / "answers.txt");
    fs::copy_file(kSteel / "trace.tab", folder / "trace.tab");
  }
  ~ProgramTest() override { fs::remove_all(folder); }

  /// Starts the program with answers fed through a pipe that the test holds.
  SpawnedProgram start(const std::vector<std::string>& arguments, int& answerPipe, std::size_t diskRoom = 0) {
    int in[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    // With little room on the disk the transcript comes through a pipe.
    int transcript[2] = {-1, -1};
    if (diskRoom > 0) {
      EXPECT_EQ(::pipe2(transcript, O_CLOEXEC), 0);
    }
    const int out = diskRoom > 0 ? transcript[1]
                                 : ::open((folder / "transcript.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    transcriptPipe = transcript[0];
    const int err = ::open((folder / "errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    SpawnedProgram program = SpawnedProgram::start(PUMPCARD_BINARY, arguments, folder.string(), in[0], out, err, -1, diskRoom);
    ::close(in[0]);
    ::close(out);
    ::close(err);
    answerPipe = in[1];
    return program;
  }

  /// The transcript that came through the pipe, once the run has ended.
  std::string pipedTranscript() {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(transcriptPipe, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    ::close(transcriptPipe);
    return text;
  }

  fs::path folder;
  std::string answers;
  int transcriptPipe = -1;
};

TEST_F(ProgramTest, APrinterPipeWhoseReaderGoesIsError57AndTheRunEndsNormally) {
  const fs::path printer = folder / "printer";
  ASSERT_EQ(::mkfifo(printer.c_str(), 0666), 0);
  const int reader = ::open(printer.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  int typed = -1;
  SpawnedProgram program =
      start({"--tablet", "trace.tab", "--printer", "printer", "--drive-c", "drive"}, typed);
  // Up to the calibration: the report's header is printed before the rod string.
  writeAll(typed, linesOf(answers, 0, 7));
  pollfd header{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&header, 1, 20000), 1);
  char bytes[64];
  EXPECT_GT(::read(reader, bytes, sizeof bytes), 0);
  ::close(reader);  // the printer goes away
  writeAll(typed, linesOf(answers, 7, 1000));
  ::close(typed);
  const int status = program.wait();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string transcript = readWholeFile(folder / "transcript.txt");
  EXPECT_NE(transcript.find("Error 57  at pgm-ctr:"), std::string::npos) << transcript;
}

TEST_F(ProgramTest, ASimulatedPlotterOnAFullDiskEndsTheRunSayingSo) {
  // The plot stream of the steel example is about 45 kB; the disk takes 20 kB.
  std::string plotAnswers = answers.substr(0, answers.rfind("n\nsteel.prn\n")) + "y\n\n\n";
  int typed = -1;
  SpawnedProgram program = start({"--tablet", "trace.tab", "--printer", "report.prn", "--drive-c", "drive",
                                  "--plotter", "plot.hpgl"},
                                 typed, 20000);
  writeAll(typed, plotAnswers);
  ::close(typed);
  const int status = program.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string transcript = pipedTranscript();
  EXPECT_NE(transcript.find("The simulated plotter cannot write plot.hpgl: File too large\n"), std::string::npos)
      << transcript;
  EXPECT_EQ(fs::file_size(folder / "plot.hpgl"), 20000u);
  // No sheet is left half drawn or empty under its name.
  for (const char* sheet : {"plot.hpgl-1.svg", "plot.hpgl-2.svg"}) {
    if (fs::exists(folder / sheet)) {
      const std::string svg = readWholeFile(folder / sheet);
      EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n") << sheet;
    }
  }
  for (const auto& entry : fs::directory_iterator(folder)) EXPECT_NE(entry.path().extension(), ".part");
}

/// A tablet on the device side of a pseudo-terminal, in a thread of its own:
/// it answers every query ("?" and its carriage return) with the next record
/// of a tablet file and its carriage return, and keeps every byte it
/// receives, so that whatever the port sends after the tracing (a plot) is
/// there to read.
class TabletEmulator {
 public:
  explicit TabletEmulator(const std::string& tabletFile) {
    std::istringstream lines(tabletFile);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] != '#') records_.push_back(line);
    }
    device_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_ >= 0 && ::grantpt(device_) == 0 && ::unlockpt(device_) == 0) path = ::ptsname(device_);
    // Held open, so that the line never hangs up while the program closes
    // and opens its port.
    if (!path.empty()) holder_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
  }
  ~TabletEmulator() {
    stop_ = true;
    thread_.join();
    ::close(holder_);
    ::close(device_);
  }

  std::string path;  ///< the terminal side, the program's port
  /// Every byte the port sent, once the emulator is stopped or the run is over.
  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::size_t answered() const { return answered_; }
  /// Whether `text` has come from the port within `limit`.
  bool hasReceived(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (received().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      ::poll(nullptr, 0, 1);
    }
    return true;
  }

 private:
  void serve() {
    std::size_t queriesSeen = 0;
    while (!stop_) {
      pollfd in{device_, POLLIN, 0};
      if (::poll(&in, 1, 5) <= 0) continue;
      char chunk[256];
      const ssize_t got = ::read(device_, chunk, sizeof chunk);
      if (got <= 0) continue;
      std::lock_guard lock(mutex_);
      received_.append(chunk, static_cast<std::size_t>(got));
      for (std::size_t at = received_.find("?\r", queriesSeen); at != std::string::npos;
           at = received_.find("?\r", queriesSeen)) {
        queriesSeen = at + 2;
        if (answered_ >= records_.size()) continue;  // a tablet with nothing more to say is silent
        const std::string answer = records_[answered_++] + "\r";
        if (::write(device_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return;
      }
    }
  }

  std::vector<std::string> records_;
  int device_ = -1;
  int holder_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::atomic<std::size_t> answered_{0};
};

/// The free space of the drive differs from machine to machine.
std::string withoutFreeSpace(const std::string& transcript) {
  return std::regex_replace(transcript, std::regex(" [0-9]+ Bytes free"), " (free) Bytes free");
}

TEST_F(ProgramTest, ASecondRunOnABusyPortIsRefusedAndTheFirstGoesOn) {
  TabletEmulator tablet("");  // a tablet that never answers: the first run waits on it
  ASSERT_FALSE(tablet.path.empty());
  const std::vector<std::string> arguments{"--port", tablet.path, "--modem-lines", "ignore", "--printer",
                                           "report.prn", "--drive-c", "drive"};
  int firstTyped = -1;
  SpawnedProgram first = start(arguments, firstTyped);
  writeAll(firstTyped, "First well\n");
  ASSERT_TRUE(tablet.hasReceived("?\r"));  // the first run holds the port and waits for a record

  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  SpawnedProgram second = SpawnedProgram::start(PUMPCARD_BINARY, arguments, folder.string(), in[0], out[1], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  writeAll(in[1], "Second well\n");
  ::close(in[1]);
  const int status = second.wait();
  std::string transcript;
  char chunk[4096];
  for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) transcript.append(chunk, static_cast<std::size_t>(got));
  ::close(out[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(transcript.find("Error 68  at pgm-ctr:"), std::string::npos) << transcript;
  // The cause line after the fault names the holder of the port.
  const std::size_t fault = transcript.find("Error 68  at pgm-ctr:");
  EXPECT_NE(transcript.find("pumpcard: serial port " + tablet.path + ": in use by process ", fault), std::string::npos)
      << transcript;

  // The first run still has the port to itself: its waits go on undisturbed.
  EXPECT_EQ(::waitpid(first.pid, nullptr, WNOHANG), 0);
  const std::string sent = tablet.received();
  EXPECT_EQ(sent.find("2A\r"), sent.rfind("2A\r")) << "the second run reset the tablet";
  ::kill(first.pid, SIGTERM);
  first.wait();
  ::close(firstTyped);
}

/// The transcript of the plotter branch on the simulated tablet and plotter.
std::string simulatedPlotterRunTranscript(const std::string& answers) {
  std::string problem;
  std::optional<TabletScript> script = parseTabletScript(readWholeFile(kSteel / "trace.tab"), &problem);
  EXPECT_TRUE(script) << problem;
  testsupport::TemporaryDrive disk;
  SimulatedTablet tablet(std::move(*script));
  SimulatedPlotter plotter((disk.root / "plot.hpgl").string());
  MovedCable cable(tablet, plotter);
  testsupport::TestDevices bench(answers);
  bench.standDriveOn(disk.root.string());
  bench.devices.channel.device = &cable;
  AnalysisState state;
  EXPECT_EQ(runProgram(bench.devices, state), 0);
  return bench.transcript();
}

TEST(RealPortOnAPseudoTerminal, BothBranchesGiveTheReviewedOutputsThroughTheTermiosPort) {
  // The whole analysis of the steel example through the termios port, its
  // modem lines ignored, and a tablet emulator on the other side of the
  // line; the plotter branch sends its plot down the same line. The clock
  // is simulated, so the pauses between steps take no time.
  const fs::path expected = kSteel / "expected";
  for (const bool plotter : {false, true}) {
    SCOPED_TRACE(plotter ? "plotter branch" : "file branch");
    TabletEmulator tablet(readWholeFile(kSteel / "trace.tab"));
    ASSERT_FALSE(tablet.path.empty());
    const std::string answers = readWholeFile(kSteel / "answers.txt");
    testsupport::TemporaryDrive disk;
    testsupport::TestDevices bench(plotter ? plotterBranchAnswers(answers) : answers);
    bench.standDriveOn(disk.root.string());
    PosixSerialPort port(tablet.path, ModemLineUse::Ignored);
    bench.devices.channel.device = &port;
    AnalysisState state;
    ASSERT_EQ(runProgram(bench.devices, state), 0) << bench.transcript();

    // The screen is the one of a run on the simulated tablet (and plotter).
    EXPECT_EQ(withoutFreeSpace(bench.transcript()),
              plotter ? withoutFreeSpace(simulatedPlotterRunTranscript(bench.typed.str()))
                      : readWholeFile(expected / "transcript.txt"));
    const std::string report = readWholeFile(expected / "report.prn");
    EXPECT_EQ(bench.report(), plotter ? report.substr(0, report.find("      Data saved under:")) : report);
    if (plotter) {
      const std::string sent = tablet.received();
      const std::size_t plot = sent.find("in;sp1;");
      ASSERT_NE(plot, std::string::npos);
      EXPECT_EQ(sent.substr(plot), readWholeFile(expected / "plot.hpgl"));
    } else {
      EXPECT_EQ(disk.read("123/files/STEEL.PRN"), readWholeFile(expected / "export.prn"));
    }
  }
}

}  // namespace
}  // namespace pumpcard
