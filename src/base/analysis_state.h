#pragma once
// The analysis state: every quantity and table of one analysis, from the well
// name to the torque curve. It is reset in one step at the restart point, so
// a second tracing finds nothing of the first. Tables are indexed from 1;
// index 0 exists and is not used (the digitizing tables read it as the point
// before point 1). The rod and downhole tables are sized once the number of
// rod sections is known.

#include <cstdint>
#include <string>
#include <vector>

namespace pumpcard {

inline constexpr int kPointTableSize = 5001;  ///< indices 0..5000
inline constexpr int kCardPoints = 500;
inline constexpr int kGridTableSize = 502;     ///< steps 0..501
inline constexpr int kPartialTableSize = 1002; ///< indices 0..1001

/// One answer of the tablet to a query.
struct PointRecord {
  float x = 0;
  float y = 0;
  std::string buttonCode;
};

/// A node-by-step table of the downhole computation: nodes 0..S+1, steps 0..501.
struct NodeStepTable {
  int nodes = 0;
  std::vector<float> values;
  float& at(int node, int step) { return values[static_cast<std::size_t>(node * kGridTableSize + step)]; }
  float at(int node, int step) const { return values[static_cast<std::size_t>(node * kGridTableSize + step)]; }
};

struct AnalysisState {
  std::string WellName;

  // Digitizing
  PointRecord TopPoint;
  PointRecord BottomPoint;
  PointRecord BeginPoint;
  PointRecord TurnPoint;
  int16_t PointCount = 0;
  std::vector<float> DigitizedX = std::vector<float>(kPointTableSize, 0.0f);
  std::vector<float> DigitizedY = std::vector<float>(kPointTableSize, 0.0f);
  std::vector<std::string> ButtonCode = std::vector<std::string>(kPointTableSize);
  std::vector<long long> TraceColumn = std::vector<long long>(kPointTableSize, 0);
  std::vector<long long> TraceRow = std::vector<long long>(kPointTableSize, 0);

  // Calibration and conditioning
  float PeakPolishedRodLoad = 0;
  float MinimumPolishedRodLoad = 0;
  int16_t TravellingValveLoad = 0;
  int16_t StandingValveLoad = 0;
  int16_t CounterbalanceEffect = 0;
  std::vector<float> SurfacePosition = std::vector<float>(kPointTableSize, 0.0f);
  std::vector<float> SurfaceLoad = std::vector<float>(kPointTableSize, 0.0f);
  std::vector<float> WorkPosition = std::vector<float>(kPointTableSize, 0.0f);
  std::vector<float> WorkLoad = std::vector<float>(kPointTableSize, 0.0f);
  int16_t PassPointCount = 0;

  // Rod string (indices 0..SectionCount; SectionWeight to SectionCount + 1)
  int16_t SectionCount = 0;
  std::vector<float> RodDiameter;
  std::vector<float> RodLength;  ///< inches
  std::vector<int16_t> RodType;  ///< 1 steel, 2 fiberglass
  std::vector<float> ElasticModulus;
  std::vector<float> WaveSpeed;
  std::vector<float> UnitWeight;
  std::vector<float> RodStiffness;
  std::vector<float> SectionWeight;
  float TotalRodLength = 0;  ///< feet
  float TotalRodWeight = 0;
  float TotalRodVolume = 0;
  float Pi = 0;  ///< 3.1415926 held in single precision, set after the rod table

  // Fluid, damping and pump data
  float FluidGravity = 0;
  float DampingFactor = 0;
  float BuoyancyForce = 0;
  float BuoyantRodWeight = 0;
  float StaticRodStretch = 0;
  double StrokesPerMinute = 0;
  float StrokeLength = 0;
  float PlungerDiameter = 0;
  float TubingHeadPressure = 0;
  float PlungerArea = 0;
  float FlowingPressure = 0;
  float WorkingFluidDepth = 0;

  // Surface card figures
  float HalfStroke = 0;
  float HalfCycleFlag = 0;
  float MaxPolishedRodLoad = 0;
  float UpstrokeWork = 0;
  float DownstrokeWork = 0;
  float AverageMaxLoad = 0;
  float AverageMinLoad = 0;
  float MaxRodStress = 0;
  float IdealCounterbalance = 0;
  float PolishedRodHorsepower = 0;

  // Time and strain conversion, uniform grid
  float TimeStep = 0;
  float GridClock = 0;
  int16_t NextGridStep = 0;
  std::vector<float> SurfaceTime = std::vector<float>(kCardPoints + 1, 0.0f);
  std::vector<float> SurfaceStrain = std::vector<float>(kCardPoints + 1, 0.0f);
  int16_t GridCount = 0;
  std::vector<float> GridTime = std::vector<float>(kGridTableSize, 0.0f);
  std::vector<float> SurfaceStepVelocity = std::vector<float>(kGridTableSize, 0.0f);

  // Method of characteristics (rows 0..SectionCount + 1)
  float Res = 0;               ///< convergence criterion, inches
  float MinimumRemainder = 0;  ///< inches
  NodeStepTable RodDisplacement;
  NodeStepTable RodStrain;
  NodeStepTable RodVelocity;
  std::vector<float> SectionRemainder;

  // Downhole card, steps 1..GridCount: inches, positive upward, offset by
  // StaticRodStretch; and pounds
  std::vector<float> PumpPosition = std::vector<float>(kGridTableSize, 0.0f);
  std::vector<float> PumpLoad = std::vector<float>(kGridTableSize, 0.0f);

  // Downhole card figures
  float MaxPumpPosition = 0;
  float MinPumpPosition = 0;
  float MaxPumpLoad = 0;
  float MinPumpLoad = 0;
  float LoadDropPosition = 0;
  float EffectivePumpStroke = 0;
  float TheoreticalPumpingRate = 0;

  // Torque analysis
  std::vector<float> CrankAngle = std::vector<float>(kCardPoints + 1, 0.0f);
  std::vector<float> Torque = std::vector<float>(kCardPoints + 1, 0.0f);
  float PeakTorque = 0;
  float PeakTorqueAngle = 0;
  float MinTorque = 0;

  // Output
  std::string PlotterAnswer;
  std::string ExportFileName;
};

/// Sizes the rod string tables (sections 0..SectionCount, SectionWeight to
/// SectionCount + 1) and the downhole tables (nodes 0..SectionCount + 1) for
/// `sectionCount` sections, every entry 0.
void sizeRodTables(AnalysisState& state, int16_t sectionCount);

}  // namespace pumpcard
