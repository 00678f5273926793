#include "card/calibration.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/arithmetic.h"
#include "base/card_thousandths.h"
#include "base/print_items.h"
#include "base/prompted_input.h"

namespace pumpcard {

void convertTraceToCard(AnalysisState& state) {
  // The tracing never keeps more points than its tables hold.
  const int pointCount = std::min<int>(state.PointCount, kPointTableSize - 1);
  if (pointCount < 1) return;

  // The last record only ended the tracing near the beginning point; the card
  // is closed on the point where its upstroke began.
  state.DigitizedX[pointCount] = state.DigitizedX[1];
  state.DigitizedY[pointCount] = state.DigitizedY[1];

  const long double xBegin = state.BeginPoint.x;
  const long double xTurn = state.TurnPoint.x;
  const long double yTop = state.TopPoint.y;
  const long double yBottom = state.BottomPoint.y;
  const long double peak = state.PeakPolishedRodLoad;
  const long double minimum = state.MinimumPolishedRodLoad;
  for (int k = 1; k <= pointCount; ++k) {
    // Both scales are formed first and then applied, in extended precision:
    // for a stroke of 13 counts 1000/13 rounds up, and the turn point lands
    // on 1001 thousandths, which the duplicate elimination brings back to 1000.
    const long double positionScale = divide(1000.0L, xTurn - xBegin, Location::CalibrationPosition);
    const long double position = positionScale * (state.DigitizedX[k] - xBegin);
    state.SurfacePosition[k] = storeSingle(std::ceil(position), Location::CalibrationPosition);

    const long double loadScale = divide(peak - minimum, yTop - yBottom, Location::CalibrationLoad);
    const long double load = peak + (state.DigitizedY[k] - yTop) * loadScale;
    state.SurfaceLoad[k] = storeSingle(std::ceil(load), Location::CalibrationLoad);
  }
}

void loadCardInThousandths(AnalysisState& state, const std::vector<HalfPoint>& points) {
  // The tables hold points 1..5000.
  const int pointCount = std::min<int>(static_cast<int>(points.size()), kPointTableSize - 1);
  for (int k = 1; k <= pointCount; ++k) {
    const HalfPoint& point = points[static_cast<std::size_t>(k - 1)];
    state.SurfacePosition[k] = storeSingle(std::ceil(static_cast<long double>(static_cast<float>(point.thousandth))),
                                           Location::CalibrationPosition);
    state.SurfaceLoad[k] = storeSingle(std::ceil(static_cast<long double>(static_cast<float>(point.load))),
                                       Location::CalibrationLoad);
  }
  // The card closes on the point where its upstroke began.
  if (pointCount >= 1) {
    state.SurfacePosition[pointCount] = state.SurfacePosition[1];
    state.SurfaceLoad[pointCount] = state.SurfaceLoad[1];
  }
  state.PointCount = static_cast<int16_t>(pointCount);
}

void enterCalibration(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;
  Keyboard& keyboard = devices.keyboard;
  clearScreen(screen);

  // Each answer is followed by an empty line.
  auto askLoad = [&](std::string_view prompt, Location location) {
    const float load = promptSingle(screen, keyboard, prompt, PromptForm::Plain, location);
    printLineEnd(screen);
    return load;
  };
  auto askTestValue = [&](std::string_view prompt, Location location) {
    const int16_t value = promptInt16(screen, keyboard, prompt, PromptForm::Plain, location);
    printLineEnd(screen);
    return value;
  };
  state.PeakPolishedRodLoad = askLoad("Enter value for Peak Polished Rod Load", Location::CalibrationPeakLoad);
  state.MinimumPolishedRodLoad =
      askLoad("Enter value for Minimum Polished Rod Load", Location::CalibrationMinimumLoad);
  state.TravellingValveLoad =
      askTestValue("Enter Travelling Valve Test Value", Location::CalibrationTravellingValve);
  state.StandingValveLoad = askTestValue("Enter Standing Valve Test Value", Location::CalibrationStandingValve);
  state.CounterbalanceEffect =
      askTestValue("Enter Counter Balance Effect Value", Location::CalibrationCounterbalance);

  convertTraceToCard(state);

  printLineEnd(screen);
  printText(screen, "Data Values Converted to Desired Load and Position Values......Wait");
  printLineEnd(screen);
  printLineEnd(screen);
}

}  // namespace pumpcard
