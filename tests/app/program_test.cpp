// The built program as a process: what a pipe, a full disk, a busy port, a
// pseudo-terminal and Ctrl-C do to a whole run.

#include "app/program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/spawned_program.h"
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

}  // namespace
}  // namespace pumpcard
