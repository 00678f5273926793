/*
 * Flattens one analysed well into the record the card history stores, so that nothing has to be
 * read back from the JSON text. Figures pass through small filters that turn a non-finite or
 * unread value into an absent one. The key is settled first, from the well and, failing that, the
 * card's text, and that text is moved into the record at the very end.
 */
#include "app/card_record.h"

#include <cassert>
#include <cmath>

#include "intake/card_file.h"
#include "results/well_results.h"

namespace pumpcard {
namespace {

/// A figure as result.json writes it: a finite value, else null (absent).
std::optional<double> finite(std::optional<double> value) {
  return value && std::isfinite(*value) ? value : std::nullopt;
}

// With `present` false the value is dropped unseen, so a number left in an unread diagnosis never
// reaches the history.
std::optional<double> figureIf(bool present, double value) { return finite(present ? std::optional(value) : std::nullopt); }

/// The highest of the rod, gearbox and structure loadings the analysis has.
std::optional<double> worstLoading(const EquipmentLoading& loading) {
  std::optional<double> worst;
  const std::optional<double> rods =
      loading.worstTaper ? loading.tapers[*loading.worstTaper].loadingPct : std::optional<double>();
  for (const std::optional<double>& value : {rods, loading.gearboxLoadingPct, loading.structureLoadingPct}) {
    // Testing for a finite value first keeps a NaN from becoming the worst: rods 80, gearbox
    // absent and structure 95 give 95, and three absent loadings give none.
    if (finite(value) && (!worst || *value > *worst)) worst = value;
  }
  return worst;
}

}  // namespace

StoredCard storedCardOf(const WellOutcome& outcome, const std::string& resultJson, std::string cardText,
                        UtcTime runTime, std::vector<std::string>& warnings) {
  assert(outcome.analysis);
  const CardAnalysis& analysis = *outcome.analysis;
  const Well& well = analysis.well;
  const PumpDiagnosis& d = analysis.diagnosis;
  StoredCard card;
  // The warnings as result.json has them, before this record adds its own.
  card.warnings = outcome.warnings;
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
  card.wellName = outcome.name;
  card.condition = std::string(conditionKey(d.condition));
  // Confidence and peak load are plain numbers in the record, with no absent state, so a
  // non-finite one is stored as 0.
  card.confidence = finite(d.confidence).value_or(0);
  card.fillagePct = figureIf(d.cardRead, d.fillagePct);
  card.intakePressurePsi = finite(d.pumpIntakePressurePsi);
  card.fluidLoadLb = figureIf(d.cardRead, d.fluidLoadLb);
  card.peakLoadLb = finite(shortestOfFloat(analysis.state.MaxPolishedRodLoad)).value_or(0);
  card.productionBblDay = figureIf(d.cardRead, d.productionBblDay);
  card.worstLoadingPct = worstLoading(analysis.loading);
  card.resultJson = resultJson;
  card.cardText = std::move(cardText);
  return card;
}

}  // namespace pumpcard
