#pragma once
// Drive C of the machine, standing on a folder of the host.
// (Placeholder of the program spine; the export phase fills it in.)

#include <string>

namespace pumpcard {

struct DosDrive {
  std::string root;              ///< host folder that stands for "c:\"
  std::string currentDirectory;  ///< current directory of drive C, e.g. "\123\files"
};

}  // namespace pumpcard
