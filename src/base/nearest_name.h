#pragma once
// The nearest known name to a mistyped one, to answer a typo with a
// suggestion ("did you mean `plunger_diameter_in`?") wherever a key, a
// command or a condition is looked up by name.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace pumpcard {

/// The edits (a letter put in, left out, changed, or two neighbours swapped)
/// that turn `a` into `b`, letters compared without case and with '-' the
/// same as '_'. "analyze" -> "analyse": 1; "pulnger" -> "plunger": 1.
std::size_t nameDistance(std::string_view a, std::string_view b);

/// The known name nearest to `typed`, when it is near enough to be what was
/// meant: at most 1 + (letters typed) / 4 edits, at most 5. Of names equally
/// near, the first in `known` wins; a name typed exactly as a known one is
/// its own answer; failing that, a known name that is the typed one and a
/// unit after "_" ("pitman" -> "pitman_in"). "plunger_diam_in" among the well
/// keys -> "plunger_diameter_in"; "xyz" -> nothing.
std::optional<std::string_view> nearestName(std::string_view typed,
                                            const std::vector<std::string_view>& known);

}  // namespace pumpcard
