#pragma once
// Cards of known pump condition from the forward model, analysed as
// `pumpcard analyse` analyses a well, and the diagnosis set against the truth.
//
// A well of the set is written as a well file, simulated for a condition
// (optionally with noise on the surface card), its card and companion well
// file written into a folder and analysed from there by analyseWellFile: the
// diagnosis sees only what an engineer's analysis of that card would.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "digital/card_analysis.h"
#include "app/simulated_card_files.h"
#include "base/decimal_text.h"
#include "support/steel_well_file.h"
#include "support/whole_file.h"

namespace pumpcard::testsupport {

/// One well of the set: rods top to bottom, speed, stroke, plunger, fluid.
struct SweepWell {
  const char* name;
  std::vector<RodSection> rods;
  double strokesPerMinute;
  double strokeLengthIn;
  double plungerDiameterIn;
  double intakePressurePsi;
  double fluidGravity = 0.95;
  double tubingHeadPressurePsi = 100;
  bool crank = false;  ///< a conventional crank-balanced unit in place of harmonic motion
  double damping = 0.1;
  double plungerFrictionLb = 0;   ///< Coulomb friction of the plunger, for the forward model
  double rodFrictionLbPerFt = 0;  ///< Coulomb friction of the rods on the tubing
};

/// The well file of a sweep well, for the forward model.
inline std::string sweepWellText(const SweepWell& well) {
  std::string text;
  auto number = [&](const char* key, double value) { text += std::string(key) + " = " + shortestDecimalText(value) + "\n"; };
  text += std::string("name = \"") + well.name + "\"\n";
  number("strokes_per_minute", well.strokesPerMinute);
  number("stroke_length_in", well.strokeLengthIn);
  number("damping", well.damping);
  number("plunger_diameter_in", well.plungerDiameterIn);
  number("tubing_head_pressure_psi", well.tubingHeadPressurePsi);
  number("fluid_gravity", well.fluidGravity);
  number("pump_intake_pressure_psi", well.intakePressurePsi);
  for (const RodSection& rod : well.rods) {
    text += "[[rods]]\n";
    number("diameter_in", rod.diameterIn);
    number("length_ft", rod.lengthFt);
    text += std::string("material = \"") + (rod.material == RodMaterial::Fiberglass ? "fiberglass" : "steel") + "\"\n";
  }
  // A conventional unit; its motion is scaled to the well's stroke.
  if (well.crank) text += kPumpingUnitTable;
  return text;
}

/// The condition a simulated condition should be called.
inline PumpCondition expectedCondition(PumpConditionKind kind) {
  switch (kind) {
    case PumpConditionKind::Full: return PumpCondition::FullPump;
    case PumpConditionKind::FluidPound: return PumpCondition::FluidPound;
    case PumpConditionKind::Gas: return PumpCondition::GasInterference;
    case PumpConditionKind::TravellingValveLeak: return PumpCondition::TravellingValveLeak;
    case PumpConditionKind::StandingValveLeak: return PumpCondition::StandingValveLeak;
    case PumpConditionKind::Unanchored: return PumpCondition::UnanchoredTubing;
    case PumpConditionKind::TagDown: return PumpCondition::PumpTagDown;
    case PumpConditionKind::WornBarrel: return PumpCondition::WornBarrel;
    case PumpConditionKind::GasLock: return PumpCondition::GasLock;
    case PumpConditionKind::RodPart: return PumpCondition::RodPart;
    case PumpConditionKind::TagUp: return PumpCondition::PumpTagUp;
  }
  return PumpCondition::Unclear;
}

/// The truth of a simulated card next to its diagnosis.
struct SimulatedDiagnosis {
  std::string failure;  ///< why there is no diagnosis; empty when there is
  SimulatedCondition condition;
  double trueFillage = 0;      ///< 0..1
  double trueIntakePsi = 0;
  double trueFluidLoadLb = 0;
  double pumpDepthFt = 0;
  double rodFrictionUsedLbPerFt = 0;  ///< what the wave solver carried down, given or found
  PumpDiagnosis diagnosis;
  /// The same surface card read without its time column, the analysis
  /// taking the times from the unit's kinematics (or harmonic motion).
  std::string untimedFailure;
  PumpDiagnosis untimedDiagnosis;
  /// And read the wrong way round, with its times.
  std::string reversedFailure;
  PumpDiagnosis reversedDiagnosis;
  std::vector<double> pumpPosition;  ///< the downhole card the diagnosis read, in
  std::vector<double> pumpLoad;      ///< lb
  std::vector<double> truePosition;  ///< the model's pump card
  std::vector<double> trueLoad;
};

/// The forward model's options for the set: a card of 200 points, as the
/// simulate command writes by default, on a march coarse enough for tests
/// under the sanitizers.
inline SimulationOptions sweepOptions() {
  SimulationOptions options;
  options.points = 200;
  options.stepsPerWaveTravel = 40;
  options.leastStepsPerStroke = 800;
  return options;
}

/// The card text without its time column: `position,load` lines.
inline std::string untimedCardText(const std::string& timed) {
  std::string text;
  for (std::size_t at = 0; at < timed.size();) {
    const std::size_t end = std::min(timed.find('\n', at), timed.size());
    const std::size_t comma = timed.find(',', at);
    if (comma < end) text += timed.substr(comma + 1, end - comma - 1) + "\n";
    at = end + 1;
  }
  return text;
}

/// The card text with its samples the wrong way round: the times as they
/// were, the positions and loads of the first sample kept first and of the
/// rest in reverse order, as a transducer wired backwards records them.
inline std::string reversedCardText(const std::string& timed) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < timed.size();) {
    const std::size_t end = std::min(timed.find('\n', at), timed.size());
    lines.push_back(timed.substr(at, end - at));
    at = end + 1;
  }
  std::string text = lines.front() + "\n";
  const std::size_t samples = lines.size() - 1;
  for (std::size_t k = 0; k < samples; ++k) {
    const std::string& time = lines[1 + k];
    const std::string& value = lines[1 + (samples - k) % samples];
    text += time.substr(0, time.find(',')) + value.substr(value.find(',')) + "\n";
  }
  return text;
}

/// The simulated well file stating the rods' friction as `value`: "\"auto\""
/// (found from the card, as on a well whose friction nobody knows) or a number.
inline std::string withRodFriction(const std::string& wellFile, const std::string& value) {
  std::string text;
  for (std::size_t at = 0; at < wellFile.size();) {
    const std::size_t end = std::min(wellFile.find('\n', at), wellFile.size());
    const std::string line = wellFile.substr(at, end - at);
    at = end + 1;
    if (line.rfind("rod_friction_lb_per_ft", 0) == 0) continue;
    text += line + "\n";
    if (line.rfind("damping ", 0) == 0) text += "rod_friction_lb_per_ft = " + value + "\n";
  }
  return text;
}

/// How the analysis takes the rods' friction on the tubing.
enum class RodFrictionRead {
  AsSimulated,  ///< as simulate writes the well file: left out
  Given,        ///< the friction the model rubbed with
  FromCard,     ///< "auto": found from the card
};

/// Simulates the well for the condition in `folder` (which it fills) and
/// analyses the card as `pumpcard analyse` would, with its times and, when
/// `untimed`, again without them and again the wrong way round.
inline SimulatedDiagnosis diagnoseSimulated(const std::filesystem::path& folder, const SweepWell& well,
                                            const std::string& conditionText, std::optional<CardNoise> noise,
                                            bool untimed = false,
                                            RodFrictionRead friction = RodFrictionRead::AsSimulated) {
  SimulatedDiagnosis result;
  const InputReading<SimulatedCondition> reading = readPumpCondition(conditionText);
  if (!reading.ok()) {
    result.failure = inputErrorText(reading.error);
    return result;
  }
  result.condition = *reading.record;
  writeWholeFile(folder / "source.toml", sweepWellText(well));
  SimulationOptions options = sweepOptions();
  options.noise = noise;
  options.plungerFrictionLb = well.plungerFrictionLb;
  options.rodFrictionLbPerFt = well.rodFrictionLbPerFt;
  const WellSimulation simulation = simulateWellFile(folder / "source.toml", result.condition, options, "card.csv");
  if (!simulation.files || !simulation.card) {
    result.failure = simulation.failure;
    return result;
  }
  writeWholeFile(folder / "card.csv", simulation.files->card);
  const std::string& simulated = simulation.files->wellFile;
  writeWholeFile(folder / "card.toml",
                 friction == RodFrictionRead::FromCard ? withRodFriction(simulated, "\"auto\"")
                 : friction == RodFrictionRead::Given  ? withRodFriction(simulated, shortestDecimalText(well.rodFrictionLbPerFt))
                                                       : simulated);
  const WellOutcome outcome = analyseWellFile(folder / "card.toml", std::nullopt);
  if (!outcome.analysis) {
    result.failure = outcome.failure;
    return result;
  }
  result.trueFillage = simulation.card->fillage;
  result.trueIntakePsi = simulation.card->pumpIntakePressurePsi;
  result.trueFluidLoadLb = simulation.card->fluidLoadLb;
  result.pumpDepthFt = simulation.card->pumpDepthFt;
  result.diagnosis = outcome.analysis->diagnosis;
  if (outcome.analysis->wave) result.rodFrictionUsedLbPerFt = outcome.analysis->wave->rodFrictionLbPerFt;
  result.pumpPosition = outcome.analysis->pumpPosition;
  result.pumpLoad = outcome.analysis->pumpLoad;
  result.truePosition = simulation.card->pumpPosition;
  result.trueLoad = simulation.card->pumpLoad;
  if (untimed) {
    // The same well read again over another card text.
    auto readAgain = [&](const std::string& card, PumpDiagnosis& diagnosis, std::string& failure) {
      writeWholeFile(folder / "card.csv", card);
      const WellOutcome again = analyseWellFile(folder / "card.toml", std::nullopt);
      if (again.analysis) {
        diagnosis = again.analysis->diagnosis;
      } else {
        failure = again.failure;
      }
    };
    readAgain(reversedCardText(simulation.files->card), result.reversedDiagnosis, result.reversedFailure);
    readAgain(untimedCardText(simulation.files->card), result.untimedDiagnosis, result.untimedFailure);
  }
  return result;
}

}  // namespace pumpcard::testsupport
