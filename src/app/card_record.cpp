#include "app/card_record.h"

#include <cassert>
#include <nlohmann/json.hpp>

#include "intake/card_file.h"

namespace pumpcard {
namespace {

using Json = nlohmann::json;

std::optional<double> numberAt(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

std::optional<double> worstLoading(const Json& result) {
  std::optional<double> worst;
  for (const Json* where : {&result, result.contains("loading") ? &result["loading"] : &result}) {
    for (const char* key : {"max_rod_loading_pct", "gearbox_loading_pct", "structure_loading_pct"}) {
      const std::optional<double> value = numberAt(*where, key);
      if (value && (!worst || *value > *worst)) worst = value;
    }
  }
  return worst;
}

}  // namespace

StoredCard storedCardOf(const WellOutcome& outcome, const std::string& resultJson, std::string cardText,
                        UtcTime runTime, std::vector<std::string>& warnings) {
  assert(outcome.analysis);
  const Well& well = outcome.analysis->well;
  StoredCard card;
  card.wellId = well.id.empty() ? well.name : well.id;
  card.analysedAt = runTime;
  card.programVersion = kProgramVersion;
  if (well.recordedAt) {
    card.recordedAt = *well.recordedAt;
  } else if (const RecordedAtLine line = recordedAtLine(cardText); line.time) {
    card.recordedAt = *line.time;
  } else {
    card.recordedAt = runTime;
    warnings.push_back(outcome.wellFile.string() + ": neither the well file nor its card says when the card was "
                       "recorded (recorded_at): stored under the time of this run, " + rfc3339Text(runTime));
  }
  const Json result = Json::parse(resultJson, nullptr, false);
  const Json& diagnosis = result.is_object() && result.contains("diagnosis") ? result["diagnosis"] : Json();
  const Json& figures = result.is_object() && result.contains("figures") ? result["figures"] : Json();
  card.wellName = result.value("name", well.name);
  card.condition = diagnosis.is_object() ? diagnosis.value("condition", "") : "";
  card.confidence = numberAt(diagnosis, "condition_confidence").value_or(0);
  card.fillagePct = numberAt(diagnosis, "fillage_pct");
  card.intakePressurePsi = numberAt(diagnosis, "pump_intake_pressure_psi");
  card.fluidLoadLb = numberAt(diagnosis, "fluid_load_lb");
  card.peakLoadLb = numberAt(figures, "max_polished_rod_load_lb").value_or(0);
  card.productionBblDay = numberAt(diagnosis, "production_bbl_day");
  card.worstLoadingPct = worstLoading(result);
  if (result.is_object() && result.contains("warnings") && result["warnings"].is_array()) {
    for (const Json& warning : result["warnings"]) {
      if (warning.is_string()) card.warnings.push_back(warning.get<std::string>());
    }
  }
  card.resultJson = resultJson;
  card.cardText = std::move(cardText);
  return card;
}

}  // namespace pumpcard
