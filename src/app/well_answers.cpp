#include "app/well_answers.h"

#include "base/prompted_input.h"
#include "well/rod_string.h"

namespace pumpcard {

std::vector<std::string> dialogueAnswers(const Well& well, double strokesPerMinute, double strokeLengthIn) {
  std::vector<std::string> answers;
  answers.push_back(std::to_string(well.rods.size()));
  for (const RodSection& rod : well.rods) {
    answers.push_back(typedNumber(rod.diameterIn));
    answers.push_back(typedNumber(rod.lengthFt));
    answers.push_back(rod.material == RodMaterial::Fiberglass ? "2" : "1");
  }
  // Without a standing valve test the gravity is asked for at once; with one
  // the program asks whether to enter it or calculate it from the test.
  if (well.standingValveLb != 0) answers.push_back(well.fluidGravity ? "y" : "n");
  if (well.fluidGravity) answers.push_back(typedNumber(*well.fluidGravity));
  answers.push_back(typedNumber(well.damping));
  answers.push_back(typedNumber(strokesPerMinute));
  answers.push_back(typedNumber(strokeLengthIn));
  answers.push_back(typedNumber(well.plungerDiameterIn));
  answers.push_back(typedNumber(well.tubingHeadPressurePsi));
  return answers;
}

std::string wellAnswerText(const Well& well, long peakLoad, long minimumLoad, double cardStroke,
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
