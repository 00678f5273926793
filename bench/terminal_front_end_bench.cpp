// The cost of showing the tracing on a terminal: the point list scrolls one
// line for every accepted point, and the trace is drawn line after line.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/screen.h"
#include "platform/terminal_front_end.h"

namespace pumpcard {
namespace {

/// One point line of the upstroke, as the tracing lists it, on a full screen.
void BM_PointLineOnAFullScreen(benchmark::State& state) {
  const int sink = ::open("/dev/null", O_WRONLY);
  TerminalFrontEnd frontEnd(sink);
  Screen screen;
  screen.frontEnd = &frontEnd;
  moveCursor(screen, 25, 1);
  int point = 0;
  for (auto _ : state) {
    ++point;
    std::string number = " ";
    number += std::to_string(point % 5000);
    number += ' ';
    writeScreen(screen, "i=");
    writeScreen(screen, number);
    writeScreen(screen, std::string(14 - 2 - number.size(), ' '));
    writeScreen(screen, " 4127 ");
    writeScreen(screen, std::string(8, ' '));
    writeScreen(screen, " 5316 ");
    writeScreen(screen, std::string(8, ' '));
    writeScreen(screen, "0");
    screenLineEnd(screen);
  }
  ::close(sink);
}
BENCHMARK(BM_PointLineOnAFullScreen);

/// One line of the trace display, from point to point across the screen.
void BM_TraceLine(benchmark::State& state) {
  const int sink = ::open("/dev/null", O_WRONLY);
  TerminalFrontEnd frontEnd(sink);
  Screen screen;
  screen.frontEnd = &frontEnd;
  long long column = 0;
  for (auto _ : state) {
    const long long next = (column + 7) % 640;
    drawScreenLine(screen, column, (column * 3) % 200, next, (next * 3) % 200);
    column = next;
  }
  ::close(sink);
}
BENCHMARK(BM_TraceLine);

}  // namespace
}  // namespace pumpcard
