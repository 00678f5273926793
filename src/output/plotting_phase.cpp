#include "output/plotting_phase.h"

#include <string_view>

#include "base/dos_drive.h"
#include "base/print_items.h"
#include "base/prompted_input.h"
#include "base/serial_channel.h"
#include "output/export_file.h"
#include "output/plot_page.h"
#include "output/pump_card_plot.h"
#include "output/torque_curve_plot.h"

namespace pumpcard {
namespace {

/// The plotter paces the program through clear-to-send alone, and may take
/// its time over a long curve: request-to-send stays low, and each character
/// waits up to 65535 (about 72 s) for the plotter to be ready.
constexpr std::string_view kPlotterOpenText = "com1:9600 ,n,8,1,rs,cs65535,ds,cd";

/// The operator's go-ahead; what is typed is not used.
void waitForEnter(Devices& devices) {
  promptText(devices.screen, devices.keyboard, "Press enter when ready.", PromptForm::Plain);
}

/// A fresh sheet: the port is closed and opened as the PlotterChannel (so the
/// plotter starts from nothing), and the page is sent as it is made.
void plotSheet(SerialChannel& channel, const PlotPageParameters& parameters) {
  closeChannel(channel);
  openChannel(channel, kPlotterOpenText);
  sendPlotPage(parameters, [&channel](std::string_view piece) { writeText(channel, piece); });
}

/// A sheet with more ticks on an axis than a plotter can sensibly draw comes
/// from well data far from any real well; the operator is told, and the
/// downhole data go to the spreadsheet file instead, so the analysis is kept.
bool sheetCanBeDrawn(Devices& devices, AnalysisState& state, const PlotPageParameters& parameters) {
  if (mostTicksOnAnAxis(parameters) <= kMostTicksOnAnAxis) return true;
  clearScreen(devices.screen);
  showLine(devices.screen, "This graph would have more than 1000 ticks on an axis and is not plotted:");
  showLine(devices.screen, "please check the well data.");
  promptText(devices.screen, devices.keyboard, "Press enter to save the data in a LOTUS 1-2-3 file.",
             PromptForm::Plain);
  writeExportFile(devices, state);
  return false;
}

}  // namespace

void runPlottingPhase(Devices& devices, AnalysisState& state) {
  showLine(devices.screen, "You may need to switch from the digitizer to the plotter.");
  showLine(devices.screen, "The plotter will need pens in both the 1st and 2cd slots.");
  waitForEnter(devices);

  // The window is known before the port changes hands, so a window that
  // cannot be held ends the run with the tablet still on the line.
  const PlotWindow pumpWindow = pumpCardWindow(state);
  const PlotPageParameters pumpCard = pumpCardPlot(state, pumpWindow);
  if (!sheetCanBeDrawn(devices, state, pumpCard)) return;
  plotSheet(devices.channel, pumpCard);

  clearScreen(devices.screen);
  showLine(devices.screen, "Reload plotter paper to plot Torque Curve.");
  waitForEnter(devices);
  const PlotWindow torqueWindow = torqueCurveWindow(state);
  const PlotPageParameters torqueCurve = torqueCurvePlot(state, torqueWindow);
  if (!sheetCanBeDrawn(devices, state, torqueCurve)) return;
  plotSheet(devices.channel, torqueCurve);

  changeDirectory(devices.drive, "c:\\wells\\files", Location::PlotProgramDirectory);
  closeChannel(devices.channel);
}

}  // namespace pumpcard
