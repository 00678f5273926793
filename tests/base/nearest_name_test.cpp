/*
 * Tests the edit distance between two names and the suggestion built on it for a mistyped name.
 * The first table fixes what an edit costs, and the second fixes how far a typed name may be from
 * a known one and still get a suggestion.
 */
#include "base/nearest_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pumpcard {
namespace {

TEST(NearestName, CountsEachKindOfEditOnce) {
  const struct {
    const char* a;
    const char* b;
    std::size_t distance;
  } cases[] = {
      {"analyze", "analyse", 1},           // changed
      {"pulnger", "plunger", 1},           // two neighbours swapped
      {"plunger_diam_in", "plunger_diameter_in", 4},  // left out
      {"Pump-Depth_ft", "pump_depth_ft", 0},           // case and '-' as '_'
      {"", "abc", 3},
      {"abc", "", 3},
      {"kitten", "sitting", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(nameDistance(c.a, c.b), c.distance);
    // The distance must not depend on which name was typed and which is known.
    EXPECT_EQ(nameDistance(c.b, c.a), c.distance);
  }
}

TEST(NearestName, SuggestsOnlyWhatIsNearEnoughToBeMeant) {
  const std::vector<std::string_view> known = {"plunger_diameter_in", "pump_depth_ft",
                                               "stroke_length_in", "analyse", "simulate",
                                               "pitman_in"};
  const struct {
    const char* typed;
    const char* nearest;  // nullptr: no suggestion
  } cases[] = {
      {"plunger_diam_in", "plunger_diameter_in"},
      {"plunger_diamter_in", "plunger_diameter_in"},
      {"pump_depth", "pump_depth_ft"},
      {"analyze", "analyse"},
      {"simualte", "simulate"},
      {"stroke_length_in", "stroke_length_in"},
      {"pitman", "pitman_in"},
      {"pit", nullptr},
      {"xyz", nullptr},
      {"", nullptr},
      {"tubing_head_pressure_psi", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto got = nearestName(c.typed, known);
    if (c.nearest == nullptr) {
      // The streamed *got is evaluated only when the expectation fails, that is, when there is a
      // value to show.
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.nearest);
    }
  }
  // A very long name must simply get no suggestion.
  EXPECT_FALSE(nearestName(std::string(1'000'000, 'a'), known).has_value());
}

}  // namespace
}  // namespace pumpcard
