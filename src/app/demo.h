#pragma once
// The bundled demo: an unattended analysis of an example well on simulated
// devices, once through the spreadsheet export and once through the plotter.

#include <string>
#include <vector>

#include "app/command_line.h"

namespace pumpcard {

/// The example well the demo analyses: its tablet file and the operator's
/// answers through the file branch (the last three answer the plotter
/// question, the file name and "Press enter to return to system.").
struct DemoWell {
  std::string name;
  std::string tabletFile;
  std::string answers;
};

const DemoWell& bundledDemoWell();

/// An example well of the digital-card path: its folder name, its well file
/// and its card, as `pumpcard analyse` reads them, and the pump condition
/// its card was made with, as the diagnosis names it ("full_pump").
struct DemoDigitalWell {
  std::string name;
  std::string wellFile;
  std::string card;
  std::string statedCondition;
};

/// The three example wells the demo analyses from their digital cards.
const std::vector<DemoDigitalWell>& bundledDigitalWells();

/// Each example's stated condition beside pumpcard's call on its card, one
/// line a well, from the rows of the batch's summary.json in the wells'
/// order: "  steel-normal        stated full_pump, pumpcard says full_pump
/// (confidence 1.00)". A row that is missing or failed says so.
std::string statedAndCalledText(const std::vector<DemoDigitalWell>& wells, const std::string& summaryJson);

/// The answers of the file branch turned into those of the plotter branch:
/// "y" to the plotter question and Enter at its two prompts.
std::string plotterBranchAnswers(const std::string& fileBranchAnswers);

/// Runs the demo in a new folder of the current directory and names the
/// folder and its files at the end; returns the exit status.
int runDemo(const CommandLine& options);

}  // namespace pumpcard
