#pragma once
// The analysis of one well from its digital card: the card made into the
// 500-point surface card a perfect trace of it would give, then the
// interactive program's own computations over it (rod string, fluid and pump
// data, surface figures, downhole card, torque, export), their values taken
// from the well file as the dialogue stores typed answers, the report written
// as the printer would have printed it; and the pump diagnosis of the
// downhole card. The downhole card is the wave solver's, or with
// DownholeMethod::Characteristics the dialogue's march's.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "intake/stroke.h"
#include "intake/well_file.h"
#include "base/analysis_state.h"
#include "diagnose/pump_diagnosis.h"
#include "wave/wave_solver.h"
#include "loading/equipment_loading.h"

namespace pumpcard {

/// Where the march takes the time of each card point from.
enum class MotionSource {
  Card,   ///< the card's own times: the measured polished-rod motion, the march's surface row laid on the card's samples
  Crank,  ///< the interactive program's model: harmonic, from the position alone
};

const char* motionSourceName(MotionSource motion);

/// Which solver gives the digital path its pump card: every output of a
/// well (the report's downhole figures, the export file, the loading, the
/// diagnosis, the result file) reads that one card.
enum class DownholeMethod {
  Wave,             ///< the damped wave equation on the card's own times (src/wave), the default
  Characteristics,  ///< the interactive program's march over the 500-point card
};

const char* downholeMethodName(DownholeMethod method);

/// The most RES is raised when the march cannot meet it: ten times each time.
inline constexpr int kMostResRetries = 4;

/// The export file's name on the drive, as the report names it.
inline constexpr const char* kExportFileName = "export.prn";

struct CardAnalysis {
  Well well;
  Stroke stroke;
  MotionSource motion = MotionSource::Crank;
  double strokesPerMinute = 0;  ///< the speed the analysis used
  double strokeLengthIn = 0;    ///< the stroke length the analysis used
  double pumpDepthFt = 0;
  int tracePoints = 0;          ///< points of the card in whole thousandths, as a perfect trace gives them
  int resRetries = 0;           ///< how often RES was raised
  std::vector<std::string> warnings;
  AnalysisState state;          ///< every figure and table, as the phases left them
  std::string report;           ///< the printed report
  std::string exportFile;       ///< the spreadsheet file, as written to the drive
  DownholeMethod method = DownholeMethod::Wave;
  std::optional<wave::WaveResult> wave;  ///< the wave solver's card and figures, with DownholeMethod::Wave
  /// The pump card the digital path reads (the diagnosis, the plots, the
  /// result file): the wave solver's on the card's times, or the march's on
  /// its grid. Inches up, pounds net of the buoyant rod weight.
  std::vector<double> pumpTime;
  std::vector<double> pumpPosition;
  std::vector<double> pumpLoad;
  double dampingUsed = 0;        ///< 1/s, given or found from the card
  bool dampingEstimated = false;
  PumpDiagnosis diagnosis;
  EquipmentLoading loading;     ///< the rods', the gearbox's and the structure's
};

/// What became of one well: its analysis, or why there is none. A failure is
/// one line naming the file and the key or line at fault, or the fault of
/// the analysis ("Error 11  at pgm-ctr: 628").
struct WellOutcome {
  std::filesystem::path wellFile;
  std::optional<CardAnalysis> analysis;
  std::string name;      ///< the well's name, or the file's stem when the file could not be read
  std::string failure;   ///< empty when analysed
  std::vector<std::string> warnings;
};

/// Analyses the well of `wellFile`; `motion` chooses the time base, by
/// default the card's times when it has them. Never throws for a bad well.
WellOutcome analyseWellFile(const std::filesystem::path& wellFile, std::optional<MotionSource> motion,
                            DownholeMethod method = DownholeMethod::Wave);

}  // namespace pumpcard
