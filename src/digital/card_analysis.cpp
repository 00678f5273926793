#include "digital/card_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "intake/card_file.h"
#include "analysis/characteristics_solver.h"
#include "analysis/downhole_figures.h"
#include "analysis/surface_card_figures.h"
#include "analysis/time_grid.h"
#include "analysis/torque_analysis.h"
#include "base/number_text.h"
#include "base/arithmetic.h"
#include "base/card_thousandths.h"
#include "base/clock.h"
#include "base/decimal_text.h"
#include "base/devices.h"
#include "base/fault.h"
#include "base/memory_drive.h"
#include "base/print_items.h"
#include "base/printer.h"
#include "base/screen.h"
#include "card/calibration.h"
#include "card/conditioning.h"
#include "output/output_phase.h"
#include "well/fluid_and_pump_data.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {

/// The keyboard of a run answered from the well file: every answer typed key
/// by key and ended with Enter, then nothing more, as a closed keyboard.
class AnswerKeyboard : public Keyboard {
 public:
  void add(std::string line) { lines_.push_back(std::move(line)); }

  Key readKey() override {
    if (line_ >= lines_.size()) return Key{KeyKind::EndOfInput, 0};
    const std::string& text = lines_[line_];
    if (column_ < text.size()) return Key{KeyKind::Character, text[column_++]};
    ++line_;
    column_ = 0;
    return Key{KeyKind::Enter, 0};
  }

 private:
  std::vector<std::string> lines_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

/// The devices of a run with no operator: a screen nobody watches, a printer
/// that keeps the report, drive C in memory with the program's folders.
struct QuietDevices {
  Screen screen;
  AnswerKeyboard keyboard;
  MemoryPrinter paper;
  FakeClock clock;
  MemoryDrive memory;
  DosDrive drive{&memory, ""};
  Devices devices{screen, keyboard, ReportPrinter{&paper, 0}, SerialChannel{nullptr, &clock, false},
                  clock, drive, nullptr};
};

/// The card as a perfect tracing gives it: each half through every whole
/// thousandth of the stroke, the upstroke from the bottom to the top and the
/// downstroke back, its last point (at the bottom again) the record that ends
/// the tracing, which the calibration replaces by the first. The
/// calibration's own points make its conversion exact: the bottom of the
/// stroke is position 0, the top 1000 thousandths, and the load scale one
/// pound a count. Returns the number of points.
int traceStroke(AnalysisState& state, const Stroke& stroke) {
  const std::size_t samples = stroke.position.size();
  auto halfPoint = [&](std::size_t k) {
    return HalfPoint{1000.0 * (stroke.position[k] - stroke.bottomPositionIn) / stroke.strokeLengthIn,
                     stroke.load[k]};
  };
  std::vector<HalfPoint> up;
  std::vector<HalfPoint> down;
  for (std::size_t k = 0; k <= stroke.topIndex; ++k) up.push_back(halfPoint(k));
  for (std::size_t k = stroke.topIndex; k < samples; ++k) down.push_back(halfPoint(k));
  down.push_back(halfPoint(0));  // the card closes on its first sample
  std::vector<HalfPoint> points = thousandthsAlong(up, -1, 1000);
  const std::vector<HalfPoint> downstroke = thousandthsAlong(down, 1000, 0);
  points.insert(points.end(), downstroke.begin(), downstroke.end());

  state.BeginPoint = PointRecord{0, 0, "0"};
  state.TurnPoint = PointRecord{1000, 0, "1"};
  state.TopPoint = PointRecord{0, 1, "1"};
  state.BottomPoint = PointRecord{0, 0, "1"};
  state.PeakPolishedRodLoad = 1;
  state.MinimumPolishedRodLoad = 0;
  int point = 0;
  for (const HalfPoint& p : points) {
    ++point;
    state.DigitizedX[static_cast<std::size_t>(point)] = static_cast<float>(p.thousandth);
    state.DigitizedY[static_cast<std::size_t>(point)] = static_cast<float>(p.load);
  }
  state.PointCount = static_cast<int16_t>(point);
  return point;
}

/// The time at which one half of the stroke first reaches `thousandths` of
/// the stroke: the upstroke rising from the bottom, the downstroke falling
/// from the top, each sample interval taken as a straight line.
double timeAtPosition(const Stroke& stroke, double thousandths, bool upstroke) {
  const std::size_t samples = stroke.position.size();
  const double period = stroke.periodS.value_or(0);
  auto fraction = [&](std::size_t k) {
    return 1000.0 * (stroke.position[k] - stroke.bottomPositionIn) / stroke.strokeLengthIn;
  };
  auto timeOf = [&](std::size_t k) { return k < samples ? stroke.time[k] : period; };
  auto positionOf = [&](std::size_t k) { return k < samples ? fraction(k) : 0.0; };
  const std::size_t begin = upstroke ? 0 : stroke.topIndex;
  const std::size_t end = upstroke ? stroke.topIndex : samples;  // the downstroke closes on the bottom, one period on
  for (std::size_t k = begin; k < end; ++k) {
    const double from = positionOf(k);
    const double to = positionOf(k + 1);
    const bool reached = upstroke ? to >= thousandths : to <= thousandths;
    if (!reached) continue;
    const double span = to - from;
    const double share = span == 0 ? 1.0 : std::clamp((thousandths - from) / span, 0.0, 1.0);
    return timeOf(k) + share * (timeOf(k + 1) - timeOf(k));
  }
  return upstroke ? timeOf(stroke.topIndex) : period;
}

/// Gives each of the 500 card points the time the card itself shows for its
/// position, in place of the harmonic model's, before the grid is laid.
void useCardTimes(AnalysisState& state, const Stroke& stroke, const std::vector<float>& thousandths) {
  for (int i = 1; i <= kCardPoints; ++i) {
    const double position = thousandths[static_cast<std::size_t>(i)];
    state.SurfaceTime[static_cast<std::size_t>(i)] =
        static_cast<float>(timeAtPosition(stroke, position, i <= kCardPoints / 2));
  }
}

/// The card's own sample at time `t` within the stroke, position and load
/// each taken as a straight line between the samples around it; the last
/// sample is followed by the first, one period on.
HalfPoint cardSampleAt(const Stroke& stroke, double t) {
  const std::vector<double>& time = stroke.time;
  const std::size_t samples = time.size();
  const double period = *stroke.periodS;
  const std::size_t after = static_cast<std::size_t>(std::upper_bound(time.begin(), time.end(), t) - time.begin());
  const std::size_t before = after == 0 ? samples - 1 : after - 1;
  const double from = after == 0 ? time[before] - period : time[before];
  const double to = after == samples ? period : time[after];
  const std::size_t next = after % samples;
  const double share = to > from ? std::clamp((t - from) / (to - from), 0.0, 1.0) : 0.0;
  const double thousandths = 1000.0 *
                             (stroke.position[before] + share * (stroke.position[next] - stroke.position[before]) -
                              stroke.bottomPositionIn) /
                             stroke.strokeLengthIn;
  return {thousandths, stroke.load[before] + share * (stroke.load[next] - stroke.load[before])};
}

/// Lays the march's surface row on the card's own samples, a measured card
/// being recorded at a steady rate: 500 points at equal times from the bottom
/// of the stroke to the bottom one period on, each with its strain as the
/// surface phase converts a load, resampled onto the grid by the time grid's
/// own phase. The 500-point card the figures, the torque and the outputs use
/// is the card by position; near the ends of the stroke, where the rod all but
/// stops, it has a point only every few hundredths of the period, and the
/// grid's closing of the cycle puts the loads of its first and last points,
/// a few thousandths of the stroke off the bottom, at the bottom itself. On a
/// deep or fast well the fluid load reaches the surface while the rod turns
/// at the bottom, so the time grid takes the card's times and loads from the
/// samples instead, and the card by position is put back after it.
void layGridOnCardSamples(Devices& devices, AnalysisState& state, const Stroke& stroke) {
  const std::vector<float> byPositionTime = state.SurfaceTime;
  const std::vector<float> byPositionPosition = state.SurfacePosition;
  const std::vector<float> byPositionLoad = state.SurfaceLoad;
  const std::vector<float> byPositionStrain = state.SurfaceStrain;
  const double period = *stroke.periodS;
  for (int i = 1; i <= kCardPoints; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    const double t = period * (i - 1) / (kCardPoints - 1);
    const HalfPoint sample = cardSampleAt(stroke, i == kCardPoints ? 0.0 : t);
    state.SurfacePosition[n] = surfacePositionInches(state, sample.thousandth);
    state.SurfaceLoad[n] = static_cast<float>(sample.load);
    convertCardPoint(state, i);  // the strain, as the surface phase has it
    state.SurfaceTime[n] = static_cast<float>(t);
  }
  prepareTimeGrid(devices, state);
  state.SurfaceTime = byPositionTime;
  state.SurfacePosition = byPositionPosition;
  state.SurfaceLoad = byPositionLoad;
  state.SurfaceStrain = byPositionStrain;
}

/// The march with RES raised tenfold whenever it cannot be met, as an
/// operator would answer the dialogue, at most kMostResRetries times.
/// Returns the number of raises, or -1 when RES could not be met at all.
int marchWithRaisedRes(AnalysisState& state) {
  const SurfaceRow surface = saveSurfaceRow(state);
  for (int retries = 0;; ++retries) {
    if (runMarch(state, surface) == MarchOutcome::Finished) return retries;
    if (retries == kMostResRetries) return -1;
    state.Res = storeSingle(static_cast<long double>(state.Res) * 10, Location::ResRaised);
  }
}

void addWarnings(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

const char* motionSourceName(MotionSource motion) { return motion == MotionSource::Card ? "card" : "crank"; }

std::string typedNumber(double value) {
  std::string typed = shortestDecimalText(value);
  std::replace(typed.begin(), typed.end(), 'e', 'E');
  return typed;
}

std::vector<std::string> dialogueAnswers(const WellFile& well, double strokesPerMinute, double strokeLengthIn) {
  std::vector<std::string> answers;
  answers.push_back(std::to_string(well.rods.size()));
  for (const RodSection& rod : well.rods) {
    answers.push_back(typedNumber(rod.diameterIn));
    answers.push_back(typedNumber(rod.lengthFt));
    answers.push_back(rod.material == RodMaterial::Fiberglass ? "2" : "1");
  }
  // Without a standing valve test the gravity is asked for at once; with one
  // the program asks whether to enter it or calculate it from the test.
  if (well.standingValveLb != 0) answers.push_back(well.fluidGravity ? "y" : "n");
  if (well.fluidGravity) answers.push_back(typedNumber(*well.fluidGravity));
  answers.push_back(typedNumber(well.damping));
  answers.push_back(typedNumber(strokesPerMinute));
  answers.push_back(typedNumber(strokeLengthIn));
  answers.push_back(typedNumber(well.plungerDiameterIn));
  answers.push_back(typedNumber(well.tubingHeadPressurePsi));
  return answers;
}

WellOutcome analyseWellFile(const std::filesystem::path& wellFile, std::optional<MotionSource> motion) {
  WellOutcome outcome;
  outcome.wellFile = wellFile;
  outcome.name = wellFile.stem().string();

  InputReading<WellFile> wellReading = readWellFile(wellFile);
  addWarnings(outcome.warnings, wellReading.warnings);
  if (!wellReading.ok()) {
    outcome.failure = inputErrorText(wellReading.error);
    return outcome;
  }
  CardAnalysis analysis;
  analysis.well = std::move(*wellReading.record);
  const WellFile& well = analysis.well;
  outcome.name = well.name;

  InputReading<CardSamples> cardReading = readCardFile(well.card);
  addWarnings(outcome.warnings, cardReading.warnings);
  if (!cardReading.ok()) {
    outcome.failure = inputErrorText(cardReading.error);
    return outcome;
  }
  InputReading<Stroke> strokeReading = strokeOfCard(*cardReading.record, well);
  addWarnings(outcome.warnings, strokeReading.warnings);
  if (!strokeReading.ok()) {
    outcome.failure = inputErrorText(strokeReading.error);
    return outcome;
  }
  analysis.stroke = std::move(*strokeReading.record);
  const Stroke& stroke = analysis.stroke;

  const bool cardHasTimes = stroke.strokesPerMinute.has_value();
  analysis.motion = motion.value_or(cardHasTimes ? MotionSource::Card : MotionSource::Crank);
  if (analysis.motion == MotionSource::Card && !cardHasTimes) {
    outcome.failure = inputErrorText({well.card, 0, "", "--motion card needs a card with times (time,position,load)"});
    return outcome;
  }
  // The measured motion keeps the card's own period; the crank model takes
  // the speed the well file gives, else the card's.
  if (analysis.motion == MotionSource::Card) {
    analysis.strokesPerMinute = *stroke.strokesPerMinute;
  } else if (well.strokesPerMinute) {
    analysis.strokesPerMinute = *well.strokesPerMinute;
  } else if (stroke.strokesPerMinute) {
    analysis.strokesPerMinute = *stroke.strokesPerMinute;
  } else {
    outcome.failure = inputErrorText(
        {wellFile, 0, "strokes_per_minute", "missing key: the card has no times to take the speed from"});
    return outcome;
  }
  analysis.strokeLengthIn = well.strokeLengthIn.value_or(stroke.strokeLengthIn);

  QuietDevices quiet;
  Devices& devices = quiet.devices;
  AnalysisState& state = analysis.state;
  try {
    state.WellName = well.name;
    analysis.tracePoints = traceStroke(state, stroke);
    state.TravellingValveLoad = well.travellingValveLb;
    state.StandingValveLoad = well.standingValveLb;
    state.CounterbalanceEffect = well.counterbalanceLb;
    convertTraceToCard(state);
    conditionSurfaceCard(devices, state);

    for (std::string& answer : dialogueAnswers(well, analysis.strokesPerMinute, analysis.strokeLengthIn)) {
      quiet.keyboard.add(std::move(answer));
    }
    quiet.keyboard.add("n");  // no pen plotter: the export file
    quiet.keyboard.add(kExportFileName);
    quiet.keyboard.add("");   // "Press enter to return to system."

    printReportHeader(devices.printer, state.WellName);
    enterRodString(devices, state);
    enterFluidAndPumpData(devices, state);
    const std::vector<float> thousandths = state.SurfacePosition;
    computeSurfaceCardFigures(devices, state);
    if (analysis.motion == MotionSource::Card) {
      useCardTimes(state, stroke, thousandths);
      layGridOnCardSamples(devices, state, stroke);
    } else {
      prepareTimeGrid(devices, state);
    }
    analysis.resRetries = marchWithRaisedRes(state);
    if (analysis.resRetries < 0) {
      outcome.failure = "the solver could not meet its convergence criterion, RES raised to " +
                        figureText(state.Res) + " in";
      return outcome;
    }
    reportDownholeFigures(devices.printer, state);
    analyseTorque(devices, state);
    runOutputPhase(devices, state);
  } catch (const Fault& fault) {
    // The fault message as the screen shows it, without the number item's blank.
    outcome.failure = faultMessage(fault);
    while (!outcome.failure.empty() && outcome.failure.back() == ' ') outcome.failure.pop_back();
    return outcome;
  } catch (const RunEnded& ended) {
    outcome.failure = ended.what();
    if (outcome.failure.empty()) outcome.failure = "the analysis ended early";
    return outcome;
  }
  analysis.report = quiet.paper.printed;
  if (const MemoryDrive::Node* file = quiet.memory.find("123/files/EXPORT.PRN")) analysis.exportFile = file->contents;

  analysis.pumpDepthFt = well.pumpDepthFt.value_or(state.TotalRodLength);
  DiagnosisInput input;
  for (int k = 1; k <= state.GridCount; ++k) {
    input.position.push_back(state.PumpPosition[static_cast<std::size_t>(k)]);
    input.load.push_back(state.PumpLoad[static_cast<std::size_t>(k)]);
  }
  input.strokesPerMinute = analysis.strokesPerMinute;
  input.plungerDiameterIn = well.plungerDiameterIn;
  input.plungerAreaSqIn = state.PlungerArea;
  input.pumpDepthFt = analysis.pumpDepthFt;
  input.fluidGravity = state.FluidGravity;
  input.tubingHeadPressurePsi = well.tubingHeadPressurePsi;
  input.casingPressurePsi = well.casingPressurePsi;
  input.surfaceStrokeIn = analysis.strokeLengthIn;
  analysis.diagnosis = diagnosePump(input);

  for (const std::string& line : overflowFormLines(analysis.report)) {
    outcome.warnings.push_back(wellFile.string() + ": the report prints a figure too wide for its field, in the "
                               "overflow form \"" + echoText(line, 60) + "\": check the well's values behind it");
  }
  analysis.warnings = outcome.warnings;
  outcome.analysis = std::move(analysis);
  return outcome;
}

}  // namespace pumpcard
