/*
 * Checks how a typed line becomes values, from the parsing of single items up to complete prompts.
 * The item readers take the next item from an Answer, which keeps the text together with the place
 * reached in it. The prompt functions show a text, collect keys from a scripted keyboard until the
 * line ends, and echo them on the screen. Each prompt uses up one line of the script, so the calls
 * must follow the script's order.
 */
#include "base/prompted_input.h"

#include <gtest/gtest.h>

#include "base/fault.h"
#include "support/test_devices.h"

namespace pumpcard {
namespace {

struct ValueCase {
  const char* typed;
  long double value;
};

TEST(NumberItem, LongestNumericPrefixAndTheRadixForms) {
  // Reading stops at the first character that cannot continue the number: "12,5" gives 12, and
  // "1E" gives 1 because its exponent has no digits. With no number at all the value is 0, not a
  // fault. Ampersand numbers are 16-bit patterns with a sign, so &HFFFF is -1.
  const ValueCase cases[] = {
      {"abc", 0},     {"12,5", 12},   {" 7.5", 7.5L}, {"2.5", 2.5L},  {"", 0},
      {"-3e2", -300}, {"1.5D1", 15},  {"1E", 1},      {"12abc", 12},  {".5", 0.5L},
      {"&H1F", 31},   {"&HFFFF", -1}, {"&O17", 15},   {"&Q17", 15},   {"&B101", 5},
      {"&17", 15},    {"-", 0},       {"+4", 4},
  };
  for (const ValueCase& c : cases) {
    Answer answer{c.typed, 0};
    EXPECT_EQ(readNumberItem(answer), c.value) << '"' << c.typed << '"';
  }
}

TEST(NumberItem, Int16ReceiversRoundHalvesToEvenAndOverflowIsError6) {
  testsupport::TestDevices bench("2.5\n3.5\n750.5\n751.5\n32767.4\n32768\n");
  // Each call takes the next line of the script, so the expectations below depend on its order. A
  // tie goes to the even neighbour: 750.5 gives 750 but 751.5 gives 752. The range counts after
  // rounding, which is why 32767.4 still fits and 32768 does not.
  auto ask = [&] {
    return promptInt16(bench.screen, bench.keyboard, "n", PromptForm::Plain, Location::AnswerToInt16);
  };
  EXPECT_EQ(ask(), 2);
  EXPECT_EQ(ask(), 4);
  EXPECT_EQ(ask(), 750);
  EXPECT_EQ(ask(), 752);
  EXPECT_EQ(ask(), 32767);
  try {
    ask();
    FAIL() << "no overflow";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.errorNumber, 6);
  }
}

TEST(NumberItem, ADecimalAnswerIsRoundedOnceToTheReceivingPrecision) {
  // Just above the midpoint between 1 and the next float: by way of extended
  // precision it would first become the midpoint and then round to even (1).
  const char* justAboveMidpoint = "1.00000005960464477539062500000000001";
  EXPECT_EQ(singleNumberValue(justAboveMidpoint, Location::AnswerToSingle), 1.00000012f);
  EXPECT_EQ(doubleNumberValue(" 7.3", Location::AnswerToDouble), 7.3);
  EXPECT_EQ(singleNumberValue("&HFFFF", Location::AnswerToSingle), -1.0f);
  EXPECT_EQ(singleNumberValue("x", Location::AnswerToSingle), 0.0f);
  // 1E39 is a valid number but lies above the largest float, about 3.4E38, so it faults instead of
  // becoming infinity.
  EXPECT_THROW(singleNumberValue("1E39", Location::AnswerToSingle), Fault);
}

TEST(NumberItem, AnAmpersandNumberOfMoreThan16BitsIsOverflow) {
  // All three are 65536, the smallest value that needs 17 bits, written in base 16, 8 and 2.
  for (const char* typed : {"&H10000", "&O200000", "&B10000000000000000"}) {
    try {
      numberTextValue(typed);
      ADD_FAILURE() << typed;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, 6) << typed;
    }
  }
}

TEST(TextItem, BlanksBeforeAreSkippedAndBlanksAfterKept) {
  Answer answer{"  Well 7 , second", 0};
  EXPECT_EQ(readTextItem(answer), "Well 7 ");
  EXPECT_EQ(readTextItem(answer), "second");
  // Reading past the last item gives an empty text and no fault.
  EXPECT_EQ(readTextItem(answer), "");
}

TEST(PromptedInput, PlainFormShowsQuestionMarkAndTheAnswerIsEchoed) {
  testsupport::TestDevices bench("y\nname\n");
  promptText(bench.screen, bench.keyboard, "Correct", PromptForm::Plain);
  promptText(bench.screen, bench.keyboard, "Enter Well Name: ", PromptForm::Comma);
  EXPECT_EQ(bench.transcript(), "Correct? y\nEnter Well Name: name\n");
}

TEST(PromptedInput, LineEditorKeys) {
  // Backspace takes back one character, Escape the whole line, other keys are ignored.
  testsupport::TestDevices bench("abx\bc\nxyz\x1bq\n\x01w\n");
  // The Backspace removes the x before c is typed.
  EXPECT_EQ(promptText(bench.screen, bench.keyboard, "", PromptForm::Comma), "abc");
  EXPECT_EQ(promptText(bench.screen, bench.keyboard, "", PromptForm::Comma), "q");
  EXPECT_EQ(promptText(bench.screen, bench.keyboard, "", PromptForm::Comma), "w");
}

TEST(PromptedInput, LettersOutsideAsciiAreKeptAndTakenBackWhole) {
  // "Förde 3", an o-umlaut taken back with one Backspace, and a broken byte dropped.
  testsupport::TestDevices bench("F\xC3\xB6rde 3\nx\xC3\xB6\by\xFFz\n");
  EXPECT_EQ(promptText(bench.screen, bench.keyboard, "Enter Well Name: ", PromptForm::Comma), "F\xC3\xB6rde 3");
  // The prompt fills columns 1 to 17 and F column 18, so the two-byte letter stands in column 19
  // and r directly after it.
  EXPECT_EQ(displayCell(bench.screen.display, 1, 19), U'\u00F6');  // one cell
  EXPECT_EQ(displayCell(bench.screen.display, 1, 20), U'r');
  EXPECT_EQ(promptText(bench.screen, bench.keyboard, "", PromptForm::Comma), "xyz");
  EXPECT_EQ(bench.transcript().substr(0, 26), "Enter Well Name: F\xC3\xB6rde 3\n");
}

TEST(PromptedInput, AtMost255CharactersAreKept) {
  testsupport::TestDevices bench(std::string(300, 'a') + "\n");
  // The characters past the limit are dropped, and the line end after them still completes the
  // answer.
  EXPECT_EQ(promptText(bench.screen, bench.keyboard, "", PromptForm::Comma).size(), 255u);
}

TEST(PromptedInput, ClosedKeyboardEndsTheRun) {
  testsupport::TestDevices bench("");
  EXPECT_THROW(promptText(bench.screen, bench.keyboard, "x", PromptForm::Plain), RunEnded);
}

}  // namespace
}  // namespace pumpcard
