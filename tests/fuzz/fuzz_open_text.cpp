// Open texts of the serial channel: any text is either refused (error 64 at
// the opening) or gives settings the port can take, the same settings in
// upper and in lower case.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/serial_channel.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace pumpcard;

// Compares member by member: the three members of `line`, the two output lines and the three
// waits. A setting added to ChannelSettings has to be added here too, or a difference between the
// upper and lower case readings of it goes unnoticed.
bool sameSettings(const ChannelSettings& a, const ChannelSettings& b) {
  return a.line.speed == b.line.speed && a.line.dataBits == b.line.dataBits && a.line.parity == b.line.parity &&
         a.line.stopBits == b.line.stopBits && a.dataTerminalReady == b.dataTerminalReady &&
         a.requestToSend == b.requestToSend && a.clearToSendWait == b.clearToSendWait &&
         a.dataSetReadyWait == b.dataSetReadyWait && a.carrierDetectWait == b.carrierDetectWait;
}

std::string withCase(std::string_view text, int (*change)(int)) {
  std::string changed(text);
  // The cast to unsigned char comes first because toupper and tolower are undefined for negative
  // values other than EOF, and a fuzz byte of 0x80 or more is negative where char is signed.
  for (char& c : changed) c = static_cast<char>(change(static_cast<unsigned char>(c)));
  return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<ChannelSettings> settings = readOpenText(text);
  const std::optional<ChannelSettings> upper = readOpenText(withCase(text, std::toupper));
  const std::optional<ChannelSettings> lower = readOpenText(withCase(text, std::tolower));
  // Has to come before the dereferences below: once the three readings agree on being there,
  // testing `settings` alone covers `upper` and `lower` as well.
  FUZZ_REQUIRE(settings.has_value() == upper.has_value() && settings.has_value() == lower.has_value());
  if (!settings) return 0;
  FUZZ_REQUIRE(sameSettings(*settings, *upper) && sameSettings(*settings, *lower));

  const LineSettings& line = settings->line;
  constexpr int kSpeeds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600};
  FUZZ_REQUIRE(std::find(std::begin(kSpeeds), std::end(kSpeeds), line.speed) != std::end(kSpeeds));
  FUZZ_REQUIRE(line.dataBits >= 5 && line.dataBits <= 8);
  FUZZ_REQUIRE(line.stopBits == 1 || line.stopBits == 2);
  FUZZ_REQUIRE(line.parity == 'N' || line.parity == 'E' || line.parity == 'O');
  FUZZ_REQUIRE(settings->dataTerminalReady);
  // RS leaves clear-to-send unwatched, unless a later CS watches it again.
  const uint16_t wait = overallWait(*settings);
  FUZZ_REQUIRE(wait >= settings->clearToSendWait && wait >= settings->dataSetReadyWait &&
          wait >= settings->carrierDetectWait);
  const int ticks = waitTicks(wait);
  // The wait has 16 bits, so even 65535 must give no more than 1311 ticks, and a wait of 0 still
  // at least one.
  FUZZ_REQUIRE(ticks >= 1 && ticks <= 1311 && ticks % 2 == 1);
  // With 7 data bits the mask is (1 << 7) - 1 = 127, with 8 it is 255.
  FUZZ_REQUIRE(dataMask(line) == (1u << line.dataBits) - 1u);
  return 0;
}
