#pragma once
// Every place in the program where a fault can be raised, with the number the
// fault message shows after " at pgm-ctr:". The hundreds tell the subsystem:
//   1xx sequence, 2xx text and input, 3xx serial channel and port,
//   4xx digitizing, 5xx card conditioning, 6xx well data,
//   7xx surface and downhole analysis, 8xx torque, 9xx export, drive and plotter.
// Numbers are never reused; add new places at the end of their block.

#include <cstdint>

namespace pumpcard {

enum class Location : int16_t {
  // 1xx program sequence
  Unknown = 100,
  // 150, 151: once the screen picture's faults; a picture that cannot be
  // written is now a warning, and the numbers stay unused.

  // 2xx text primitives, prompted input, printer
  PrinterWrite = 201,
  AnswerToInt16 = 202,
  AnswerToSingle = 203,
  AnswerToDouble = 204,
  NumberTextRadix = 205,  ///< an "&" number of more than 16 bits

  // 3xx serial channel and port
  SerialOpenText = 301,
  SerialOpenAlreadyOpen = 302,
  SerialOpenWait = 303,
  SerialSendWait = 304,
  SerialReceiveFault = 305,
  SerialNoPort = 306,           ///< the machine has no first serial port
  SerialChannelNotOpen = 307,
  DigitizerRecordX = 308,
  DigitizerRecordY = 309,
  SerialLineGone = 310,         ///< a read waits on a line that has gone (device unplugged)
  SerialPortUnusable = 311,     ///< the port is there but cannot be taken

  // 4xx digitizing: the tracing raises its faults through the serial channel

  // 5xx calibration and conditioning
  CalibrationTravellingValve = 501,
  CalibrationStandingValve = 502,
  CalibrationCounterbalance = 503,
  CalibrationPosition = 504,
  CalibrationLoad = 505,
  CalibrationPeakLoad = 506,
  CalibrationMinimumLoad = 507,

  // 6xx rod string, fluid, damping and pump data
  RodDiameterEntry = 601,
  RodSectionCountEntry = 602,
  RodLengthEntry = 603,
  RodTypeEntry = 604,
  RodTotalLength = 605,
  RodLengthInInches = 606,
  RodUnitWeight = 607,
  RodStiffness = 608,
  RodSectionWeight = 609,
  RodTotalVolume = 610,
  RodTotalWeight = 611,
  FluidGravityEntry = 612,
  FluidGravityCalculation = 613,
  DampingFactorEntry = 614,
  BuoyancyForce = 615,
  BuoyantRodWeight = 616,
  StretchOwnWeight = 617,
  StretchNextSectionLoad = 618,
  StretchLowerSectionsLoad = 619,
  StrokesPerMinuteEntry = 620,
  StrokeLengthEntry = 621,
  PlungerDiameterEntry = 622,
  TubingHeadPressureEntry = 623,
  PlungerArea = 624,
  BottomRodArea = 625,
  ValveTestDifference = 626,
  FlowingPressure = 627,
  WorkingFluidDepth = 628,
  MeanRodArea = 629,  ///< the mean cross-section of a tapered string

  // 7xx surface card figures and downhole card
  TimeStepDivision = 701,
  SurfacePositionInches = 702,
  SurfaceWorkSums = 703,
  NormalisedPosition = 704,
  CrankAngleRoot = 705,
  CrankAngleDegrees = 706,
  SurfaceTimeOfPoint = 707,
  SurfaceStrainOfPoint = 708,
  AverageMaxLoadFigure = 709,
  MaxRodStressFigure = 710,
  AverageMinLoadFigure = 711,
  IdealCounterbalanceFigure = 712,
  PolishedRodHorsepowerFigure = 713,
  GridGap = 714,
  GridRepeat = 715,
  GridInterpolation = 716,
  GridClockAdvance = 717,
  SurfaceStepVelocityOfStep = 718,
  SurfaceRodVelocity = 719,
  SectionConstants = 720,
  SectionWholeSteps = 721,
  WholeStepPredictor = 722,
  WholeStepEstimates = 723,
  WholeStepCorrector = 724,
  PartialStepConstants = 725,
  PartialStepResampling = 726,
  PartialStepPoint = 727,
  JointStrain = 728,
  PumpConversion = 729,
  ResEntry = 730,
  EffectivePumpStrokeFigure = 731,
  TheoreticalPumpingRateFigure = 732,
  MaximumPumpstrokeFigure = 733,
  SimulatedWellData = 734,     ///< a well the forward model cannot simulate
  SimulatedUnitGeometry = 735, ///< a pumping unit whose linkage does not close, or does not move
  SimulatedRodGrid = 736,
  ResRaised = 737,             ///< RES raised tenfold for a digital card, as an operator would      ///< a rod string the march cannot cut into elements

  // 8xx torque analysis
  TorquePositionRatio = 801,  ///< position over half the stroke
  TorqueRoot = 802,           ///< root of 1 - x squared
  TorqueValue = 803,          ///< torque stored in single precision

  // 9xx export, drive and plotter (950..999: the plotting phase)
  ExportDirectory = 901,  ///< "c:\123\files" made current
  ExportListing = 902,    ///< the "*.prn" listing
  ExportCreate = 903,     ///< the file of the typed name created
  ExportWrite = 904,      ///< a row written
  ExportClose = 905,      ///< the file closed, its data on the disk

  PlotPumpCardWindow = 950,     ///< the pump card's window in single precision
  PlotTorqueCurveWindow = 951,  ///< the torque curve's window in single precision
  PlotProgramDirectory = 952,   ///< "c:\wells\files" made current at the end
};

}  // namespace pumpcard
