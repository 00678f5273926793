#include "app/well_answers.h"

#include "digital/card_analysis.h"

namespace pumpcard {

std::string wellAnswerText(const WellFile& well, long peakLoad, long minimumLoad, double cardStroke,
                           const AnswerEnding& ending) {
  std::string text = well.name + "\ny\n" + std::to_string(peakLoad) + "\n" + std::to_string(minimumLoad) + "\n" +
                     std::to_string(well.travellingValveLb) + "\n" + std::to_string(well.standingValveLb) + "\n" +
                     std::to_string(well.counterbalanceLb) + "\n";
  for (const std::string& answer :
       dialogueAnswers(well, well.strokesPerMinute.value_or(0), well.strokeLengthIn.value_or(cardStroke))) {
    text += answer + "\n";
  }
  // The plotter branch waits for Enter before each of its two sheets; the
  // file branch takes the file name and an Enter to return to the system.
  text += ending.plotter ? "y\n\n\n" : "n\n" + ending.exportFile + "\n\n";
  return text;
}

}  // namespace pumpcard
