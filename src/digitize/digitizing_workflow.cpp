#include "digitize/digitizing_workflow.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/clock.h"
#include "base/print_items.h"
#include "base/prompted_input.h"
#include "digitize/digitizer_protocol.h"

namespace pumpcard {
namespace {

constexpr int kLastPointIndex = kPointTableSize - 1;

// Pauses of the dialogue, in ticks of the 18.2-per-second clock.
constexpr int kPointPauseTicks = 18;
constexpr int kCompletionPauseTicks = 36;

// Far-off points still give a line in the right direction; the display is
// only 640 pixels wide, so nothing drawn changes by holding them to this.
constexpr long double kFarthestPixel = 1e9L;

/// The tablet's answer for point i, kept in the point tables.
void queryInto(Devices& devices, AnalysisState& state, int i) {
  PointRecord record = queryPoint(devices);
  state.DigitizedX[static_cast<std::size_t>(i)] = record.x;
  state.DigitizedY[static_cast<std::size_t>(i)] = record.y;
  state.ButtonCode[static_cast<std::size_t>(i)] = std::move(record.buttonCode);
}

void showPointLine(Screen& screen, const AnalysisState& state, float pointNumber, int i) {
  const auto index = static_cast<std::size_t>(i);
  printText(screen, "i=");
  printNumber(screen, pointNumber);
  printZone(screen);
  printNumber(screen, state.DigitizedX[index]);
  printZone(screen);
  printNumber(screen, state.DigitizedY[index]);
  printZone(screen);
  printText(screen, state.ButtonCode[index]);
  printLineEnd(screen);
}

void showInstructions(Screen& screen) {
  showLine(screen, "Move cursor to beginning point of dynagraph and press ");
  showLine(screen, "button #0 when ready.  Digitize the upstroke by slowly");
  showLine(screen, "tracing the upper half of the profile of the card.");
  showLine(screen, "");
  showLine(screen, "After digitizing the upstroke of the card,");
  showLine(screen, "press button #1 and move the cursor minutely to the right.");
  showLine(screen, "Release the button and trace the downstroke profile.");
}

/// The tables end at point 5000. Rather than lose the card in a fault, the
/// operator is told and traces it again (with fewer, larger steps).
TraceOutcome tooManyPoints(Devices& devices) {
  printLineEnd(devices.screen);
  showLine(devices.screen, "The tracing has passed 5000 points, more than the card tables hold.");
  promptText(devices.screen, devices.keyboard, "Redo the digitizing. Press enter to start again.",
             PromptForm::Plain);
  return TraceOutcome::Redo;
}

long long pixelOf(long double scaled) {
  return static_cast<long long>(roundHalfEven(std::clamp(scaled, -kFarthestPixel, kFarthestPixel)));
}

}  // namespace

// 0.053 and 0.025 are double constants (0.025 exactly half of the double
// 0.05); the product is formed in extended precision.
long long traceColumnOf(float x) {
  return pixelOf(static_cast<long double>(0.053) * (static_cast<long double>(x) - 2000.0L));
}

long long traceRowOf(float y) {
  return pixelOf(-static_cast<long double>(0.025) * (static_cast<long double>(y) - 6000.0L));
}

void drawTrace(Screen& screen, AnalysisState& state) {
  // The marker is one inverted pixel; off the display it is simply not drawn,
  // and the first line still starts from where it would be.
  long long column = traceColumnOf(state.BeginPoint.x);
  long long row = traceRowOf(state.BeginPoint.y);
  invertScreenPixel(screen, column, row);
  for (int k = 1; k <= state.PointCount; ++k) {
    const auto index = static_cast<std::size_t>(k);
    state.TraceColumn[index] = traceColumnOf(state.DigitizedX[index]);
    state.TraceRow[index] = traceRowOf(state.DigitizedY[index]);
    drawScreenLine(screen, column, row, state.TraceColumn[index], state.TraceRow[index]);
    column = state.TraceColumn[index];
    row = state.TraceRow[index];
  }
}

TraceOutcome traceCard(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;

  showLine(screen, "Digitize topmost point of dynagraph");
  state.TopPoint = queryPoint(devices);
  showLine(screen, "Point digitized");
  showLine(screen, "");
  showLine(screen, "Digitize bottom-most point of dynagraph");
  state.BottomPoint = queryPoint(devices);
  showLine(screen, "Point digitized");
  pauseTicks(devices.clock, kPointPauseTicks);
  clearScreen(screen);

  showInstructions(screen);
  // The tablet answers every query; only a record with button #0 held counts.
  for (;;) {
    PointRecord record = queryPoint(devices);
    if (record.buttonCode == "1") {
      state.BeginPoint = std::move(record);
      break;
    }
  }

  sendTracingCommand(devices);
  float pointNumber = 0;
  int i = 0;
  showLine(screen, "           x       y       ");

  // Upstroke: only points that move right are kept; button #1 on a kept
  // point marks the turn.
  for (;;) {
    pointNumber = static_cast<float>(pointNumber + 1.0L);
    if (++i > kLastPointIndex) return tooManyPoints(devices);
    do {
      queryInto(devices, state, i);
    } while (!(state.DigitizedX[static_cast<std::size_t>(i)] >
               state.DigitizedX[static_cast<std::size_t>(i - 1)]));
    showPointLine(screen, state, pointNumber, i);
    if (state.ButtonCode[static_cast<std::size_t>(i)] == "2") {
      const auto index = static_cast<std::size_t>(i);
      state.TurnPoint = PointRecord{state.DigitizedX[index], state.DigitizedY[index],
                                    state.ButtonCode[index]};
      break;
    }
  }

  // Downstroke: only points that move left; the first one that is back at
  // (or past) the beginning point ends the card and is not listed.
  for (;;) {
    pointNumber = static_cast<float>(pointNumber + 1.0L);
    if (++i > kLastPointIndex) return tooManyPoints(devices);
    do {
      queryInto(devices, state, i);
    } while (!(state.DigitizedX[static_cast<std::size_t>(i)] <
               state.DigitizedX[static_cast<std::size_t>(i - 1)]));
    if (!(state.DigitizedX[static_cast<std::size_t>(i)] > state.BeginPoint.x)) {
      state.PointCount = static_cast<int16_t>(i);
      break;
    }
    showPointLine(screen, state, pointNumber, i);
  }

  moveCursor(screen, 20, 55);
  showLine(screen, "Digitizing is complete.");
  pauseTicks(devices.clock, kCompletionPauseTicks);
  clearScreen(screen);

  moveCursor(screen, 1, 30);
  showLine(screen, state.WellName);
  drawTrace(screen, state);
  if (devices.screenPicture) devices.screenPicture->save(screen.display);

  moveCursor(screen, 20, 1);
  const std::string answer = promptText(screen, devices.keyboard, "Was the digitized shape correct?(y/n)",
                                        PromptForm::Plain);
  if (answer == "Y" || answer == "y") return TraceOutcome::Accepted;
  printLineEnd(screen);
  promptText(screen, devices.keyboard, "Redo the digitizing. Press enter to start again.",
             PromptForm::Plain);
  return TraceOutcome::Redo;
}

}  // namespace pumpcard
