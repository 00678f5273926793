/*
 * Reads a plotter's byte stream one character at a time and records what it would draw as strokes
 * and labels on sheets. A small state machine in feedPlotter collects a two-letter mnemonic, then
 * either its parameters or a label's text; carryOut or drawLabel then acts on the settings and the
 * current sheet. All progress is kept in the HpglInterpreter, so input may be split anywhere, even
 * inside a number. Instructions that cannot be read are noted as complaints and dropped, and
 * reading goes on. After the last byte flushPlotter must be called, or a final instruction without
 * a terminator is not carried out.
 */
#include "emulated/hpgl_interpreter.h"

#include <cmath>
#include <initializer_list>

namespace pumpcard {
namespace {

// A label runs up to this byte, so its text may hold semicolons, commas and line ends.
constexpr char kEndOfLabel = '\x03';

// These tests cover ASCII only, so they do not depend on the locale and do not take bytes of UTF-8
// letters for letters.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n' || c == '\t'; }

/// The instruction as received, with its control characters made visible.
std::string visible(std::string_view text) {
  // Bytes are compared as unsigned, because those of UTF-8 letters are negative where char is
  // signed and would otherwise be shown as control characters.
  std::string shown;
  for (char c : text) {
    if (c == '\r') shown += "<CR>";
    else if (c == '\n') shown += "<LF>";
    else if (static_cast<unsigned char>(c) < 32) shown.append("<").append(std::to_string(static_cast<int>(c))).append(">");
    else shown += c;
  }
  return shown;
}

void complain(HpglInterpreter& plotter, const std::string& what) {
  // Before any sheet exists a complaint counts for sheet 1, the one that will be made next.
  const std::size_t sheet = plotter.sheets.empty() ? 1 : plotter.sheets.size();
  plotter.complaints.push_back("sheet " + std::to_string(sheet) + ": " + what);
}

// Drawing may come before any IN, so the first sheet is made on demand.
PlotterSheet& currentSheet(HpglInterpreter& plotter) {
  if (plotter.sheets.empty()) plotter.sheets.emplace_back();
  return plotter.sheets.back();
}

/// A plotter parameter: optional sign, digits, optional point and digits,
/// at least one digit.
bool isPlainNumber(std::string_view token) {
  // "-.5" and "5." pass; ".", "1-2" and "1E5" do not.
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < token.size() && isDigit(token[i])) ++i, ++digits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && isDigit(token[i])) ++i, ++digits;
  }
  return digits > 0 && i == token.size();
}

/// The largest parameter the plotter takes; beyond it a coordinate would leave
/// any paper and the arithmetic of its scaling behind.
constexpr double kLargestParameter = 1073741823;

/// The parameters as numbers; the first token that is not a plain number in
/// the plotter's range is left in `unread` and the result is false.
bool readParameters(std::string_view text, std::vector<double>& values, std::string& unread) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isSeparator(text[i])) ++i;
    // Only separators were left. A run of them counts as one, so "1,,2" gives two parameters.
    if (i == start) break;
    const std::string token(text.substr(start, i - start));
    // The form is checked first because stod throws on text that is no number. The limit also
    // keeps later casts of a pen or line type within int.
    if (!isPlainNumber(token) || std::fabs(std::stod(token)) > kLargestParameter) {
      unread = token;
      return false;
    }
    values.push_back(std::stod(token));
  }
  return true;
}

bool countIsOneOf(std::size_t count, std::initializer_list<std::size_t> allowed) {
  for (std::size_t a : allowed) {
    if (count == a) return true;
  }
  return false;
}

// With P1 at 1000, P2 at 9000 and a user range of 0 to 100, x = 25 lands at 3000. Values outside
// the range are carried on along the same line, not clipped. The divisors cannot be 0 while
// `scaled` is set by SC, which refuses equal limits.
PlotterPoint toPlotterUnits(const PlotterSettings& s, double x, double y) {
  if (!s.scaled) return {x, y};
  return {s.p1.x + (x - s.userXMin) * (s.p2.x - s.p1.x) / (s.userXMax - s.userXMin),
          s.p1.y + (y - s.userYMin) * (s.p2.y - s.p1.y) / (s.userYMax - s.userYMin)};
}

// The percentage is of the diagonal from P1 to P2: for sides of 3000 and 4000 units, 4 percent
// gives 200 units.
double patternLength(const PlotterSettings& s) {
  return s.patternPercent / 100 * std::hypot(s.p2.x - s.p1.x, s.p2.y - s.p1.y);
}

/// The pen goes to `to`, drawing on the way when it is down and holds ink.
void penTo(HpglInterpreter& plotter, PlotterPoint to) {
  PlotterSettings& s = plotter.settings;
  if (s.penDown && s.pen != 0) {
    PlotterSheet& sheet = currentSheet(plotter);
    if (!plotter.strokeOpen) {
      // A stroke starts at the old position and copies pen, line type and pattern length at its
      // first move. Code that changes the pen or line type must therefore clear strokeOpen, or
      // later points would join a stroke with the old values.
      sheet.strokes.push_back({s.pen, s.lineType, patternLength(s), {s.position}});
      plotter.strokeOpen = true;
    }
    sheet.strokes.back().points.push_back(to);
  }
  s.position = to;
}

/// A separate short line through the pen position; the pen comes back to it.
void drawTick(HpglInterpreter& plotter, PlotterPoint from, PlotterPoint to) {
  const PlotterSettings& s = plotter.settings;
  // The tick becomes the last stroke on the sheet, and penTo appends to the last one; without
  // closing the open stroke the next move would lengthen the tick.
  plotter.strokeOpen = false;
  if (s.pen != 0) currentSheet(plotter).strokes.push_back({s.pen, 0, 0, {from, to}});
}

void movePairs(HpglInterpreter& plotter, const std::vector<double>& v) {
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    penTo(plotter, toPlotterUnits(plotter.settings, v[i], v[i + 1]));
  }
  // This happens even without any pair, so a bare PU or PD also makes the present position the
  // place a carriage return goes back to.
  plotter.settings.labelLineStart = plotter.settings.position;
}

// Letters step by one and a half times their width and lines by twice the letter height: letters
// 0.2 cm wide advance 0.3 cm.
double cellWidth(const PlotterSettings& s) { return 1.5 * s.characterWidthCm * kPlotterUnitsPerCentimetre; }
double lineHeight(const PlotterSettings& s) { return 2 * s.characterHeightCm * kPlotterUnitsPerCentimetre; }

/// Draws the label text from the pen position, one character cell after the
/// other; a carriage return goes back to the start of the line and a line
/// feed one line down. The pen ends after the last character.
void drawLabel(HpglInterpreter& plotter) {
  PlotterSettings& s = plotter.settings;
  plotter.strokeOpen = false;
  PlotterLabel piece{s.pen, s.position, s.characterWidthCm * kPlotterUnitsPerCentimetre,
                     s.characterHeightCm * kPlotterUnitsPerCentimetre, ""};
  // Stores the run of text so far as one label, unless it is empty, as between a carriage return
  // and a line feed, or no pen is held. It runs before the position jumps, so the callers set the
  // origin once more after the jump.
  auto finishPiece = [&] {
    if (!piece.text.empty() && s.pen != 0) currentSheet(plotter).labels.push_back(piece);
    piece.text.clear();
    piece.origin = s.position;
  };
  for (char c : plotter.labelText) {
    if (c == '\r') {
      finishPiece();
      s.position.x = s.labelLineStart.x;
      piece.origin = s.position;
    } else if (c == '\n') {
      finishPiece();
      s.position.y -= lineHeight(s);
      piece.origin = s.position;
    } else if (static_cast<unsigned char>(c) >= 32) {
      piece.text += c;
      // The bytes after the first of a UTF-8 letter stay in its cell.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) s.position.x += cellWidth(s);
    }
  }
  finishPiece();
}

void wrongCount(HpglInterpreter& plotter, const std::string& instruction) {
  complain(plotter, "wrong number of parameters: " + instruction);
}

/// Carries out the instruction that has just been ended.
void carryOut(HpglInterpreter& plotter) {
  // The instruction is copied out and the reader reset before anything is judged, so each early
  // return below leaves the reader ready for the next mnemonic.
  const std::string name = plotter.mnemonic;
  const std::string instruction = visible(plotter.mnemonic + plotter.parameters);
  // An E is still pending here only when flushPlotter ends the input right after it, as in "PA1E";
  // it is refused like a full exponent.
  const bool exponent = plotter.exponentSeen || plotter.exponentPending;
  const std::string parameters = plotter.parameters;
  plotter.mnemonic.clear();
  plotter.parameters.clear();
  plotter.exponentSeen = false;
  plotter.exponentPending = false;
  plotter.reading = HpglInterpreter::Reading::Mnemonic;

  if (exponent) {
    complain(plotter, "exponent number not read: " + instruction);
    return;
  }
  std::vector<double> v;
  std::string unread;
  if (!readParameters(parameters, v, unread)) {
    complain(plotter, "parameter " + visible(unread) + " not read: " + instruction);
    return;
  }
  PlotterSettings& s = plotter.settings;
  const std::size_t n = v.size();

  if (name == "IN") {
    if (n != 0) return wrongCount(plotter, instruction);
    // Each IN opens a new sheet. The stroke must be closed with it, because the new sheet has no
    // stroke to append to.
    plotter.sheets.emplace_back();
    s = PlotterSettings{};
    plotter.strokeOpen = false;
  } else if (name == "SP") {
    if (!countIsOneOf(n, {0, 1})) return wrongCount(plotter, instruction);
    // The cast drops decimals, so 2.9 selects pen 2. Pen 0 means no pen: positions still change
    // but nothing is recorded.
    const int pen = n == 0 ? 0 : static_cast<int>(v[0]);
    if (pen < 0 || pen > 8) return complain(plotter, "no such pen: " + instruction);
    s.pen = pen;
    plotter.strokeOpen = false;
  } else if (name == "IP") {
    if (!countIsOneOf(n, {0, 2, 4})) return wrongCount(plotter, instruction);
    const PlotterSettings defaults;
    if (n == 0) {
      s.p1 = defaults.p1;
      s.p2 = defaults.p2;
    } else {
      // The offset is taken before P1 changes, so that with two parameters P2 moves along and the
      // frame keeps its size: from (0,0) and (1000,800), IP200,100 puts P2 at (1200,900).
      const PlotterPoint offset{s.p2.x - s.p1.x, s.p2.y - s.p1.y};
      s.p1 = {v[0], v[1]};
      s.p2 = n == 4 ? PlotterPoint{v[2], v[3]} : PlotterPoint{v[0] + offset.x, v[1] + offset.y};
    }
  } else if (name == "SC") {
    if (!countIsOneOf(n, {0, 4})) return wrongCount(plotter, instruction);
    if (n == 0) {
      s.scaled = false;
    } else if (v[0] == v[1] || v[2] == v[3]) {
      // The previous scaling stays in force.
      complain(plotter, "scaling window without width or height: " + instruction);
    } else {
      s.scaled = true;
      s.userXMin = v[0];
      s.userXMax = v[1];
      s.userYMin = v[2];
      s.userYMax = v[3];
    }
  } else if (name == "PU" || name == "PD" || name == "PA") {
    if (n % 2 != 0) return wrongCount(plotter, instruction);
    // The pen is raised or lowered before the moves, so PU travels without drawing and PD draws
    // from the present position. PA leaves the pen as it is.
    if (name == "PU") {
      s.penDown = false;
      plotter.strokeOpen = false;
    } else if (name == "PD") {
      s.penDown = true;
    }
    movePairs(plotter, v);
  } else if (name == "SI") {
    if (!countIsOneOf(n, {0, 2})) return wrongCount(plotter, instruction);
    const PlotterSettings defaults;
    s.characterWidthCm = n == 0 ? defaults.characterWidthCm : v[0];
    s.characterHeightCm = n == 0 ? defaults.characterHeightCm : v[1];
  } else if (name == "TL") {
    if (!countIsOneOf(n, {0, 1, 2})) return wrongCount(plotter, instruction);
    s.tickInsidePercent = n == 0 ? 0.5 : v[0];
    // A single parameter sets the inner part and leaves no outer part.
    s.tickOutsidePercent = n == 0 ? 0.5 : n == 1 ? 0 : v[1];
  } else if (name == "XT") {
    if (n != 0) return wrongCount(plotter, instruction);
    // Tick lengths are percentages of the frame's height here and of its width in YT: with a
    // height of 8000 units, 0.5 percent is 40 units on that side.
    const double unit = (s.p2.y - s.p1.y) / 100;
    drawTick(plotter, {s.position.x, s.position.y - s.tickOutsidePercent * unit},
             {s.position.x, s.position.y + s.tickInsidePercent * unit});
  } else if (name == "YT") {
    if (n != 0) return wrongCount(plotter, instruction);
    const double unit = (s.p2.x - s.p1.x) / 100;
    drawTick(plotter, {s.position.x - s.tickOutsidePercent * unit, s.position.y},
             {s.position.x + s.tickInsidePercent * unit, s.position.y});
  } else if (name == "CP") {
    if (!countIsOneOf(n, {0, 2})) return wrongCount(plotter, instruction);
    plotter.strokeOpen = false;
    // Without parameters CP acts like a carriage return and line feed. In either form
    // labelLineStart stays, so a carriage return in the next label still goes back to the x of the
    // last move.
    if (n == 0) {
      s.position = {s.labelLineStart.x, s.position.y - lineHeight(s)};
    } else {
      s.position.x += v[0] * cellWidth(s);
      s.position.y += v[1] * lineHeight(s);
    }
  } else if (name == "LT") {
    if (!countIsOneOf(n, {0, 1, 2})) return wrongCount(plotter, instruction);
    plotter.strokeOpen = false;
    s.lineType = n == 0 ? 0 : static_cast<int>(v[0]);
    // With fewer than two parameters the earlier pattern length is kept.
    if (n == 2) s.patternPercent = v[1];
  } else {
    complain(plotter, "instruction not known: " + instruction);
  }
}

// Called once the mnemonic is complete, or with a single letter when no second one follows. Only
// LB takes its text raw; the others collect parameters up to a semicolon or the next letter.
void beginInstruction(HpglInterpreter& plotter) {
  if (plotter.mnemonic == "LB") {
    plotter.reading = HpglInterpreter::Reading::Label;
    plotter.labelText.clear();
  } else {
    plotter.reading = HpglInterpreter::Reading::Parameters;
    plotter.parameters.clear();
  }
}

}  // namespace

// Where a character both ends one thing and begins the next, the state is changed first and the
// same character is fed in again. "PA10,10PD" thus needs no semicolon: the second P carries out
// the PA and then starts the new mnemonic.
void feedPlotter(HpglInterpreter& plotter, char c) {
  using Reading = HpglInterpreter::Reading;
  switch (plotter.reading) {
    case Reading::Label:
      if (c == kEndOfLabel) {
        // Left in place, "LB" would make the next letter the third one, and the test for two
        // letters would not be met.
        plotter.mnemonic.clear();
        drawLabel(plotter);
        plotter.labelText.clear();
        plotter.reading = Reading::Mnemonic;
      } else {
        plotter.labelText += c;
      }
      return;

    case Reading::Mnemonic:
      if (isLetter(c)) {
        plotter.mnemonic += upperCase(c);
        if (plotter.mnemonic.size() == 2) beginInstruction(plotter);
        return;
      }
      if (!plotter.mnemonic.empty()) {
        // One letter and then no second one: an instruction no plotter knows,
        // whose parameters are read with it and dropped with it.
        beginInstruction(plotter);
        feedPlotter(plotter, c);
        return;
      }
      if (c == ';' || isSeparator(c) || static_cast<unsigned char>(c) < 32) return;
      complain(plotter, "character outside an instruction not read: " + visible(std::string(1, c)));
      return;

    case Reading::Parameters:
      // An E after a number may start an exponent or a mnemonic, and the character after it
      // decides. In "PU10,20EA" the A shows that the E was a letter: it is taken off, PU10,20 is
      // carried out and EA begins. In "PA1E5" the 5 marks an exponent, and the whole instruction
      // is refused later.
      if (plotter.exponentPending) {
        plotter.exponentPending = false;
        if (c == '+' || c == '-' || isDigit(c)) {
          plotter.exponentSeen = true;
          plotter.parameters += c;
          return;
        }
        if (isLetter(c)) {
          // The E after the number began the next mnemonic.
          plotter.parameters.pop_back();
          carryOut(plotter);
          plotter.mnemonic.assign(1, 'E');
          feedPlotter(plotter, c);
          return;
        }
        // Neither a number nor a letter follows, so the E spoils the parameters; the character
        // itself is still handled below.
        plotter.exponentSeen = true;
      }
      if (c == ';') {
        carryOut(plotter);
        return;
      }
      if (isLetter(c)) {
        const char last = plotter.parameters.empty() ? ' ' : plotter.parameters.back();
        // Only after a digit or a point is the E in doubt. Anywhere else it ends the instruction
        // like other letters.
        if ((c == 'E' || c == 'e') && (isDigit(last) || last == '.')) {
          plotter.exponentPending = true;
          plotter.parameters += c;
          return;
        }
        carryOut(plotter);
        feedPlotter(plotter, c);
        return;
      }
      plotter.parameters += c;
      return;
  }
}

void feedPlotter(HpglInterpreter& plotter, std::string_view bytes) {
  for (char c : bytes) feedPlotter(plotter, c);
}

void flushPlotter(HpglInterpreter& plotter) {
  // A label without its end byte or a lone first letter is left waiting, and nothing is drawn or
  // reported for it.
  if (plotter.reading == HpglInterpreter::Reading::Parameters) carryOut(plotter);
}

}  // namespace pumpcard
