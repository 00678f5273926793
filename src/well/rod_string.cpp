/*
 * Fills the 1-based rod tables of the analysis state, either from the operator's answers or from a
 * well record, and writes the report block that describes them. Both paths run the same sequence:
 * open the block and size the tables, store and print each section from the top down, then close
 * the block, which sets the shared constants and derives the rod properties. The order matters,
 * because storing needs sized tables and a zeroed total length, and the derivation needs every
 * section in place. Two converters carry the tables to and from the 0-based vectors of the typed
 * functions.
 */
#include "well/rod_string.h"

#include <cstddef>

#include "base/arithmetic.h"
#include "base/print_items.h"
#include "base/prompted_input.h"
#include "well/constants.h"
#include "well/rod_properties.h"

namespace pumpcard {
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

// Slot 0 of the state's tables is skipped, so section i lands at index i - 1: with two sections,
// slots 1 and 2 become entries 0 and 1.
std::vector<RodEntry> rodEntriesOf(const AnalysisState& state) {
  std::vector<RodEntry> entries;
  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    entries.push_back({state.RodDiameter[n], state.RodLength[n], state.RodType[n]});
  }
  return entries;
}

// Only copies what the state holds and calculates nothing, so the result is current only if
// computeRodProperties ran after the last change to the sections.
RodProperties rodPropertiesOf(const AnalysisState& state) {
  RodProperties properties;
  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    properties.sections.push_back({state.ElasticModulus[n], state.WaveSpeed[n], state.UnitWeight[n],
                                   state.RodStiffness[n], state.SectionWeight[n]});
  }
  properties.totalWeight = state.TotalRodWeight;
  properties.totalVolume = state.TotalRodVolume;
  return properties;
}

// The calculation works on a copy of the table, and its results are written back beside the
// inputs. `Pi` and all sections up to SectionCount must be set beforehand.
void computeRodProperties(AnalysisState& state) {
  const RodProperties properties = rodProperties(rodEntriesOf(state), state.Pi);
  for (int i = 1; i <= state.SectionCount; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    const RodSectionProperties& section = properties.sections[n - 1];
    state.ElasticModulus[n] = section.elasticModulus;
    state.WaveSpeed[n] = section.waveSpeed;
    state.UnitWeight[n] = section.unitWeight;
    state.RodStiffness[n] = section.stiffness;
    state.SectionWeight[n] = section.weight;
  }
  state.TotalRodWeight = properties.totalWeight;
  state.TotalRodVolume = properties.totalVolume;
}

void beginRodString(ReportPrinter& printer, AnalysisState& state, int16_t sectionCount) {
  state.SectionCount = sectionCount;
  sizeRodTables(state, state.SectionCount);
  printText(printer, "     Rod String Data");
  printLineEnd(printer);
  printLineEnd(printer);
  printLineEnd(printer);
  // Each stored section adds to this sum, so without the reset a second string would start from
  // the length of the first.
  state.TotalRodLength = 0.0f;
}

// Not repeatable for one section, since every call adds to the total: 2000 ft then 1900 ft leaves
// 3900 ft in the total, with 24000 and 22800 in the length table.
void storeRodSection(AnalysisState& state, int i, float diameterIn, float lengthFt, int16_t type) {
  const std::size_t n = static_cast<std::size_t>(i);
  const RodEntry entry = rodEntry(diameterIn, lengthFt, type, state.TotalRodLength);
  state.RodDiameter[n] = entry.diameterIn;
  state.RodLength[n] = entry.lengthIn;
  state.RodType[n] = entry.type;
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
  // Any code other than kFiberglass prints as steel, so the type must be stored before this runs.
  printText(printer, state.RodType[n] == kFiberglass ? "fiberglass" : "steel");
  printText(printer, " rods.");
  printLineEnd(printer);
  printLineEnd(printer);
}

void endRodString(ReportPrinter& printer, AnalysisState& state) {
  printSeparator(printer);
  printLineEnd(printer);
  // Has to come before computeRodProperties, which passes this value on to the calculation.
  state.Pi = kStoredPi;
  state.Res = 5.0f;
  state.MinimumRemainder = 12.0f;
  computeRodProperties(state);
}

void enterRodStringOf(ReportPrinter& printer, AnalysisState& state, const std::vector<RodSection>& rods) {
  // The count narrows to 16 bits here, hence the limit of 32767 sections.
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

  // The count is asked while the argument is evaluated, so nothing reaches the report until a
  // valid count is given.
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
    // Replaces the placeholder type 0 stored above, before the section is printed from the table.
    state.RodType[static_cast<std::size_t>(i)] = askRodType(screen, keyboard);
    printRodSection(printer, state, i);
  }
  endRodString(printer, state);
}

}  // namespace pumpcard
