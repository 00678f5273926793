/*
 * Runs FilePrinter against real files and named pipes in a temporary folder. Text comes in pieces
 * and reaches the file only as whole lines, which lets two printers share one path; an unfinished
 * line follows when its printer is destroyed. The pipe tests tell a printer that was not there
 * from one that went away.
 */
#include "platform/file_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

class FilePrinterTest : public ::testing::Test {
 protected:
  FilePrinterTest() {
    // The test's name in the path keeps tests run in parallel processes apart; clearing it first
    // removes what an aborted run left.
    folder = fs::path(::testing::TempDir()) /
             ("pumpcard-printer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~FilePrinterTest() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(FilePrinterTest, RunsPrintingToOneFileInterleaveWholeLines) {
  const std::string path = (folder / "report.prn").string();
  {
    FilePrinter first(path), second(path);
    // Each run prints a line in pieces, as the report's items come.
    for (const char* piece : {"     Rod Section", " Number ", " 1 "}) {
      ASSERT_EQ(first.write(piece), PrinterStatus::Ready);
      ASSERT_EQ(second.write(piece), PrinterStatus::Ready);
    }
    ASSERT_EQ(second.write("\r\n"), PrinterStatus::Ready);
    // This ends the first printer's line and starts another; the stars must stay out of the file
    // while the printer lives.
    ASSERT_EQ(first.write("\r\n     ***"), PrinterStatus::Ready);
    EXPECT_EQ(testsupport::readWholeFile(path),
              "     Rod Section Number  1 \r\n     Rod Section Number  1 \r\n");
  }
  // What was left of an unfinished line is printed at the end.
  EXPECT_EQ(testsupport::readWholeFile(path),
            "     Rod Section Number  1 \r\n     Rod Section Number  1 \r\n     ***");
}

TEST_F(FilePrinterTest, APipeThatNobodyReadsDoesNotAnswerAndNothingWaits) {
  const std::string path = (folder / "printer").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  FilePrinter printer(path);
  // A plain open for writing would block here until a reader came, and the test would hang.
  EXPECT_EQ(printer.write("line\r\n"), PrinterStatus::NotAnswering);
  EXPECT_NE(printer.failureReason().find("a pipe that nobody reads"), std::string::npos) << printer.failureReason();
}

TEST_F(FilePrinterTest, APipeWhoseReaderHasGoneIsAnIoError) {
  const std::string path = (folder / "printer").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  // Without O_NONBLOCK this open would itself wait for a writer.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct sigaction ignore {}, previous {};
  // By default, writing to a pipe without a reader kills the process; ignored, the signal leaves a
  // failed write to report.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);  // as the program does
  {
    FilePrinter printer(path);
    EXPECT_EQ(printer.write("first line\r\n"), PrinterStatus::Ready);
    ::close(reader);
    // The first line went through, so the loss counts as IoError, not NotAnswering.
    EXPECT_EQ(printer.write("second line\r\n"), PrinterStatus::IoError);
    EXPECT_NE(printer.failureReason().find("the reader of the pipe has gone"), std::string::npos) << printer.failureReason();
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace pumpcard
