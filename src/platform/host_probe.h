#pragma once
// The host's answers to the start-up checks: the file system and the
// serial devices of this machine.

#include "base/host_probe.h"

namespace pumpcard {

class SystemHostProbe : public HostProbe {
 public:
  PathFacts pathFacts(const std::string& path) override;
  std::vector<std::string> subfolders(const std::string& path) override;
  std::string serialPortProblem(const std::string& path) override;
};

/// The reason of a failed opening of a serial device, as the operator
/// needs it: "no such device", "no permission (...)", "busy (...)", else
/// the system's text.
std::string serialOpenReason(int hostError);

}  // namespace pumpcard
