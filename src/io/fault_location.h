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
  SequenceStartup = 101,

  // 2xx text primitives, prompted input, printer
  PrinterWrite = 201,
  AnswerToInt16 = 202,
  AnswerToSingle = 203,
  AnswerToDouble = 204,

  // 3xx serial channel and port
  SerialOpenText = 301,
  SerialOpenAlreadyOpen = 302,
  SerialOpenWait = 303,
  SerialSendWait = 304,
  SerialReceiveFault = 305,
  SerialNoPort = 306,

  // 4xx digitizing
  TraceMarker = 401,

  // 5xx calibration and conditioning
  CalibrationTravellingValve = 501,
  CalibrationStandingValve = 502,
  CalibrationCounterbalance = 503,
  CalibrationPosition = 504,
  CalibrationLoad = 505,

  // 6xx rod string, fluid, damping and pump data
  RodDiameterEntry = 601,

  // 7xx surface card figures and downhole card
  TimeStepDivision = 701,

  // 8xx torque analysis
  TorqueEntry = 801,

  // 9xx export, drive and plotter
  ExportDirectory = 901,

  // 950-999 plotter
  PlotPumpCardWindow = 950,
  PlotTorqueCurveWindow = 951,
  PlotProgramDirectory = 952,
};

}  // namespace pumpcard
