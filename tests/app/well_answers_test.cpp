/*
 * Compares the answers generated from a well description with texts known in advance. Wells come
 * either from the example files through exampleWell() or are filled in by hand, and are then
 * changed field by field to reach the other branches of the dialogue. The answers depend on
 * position, so one left out or added shifts all that follow.
 */
#include "app/well_answers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/prompted_input.h"
#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";

// A file that cannot be read is reported with its error and gives an empty Well, so the record is
// not dereferenced; ASSERT cannot be used in a function that returns a value.
Well exampleWell(const char* name) {
  const InputReading<Well> reading = readWellFile(kExamples / name / "well.toml", CardKey::Optional);
  EXPECT_TRUE(reading.ok()) << inputErrorText(reading.error);
  return reading.ok() ? *reading.record : Well{};
}

TEST(WellAnswers, TheExamplesHandWrittenAnswersComeOutOfTheirWellFiles) {
  // The answer files of the examples were written in the order of the
  // dialogue; their well files give them back line for line.
  const struct {
    const char* name;
    long peak;
    long minimum;
    const char* exportFile;
  } examples[] = {
      {"steel-normal", 13700, 4900, "steel.prn"},
      {"tapered-fiberglass", 10900, 3000, "fiber.prn"},
      {"fluid-pound", 19400, 7300, "pound.prn"},
  };
  for (const auto& example : examples) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(wellAnswerText(exampleWell(example.name), example.peak, example.minimum, 0,
                             AnswerEnding{false, example.exportFile}),
              testsupport::readWholeFile(kExamples / example.name / "answers.txt"));
  }
}

TEST(WellAnswers, WithoutAStandingValveTestTheGravityIsAskedDirectlyAndThePlotterMayBeChosen) {
  Well well = exampleWell("steel-normal");
  well.standingValveLb = 0;
  well.fluidGravity = 0.95;
  well.strokeLengthIn.reset();  // the card's stroke is answered
  const std::string answers = wellAnswerText(well, 11900, 6600, 85.5, AnswerEnding{true, ""});
  // Only this stretch is compared. The gravity 0.95 follows the last rod's material directly, with
  // no y or n before it.
  EXPECT_NE(answers.find("\n0\n9180\n2\n0.875\n2000\n1\n0.75\n2600\n1\n0.95\n0.1\n8.5\n85.5\n1.5\n100\ny\n\n\n"),
            std::string::npos)
      << answers;
}

TEST(DialogueAnswers, AreTheOperatorsAnswersInTheProgramsOrder) {
  Well well;
  well.rods = {{0.875, 2000, RodMaterial::Steel}, {1.0, 3750, RodMaterial::Fiberglass}};
  well.damping = 0.1;
  well.plungerDiameterIn = 1.5;
  well.tubingHeadPressurePsi = 100;
  well.standingValveLb = 5000;
  // The number of rods comes first, then diameter, length and material (1 steel, 2 fiberglass) for
  // each. Two rods fill places 0 to 6, so the gravity question is at index 7.
  EXPECT_EQ(dialogueAnswers(well, 8.5, 86),
            (std::vector<std::string>{"2", "0.875", "2000", "1", "1", "3750", "2", "n", "0.1", "8.5", "86", "1.5", "100"}));
  well.fluidGravity = 1.02;
  EXPECT_EQ(dialogueAnswers(well, 8.5, 86)[7], "y");
  EXPECT_EQ(dialogueAnswers(well, 8.5, 86)[8], "1.02");
  well.standingValveLb = 0;  // no test to calculate from: the gravity is asked at once
  EXPECT_EQ(dialogueAnswers(well, 8.5, 86)[7], "1.02");
  EXPECT_EQ(typedNumber(1e-5), "1E-05");
  // The sum is not the double nearest to 0.3, and all 17 digits are needed to read the same value
  // back.
  EXPECT_EQ(typedNumber(0.1 + 0.2), "0.30000000000000004");
}

}  // namespace
}  // namespace pumpcard
