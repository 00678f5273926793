#pragma once
// Files the program writes are never seen half-written: the bytes go into a
// fresh file beside the target, which is then renamed over it in one step,
// so a reader (or the next run) finds the old file or the whole new one.

#include <filesystem>
#include <string>
#include <string_view>

namespace pumpcard {

/// Writes `bytes` to `path` whole or not at all: into a new file in the same
/// folder (".NAME.part-PID-N", created exclusively), closed, then renamed
/// over `path`. Returns an empty text on success, else one line saying what
/// failed and naming the path ("cannot write out/card.csv: No such file or
/// directory"); then the part file is gone and `path` is as it was. Safe from
/// several threads at once. The data is not forced to the disk (no fsync):
/// a crash of the program never leaves a part file in the target's place,
/// but a crash of the machine may lose the newest files.
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pumpcard
