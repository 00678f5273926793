#include "well/rod_string.h"

#include <cstddef>

#include "base/arithmetic.h"
#include "base/print_items.h"
#include "base/prompted_input.h"
#include "well/constants.h"

namespace pumpcard {
namespace {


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
  return pi * kSteelDensityLbPerCuFt * (d * d) / 6912.0L;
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

}  // namespace

void computeRodProperties(AnalysisState& state) {
  const long double pi = state.Pi;
  // The section loops count in int: a 16-bit index would wrap after the
  // largest section count an answer can give (32767) and never end.
  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    const long double d = state.RodDiameter[n];
    if (state.RodType[n] == kFiberglass) {
      state.WaveSpeed[n] = kFiberglassWaveSpeedInPerS;
      state.ElasticModulus[n] = kFiberglassModulusPsi;
      state.UnitWeight[n] = storeSingle(pi * kFiberglassDensityLbPerCuFt * (d * d) / (144.0L * 4.0L * 12.0L),
                                        Location::RodUnitWeight);
    } else {
      state.WaveSpeed[n] = kSteelWaveSpeedInPerS;
      state.ElasticModulus[n] = kSteelModulusPsi;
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

void beginRodString(ReportPrinter& printer, AnalysisState& state, int16_t sectionCount) {
  state.SectionCount = sectionCount;
  sizeRodTables(state, state.SectionCount);
  printText(printer, "     Rod String Data");
  printLineEnd(printer);
  printLineEnd(printer);
  printLineEnd(printer);
  state.TotalRodLength = 0.0f;
}

void storeRodSection(AnalysisState& state, int i, float diameterIn, float lengthFt, int16_t type) {
  const std::size_t n = static_cast<std::size_t>(i);
  state.RodDiameter[n] = diameterIn;
  // The total is the depth of the pump in feet; the section keeps inches.
  state.TotalRodLength =
      storeSingle(static_cast<long double>(state.TotalRodLength) + lengthFt, Location::RodTotalLength);
  state.RodLength[n] = storeSingle(12.0L * lengthFt, Location::RodLengthInInches);
  state.RodType[n] = type;
}

void printRodSection(ReportPrinter& printer, const AnalysisState& state, int i) {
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

void endRodString(ReportPrinter& printer, AnalysisState& state) {
  printSeparator(printer);
  printLineEnd(printer);
  state.Pi = kStoredPi;
  state.Res = 5.0f;
  state.MinimumRemainder = 12.0f;
  computeRodProperties(state);
}

void enterRodStringOf(ReportPrinter& printer, AnalysisState& state, const std::vector<RodSection>& rods) {
  beginRodString(printer, state, static_cast<int16_t>(rods.size()));
  for (std::size_t k = 0; k < rods.size(); ++k) {
    const RodSection& rod = rods[k];
    const int i = static_cast<int>(k) + 1;
    storeRodSection(state, i, singleAsTyped(rod.diameterIn, Location::RodDiameterEntry),
                    singleAsTyped(rod.lengthFt, Location::RodLengthEntry),
                    rod.material == RodMaterial::Fiberglass ? kFiberglass : kSteel);
    printRodSection(printer, state, i);
  }
  endRodString(printer, state);
}

void enterRodString(Devices& devices, AnalysisState& state) {
  Screen& screen = devices.screen;
  Keyboard& keyboard = devices.keyboard;
  ReportPrinter& printer = devices.printer;

  beginRodString(printer, state, askSectionCount(screen, keyboard));
  printLineEnd(screen);
  printText(screen, "Enter rod data top to bottom.");
  printLineEnd(screen);
  printLineEnd(screen);

  for (int i = 1; i <= state.SectionCount; ++i) {
    printLineEnd(screen);
    printText(screen, "Rod section number");
    printZone(screen);
    printNumber(screen, static_cast<int16_t>(i));
    printLineEnd(screen);
    printLineEnd(screen);

    const float diameter = promptSingle(screen, keyboard, "Enter diameter of this rod section #.### in :",
                                        PromptForm::Comma, Location::RodDiameterEntry);
    printLineEnd(screen);
    const float length = promptSingle(screen, keyboard, "enter length of this rod section - ft :",
                                      PromptForm::Comma, Location::RodLengthEntry);
    // The length's sum and conversion can fault before the type is asked.
    storeRodSection(state, i, diameter, length, 0);
    state.RodType[static_cast<std::size_t>(i)] = askRodType(screen, keyboard);
    printRodSection(printer, state, i);
  }
  endRodString(printer, state);
}

}  // namespace pumpcard
