#include "well/rod_string.h"

#include <cstddef>

#include "base/arithmetic.h"
#include "base/print_items.h"
#include "base/prompted_input.h"

namespace pumpcard {
namespace {

constexpr int16_t kSteel = 1;
constexpr int16_t kFiberglass = 2;

/// Steel rod weights in pounds per foot of the standard diameters. The 1.5
/// inch rod is not listed: its weight comes from the density of steel.
struct SteelRodWeight {
  float diameter;
  long double poundsPerFoot;
};
constexpr SteelRodWeight kSteelRodWeights[] = {
    {1.25f, 4.538L}, {1.125f, 3.676L}, {1.0f, 2.904L}, {0.875f, 2.224L},
    {0.75f, 1.634L}, {0.625f, 1.135L}, {0.5f, 0.726L},
};

/// Weight of one inch of steel rod: the table's weight for a standard rod
/// (its couplings included), matched exactly; the 1.5 in sinker bar and any
/// other diameter (0.88 is how many well records write 7/8) from the steel's
/// density, 533 lb per cubic foot.
long double steelUnitWeight(float diameter, long double pi) {
  for (const SteelRodWeight& entry : kSteelRodWeights) {
    if (diameter == entry.diameter) return entry.poundsPerFoot / 12.0L;
  }
  const long double d = diameter;
  return pi * 533.0L * (d * d) / 6912.0L;
}

}  // namespace

bool isStandardSteelDiameter(float diameter) {
  if (diameter == 1.5f) return true;
  for (const SteelRodWeight& entry : kSteelRodWeights) {
    if (diameter == entry.diameter) return true;
  }
  return false;
}

namespace {

int16_t askSectionCount(Screen& screen, Keyboard& keyboard) {
  // Every later phase reads section 1, so a string needs at least one section.
  for (;;) {
    const int16_t count = promptInt16(screen, keyboard, "Enter number of different rod sections:",
                                      PromptForm::Comma, Location::RodSectionCountEntry);
    if (count >= 1) return count;
    printText(screen, "bad input");
    printLineEnd(screen);
  }
}

int16_t askRodType(Screen& screen, Keyboard& keyboard) {
  for (;;) {
    printLineEnd(screen);
    const int16_t type = promptInt16(screen, keyboard, "Enter rod type (1 = steel, 2 = fiberglass) :",
                                     PromptForm::Comma, Location::RodTypeEntry);
    if (type == kSteel || type == kFiberglass) return type;
    printText(screen, "bad input");
    printLineEnd(screen);
  }
}

void printSection(ReportPrinter& printer, const AnalysisState& state, int i) {
  const std::size_t n = static_cast<std::size_t>(i);
  printText(printer, "       Rod Section Number ");
  printNumber(printer, static_cast<int16_t>(i));
  printLineEnd(printer);
  printText(printer, "         ");
  // The length goes back to feet from the stored inch value.
  printNumber(printer, static_cast<float>(state.RodLength[n] / 12.0L));
  printText(printer, " feet of ");
  printNumber(printer, state.RodDiameter[n]);
  printText(printer, " inch ");
  printText(printer, state.RodType[n] == kFiberglass ? "fiberglass" : "steel");
  printText(printer, " rods.");
  printLineEnd(printer);
  printLineEnd(printer);
}

}  // namespace

void computeRodProperties(AnalysisState& state) {
  const long double pi = state.Pi;
  // The section loops count in int: a 16-bit index would wrap after the
  // largest section count an answer can give (32767) and never end.
  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    const long double d = state.RodDiameter[n];
    if (state.RodType[n] == kFiberglass) {
      state.WaveSpeed[n] = 177270.0f;
      state.ElasticModulus[n] = 7200000.0f;
      // 153 lb per cubic foot
      state.UnitWeight[n] = storeSingle(pi * 153.0L * (d * d) / (144.0L * 4.0L * 12.0L), Location::RodUnitWeight);
    } else {
      state.WaveSpeed[n] = 195600.0f;
      state.ElasticModulus[n] = 30500000.0f;
      state.UnitWeight[n] = storeSingle(steelUnitWeight(state.RodDiameter[n], pi), Location::RodUnitWeight);
    }
    state.RodStiffness[n] = storeSingle((d * d) * pi * state.ElasticModulus[n] / 4.0L, Location::RodStiffness);
    state.SectionWeight[n] =
        storeSingle(static_cast<long double>(state.RodLength[n]) * state.UnitWeight[n], Location::RodSectionWeight);
  }

  // Summed in single precision after every addition, as the stored totals are.
  state.TotalRodWeight = 0.0f;
  state.TotalRodVolume = 0.0f;
  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    const long double d = state.RodDiameter[n];
    state.TotalRodVolume = storeSingle(
        state.TotalRodVolume + state.RodLength[n] * ((d * d) * pi / 4.0L), Location::RodTotalVolume);
    state.TotalRodWeight =
        storeSingle(static_cast<long double>(state.TotalRodWeight) + state.SectionWeight[n], Location::RodTotalWeight);
  }
}

void enterRodString(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;
  Keyboard& keyboard = devices.keyboard;
  ReportPrinter& printer = devices.printer;

  state.SectionCount = askSectionCount(screen, keyboard);
  sizeRodTables(state, state.SectionCount);
  printText(printer, "     Rod String Data");
  printLineEnd(printer);
  printLineEnd(printer);
  printLineEnd(printer);
  state.TotalRodLength = 0.0f;
  printLineEnd(screen);
  printText(screen, "Enter rod data top to bottom.");
  printLineEnd(screen);
  printLineEnd(screen);

  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    printLineEnd(screen);
    printText(screen, "Rod section number");
    printZone(screen);
    printNumber(screen, static_cast<int16_t>(i));
    printLineEnd(screen);
    printLineEnd(screen);

    state.RodDiameter[n] = promptSingle(screen, keyboard, "Enter diameter of this rod section #.### in :",
                                        PromptForm::Comma, Location::RodDiameterEntry);
    printLineEnd(screen);
    state.RodLength[n] = promptSingle(screen, keyboard, "enter length of this rod section - ft :",
                                      PromptForm::Comma, Location::RodLengthEntry);
    // The total is the depth of the pump in feet; the section keeps inches.
    state.TotalRodLength =
        storeSingle(static_cast<long double>(state.TotalRodLength) + state.RodLength[n], Location::RodTotalLength);
    state.RodLength[n] = storeSingle(12.0L * state.RodLength[n], Location::RodLengthInInches);

    state.RodType[n] = askRodType(screen, keyboard);
    printSection(printer, state, i);
  }

  printSeparator(printer);
  printLineEnd(printer);
  state.Pi = 3.1415926f;
  state.Res = 5.0f;
  state.MinimumRemainder = 12.0f;
  computeRodProperties(state);
}

}  // namespace pumpcard
