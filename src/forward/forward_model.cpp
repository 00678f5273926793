#include "forward/forward_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "base/fault.h"
#include "forward/downhole_pump.h"
#include "forward/rod_wave.h"
#include "well/constants.h"
#include "well/plunger_area.h"
#include "well/rod_properties.h"
#include "well/static_rod_load.h"

namespace pumpcard {
namespace {

constexpr double kTubingModulusPsi = 30500000;  ///< steel tubing
/// Strokes after which the barrel's foot is placed for good.
constexpr int kFloorStrokes = 3;

[[noreturn]] void refuse(const std::string& what) {
  raiseFault(error::kInvalidOperation, Location::SimulatedWellData, what);
}

/// A figure of a refusal, four digits: "6", "3000", "1.2e+09".
std::string roughText(double value) {
  std::ostringstream text;
  text << std::setprecision(4) << value;
  return text.str();
}

bool positive(double value) { return value > 0 && std::isfinite(value); }

void checkWell(const Well& well, const SimulatedCondition& condition) {
  if (well.rods.empty() || well.rods.size() > 100) refuse("1 to 100 rod sections");
  for (const RodSection& rod : well.rods) {
    if (!positive(rod.diameterIn) || !positive(rod.lengthFt) || rod.lengthFt > 1e5 || rod.diameterIn > 10) {
      refuse("rod diameter and length above 0 (at most 10 in and 100000 ft)");
    }
  }
  if (!positive(well.strokesPerMinute.value_or(0)) || !positive(well.strokeLengthIn.value_or(0))) {
    refuse("strokes per minute and stroke length above 0");
  }
  if (!positive(well.plungerDiameterIn)) refuse("plunger diameter above 0");
  if (!positive(well.fluidGravity.value_or(0))) refuse("fluid gravity above 0");
  if (!(well.damping >= 0) || !std::isfinite(well.damping)) refuse("damping factor of 0 or more");
  if (!(well.tubingHeadPressurePsi >= 0)) refuse("tubing head pressure of 0 or more");
  if (well.pumpDepthFt && !positive(*well.pumpDepthFt)) refuse("pump depth above 0");
  const double tubingIdIn = well.tubingIdIn.value_or(kDefaultTubingIdIn);
  if (!positive(tubingIdIn) || !(well.tubingOdIn.value_or(kDefaultTubingOdIn) > tubingIdIn)) {
    refuse("tubing outside diameter above its inside diameter");
  }
  const double value = condition.value;
  switch (condition.kind) {
    case PumpConditionKind::FluidPound:
      if (!(value > 0 && value <= 1)) refuse("fillage above 0 and at most 1");
      break;
    case PumpConditionKind::Gas:
    case PumpConditionKind::TravellingValveLeak:
    case PumpConditionKind::StandingValveLeak:
      if (!(value >= 0 && value < 1)) refuse("a share of 0 or more and below 1");
      break;
    case PumpConditionKind::TagDown:
      if (!(value > 0 && value < *well.strokeLengthIn)) refuse("tag above 0 and within the stroke");
      break;
    case PumpConditionKind::WornBarrel:
      if (!(value >= 0 && value < 1)) refuse("a share of 0 or more and below 1");
      if (!(condition.wornFrom >= 0 && condition.wornFrom < condition.wornTo && condition.wornTo <= 1)) {
        refuse("a worn zone within the stroke, its bottom below its top");
      }
      break;
    case PumpConditionKind::TagUp:
      if (!(value > 0 && value < *well.strokeLengthIn)) refuse("tag above 0 and within the stroke");
      break;
    case PumpConditionKind::RodPart: {
      double length = 0;
      for (const RodSection& rod : well.rods) length += rod.lengthFt;
      if (!(value > 0 && value < length)) refuse("a break below the polished rod and above the pump");
      break;
    }
    case PumpConditionKind::Full:
    case PumpConditionKind::Unanchored:
    case PumpConditionKind::GasLock:
      break;
  }
}

void checkOptions(const SimulationOptions& options) {
  if (options.points < 2 || options.stepsPerWaveTravel < 1 || options.maxStrokes < 2) refuse("simulation options");
  if (!(options.plungerFrictionLb >= 0 && options.plungerFrictionLb < 1e6) ||
      !(options.rodFrictionLbPerFt >= 0 && options.rodFrictionLbPerFt < 1e4)) {
    refuse("frictions of 0 or more (plunger below 1000000 lb, rods below 10000 lb/ft)");
  }
}

/// The rods still hanging from the polished rod: all of them, or for a
/// parted string those above the break.
std::vector<RodSection> hangingRods(const Well& well, const SimulatedCondition& condition) {
  if (condition.kind != PumpConditionKind::RodPart) return well.rods;
  std::vector<RodSection> hung;
  double top = 0;
  for (const RodSection& rod : well.rods) {
    if (top >= condition.value) break;
    RodSection kept = rod;
    kept.lengthFt = std::min(rod.lengthFt, condition.value - top);
    top += rod.lengthFt;
    hung.push_back(kept);
  }
  return hung;
}

/// The rod string as the rod string dialogue stores it, with its
/// properties, buoyancy, static stretch and the plunger area, computed by
/// the analysis's own functions.
struct ModelRods {
  std::vector<RodEntry> entries;
  RodProperties properties;
  float buoyancyForce = 0;
  float buoyantRodWeight = 0;
  float staticRodStretch = 0;
  float plungerArea = 0;
};

ModelRods modelRods(const Well& well) {
  ModelRods rods;
  rods.entries = rodEntries(well.rods);
  rods.properties = rodProperties(rods.entries, kStoredPi);
  for (const RodSectionProperties& section : rods.properties.sections) {
    if (!(section.unitWeight > 0)) refuse("rods of a positive diameter");
  }
  const Buoyancy lift = buoyancy(static_cast<float>(*well.fluidGravity), rods.properties);
  rods.buoyancyForce = lift.force;
  rods.buoyantRodWeight = lift.buoyantRodWeight;
  rods.staticRodStretch = staticRodStretch(rods.entries, rods.properties, lift.force, kStoredPi);
  rods.plungerArea = plungerArea(static_cast<float>(well.plungerDiameterIn));
  return rods;
}

/// Value of a per-step record at fractional step `at` of a closed stroke of `count` steps.
double interpolate(const std::vector<double>& record, double at) {
  const int count = static_cast<int>(record.size());
  const int step = std::min(count - 1, static_cast<int>(std::floor(at)));
  const double share = at - step;
  return record[static_cast<std::size_t>(step)] * (1 - share) +
         record[static_cast<std::size_t>((step + 1) % count)] * share;
}

/// ∮ load d(position) by trapezoids around a closed stroke.
double loopArea(const std::vector<double>& position, const std::vector<double>& load) {
  double area = 0;
  const std::size_t count = position.size();
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t after = (n + 1) % count;
    area += (load[n] + load[after]) / 2 * (position[after] - position[n]);
  }
  return area;
}

double span(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return *high - *low;
}

/// What one stroke of the march leaves, per time step.
struct StrokeRecord {
  std::vector<double> polishedRodPosition;  ///< in, up, from mid-stroke
  std::vector<double> surfaceLoad;
  std::vector<double> pumpDisplacement;  ///< U at the pump
  std::vector<double> pumpLoad;
  std::vector<double> plungerHeight;
  std::vector<std::vector<double>> taperTopForce;  ///< per section, the wave's force at its top
  double dampingLoss = 0;
};

/// The static load at the top of each section of the model's rods.
std::vector<double> staticTaperTopLoads(const ModelRods& rods) {
  std::vector<double> weights;
  std::vector<double> volumes;
  for (std::size_t j = 0; j < rods.entries.size(); ++j) {
    const double d = rods.entries[j].diameterIn;
    weights.push_back(rods.properties.sections[j].weight);
    volumes.push_back(rods.entries[j].lengthIn * d * d * static_cast<double>(kStoredPi) / 4);
  }
  return staticLoadsAtSectionTops(weights, volumes, rods.buoyancyForce);
}

}  // namespace

PumpPressures pumpPressures(const Well& well) {
  PumpPressures pressures;
  double rodLength = 0;
  for (const RodSection& rod : well.rods) rodLength += rod.lengthFt;
  pressures.depthFt = well.pumpDepthFt.value_or(rodLength);
  const double psiPerFoot = well.fluidGravity.value_or(0) * kWaterGradientPsiPerFt;
  pressures.dischargePsi = well.tubingHeadPressurePsi + psiPerFoot * pressures.depthFt;
  if (well.pumpIntakePressurePsi) {
    pressures.intakePsi = *well.pumpIntakePressurePsi;
  } else {
    // The gas in the annulus weighs nothing; a fluid level below the pump
    // leaves it the casing pressure alone.
    const double level = well.fluidLevelFt.value_or(pressures.depthFt);
    const double submergence = std::max(0.0, pressures.depthFt - level);
    pressures.intakePsi = well.casingPressurePsi.value_or(well.tubingHeadPressurePsi) + psiPerFoot * submergence;
  }
  return pressures;
}

SimulatedCard simulateWell(const Well& well, const SimulatedCondition& condition, const SimulationOptions& options) {
  checkWell(well, condition);
  checkOptions(options);
  const bool parted = condition.kind == PumpConditionKind::RodPart;
  Well hanging = well;
  hanging.rods = hangingRods(well, condition);
  const ModelRods rods = modelRods(hanging);
  const PumpPressures pressures = pumpPressures(well);
  if (!(pressures.intakePsi >= 0 && pressures.intakePsi < pressures.dischargePsi)) {
    refuse("an intake pressure of 0 or more and below the discharge pressure");
  }
  const PolishedRodMotion motion =
      makePolishedRodMotion(*well.strokeLengthIn, *well.strokesPerMinute, well.pumpingUnit);
  const double stroke = *well.strokeLengthIn;
  const double period = motion.period;

  double travelTime = 0;
  double longestCrossing = 0;
  double rodCompliance = 0;
  for (std::size_t n = 0; n < rods.entries.size(); ++n) {
    const float length = rods.entries[n].lengthIn;
    const RodSectionProperties& section = rods.properties.sections[n];
    travelTime += length / section.waveSpeed;
    longestCrossing = std::max(longestCrossing, static_cast<double>(length / section.waveSpeed));
    rodCompliance += length / section.stiffness;
  }
  // Enough steps for the resolution asked, and for the longest section to
  // hold an element (a section shorter than a step's crossing is a spring
  // in series with its neighbour's, see rod_wave.h).
  const double wanted = std::max({static_cast<double>(options.leastStepsPerStroke),
                                  options.stepsPerWaveTravel * period / travelTime,
                                  period / (kCourantLimit * longestCrossing)});
  // A slow stroke on a short string would take millions of steps a stroke
  // for its waves; past kMostStepsPerStroke the steps are fewer a wave
  // travel (the string, stiff against so slow a stroke, needs no finer
  // grid), as long as the longest section keeps an element.
  const double needed = period / (kCourantLimit * longestCrossing);
  const double chosen = std::max(std::min(wanted, kMostStepsPerStroke), needed);
  if (!(chosen <= kMostStepsPerStroke)) {
    refuse("at most " + std::to_string(static_cast<long>(kMostStepsPerStroke)) +
           " time steps a stroke: a stroke of " + roughText(period) + " s on a section a wave crosses in " +
           roughText(longestCrossing) + " s would need " + roughText(needed));
  }
  const int steps = static_cast<int>(std::ceil(chosen));
  const double dt = period / steps;
  RodGrid grid = makeRodGrid(rods.entries, rods.properties, dt, well.damping);
  const double work = static_cast<double>(grid.nodeCount()) * steps * options.maxStrokes;
  if (!(work <= kMostNodeSteps)) {
    refuse("at most " + roughText(kMostNodeSteps) + " node steps over the strokes allowed: " +
           std::to_string(grid.nodeCount()) + " nodes, " + std::to_string(steps) + " steps a stroke and " +
           std::to_string(options.maxStrokes) + " strokes would take " + roughText(work));
  }
  if (options.rodFrictionLbPerFt > 0) {
    grid.friction.resize(grid.nodeLength.size());
    for (std::size_t i = 0; i < grid.friction.size(); ++i) {
      grid.friction[i] = options.rodFrictionLbPerFt / 12 * grid.nodeLength[i];
    }
    // The polished rod's node is moved, not marched: the polished rod
    // carries its share. The pump node's share rides with the plunger's.
  }

  const PumpConditionKind kind = condition.kind;
  const double area = rods.plungerArea;
  const double lift = pressures.dischargePsi - pressures.intakePsi;
  PumpBarrel barrel;
  barrel.plungerArea = area;
  barrel.intakePressure = pressures.intakePsi;
  barrel.dischargePressure = pressures.dischargePsi;
  barrel.bulkModulus = options.bulkModulusPsi;
  barrel.gasExponent = options.gasExponent;
  barrel.clearance = options.clearanceIn;
  // A leak "of a share of the displacement" lets that share of the
  // polished-rod stroke's volume through in the half stroke its valve holds
  // the full lift, the flow going with the pressure across it.
  const double leakCoefficient = condition.value * area * stroke / (lift * period / 2);
  switch (kind) {
    case PumpConditionKind::FluidPound:
      barrel.liquidShare = condition.value;
      break;
    case PumpConditionKind::Gas:
      barrel.liquidShare = 1 - condition.value;
      barrel.gasShare = condition.value;
      break;
    case PumpConditionKind::TravellingValveLeak:
      barrel.travellingLeak = leakCoefficient;
      break;
    case PumpConditionKind::StandingValveLeak:
      barrel.standingLeak = leakCoefficient;
      break;
    case PumpConditionKind::WornBarrel:
      // Where the plunger outruns the liquid slipping past it, the standing
      // valve stays open and the load whole; where the slip is the faster,
      // the chamber's pressure rises until slip and sweep agree,
      // k (Pd - P) = A v, and the load A (Pd - P) = A² v / k is what is left.
      // k is set so that at the harmonic peak speed pi S / T the load left
      // is (1 - value) of the fluid load.
      barrel.wornLeak = area * (std::numbers::pi * stroke / period) / ((1 - condition.value) * lift);
      break;
    case PumpConditionKind::GasLock: {
      // Gas alone, and a gap below the plunger so large that a stroke of
      // even twice the polished rod's squeezes it short of the discharge
      // pressure: (s + c) / c <= ((Pd + Pa) / (Pi + Pa))^(1/n) for s = 2S.
      barrel.liquidShare = 0;
      barrel.gasShare = 1;
      const double ratio = (pressures.dischargePsi + kAtmospherePsi) / (pressures.intakePsi + kAtmospherePsi);
      barrel.clearance = std::max(options.clearanceIn, 2 * stroke / (std::pow(ratio, 1 / options.gasExponent) - 1));
      break;
    }
    default:
      break;
  }
  barrel.plungerFriction = options.plungerFrictionLb;
  if (!grid.friction.empty()) {
    barrel.plungerFriction += grid.friction.back();
    grid.friction.back() = 0;
  }
  const bool freeTubing = !well.tubingAnchored || kind == PumpConditionKind::Unanchored;
  if (freeTubing) {
    const double od = well.tubingOdIn.value_or(kDefaultTubingOdIn);
    const double id = well.tubingIdIn.value_or(kDefaultTubingIdIn);
    const double tubingArea = std::numbers::pi / 4 * (od * od - id * id);
    barrel.tubingCompliance = pressures.depthFt * 12 / (kTubingModulusPsi * tubingArea);
  }

  // The string starts at rest at the bottom of the stroke, U = half the
  // stroke (the surface's U is minus its height above mid-stroke).
  RodMarch march = restingMarch(grid, stroke / 2);
  PumpChamber chamber = startingChamber(barrel, stroke / 2);
  const std::size_t count = static_cast<std::size_t>(steps);
  StrokeRecord record{std::vector<double>(count), std::vector<double>(count), std::vector<double>(count),
                      std::vector<double>(count), std::vector<double>(count),
                      std::vector<std::vector<double>>(grid.sectionTopNode.size(), std::vector<double>(count)), 0};
  std::vector<double> lastLoads;
  SimulatedCard card;
  bool stopInstalled = kind != PumpConditionKind::TagDown && kind != PumpConditionKind::TagUp;
  double rodFrictionLoss = 0;
  int strokesSinceStop = 0;
  for (int strokeNumber = 1; strokeNumber <= options.maxStrokes; ++strokeNumber) {
    chamber.admittedLiquid = 0;
    chamber.standingLeakage = 0;
    chamber.frictionLoss = 0;
    record.dampingLoss = 0;
    rodFrictionLoss = 0;
    for (int n = 0; n < steps; ++n) {
      const double nextPosition = polishedRodPosition(motion, (n + 1) * dt) - stroke / 2;
      const PumpNodeReach reach = advanceRod(grid, march, -nextPosition);
      const std::size_t i = static_cast<std::size_t>(n);
      record.polishedRodPosition[i] = -march.current[0];
      record.surfaceLoad[i] = rods.buoyantRodWeight + polishedRodForce(grid, march);
      record.pumpDisplacement[i] = chamber.plungerDisplacement;
      record.pumpLoad[i] = chamber.force;
      record.plungerHeight[i] = plungerHeight(chamber);
      for (std::size_t j = 0; j < grid.sectionTopNode.size(); ++j) {
        record.taperTopForce[j][i] = elementForce(grid, march, grid.sectionTopNode[j]);
      }
      record.dampingLoss += dampingPower(grid, march) * dt;
      rodFrictionLoss += frictionPower(grid, march) * dt;
      if (parted) {
        // The string ends at the break: nothing pulls on its lowest node.
        chamber.force = 0;
        chamber.plungerDisplacement = reach.free;
      } else {
        stepPump(barrel, chamber, reach, dt);
      }
      if (!std::isfinite(chamber.plungerDisplacement) || !std::isfinite(record.surfaceLoad[i])) {
        raiseFault(error::kInvalidOperation, Location::SimulatedWellData,
                   "the march diverged at step " + std::to_string(n) + " of stroke " +
                       std::to_string(strokeNumber));
      }
      finishStep(march, chamber.plungerDisplacement);
    }
    card.strokesRun = strokeNumber;
    ++strokesSinceStop;
    if (!lastLoads.empty()) {
      double change = 0;
      for (std::size_t i = 0; i < count; ++i) change = std::max(change, std::fabs(record.surfaceLoad[i] - lastLoads[i]));
      card.finalChangeLb = change;
    }
    const bool repeats = !lastLoads.empty() && card.finalChangeLb < options.repeatLb;
    lastLoads = record.surfaceLoad;
    const auto [lowestAt, highestAt] = std::minmax_element(record.plungerHeight.begin(), record.plungerHeight.end());
    const double lowest = *lowestAt;
    const double highest = *highestAt;
    if (!stopInstalled && (repeats || strokeNumber >= options.maxStrokes / 2)) {
      // The untagged stroke is known: put the barrel's foot (or the pump's
      // top) that far inside the plunger's travel, and let the card settle
      // again.
      if (kind == PumpConditionKind::TagDown) {
        barrel.stopHeight = lowest + condition.value;
        chamber.floor = *barrel.stopHeight;
      } else {
        barrel.ceilingHeight = highest - condition.value;
      }
      stopInstalled = true;
      strokesSinceStop = 0;
      lastLoads.clear();
      continue;
    }
    if (stopInstalled && repeats && strokesSinceStop >= 2) {
      card.repeated = true;
      break;
    }
    // The barrel's foot lies the clearance below the plunger's lowest point,
    // taken from the first strokes and then held, as a barrel is.
    if (!barrel.stopHeight && strokeNumber <= kFloorStrokes) {
      chamber.floor = lowest;
      barrel.wornFrom = lowest + condition.wornFrom * (highest - lowest);
      barrel.wornTo = lowest + condition.wornTo * (highest - lowest);
    }
  }

  card.buoyantRodWeightLb = rods.buoyantRodWeight;
  card.staticRodStretchIn = rods.staticRodStretch;
  card.pumpDepthFt = pressures.depthFt;
  card.pumpIntakePressurePsi = pressures.intakePsi;
  card.pumpDischargePressurePsi = pressures.dischargePsi;
  card.fluidLoadLb = lift * area;
  card.rodStretchIn = card.fluidLoadLb * rodCompliance;
  card.tubingStretchIn = card.fluidLoadLb * barrel.tubingCompliance;
  card.grossPlungerStrokeIn = span(record.pumpDisplacement);
  card.plungerStrokeInBarrelIn = span(record.plungerHeight);
  card.netPlungerStrokeIn = (chamber.admittedLiquid - chamber.standingLeakage) / area;
  card.fillage = card.plungerStrokeInBarrelIn > 0 ? card.netPlungerStrokeIn / card.plungerStrokeInBarrelIn : 0;
  std::vector<double> plungerRise(count);
  for (std::size_t i = 0; i < count; ++i) plungerRise[i] = -record.pumpDisplacement[i];
  card.polishedRodWorkInLb = loopArea(record.polishedRodPosition, record.surfaceLoad);
  card.pumpWorkInLb = loopArea(plungerRise, record.pumpLoad);
  card.dampingLossInLb = record.dampingLoss;
  card.rodFrictionLossInLb = rodFrictionLoss;
  card.plungerFrictionLossInLb = chamber.frictionLoss;
  if (parted) {
    card.netPlungerStrokeIn = 0;
    card.fillage = 0;
    card.rodsAboveBreakLb = rods.buoyantRodWeight;
  }
  card.timeStep = dt;
  card.stepsPerStroke = steps;
  card.nodes = grid.nodeCount();

  const int points = options.points;
  const std::vector<double> staticLoads = staticTaperTopLoads(rods);
  card.taperTopLoad.assign(staticLoads.size(), {});
  for (int k = 0; k < points; ++k) {
    const double at = static_cast<double>(k) * steps / points;
    const double t = at * dt;
    card.time.push_back(t);
    card.surfacePosition.push_back(polishedRodPosition(motion, t));
    card.surfaceLoad.push_back(interpolate(record.surfaceLoad, at));
    card.pumpPosition.push_back(rods.staticRodStretch - interpolate(record.pumpDisplacement, at));
    card.pumpLoad.push_back(interpolate(record.pumpLoad, at));
    for (std::size_t j = 0; j < staticLoads.size(); ++j) {
      card.taperTopLoad[j].push_back(staticLoads[j] + interpolate(record.taperTopForce[j], at));
    }
  }
  if (options.noise) addCardNoise(card, *options.noise);
  return card;
}

void addCardNoise(SimulatedCard& card, const CardNoise& noise) {
  std::mt19937_64 generator(noise.seed);
  auto draw = [&generator]() {
    // The top 53 bits as a fraction in [0, 1), then onto [-1, 1).
    const double fraction = static_cast<double>(generator() >> 11) * 0x1.0p-53;
    return 2 * fraction - 1;
  };
  for (std::size_t i = 0; i < card.surfaceLoad.size(); ++i) {
    card.surfacePosition[i] += noise.positionIn * draw();
    card.surfaceLoad[i] += noise.loadLb * draw();
  }
}

}  // namespace pumpcard
