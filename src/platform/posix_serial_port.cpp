#include "platform/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef __linux__
#include <linux/serial.h>
#endif

#include "platform/host_probe.h"

namespace pumpcard {
namespace {

/// The receive buffer the channel fills holds 4096 characters. Once 4097
/// bytes wait here, the channel will lose every further one to overflow
/// (and a fault is held by then), so keeping more would change nothing.
constexpr std::size_t kMostQueued = 4097;

speed_t speedCode(int speed) {
  switch (speed) {
    case 75: return B75;
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    default: return B9600;
  }
}

tcflag_t dataBitsFlag(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

int retryingIoctl(int fd, unsigned long request, void* argument) {
  int result;
  do result = ioctl(fd, request, argument);
  while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

void decodeMarkedInput(MarkedInputDecoder& decoder, std::span<const uint8_t> bytes,
                       const LineErrorCounts& counted, std::vector<ReceivedByte>& out) {
  decoder.framingToMatch += counted.framing;
  decoder.breaksToMatch += counted.breaks;
  const std::size_t firstNew = out.size();
  auto deliver = [&](ReceivedByte byte) {
    if (decoder.overrunPending) byte.overrun = true, decoder.overrunPending = false;
    out.push_back(byte);
  };
  for (const uint8_t b : bytes) {
    if (decoder.marked == 0) {
      if (b == 0xFF) decoder.marked = 1;
      else deliver(ReceivedByte{b, false, false, false, false});
    } else if (decoder.marked == 1) {
      if (b == 0x00) {
        decoder.marked = 2;
      } else {
        // 0xFF 0xFF is a 0xFF that arrived as data; anything else after a
        // lone 0xFF does not occur, and both bytes are passed on as data.
        decoder.marked = 0;
        deliver(ReceivedByte{0xFF, false, false, false, false});
        if (b != 0xFF) deliver(ReceivedByte{b, false, false, false, false});
      }
    } else {
      decoder.marked = 0;
      ReceivedByte byte{b, false, false, false, false};
      const bool takeAsBreak = b == 0x00 && (!counted.known || decoder.breaksToMatch > 0);
      if (takeAsBreak) {
        byte.breakCondition = true;
        if (decoder.breaksToMatch > 0) --decoder.breaksToMatch;
      } else if (decoder.framingToMatch > 0) {
        byte.framing = true;
        --decoder.framingToMatch;
      } else {
        byte.parity = true;
      }
      deliver(byte);
    }
  }
  if (counted.overrun > 0) {
    if (out.size() > firstNew) out.back().overrun = true;
    else decoder.overrunPending = true;
  }
}

std::string deviceHolder(const std::string& path, int selfFd) {
  struct stat device {};
  if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdError;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
      if (pid == self && fd.path().filename().string() == std::to_string(selfFd)) continue;
      struct stat open {};
      if (::stat(fd.path().c_str(), &open) != 0 || !S_ISCHR(open.st_mode) || open.st_rdev != device.st_rdev) continue;
      std::ifstream commFile(process.path() / "comm");
      std::string comm;
      std::getline(commFile, comm);
      return "process " + pid + (comm.empty() ? "" : " (" + comm + ")");
    }
  }
  return {};
}

PosixSerialPort::PosixSerialPort(std::string path, ModemLineUse modemLines)
    : path_(std::move(path)), modemLines_(modemLines) {}

PosixSerialPort::~PosixSerialPort() { close(); }

bool PosixSerialPort::open() {
  if (fd_ >= 0) return true;
  failure_.clear();
  const auto refuse = [this](int fd, const std::string& why) {
    if (fd >= 0) ::close(fd);
    failure_ = why;
    return false;
  };
  const auto busy = [this, &refuse](int fd) {
    const std::string holder = deviceHolder(path_, fd);
    return refuse(fd, holder.empty() ? "in use by another program" : "in use by " + holder);
  };
  // Not blocking on the opening: without carrier-detect a modem port would
  // otherwise wait for ever; the line is then set so that carrier-detect
  // does not gate it.
  const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? busy(-1) : refuse(-1, serialOpenReason(errno));
  termios settings{};
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) return refuse(fd, "not a serial device");
  // The lock keeps out a second program whoever runs it; TIOCEXCL keeps
  // every other opening out as well, except a superuser's.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return busy(fd);
  retryingIoctl(fd, TIOCEXCL, nullptr);
  int wake[2];
  if (pipe(wake) != 0) return refuse(fd, std::generic_category().message(errno));
  fd_ = fd;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  applyLineSettings();
  // What came in before this opening is not for it. What the program sent
  // before (a command to the device before the port was set anew) is still
  // on its way and must not be thrown away: on a pseudo-terminal it may not
  // have been read yet when the port opens again.
  tcflush(fd_, TCIFLUSH);
  decoder_ = MarkedInputDecoder{};
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    gone_ = false;
    failure_.clear();
  }
  newLineErrors();  // counts from before the opening are not this opening's
  reader_ = std::thread([this] { readLoop(); });
  return true;
}

void PosixSerialPort::close() {
  if (fd_ < 0) return;
  const char stop = 0;
  [[maybe_unused]] const ssize_t written = write(wakeWrite_, &stop, 1);
  if (reader_.joinable()) reader_.join();
  int lines = TIOCM_DTR | TIOCM_RTS;
  retryingIoctl(fd_, TIOCMBIC, &lines);
  // Let the next opening in, this program's own included.
  retryingIoctl(fd_, TIOCNXCL, nullptr);
  ::close(fd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  fd_ = wakeRead_ = wakeWrite_ = -1;
  std::lock_guard lock(mutex_);
  queue_.clear();
}

void PosixSerialPort::setLineSettings(const LineSettings& settings) {
  line_ = settings;
  if (fd_ >= 0) applyLineSettings();
}

void PosixSerialPort::applyLineSettings() {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return;
  // Breaks and bytes with framing or parity errors are marked in the data;
  // nothing else is changed on the way in or out.
  t.c_iflag = INPCK | PARMRK;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CREAD | CLOCAL | dataBitsFlag(line_.dataBits);
  if (line_.parity == 'E' || line_.parity == 'O') t.c_cflag |= PARENB;
  if (line_.parity == 'O') t.c_cflag |= PARODD;
  if (line_.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speedCode(line_.speed));
  cfsetospeed(&t, speedCode(line_.speed));
  tcsetattr(fd_, TCSANOW, &t);
}

void PosixSerialPort::setOutputLines(bool dataTerminalReady, bool requestToSend) {
  if (fd_ < 0) return;
  int lines = 0;
  if (retryingIoctl(fd_, TIOCMGET, &lines) != 0) return;
  lines &= ~(TIOCM_DTR | TIOCM_RTS);
  if (dataTerminalReady) lines |= TIOCM_DTR;
  if (requestToSend) lines |= TIOCM_RTS;
  retryingIoctl(fd_, TIOCMSET, &lines);
}

ModemLines PosixSerialPort::inputLines() {
  if (modemLines_ == ModemLineUse::Ignored) return ModemLines{true, true, true};
  int lines = 0;
  if (fd_ < 0 || retryingIoctl(fd_, TIOCMGET, &lines) != 0) return ModemLines{};
  return ModemLines{(lines & TIOCM_CTS) != 0, (lines & TIOCM_DSR) != 0, (lines & TIOCM_CAR) != 0};
}

void PosixSerialPort::send(uint8_t byte) {
  if (fd_ < 0) return;
  for (;;) {
    const ssize_t written = write(fd_, &byte, 1);
    if (written == 1) break;
    if (written < 0 && errno == EAGAIN) {
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    return;  // the device has gone; what is sent is lost, as on a dead line
  }
  while (tcdrain(fd_) != 0 && errno == EINTR) {
  }
}

std::optional<ReceivedByte> PosixSerialPort::receive() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  const ReceivedByte byte = queue_.front();
  queue_.pop_front();
  return byte;
}

void PosixSerialPort::awaitReceive(Clock&) {
  // Wakes as soon as the reader thread has something, and in any case after
  // about a clock tick, so that the channel can look again.
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, std::chrono::milliseconds(55), [this] { return !queue_.empty() || gone_; });
}

bool PosixSerialPort::lineGone() {
  std::lock_guard lock(mutex_);
  return gone_ && queue_.empty();
}

LineErrorCounts PosixSerialPort::newLineErrors() {
  LineErrorCounts counts;
#ifdef TIOCGICOUNT
  serial_icounter_struct now{};
  if (retryingIoctl(fd_, TIOCGICOUNT, &now) == 0) {
    const int overruns = now.overrun + now.buf_overrun;
    counts.known = true;
    counts.framing = now.frame - framingSeen_;
    counts.overrun = overruns - overrunSeen_;
    counts.breaks = now.brk - breaksSeen_;
    if (!countersKnown_) counts.framing = counts.overrun = counts.breaks = 0;
    framingSeen_ = now.frame;
    overrunSeen_ = overruns;
    breaksSeen_ = now.brk;
    countersKnown_ = true;
  }
#endif
  return counts;
}

void PosixSerialPort::readLoop() {
  // Ends with the line gone unless the port itself is being closed.
  const auto lineHasGone = [this](std::string reason) {
    {
      std::lock_guard lock(mutex_);
      gone_ = true;
      failure_ = "the line has gone: " + reason;
    }
    arrived_.notify_all();
  };
  std::vector<ReceivedByte> decoded;
  uint8_t chunk[256];
  for (;;) {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return lineHasGone(std::strerror(errno));
    }
    if (watched[1].revents != 0) return;
    if ((watched[0].revents & POLLIN) == 0) {
      // The line has hung up or been removed: nothing more will come.
      if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return lineHasGone("hang-up");
      continue;
    }
    const ssize_t count = read(fd_, chunk, sizeof chunk);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) return lineHasGone(count < 0 ? std::strerror(errno) : "hang-up");
    decoded.clear();
    decodeMarkedInput(decoder_, std::span<const uint8_t>(chunk, static_cast<std::size_t>(count)),
                      newLineErrors(), decoded);
    {
      std::lock_guard lock(mutex_);
      for (const ReceivedByte& byte : decoded) {
        if (queue_.size() < kMostQueued) queue_.push_back(byte);
      }
    }
    arrived_.notify_all();
  }
}

}  // namespace pumpcard
