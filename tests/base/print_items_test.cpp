/*
 * Checks the column arithmetic for printed items first on its own, then through the print
 * functions. An item starts a new line if it would pass column 80, and a zone fills with blanks up
 * to the next multiple of 14. The printer tests write to a device held in memory and compare both
 * the bytes and the column kept in ReportPrinter, which carries over from one print to the next.
 * The last test applies the same rules to a Screen.
 */
#include "base/print_items.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fault.h"
#include "platform/file_printer.h"

namespace pumpcard {
namespace {

// The sum may reach 80 but not pass it: 75 + 8 is 83 and breaks, 75 + 5 is exactly 80 and stays.
TEST(LineWidth, AnItemThatWouldPassColumn80StartsANewLine) {
  EXPECT_TRUE(itemNeedsNewLine(75, 8));
  EXPECT_FALSE(itemNeedsNewLine(75, 5));
  EXPECT_FALSE(itemNeedsNewLine(0, 200));  // a long item at the start of a line stays there
}

TEST(PrintZones, AdvanceToTheNextZoneOrEndTheLine) {
  // Zones begin at columns 0, 14, 28, 42 and 56, so column 23 needs 28 - 23 = 5 blanks. A column
  // already on a zone start moves a full zone on.
  EXPECT_EQ(zoneAdvanceBlanks(0), 14);
  EXPECT_EQ(zoneAdvanceBlanks(23), 5);
  EXPECT_EQ(zoneAdvanceBlanks(42), 14);
  EXPECT_EQ(zoneAdvanceBlanks(55), 1);
  EXPECT_EQ(zoneAdvanceBlanks(56), -1);  // column 70 would leave less than a zone
}

TEST(ReportPrinterText, ALetterOutsideAsciiIsOneColumn) {
  MemoryPrinter device;
  ReportPrinter printer{&device, 0};
  std::string umlauts;
  for (int i = 0; i < 85; ++i) umlauts += "\xC3\xB6";
  printText(printer, umlauts);
  // 80 letters of two bytes each fill the line; the printer ends it itself.
  EXPECT_EQ(device.printed, umlauts.substr(0, 160) + "\r\n" + umlauts.substr(160));
  // 85 letters less the 80 of the first line leave 5, although 10 bytes were written.
  EXPECT_EQ(printer.column, 5);
  printText(printer, std::string(74, 'a'));  // 79 columns: still fits
  EXPECT_EQ(printer.column, 79);
}

TEST(ReportPrinterText, EndsTheLineItselfAtThe80thCharacter) {
  MemoryPrinter device;
  ReportPrinter printer{&device, 0};
  printText(printer, std::string(75, 'a'));
  printNumber(printer, int16_t{123});  // " 123 " is 5 characters: ends exactly at column 80
  EXPECT_EQ(device.printed, std::string(75, 'a') + " 123 \r\n");
  EXPECT_EQ(printer.column, 0);

  printText(printer, std::string(75, 'b'));
  printNumber(printer, 1234567.0f);  // 9 characters: a new line first
  // 75 + 9 is 84, so the break comes before the number. The last 13 characters are two b, the line
  // end and the 9 of the number.
  EXPECT_EQ(device.printed.substr(device.printed.size() - 13), "bb\r\n 1234567 ");
}

TEST(ReportPrinterZone, FromColumn23IsFiveBlanks) {
  MemoryPrinter device;
  ReportPrinter printer{&device, 0};
  printText(printer, "      Data saved under:");
  printZone(printer);
  printText(printer, "X");
  EXPECT_EQ(device.printed, "      Data saved under:     X");
}

class RefusingPrinter : public Printer {
 public:
  explicit RefusingPrinter(PrinterStatus status) : status_(status) {}
  PrinterStatus write(std::string_view) override { return status_; }

 private:
  PrinterStatus status_;
};

TEST(ReportPrinterFaults, EachPrinterStateHasItsErrorNumber) {
  const std::pair<PrinterStatus, int16_t> cases[] = {
      {PrinterStatus::OutOfPaper, 27}, {PrinterStatus::NotAnswering, 24}, {PrinterStatus::IoError, 57}};
  for (const auto& [status, number] : cases) {
    RefusingPrinter device(status);
    ReportPrinter printer{&device, 0};
    try {
      printText(printer, "x");
      FAIL() << "no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.errorNumber, number);
    }
  }
}

TEST(ScreenItems, ZoneAdvanceAndWidthRuleUseTheCursorColumn) {
  Screen screen;
  printText(screen, "Rod section number");
  printZone(screen);
  // The text is 18 columns wide, so the zone adds 10 blanks. The number's leading blank then takes
  // column 29 and its digit column 30.
  EXPECT_EQ(screenColumn(screen), 28);  // the number item starts in column 29
  printNumber(screen, int16_t{1});
  EXPECT_EQ(displayCell(screen.display, 1, 30), '1');
}

}  // namespace
}  // namespace pumpcard
