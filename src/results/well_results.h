#pragma once
// What `pumpcard analyse` writes of a well: the result file with every
// figure and table, the summary row, the diagnosis in words and the plots.

#include <string>
#include <vector>

#include "digital/card_analysis.h"

namespace pumpcard {

/// The summary's columns, in order: the same names in summary.csv and as
/// the keys of each row of summary.json.
const std::vector<std::string>& summaryColumns();

/// A well's row of the summary: one text per column ("" where a figure does
/// not apply, as the fluid level without a casing pressure); `number` says
/// which are numbers (unquoted in the JSON).
struct SummaryRow {
  std::vector<std::string> values;
  std::vector<bool> number;
};

SummaryRow summaryRow(const WellOutcome& outcome);

/// The summary.csv header line and a row, each with its line end; a text
/// with a comma, a quote or a line end is quoted.
std::string summaryCsvHeader();
std::string summaryCsvLine(const SummaryRow& row);

/// A row as one JSON object on one line (no line end).
std::string summaryJsonObject(const SummaryRow& row);

/// result.json: every figure of the report with its unit in its key, the
/// 500-point surface card, the downhole card, crank angles and torques, the
/// grid, the RES retries, the motion, the warnings and the diagnosis.
std::string resultJson(const WellOutcome& outcome);

/// diagnosis.txt: the diagnosis in plain words, one figure a line.
std::string diagnosisText(const CardAnalysis& analysis);

/// A figure as the plots and the report page show it: `digits` significant
/// digits, a whole number from 1000 on, thousands grouped ("12,345").
std::string shownFigure(double value, int digits);

/// The title of a well's plots: its name, the pump's condition with its
/// confidence and the pump intake pressure when the card was read
/// ("smith 4: fluid pound (0.82), intake 312 psi").
std::string plotTitle(const CardAnalysis& analysis);

/// card.svg: the surface and downhole cards on one plot, with the valve
/// events, the fluid load lines and the fillage point of the diagnosis.
std::string cardPlotSvg(const CardAnalysis& analysis);

/// torque.svg: the gearbox's net torque against the crank angle with its
/// rod-load and counterbalance parts, the peak marked and the rating drawn.
std::string torquePlotSvg(const CardAnalysis& analysis);

/// loading.txt: the rods', the gearbox's and the structure's loading in
/// words, the counterbalance advice and what the well file left unsaid.
std::string loadingText(const CardAnalysis& analysis);

/// goodman.svg: each taper's minimum and maximum stress against its
/// allowable line, the worst taper named.
std::string goodmanPlotSvg(const CardAnalysis& analysis);

/// The advice of a loading, one sentence each: the worst taper, the
/// gearbox, the structure and the counterbalance.
std::vector<std::string> loadingAdvice(const CardAnalysis& analysis);

/// A float quantity as JSON shows it: the shortest decimal that reads back
/// as the same float (0.1f is 0.1, not 0.10000000149011612).
double shortestOfFloat(float value);

}  // namespace pumpcard
