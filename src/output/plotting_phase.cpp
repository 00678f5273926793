#include "output/plotting_phase.h"

#include <string_view>

#include "base/dos_drive.h"
#include "base/print_items.h"
#include "base/prompted_input.h"
#include "base/serial_channel.h"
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
/// plotter starts from nothing), and the whole page is sent.
void plotSheet(SerialChannel& channel, const PlotPageParameters& parameters) {
  closeChannel(channel);
  openChannel(channel, kPlotterOpenText);
  writeText(channel, plotPage(parameters));
}

}  // namespace

void runPlottingPhase(Devices& devices, AnalysisState& state) {
  showLine(devices.screen, "You may need to switch from the digitizer to the plotter.");
  showLine(devices.screen, "The plotter will need pens in both the 1st and 2cd slots.");
  waitForEnter(devices);

  // The window is known before the port changes hands, so a window that
  // cannot be held ends the run with the tablet still on the line.
  const PlotWindow pumpWindow = pumpCardWindow(state);
  plotSheet(devices.channel, pumpCardPlot(state, pumpWindow));

  clearScreen(devices.screen);
  showLine(devices.screen, "Reload plotter paper to plot Torque Curve.");
  waitForEnter(devices);
  const PlotWindow torqueWindow = torqueCurveWindow(state);
  plotSheet(devices.channel, torqueCurvePlot(state, torqueWindow));

  changeDirectory(devices.drive, "c:\\wells\\files", Location::PlotProgramDirectory);
  closeChannel(devices.channel);
}

}  // namespace pumpcard
