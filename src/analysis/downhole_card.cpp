#include "analysis/downhole_card.h"

#include "analysis/characteristics_solver.h"
#include "analysis/downhole_figures.h"
#include "analysis/time_grid.h"
#include "base/print_items.h"
#include "base/prompted_input.h"

namespace pumpcard {
namespace {

/// The march could not meet RES at some point: the operator gives a new one.
/// The screen is not cleared, so every dialogue stays in view.
void askForNewRes(Devices& devices, AnalysisState& state) {
  printText(devices.screen, "Convergence criteria, RES, too small.");
  printLineEnd(devices.screen);
  printText(devices.screen, "Currently RES in inches is");
  printZone(devices.screen);
  printNumber(devices.screen, state.Res);
  printLineEnd(devices.screen);
  state.Res = promptSingle(devices.screen, devices.keyboard, "Enter new value for RES:", PromptForm::Comma,
                           Location::ResEntry);
}

}  // namespace

void computeDownholeCard(Devices& devices, AnalysisState& state) {
  prepareTimeGrid(devices, state);
  const SurfaceRow surface = saveSurfaceRow(state);
  while (runMarch(state, surface, &devices.screen) == MarchOutcome::RestartRequest) askForNewRes(devices, state);
  reportDownholeFigures(devices.printer, state);
}

}  // namespace pumpcard
