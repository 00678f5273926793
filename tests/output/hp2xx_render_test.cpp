// The plotter stream read by an independent HP-GL interpreter, Debian's
// hp2xx. Debian's hp2xx 3.4.4 misreads a lower-case mnemonic that follows an
// instruction with optional parameters (real plotters take either case), so
// the stream is given to it with its mnemonics in upper case; label texts, up
// to their ETX, are left as they are.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/known_card.h"
#include "output/plot_page.h"
#include "output/pump_card_plot.h"
#include "output/torque_curve_plot.h"
#include "support/installed_tool.h"
#include "support/temporary_drive.h"

namespace pumpcard {
namespace {

namespace fs = std::filesystem;

std::string withUpperCaseMnemonics(const std::string& stream) {
  std::string out;
  bool inLabel = false;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    char c = stream[i];
    if (inLabel) {
      inLabel = c != '\x03';
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      inLabel = c == 'B' && !out.empty() && out.back() == 'L';
    }
    out += c;
  }
  return out;
}

struct Rendering {
  int status = -1;
  std::string log;
};

/// hp2xx's verdict on one sheet, rendered to a PNG picture.
Rendering renderWithHp2xx(const std::string& stream, const fs::path& folder, const std::string& name) {
  const fs::path input = folder / (name + ".hpgl");
  const fs::path picture = folder / (name + ".png");
  const fs::path log = folder / (name + ".log");
  std::ofstream(input, std::ios::binary) << stream;
  // hp2xx keeps the picture's name in a fixed buffer that a long scratch
  // path overruns, so it runs in the folder on the bare names.
  std::ostringstream command;
  command << "cd '" << folder.string() << "' && hp2xx -m png -f '" << name << ".png' '" << name << ".hpgl' >'" << name
          << ".log' 2>&1";
  Rendering result;
  result.status = std::system(command.str().c_str());
  std::ifstream in(log);
  result.log.assign(std::istreambuf_iterator<char>(in), {});
  if (result.status == 0 && (!fs::exists(picture) || fs::file_size(picture) == 0)) result.status = -2;
  return result;
}

struct Hp2xx : ::testing::Test {
  void SetUp() override {
    ASSERT_TOOL_INSTALLED("hp2xx", "hp2xx");
  }
  testsupport::TemporaryDrive disk;
};

TEST_F(Hp2xx, ReadsBothSheetsWithoutComplaint) {
  const AnalysisState state = testsupport::knownCard();
  const std::string sheets[] = {plotPage(pumpCardPlot(state, pumpCardWindow(state))),
                                plotPage(torqueCurvePlot(state, torqueCurveWindow(state)))};
  int number = 0;
  for (const std::string& sheet : sheets) {
    const Rendering r = renderWithHp2xx(withUpperCaseMnemonics(sheet), disk.root, "sheet" + std::to_string(++number));
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_NE(r.log.find("HPGL command(s) ignored: 0"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Unexpected event(s):  0"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("Error"), std::string::npos) << r.log;
  }
}

TEST_F(Hp2xx, WouldNotReadTheExponentForm) {
  // The check above can fail: the form the plotter line no longer carries.
  const Rendering r = renderWithHp2xx("IN;SP1;IP2000,2000,8750,6250;SC0,10,0,10;PU1,1;PD 5E-002 , 2 ;SP0;",
                                      disk.root, "exponent");
  EXPECT_NE(r.log.find("Error"), std::string::npos) << r.log;
}

}  // namespace
}  // namespace pumpcard
