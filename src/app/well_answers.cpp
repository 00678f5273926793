#include "app/well_answers.h"

#include <cstdlib>
#include <sstream>

namespace pumpcard {
namespace {

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/// A decimal number as an answer reads it, written whole (no trailing junk).
bool isNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

}  // namespace

WellReading readWellFile(std::istream& text) {
  WellReading reading;
  WellAnswers& well = reading.well;
  struct NumberKey {
    const char* key;
    std::string* value;
  };
  const NumberKey numbers[] = {
      {"travelling-valve", &well.travellingValve}, {"standing-valve", &well.standingValve},
      {"counterbalance", &well.counterbalance},    {"gravity", &well.gravity},
      {"damping", &well.damping},                  {"strokes-per-minute", &well.strokesPerMinute},
      {"stroke-length", &well.strokeLength},       {"plunger", &well.plunger},
      {"tubing-pressure", &well.tubingPressure},
  };
  int lineNumber = 0;
  for (std::string line; std::getline(text, line);) {
    ++lineNumber;
    const std::string content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const std::size_t colon = content.find(':');
    if (colon == std::string::npos) {
      reading.error = where + "expected \"key: value\"";
      return reading;
    }
    const std::string key = trimmed(content.substr(0, colon));
    const std::string value = trimmed(content.substr(colon + 1));
    bool known = false;
    for (const NumberKey& number : numbers) {
      if (key != number.key) continue;
      known = true;
      if (!isNumber(value)) {
        reading.error = where + key + " is not a number: " + value;
        return reading;
      }
      *number.value = value;
    }
    if (known) continue;
    if (key == "name") {
      well.name = value;
    } else if (key == "export") {
      well.exportFile = value;
    } else if (key == "plotter") {
      well.plotter = value == "y" || value == "Y";
    } else if (key == "rod") {
      std::istringstream fields(value);
      std::string diameter, length, type, more;
      fields >> diameter >> length >> type;
      if (!isNumber(diameter) || !isNumber(length) || (type != "1" && type != "2") || (fields >> more)) {
        reading.error = where + "expected \"rod: diameter length type\" (in, ft, 1 steel or 2 fiberglass)";
        return reading;
      }
      well.rods.push_back(diameter + "\n" + length + "\n" + type);
    } else {
      reading.error = where + "unknown key " + key;
      return reading;
    }
  }
  std::string missing;
  auto need = [&](const std::string& value, const char* key) {
    if (value.empty() && missing.empty()) missing = key;
  };
  need(well.name, "name");
  need(well.travellingValve, "travelling-valve");
  need(well.standingValve, "standing-valve");
  need(well.counterbalance, "counterbalance");
  need(well.strokesPerMinute, "strokes-per-minute");
  need(well.plunger, "plunger");
  need(well.tubingPressure, "tubing-pressure");
  if (!well.plotter) need(well.exportFile, "export");
  if (well.rods.empty() && missing.empty()) missing = "rod";
  // Without a standing valve test the gravity cannot be calculated.
  if (std::strtod(well.standingValve.c_str(), nullptr) == 0) need(well.gravity, "gravity");
  if (!missing.empty()) reading.error = "the well file has no " + missing + " line";
  return reading;
}

std::string wellAnswerText(const WellAnswers& well, long peakLoad, long minimumLoad, double cardStroke) {
  std::ostringstream answers;
  answers << well.name << "\ny\n" << peakLoad << "\n" << minimumLoad << "\n"
          << well.travellingValve << "\n" << well.standingValve << "\n" << well.counterbalance << "\n"
          << well.rods.size() << "\n";
  for (const std::string& rod : well.rods) answers << rod << "\n";
  if (std::strtod(well.standingValve.c_str(), nullptr) != 0) answers << (well.gravity.empty() ? "n\n" : "y\n");
  if (!well.gravity.empty()) answers << well.gravity << "\n";
  answers << well.damping << "\n" << well.strokesPerMinute << "\n";
  if (well.strokeLength.empty()) {
    answers << cardStroke << "\n";
  } else {
    answers << well.strokeLength << "\n";
  }
  answers << well.plunger << "\n" << well.tubingPressure << "\n";
  if (well.plotter) {
    answers << "y\n\n\n";
  } else {
    answers << "n\n" << well.exportFile << "\n\n";
  }
  return answers.str();
}

}  // namespace pumpcard
