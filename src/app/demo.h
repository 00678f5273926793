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
/// and its card, as `pumpcard analyse` reads them.
struct DemoDigitalWell {
  std::string name;
  std::string wellFile;
  std::string card;
};

/// The three example wells the demo analyses from their digital cards.
const std::vector<DemoDigitalWell>& bundledDigitalWells();

/// The answers of the file branch turned into those of the plotter branch:
/// "y" to the plotter question and Enter at its two prompts.
std::string plotterBranchAnswers(const std::string& fileBranchAnswers);

/// Runs the demo in a new folder of the current directory and names the
/// folder and its files at the end; returns the exit status.
int runDemo(const CommandLine& options);

}  // namespace pumpcard
