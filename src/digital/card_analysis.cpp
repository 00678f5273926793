#include "digital/card_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "intake/card_file.h"
#include "analysis/characteristics_solver.h"
#include "analysis/downhole_figures.h"
#include "analysis/surface_card_figures.h"
#include "analysis/taper_loads.h"
#include "analysis/time_grid.h"
#include "analysis/torque_analysis.h"
#include "base/number_text.h"
#include "base/arithmetic.h"
#include "base/card_thousandths.h"
#include "base/fault.h"
#include "base/print_items.h"
#include "card/calibration.h"
#include "card/conditioning.h"
#include "digital/card_loading.h"
#include "wave/card_orientation.h"
#include "output/export_file.h"
#include "well/fluid_and_pump_data.h"
#include "well/pumping_unit.h"
#include "well/rod_string.h"

namespace pumpcard {
namespace {

/// The card in whole thousandths of the stroke and pounds, as a perfect
/// tracing would give it: each half through every whole thousandth, the
/// upstroke from the bottom to the top and the downstroke back, its last
/// point (at the bottom again) the one that closes the card on the first.
std::vector<HalfPoint> cardThousandths(const Stroke& stroke) {
  const std::size_t samples = stroke.position.size();
  auto halfPoint = [&](std::size_t k) {
    return HalfPoint{1000.0 * (stroke.position[k] - stroke.bottomPositionIn) / stroke.strokeLengthIn,
                     stroke.load[k]};
  };
  std::vector<HalfPoint> up;
  std::vector<HalfPoint> down;
  up.reserve(stroke.topIndex + 1);
  down.reserve(samples - stroke.topIndex + 1);
  for (std::size_t k = 0; k <= stroke.topIndex; ++k) up.push_back(halfPoint(k));
  for (std::size_t k = stroke.topIndex; k < samples; ++k) down.push_back(halfPoint(k));
  down.push_back(halfPoint(0));  // the card closes on its first sample
  std::vector<HalfPoint> points = thousandthsAlong(up, -1, 1000);
  const std::vector<HalfPoint> downstroke = thousandthsAlong(down, 1000, 0);
  points.insert(points.end(), downstroke.begin(), downstroke.end());
  return points;
}

/// The times at which the card first reaches each of `thousandths` on one
/// half of the stroke: the upstroke rising from the bottom, the downstroke
/// falling from the top, each sample interval taken as a straight line. The
/// targets come in the order of the half (rising on the upstroke, falling on
/// the downstroke), so one walk along the samples serves them all; a target
/// out of that order starts the walk again from the half's beginning.
std::vector<double> timesAtPositions(const Stroke& stroke, const std::vector<double>& thousandths, bool upstroke) {
  const std::size_t samples = stroke.position.size();
  const double period = stroke.periodS.value_or(0);
  // Each sample's thousandths once, the bottom one period on after the last.
  std::vector<double> thousandthsOf(samples + 1, 0.0);
  for (std::size_t k = 0; k < samples; ++k) {
    thousandthsOf[k] = 1000.0 * (stroke.position[k] - stroke.bottomPositionIn) / stroke.strokeLengthIn;
  }
  auto timeOf = [&](std::size_t k) { return k < samples ? stroke.time[k] : period; };
  auto positionOf = [&](std::size_t k) { return thousandthsOf[k]; };
  const std::size_t begin = upstroke ? 0 : stroke.topIndex;
  const std::size_t end = upstroke ? stroke.topIndex : samples;  // the downstroke closes on the bottom, one period on
  std::vector<double> times;
  times.reserve(thousandths.size());
  std::size_t k = begin;
  double previous = upstroke ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  for (const double target : thousandths) {
    if (upstroke ? target < previous : target > previous) k = begin;
    previous = target;
    while (k < end && !(upstroke ? positionOf(k + 1) >= target : positionOf(k + 1) <= target)) ++k;
    if (k == end) {
      times.push_back(upstroke ? timeOf(stroke.topIndex) : period);
      continue;
    }
    const double from = positionOf(k);
    const double to = positionOf(k + 1);
    const double span = to - from;
    const double share = span == 0 ? 1.0 : std::clamp((target - from) / span, 0.0, 1.0);
    times.push_back(timeOf(k) + share * (timeOf(k + 1) - timeOf(k)));
  }
  return times;
}

/// Gives each of the 500 card points the time the card itself shows for its
/// position, in place of the harmonic model's, before the grid is laid.
void useCardTimes(AnalysisState& state, const Stroke& stroke, const std::vector<float>& thousandths) {
  for (const bool upstroke : {true, false}) {
    const int first = upstroke ? 1 : kCardPoints / 2 + 1;
    const int last = upstroke ? kCardPoints / 2 : kCardPoints;
    std::vector<double> targets;
    targets.reserve(static_cast<std::size_t>(last - first + 1));
    for (int i = first; i <= last; ++i) targets.push_back(thousandths[static_cast<std::size_t>(i)]);
    const std::vector<double> times = timesAtPositions(stroke, targets, upstroke);
    for (int i = first; i <= last; ++i) {
      state.SurfaceTime[static_cast<std::size_t>(i)] = static_cast<float>(times[static_cast<std::size_t>(i - first)]);
    }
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

/// The time of point `i` of the row laid on a timed card's samples: 500
/// points at equal times from the bottom of the stroke to the bottom one
/// period on.
double sampleRowTime(double period, int i) { return period * (i - 1) / (kCardPoints - 1); }

/// Lays the march's surface row on the card's own samples, a measured card
/// being recorded at a steady rate: the row's points, each with its strain as
/// the surface phase converts a load, resampled onto the grid by the time
/// grid's own resampling. The 500-point card the figures, the torque and the outputs use
/// is the card by position; near the ends of the stroke, where the rod all but
/// stops, it has a point only every few hundredths of the period, and the
/// grid's closing of the cycle puts the loads of its first and last points,
/// a few thousandths of the stroke off the bottom, at the bottom itself. On a
/// deep or fast well the fluid load reaches the surface while the rod turns
/// at the bottom, so the time grid takes the card's times and loads from the
/// samples instead, and the card by position is put back after it.
void layGridOnCardSamples(AnalysisState& state, const Stroke& stroke) {
  std::vector<float> time(kCardPoints + 1, 0.0f);
  std::vector<float> position(kCardPoints + 1, 0.0f);
  std::vector<float> strain(kCardPoints + 1, 0.0f);
  const double period = *stroke.periodS;
  for (int i = 1; i <= kCardPoints; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    const double t = sampleRowTime(period, i);
    const HalfPoint sample = cardSampleAt(stroke, i == kCardPoints ? 0.0 : t);
    position[n] = surfacePositionInches(state, sample.thousandth);
    // The strain as the surface pass converts a load; its time is the sample's.
    strain[n] = convertedCardPoint(state, i, position[n], static_cast<float>(sample.load)).strain;
    time[n] = static_cast<float>(t);
  }
  resampleOntoGrid(state, time, position, strain);
  computeSurfaceVelocity(state);
}

/// The grid's times alone over the same row, for the wave solver, which
/// reads its card at those times and needs no surface row: no sample is
/// converted for it.
void layGridTimesOnCardSamples(AnalysisState& state, const Stroke& stroke) {
  std::vector<float> time(kCardPoints + 1, 0.0f);
  std::vector<float> position(kCardPoints + 1, 0.0f);
  for (int i = 1; i <= kCardPoints; ++i) {
    time[static_cast<std::size_t>(i)] = static_cast<float>(sampleRowTime(*stroke.periodS, i));
  }
  layGridTimes(state, time, position);
}

/// The march with RES raised tenfold whenever it cannot be met, as an
/// operator would answer the dialogue, at most kMostResRetries times.
/// Returns the number of raises, or -1 when RES could not be met at all.
int marchWithRaisedRes(AnalysisState& state, std::vector<std::vector<float>>& jointLoads) {
  const SurfaceRow surface = saveSurfaceRow(state);
  for (int retries = 0;; ++retries) {
    if (runMarch(state, surface, nullptr, &jointLoads) == MarchOutcome::Finished) return retries;
    if (retries == kMostResRetries) return -1;
    state.Res = storeSingle(static_cast<long double>(state.Res) * 10, Location::ResRaised);
  }
}

/// The wave solver's card in the analysis's pump-card tables, in place of
/// the march's, so that the report's downhole figures, the export file and
/// the loading read the same card as the diagnosis: the solution summed at
/// each grid step's time, the grid's period (`gridPeriodS`, the analysis's
/// speed) stretched onto the card's. Returns the dynamic load at the top of
/// every section below the first at the same times.
std::vector<TaperTopLoads> useWaveSolution(AnalysisState& state, const wave::WaveResult& solved, double gridPeriodS) {
  const double stretch = solved.pumpForceSeries.period / gridPeriodS;
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(std::max<int>(0, state.GridCount)));
  for (int k = 1; k <= state.GridCount; ++k) times.push_back(state.GridTime[static_cast<std::size_t>(k)] * stretch);
  const wave::SolutionSamples samples = wave::solutionAt(solved, times);
  for (std::size_t k = 0; k < times.size(); ++k) {
    state.PumpPosition[k + 1] = static_cast<float>(samples.pumpPosition[k]);
    state.PumpLoad[k + 1] = static_cast<float>(samples.pumpLoad[k]);
  }
  std::vector<TaperTopLoads> loads;
  for (const std::vector<double>& force : samples.sectionTopForce) {
    loads.push_back({std::vector<float>(force.begin(), force.end()), 0.0});
  }
  return loads;
}

/// The wave solver's string from the analysis's own rod table, with the
/// buoyant rod weight and static stretch the analysis computed, so that the
/// two solvers' pump cards read alike.
wave::TaperedString waveString(const AnalysisState& state) {
  wave::TaperedString string;
  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    wave::RodTaper taper;
    taper.lengthFt = state.RodLength[n] / 12.0;
    taper.modulusPsi = state.ElasticModulus[n];
    taper.areaSqIn = taper.modulusPsi > 0 ? state.RodStiffness[n] / taper.modulusPsi : 0;
    taper.weightLbPerFt = state.UnitWeight[n] * 12.0;
    string.tapers.push_back(taper);
  }
  string.fluidGravity = state.FluidGravity;
  string.buoyantRodWeightLb = state.BuoyantRodWeight;
  string.staticRodStretchIn = state.StaticRodStretch;
  return string;
}

/// The rods and fluid of the well as the analysis holds them, computed
/// ahead of the report for the wave solver: the rod table, its properties,
/// the fluid gravity (given, or from the standing valve test), the buoyancy
/// and the static stretch. Into the analysis's own state, which the report
/// fills again from the same well before it reads them: a second state
/// would cost a whole state's tables of digitized points for a few figures.
void rodsAhead(AnalysisState& state, const Well& well) {
  std::string scratch;
  ReportPrinter printer{nullptr, 0, &scratch};
  enterRodStringOf(printer, state, well.rods);
  state.StandingValveLoad = well.standingValveLb;
  if (well.fluidGravity) {
    storeEnteredGravity(printer, state, static_cast<float>(*well.fluidGravity));
  } else {
    calculateFluidGravity(printer, state);
  }
  computeBuoyancy(state);
  computeStaticRodStretch(state);
}

/// The unit's stroke shape for the times of an untimed card: the share of
/// the stroke at a share of a crank turn from the bottom of the stroke.
wave::StrokeShape unitStrokeShape(const PumpingUnit& unit) {
  const StrokeEnds ends = strokeEnds(unit);
  return [unit, ends](double turnShare) {
    return polishedRodFraction(unit, ends, ends.bottomCrankAngle + 2 * std::numbers::pi * turnShare);
  };
}

/// The stroke turned round when its samples run the wrong way (the load
/// enclosed clockwise): the first sample kept first, the rest in reverse
/// order, so that the upstroke is the half that lifts the fluid.
bool turnedIfReversed(Stroke& stroke) {
  const wave::OrientationCheck check = wave::checkOrientation(stroke.position, stroke.load);
  if (check.orientation != wave::Orientation::Reversed) return false;
  wave::reverseStroke(stroke.time, stroke.position, stroke.load, stroke.periodS.value_or(0));
  stroke.topIndex = static_cast<std::size_t>(std::max_element(stroke.position.begin(), stroke.position.end()) -
                                             stroke.position.begin());
  return true;
}

void addWarnings(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

const char* motionSourceName(MotionSource motion) { return motion == MotionSource::Card ? "card" : "crank"; }

const char* downholeMethodName(DownholeMethod method) {
  return method == DownholeMethod::Wave ? "wave" : "characteristics";
}

WellOutcome analyseWellFile(const std::filesystem::path& wellFile, std::optional<MotionSource> motion,
                            DownholeMethod method) {
  WellOutcome outcome;
  outcome.wellFile = wellFile;
  outcome.name = wellFile.stem().string();

  InputReading<Well> wellReading = readWellFile(wellFile);
  addWarnings(outcome.warnings, wellReading.warnings);
  if (!wellReading.ok()) {
    outcome.failure = inputErrorText(wellReading.error);
    return outcome;
  }
  CardAnalysis analysis;
  analysis.well = std::move(*wellReading.record);
  const Well& well = analysis.well;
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
  if (turnedIfReversed(analysis.stroke)) {
    outcome.warnings.push_back(well.card.string() +
                               ": the samples run the wrong way round (the card encloses its load clockwise); "
                               "they are taken in reverse order, the first sample kept first");
  }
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

  // The wave solver runs ahead of the report: a damping found from the card
  // is the one the report's march uses too.
  analysis.method = method;
  Well entered = well;
  if (method == DownholeMethod::Wave || well.dampingFromCard) {
    try {
      rodsAhead(analysis.state, well);
      const AnalysisState& rods = analysis.state;
      wave::SurfaceCard card{stroke.time, stroke.position, stroke.load,
                             stroke.periodS.value_or(60.0 / analysis.strokesPerMinute)};
      wave::WaveOptions options;
      if (!well.dampingFromCard) options.damping = well.damping;
      options.rodFrictionLbPerFt = well.rodFrictionLbPerFt;
      options.findRodFriction = well.rodFrictionFromCard;
      if (well.pumpingUnit && stroke.time.empty()) options.strokeShape = unitStrokeShape(*well.pumpingUnit);
      wave::WaveResult solved = wave::solveWave(waveString(rods), std::move(card), options);
      if (!solved.refusal.empty()) {
        outcome.failure = well.card.string() + ": the wave solver cannot read this card: " + solved.refusal;
        return outcome;
      }
      for (const std::string& warning : solved.warnings) outcome.warnings.push_back(well.card.string() + ": " + warning);
      analysis.dampingUsed = solved.dampingUsed;
      analysis.dampingEstimated = solved.dampingEstimated;
      if (well.dampingFromCard) entered.damping = solved.dampingUsed;
      analysis.wave = std::move(solved);
    } catch (const Fault& fault) {
      outcome.failure = faultMessage(fault);
      return outcome;
    }
  } else {
    analysis.dampingUsed = well.damping;
  }

  AnalysisState& state = analysis.state;
  std::string& report = analysis.report;
  ReportPrinter printer{nullptr, 0, &report};
  try {
    state.WellName = well.name;
    const std::vector<HalfPoint> points = cardThousandths(stroke);
    analysis.tracePoints = static_cast<int>(points.size());
    state.TravellingValveLoad = well.travellingValveLb;
    state.StandingValveLoad = well.standingValveLb;
    state.CounterbalanceEffect = well.counterbalanceLb;
    loadCardInThousandths(state, points);
    if (!conditionCard(state).conditioned) {
      outcome.failure = "the card could not be conditioned into 500 points (Error in Interpolation)";
      return outcome;
    }

    printReportHeader(printer, state.WellName);
    enterRodStringOf(printer, state, well.rods);
    enterFluidAndPumpDataOf(printer, state, entered, analysis.strokesPerMinute, analysis.strokeLengthIn);
    // The card's points in thousandths, before the surface figures make them inches.
    const std::vector<float> thousandths(state.SurfacePosition.begin(), state.SurfacePosition.begin() + kCardPoints + 1);
    computeSurfaceCardFigures(printer, state);
    openDownholeStage(printer);
    if (analysis.motion == MotionSource::Card) {
      useCardTimes(state, stroke, thousandths);
      if (method == DownholeMethod::Wave) {
        layGridTimesOnCardSamples(state, stroke);
      } else {
        layGridOnCardSamples(state, stroke);
      }
    } else if (method == DownholeMethod::Wave) {
      layGridTimes(state, state.SurfaceTime, state.SurfacePosition);
    } else {
      resampleOntoGrid(state);
      computeSurfaceVelocity(state);
    }
    std::vector<TaperTopLoads> taperLoads;
    if (method == DownholeMethod::Wave) {
      taperLoads = useWaveSolution(state, *analysis.wave, 60.0 / analysis.strokesPerMinute);
    } else {
      std::vector<std::vector<float>> jointLoads;
      analysis.resRetries = marchWithRaisedRes(state, jointLoads);
      if (analysis.resRetries < 0) {
        outcome.failure = "the solver could not meet its convergence criterion, RES raised to " +
                          figureText(state.Res) + " in";
        return outcome;
      }
      taperLoads = taperTopDynamicLoads(state, jointLoads);
    }
    reportDownholeFigures(printer, state);
    computeTorque(state);
    printTorqueData(printer, state);
    analysis.exportFile = exportFileText(state);
    state.PlotterAnswer = "n";
    state.ExportFileName = kExportFileName;
    printSavedUnder(printer, state.ExportFileName);
    analysis.loading = cardLoading(state, taperLoads, well, analysis.motion == MotionSource::Card);
  } catch (const Fault& fault) {
    // The fault message as the screen shows it, without the number item's blank.
    outcome.failure = faultMessage(fault);
    while (!outcome.failure.empty() && outcome.failure.back() == ' ') outcome.failure.pop_back();
    return outcome;
  }

  analysis.pumpDepthFt = well.pumpDepthFt.value_or(state.TotalRodLength);
  if (method == DownholeMethod::Wave) {
    analysis.pumpTime = analysis.wave->time;
    analysis.pumpPosition = analysis.wave->pumpPosition;
    analysis.pumpLoad = analysis.wave->pumpLoad;
  } else {
    for (int k = 1; k <= state.GridCount; ++k) {
      const std::size_t n = static_cast<std::size_t>(k);
      analysis.pumpTime.push_back(state.GridTime[n]);
      analysis.pumpPosition.push_back(state.PumpPosition[n]);
      analysis.pumpLoad.push_back(state.PumpLoad[n]);
    }
  }
  DiagnosisInput input;
  input.position = analysis.pumpPosition;
  input.load = analysis.pumpLoad;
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
