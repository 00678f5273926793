// The built program under a pseudo-terminal, as an operator at a terminal
// runs it: the terminal must come back as it was at every end of the run.

#include "platform/terminal_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pumpcard {
namespace {

constexpr const char* kEnterAlternateScreen = "\x1b[?1049h";
constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

// The terminal front end skips blanks over blank cells, so the prompt is
// waited for by its last word.

/// One run of pumpcard on the slave side of a pseudo-terminal of 80 by 25;
/// the test keeps the slave open to read its modes, and plays the terminal
/// on the master side.
class TerminalRun {
 public:
  explicit TerminalRun(const std::vector<std::string>& arguments) {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("terminal_run_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(folder_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    ::tcgetattr(slave_, &before_);
    std::vector<std::string> argv{PUMPCARD_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(slave_, 2);
      ::close(master_);
      ::close(slave_);
      if (::chdir(folder_.c_str()) != 0) ::_exit(126);
      std::vector<char*> pointers;
      for (std::string& argument : argv) pointers.push_back(argument.data());
      pointers.push_back(nullptr);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
  }

  ~TerminalRun() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
    std::filesystem::remove_all(folder_);
  }

  const std::filesystem::path& folder() const { return folder_; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  const termios& modesBefore() const { return before_; }
  termios modesNow() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  /// Reads what the program shows until `text` has appeared; false after 30 s.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      readSome(100);
    }
    return true;
  }

  /// Waits for the program to end, reading its last output; the wait status.
  int waitForEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "pumpcard did not end; it showed: " << output_;
        return -1;
      }
      readSome(20);
    }
    exited_ = true;
    while (readSome(0)) {
    }
    return status;
  }

 private:
  bool readSome(int milliseconds) {
    pollfd waiting{master_, POLLIN, 0};
    if (::poll(&waiting, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  static inline int counter_ = 0;
  std::filesystem::path folder_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  std::string output_;
};

void expectSameModes(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

/// What the program showed after it gave the terminal back.
std::string shownAfterLeaving(const std::string& output) {
  const std::size_t leave = output.rfind(kLeaveAlternateScreen);
  return leave == std::string::npos ? "" : output.substr(leave);
}

/// Runs that end before the port is opened still get a simulated tablet, so
/// that a late keystroke can never reach the machine's own serial port.
std::vector<std::string> withSimulatedTablet() {
  const std::string tabletFile = ::testing::TempDir() + "/one-record.tab";
  std::ofstream(tabletFile) << "1,1,1\n";
  return {"--tablet", tabletFile, "--printer", ::testing::TempDir() + "/report.prn"};
}

/// The device side of a pseudo-terminal that stands for a tablet which
/// never answers; the test reads what the program sends it.
struct SilentTablet {
  SilentTablet() {
    if (::openpty(&device, &holder, nullptr, nullptr, nullptr) == 0) path = ::ttyname(holder);
  }
  ~SilentTablet() {
    ::close(device);
    ::close(holder);  // held, so the line stays up while the program reopens it
  }
  /// Reads until `text` has come from the program; false after 30 s.
  bool waitFor(const std::string& text) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd in{device, POLLIN, 0};
      if (::poll(&in, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t got = ::read(device, buffer, sizeof buffer);
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  int device = -1;
  int holder = -1;
  std::string path;
};

TEST(TerminalSession, CtrlCOrCtrlBackslashEndTheRunWith130AtAPromptAndDuringAWait) {
  const struct {
    const char* what;
    const char* key;
    bool duringWait;  ///< while the program waits on a silent tablet, reading no key
  } cases[] = {
      {"Ctrl-C at the well name", "\x03", false},
      {"Ctrl-C while the tablet is silent", "\x03", true},
      {"Ctrl-\\ while the tablet is silent", "\x1c", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SilentTablet tablet;
    ASSERT_FALSE(tablet.path.empty());
    TerminalRun run(c.duringWait ? std::vector<std::string>{"--port", tablet.path, "--modem-lines", "ignore",
                                                            "--printer", ::testing::TempDir() + "/report.prn"}
                                 : withSimulatedTablet());
    ASSERT_TRUE(run.waitFor("Name:")) << run.output();
    EXPECT_NE(run.output().find(kEnterAlternateScreen), std::string::npos);
    const termios raw = run.modesNow();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);  // keys raw while it runs,
    EXPECT_NE(raw.c_lflag & ISIG, 0u);             // but the interrupt keys kept
    if (c.duringWait) {
      run.type("Well\r");
      ASSERT_TRUE(tablet.waitFor("?\r"));  // the first query, which nothing answers
    }
    // The key's signal comes as it is typed; keys typed before it and not
    // yet read go with it.
    run.type(c.key);
    const int status = run.waitForEnd();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    expectSameModes(run.modesNow(), run.modesBefore());
    const std::string last = shownAfterLeaving(run.output());
    EXPECT_NE(last.find(c.duringWait ? "Digitize topmost point" : "Enter Well Name:"), std::string::npos)
        << run.output();
    EXPECT_NE(last.find("Interrupted."), std::string::npos) << run.output();
  }
}

TEST(TerminalSession, FaultShowsItsMessageAndRestoresTheTerminal) {
  // A tablet that never raises clear-to-send: the opening of its channel,
  // right after the well name, times out.
  const std::string tabletFile = ::testing::TempDir() + "/cts-low.tab";
  std::ofstream(tabletFile) << "!cts-low\n1,1,1\n";
  TerminalRun run({"--tablet", tabletFile, "--printer", ::testing::TempDir() + "/report.prn"});
  ASSERT_TRUE(run.waitFor("Name:")) << run.output();
  run.type("Well 7\r");
  const int status = run.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  expectSameModes(run.modesNow(), run.modesBefore());
  EXPECT_NE(shownAfterLeaving(run.output()).find("Error 24  at pgm-ctr: 303"), std::string::npos)
      << run.output();
}

TEST(TerminalSession, SignalRestoresTheTerminalAndEndsTheRunWithIt) {
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    TerminalRun run(withSimulatedTablet());
    ASSERT_TRUE(run.waitFor("Name:")) << run.output();
    ::kill(run.pid(), signalNumber);
    const int status = run.waitForEnd();
    ASSERT_TRUE(WIFSIGNALED(status)) << signalNumber;
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    expectSameModes(run.modesNow(), run.modesBefore());
    EXPECT_NE(run.output().find(kLeaveAlternateScreen), std::string::npos) << signalNumber;
  }
}

TEST(TerminalSession, LastScreenTextDropsTrailingBlanksAndEmptyRows) {
  VirtualDisplay display;
  moveDisplayCursor(display, 2, 5);
  writeDisplayText(display, "Error 11  at pgm-ctr: 701 ");
  drawDisplayLine(display, 0, 100, 639, 100);
  EXPECT_EQ(displayText(display), "\n    Error 11  at pgm-ctr: 701\n");
  EXPECT_EQ(displayText(VirtualDisplay{}), "");
}

}  // namespace
}  // namespace pumpcard
