#include "app/well_answers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temporary_folder.h"
#include "support/whole_file.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PUMPCARD_SOURCE_DIR) / "examples";

WellFile exampleWell(const char* name) {
  const InputReading<WellFile> reading = readWellFile(kExamples / name / "well.toml", CardKey::Optional);
  EXPECT_TRUE(reading.ok()) << inputErrorText(reading.error);
  return reading.ok() ? *reading.record : WellFile{};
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
      {"steel-normal", 11900, 6600, "steel.prn"},
      {"tapered-fiberglass", 9600, 4400, "fiber.prn"},
      {"fluid-pound", 17000, 9500, "pound.prn"},
  };
  for (const auto& example : examples) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(wellAnswerText(exampleWell(example.name), example.peak, example.minimum, 0,
                             AnswerEnding{false, example.exportFile}),
              testsupport::readWholeFile(kExamples / example.name / "answers.txt"));
  }
}

TEST(WellAnswers, WithoutAStandingValveTestTheGravityIsAskedDirectlyAndThePlotterMayBeChosen) {
  WellFile well = exampleWell("steel-normal");
  well.standingValveLb = 0;
  well.fluidGravity = 0.95;
  well.strokeLengthIn.reset();  // the card's stroke is answered
  const std::string answers = wellAnswerText(well, 11900, 6600, 85.5, AnswerEnding{true, ""});
  EXPECT_NE(answers.find("\n0\n9180\n2\n0.875\n2000\n1\n0.75\n2600\n1\n0.95\n0.1\n8.5\n85.5\n1.5\n100\ny\n\n\n"),
            std::string::npos)
      << answers;
}

}  // namespace
}  // namespace pumpcard
