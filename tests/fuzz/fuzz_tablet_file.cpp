// Tablet files: any text is either refused with the line that is wrong, or
// gives a tablet that the digitizer set-up and queries run against until its
// records are used up, a fault of the line ends the run, or the tablet says
// what the program did wrong. A file with DOS line ends reads as the same
// file with plain line feeds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "digitize/digitizer_protocol.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_support.h"
#include "emulated/simulated_tablet.h"
#include "support/test_devices.h"

namespace {

using namespace pumpcard;

bool sameSteps(const TabletScript& a, const TabletScript& b) {
  if (a.steps.size() != b.steps.size()) return false;
  for (std::size_t i = 0; i < a.steps.size(); ++i) {
    if (a.steps[i].kind != b.steps[i].kind || a.steps[i].record != b.steps[i].record) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<TabletScript> script = parseTabletScript(text, &problem);
  if (text.find('\r') == std::string_view::npos) {
    std::string dosProblem;
    const std::optional<TabletScript> dos = parseTabletScript(fuzzing::withDosLineEnds(text), &dosProblem);
    FUZZ_REQUIRE(script.has_value() == dos.has_value());
    if (script) FUZZ_REQUIRE(sameSteps(*script, *dos));
  }
  if (!script) {
    FUZZ_REQUIRE(problem.rfind("line ", 0) == 0);
    return 0;
  }
  std::size_t records = 0;
  for (const TabletStep& step : script->steps) {
    if (step.kind == TabletStep::Kind::Record) {
      FUZZ_REQUIRE(step.record.find('\n') == std::string::npos);
      ++records;
    }
  }

  testsupport::TestDevices bench;
  SimulatedTablet tablet(*script);
  bench.devices.channel.device = &tablet;
  std::size_t queries = 0;
  try {
    setUpDigitizer(bench.devices);
    for (;; ++queries) {
      FUZZ_REQUIRE(queries <= records);
      if (queries == 3) sendTracingCommand(bench.devices);
      queryPoint(bench.devices);
    }
  } catch (const Fault& fault) {
    FUZZ_REQUIRE(fault.errorNumber == error::kDeviceTimeout || fault.errorNumber == error::kDeviceIoError ||
            fault.errorNumber == error::kBufferOverflow || fault.errorNumber == error::kOverflow);
  } catch (const RunEnded& ended) {
    FUZZ_REQUIRE(ended.exitStatus != 0);
  }
  closeChannel(bench.devices.channel);
  return 0;
}
