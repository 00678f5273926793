#include "intake/stroke.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pumpcard {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kCount = 200;

/// The polished rod of a harmonic unit over a 100 in stroke, the bottom at
/// phase 0, and a load that is high on the upstroke and low on the way down.
double modelPosition(double phase, double strokes = 1) { return 50 * (1 - std::cos(2 * kPi * strokes * phase)); }
double modelLoad(double phase) { return phase < 0.5 ? 9000 + 500 * std::sin(2 * kPi * phase) : 5000; }

/// A card of `kCount` samples over `strokes` strokes at 8.5 strokes a minute,
/// recorded from sample `start` of the stroke on, its clock at 1000 s.
CardSamples modelCard(std::size_t start, bool withTime, double strokes = 1) {
  CardSamples card;
  card.file = "wells/card.csv";
  const double interval = 60 / 8.5 / kCount * strokes;
  for (std::size_t i = 0; i < kCount; ++i) {
    const double phase = static_cast<double>((start + i) % kCount) / kCount;
    if (withTime) card.time.push_back(1000 + interval * static_cast<double>(i));
    card.position.push_back(modelPosition(phase, strokes));
    card.load.push_back(modelLoad(phase));
    card.lines.push_back(static_cast<int>(i) + 2);  // after a header
  }
  return card;
}

TEST(Stroke, StartsAtTheBottomWhereverTheCardStarts) {
  for (bool withTime : {false, true}) {
    for (std::size_t start : {0, 1, 73, 100, 199}) {
      SCOPED_TRACE(std::to_string(start) + (withTime ? " with times" : ""));
      const CardSamples card = modelCard(start, withTime);
      const InputReading<Stroke> reading = strokeOfCard(card, Well{});
      ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
      const Stroke& stroke = *reading.record;
      EXPECT_EQ(stroke.bottomSample, (kCount - start) % kCount);
      ASSERT_EQ(stroke.position.size(), kCount);
      for (std::size_t k = 0; k < kCount; ++k) {
        const double phase = static_cast<double>(k) / kCount;
        ASSERT_EQ(stroke.position[k], modelPosition(phase)) << k;
        ASSERT_EQ(stroke.load[k], modelLoad(phase)) << k;
      }
      EXPECT_EQ(stroke.topIndex, kCount / 2);
      EXPECT_EQ(stroke.bottomPositionIn, 0);
      EXPECT_EQ(stroke.strokeLengthIn, 100);
      EXPECT_TRUE(reading.warnings.empty());
      if (!withTime) {
        EXPECT_TRUE(stroke.time.empty());
        EXPECT_EQ(stroke.strokesPerMinute, std::nullopt);
        continue;
      }
      // Evenly sampled: the k-th sample from the bottom is k intervals after
      // it, and the stroke lasts 200 intervals.
      const double interval = 60 / 8.5 / kCount;
      ASSERT_EQ(stroke.time.size(), kCount);
      for (std::size_t k = 0; k < kCount; ++k) ASSERT_NEAR(stroke.time[k], interval * k, 1e-9) << k;
      EXPECT_NEAR(*stroke.periodS, 60 / 8.5, 1e-9);
      EXPECT_NEAR(*stroke.strokesPerMinute, 8.5, 1e-9);
    }
  }
}

TEST(Stroke, TheBottomOfANoisyTimedCardIsNotAGlitch) {
  CardSamples card = modelCard(50, true);
  std::uint32_t seed = 12345;
  for (double& position : card.position) {
    seed = seed * 1664525u + 1013904223u;
    position += 0.1 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
  }
  card.position[140] = -2;  // a glitch on the downstroke, 1 in above the bottom at sample 140
  const InputReading<Stroke> reading = strokeOfCard(card, Well{});
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  const std::size_t bottom = reading.record->bottomSample;
  EXPECT_LE(std::min(bottom - 150, 150 - bottom), 2u) << bottom;
  EXPECT_NEAR(*reading.record->strokesPerMinute, 8.5, 1e-9);
}

TEST(Stroke, ACardThatIsNotOneWholeStrokeIsRefused) {
  CardSamples half = modelCard(0, true, 0.5);
  CardSamples strokeAndAHalf = modelCard(0, true, 1.5);
  struct Case {
    std::string what;
    CardSamples card;
    std::string error;
  };
  const Case cases[] = {
      {"two strokes", modelCard(30, true, 2),
       "wells/card.csv:39: position: the position rises and falls a second time here: the card holds more than one "
       "stroke; give it one whole stroke"},
      {"half a stroke", half,
       "wells/card.csv:201: position: the card ends 99.99 in (100 % of the stroke) away from where it starts: not one "
       "whole stroke (half a stroke?)"},
      {"a stroke and a half", strokeAndAHalf,
       "wells/card.csv:91: position: the position rises and falls a second time here: the card holds more than one "
       "stroke; give it one whole stroke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputReading<Stroke> reading = strokeOfCard(c.card, Well{});
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(inputErrorText(reading.error), c.error);
  }
}

TEST(Stroke, PositionsLoadsAndTimesInTheWrongUnitAreRefused) {
  auto scaled = [](double positionScale, double loadScale, double timeScale) {
    CardSamples card = modelCard(17, true);
    for (double& p : card.position) p *= positionScale;
    for (double& l : card.load) l *= loadScale;
    for (double& t : card.time) t *= timeScale;
    return card;
  };
  Well stroke100;
  stroke100.strokeLengthIn = 100;
  struct Case {
    std::string what;
    CardSamples card;
    Well well;
    std::string error;  ///< after "wells/card.csv: "
  };
  const Case cases[] = {
      {"positions in feet, a short stroke", scaled(0.04, 1, 1), {},
       "the stroke (the span of the positions) is 4 in, under 5 in: are the positions in feet? They must be in "
       "inches"},
      {"positions in feet against the well file", scaled(1 / 12.0, 1, 1), stroke100,
       "the stroke (the span of the positions) is 8.333 in, 1/12 of the well file's stroke_length_in of 100 in: are "
       "the positions in another unit than inches?"},
      {"positions in thousandths of an inch", scaled(1000, 1, 1), stroke100,
       "the stroke (the span of the positions) is 100000 in, longer than any pumping unit's (600 in): are the "
       "positions in another unit than inches?"},
      {"positions 1000 times off a short well stroke", scaled(1, 1, 1), [] {
         Well well;
         well.strokeLengthIn = 0.1;
         return well;
       }(),
       "the stroke (the span of the positions) is 100 in, 1000 times the well file's stroke_length_in of 0.1 in: are "
       "the positions in another unit than inches?"},
      {"positions in millimetres", scaled(25.4, 1, 1), {},
       "the stroke (the span of the positions) is 2540 in, longer than any pumping unit's (600 in): are the positions "
       "in another unit than inches?"},
      {"loads in thousands of pounds", scaled(1, 0.001, 1), {},
       "the peak load is 9.5 lb, under 100 lb: are the loads in thousands of pounds? They must be in pounds"},
      {"times in milliseconds", scaled(1, 1, 1000), {},
       "the times give 0.0085 strokes a minute (a stroke of 7059 s): are the times in another unit than seconds?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputReading<Stroke> reading = strokeOfCard(c.card, c.well);
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(inputErrorText(reading.error), "wells/card.csv: " + c.error);
  }
}

TEST(Stroke, DoubtfulFiguresAreWarnedOf) {
  Well well;
  well.strokeLengthIn = 86;
  well.strokesPerMinute = 9.5;
  const InputReading<Stroke> reading = strokeOfCard(modelCard(0, true), well);
  ASSERT_TRUE(reading.ok());
  const std::vector<std::string> expected = {
      "wells/card.csv: the stroke (the span of the positions) is 100 in, more than 10 % off the well file's "
      "stroke_length_in of 86 in",
      "wells/card.csv: the times give 8.5 strokes a minute, more than 5 % off the well file's strokes_per_minute of "
      "9.5"};
  EXPECT_EQ(reading.warnings, expected);

  CardSamples short10 = modelCard(0, false);
  for (double& p : short10.position) p /= 10;
  const InputReading<Stroke> shortStroke = strokeOfCard(short10, Well{});
  ASSERT_TRUE(shortStroke.ok());
  EXPECT_EQ(shortStroke.warnings, std::vector<std::string>{
                                      "wells/card.csv: the stroke (the span of the positions) is 10 in, shorter than "
                                      "any pumping unit's (12 in): are the positions in feet?"});
}

/// The bottom of a timed card as the rule says it: the first sample whose
/// mean over the window of count / 50 samples each side, summed afresh in the
/// window's order, is the least.
std::size_t freshWindowBottom(const std::vector<double>& position) {
  const std::size_t count = position.size();
  const std::size_t reach = std::max<std::size_t>(1, count / 50);
  std::size_t lowest = 0;
  double lowestMean = 0;
  for (std::size_t i = 0; i < count; ++i) {
    double sum = 0;
    for (std::size_t k = count + i - reach; k <= count + i + reach; ++k) sum += position[k % count];
    const double mean = sum / static_cast<double>(2 * reach + 1);
    if (i == 0 || mean < lowestMean) {
      lowest = i;
      lowestMean = mean;
    }
  }
  return lowest;
}

// The window slides along the card in one pass and still finds the sample
// the fresh sum of every window finds, ties of a flat bottom written to the
// hundredth included; a card of the most samples allowed is read in one pass.
TEST(Stroke, TheSlidingBottomSearchFindsWhatEveryWindowSummedAfreshFinds) {
  for (const std::size_t count : {std::size_t{20}, std::size_t{199}, std::size_t{1000}, std::size_t{5000}}) {
    for (const bool hundredths : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (hundredths ? " written to 0.01 in" : ""));
      CardSamples card;
      card.file = "wells/card.csv";
      std::uint32_t seed = 777;
      for (std::size_t i = 0; i < count; ++i) {
        const double phase = static_cast<double>((i + count / 3) % count) / static_cast<double>(count);
        seed = seed * 1664525u + 1013904223u;
        double position = modelPosition(phase) + 0.05 * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
        if (hundredths) position = std::round(std::max(0.0, position) * 100) / 100;
        card.time.push_back(7.0 / static_cast<double>(count) * static_cast<double>(i));
        card.position.push_back(position);
        card.load.push_back(modelLoad(phase));
      }
      const InputReading<Stroke> reading = strokeOfCard(card, Well{});
      ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
      EXPECT_EQ(reading.record->bottomSample, freshWindowBottom(card.position));
    }
  }
  CardSamples largest;
  for (std::size_t i = 0; i < kMaximumCardSamples; ++i) {
    const double phase = static_cast<double>(i) / kMaximumCardSamples;
    largest.time.push_back(0.0001 * static_cast<double>(i));
    largest.position.push_back(modelPosition(phase));
    largest.load.push_back(modelLoad(phase));
  }
  const InputReading<Stroke> reading = strokeOfCard(largest, Well{});
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  EXPECT_EQ(reading.record->bottomSample, 0u);
}

// A sample at the bottom far below its neighbours is a glitch that moves the
// stroke: warned of by its number and line; a coarse card's turns are not.
TEST(Stroke, AGlitchAtTheBottomIsWarnedOfBySample) {
  CardSamples glitch = modelCard(0, true);
  glitch.position[0] = -2.9;
  const InputReading<Stroke> reading = strokeOfCard(glitch, Well{});
  ASSERT_TRUE(reading.ok()) << inputErrorText(reading.error);
  EXPECT_EQ(reading.warnings, std::vector<std::string>{
                                  "wells/card.csv:2: position: sample 1 at -2.9 in lies 2.92 in below its neighbours "
                                  "and sets the bottom of the stroke: a glitch of the transducer? Mend or drop the "
                                  "sample"});
  CardSamples coarse;
  coarse.file = "wells/card.csv";
  for (std::size_t i = 0; i < kMinimumCardSamples; ++i) {
    const double phase = static_cast<double>(i) / kMinimumCardSamples;
    coarse.position.push_back(modelPosition(phase));
    coarse.load.push_back(modelLoad(phase));
  }
  const InputReading<Stroke> clean = strokeOfCard(coarse, Well{});
  ASSERT_TRUE(clean.ok());
  EXPECT_TRUE(clean.warnings.empty()) << clean.warnings.front();
}

// Loads that cannot be pounds for this well: a peak under what the rods
// weigh in the fluid, or under half the standing valve test. Refused unless
// the card's header named the unit.
TEST(Stroke, LoadsThatCannotBePoundsForTheWellAreRefused) {
  auto scaledLoads = [](double factor) {
    CardSamples card = modelCard(0, true);
    for (double& load : card.load) load *= factor;
    return card;
  };
  Well deep;  // 0.7854 in² × 120000 in × (0.2836 - 62.4 / 1728) lb/in³ = 23325 lb in water
  deep.rods = {{1.0, 10000, RodMaterial::Steel}};
  deep.fluidGravity = 1.0;
  Well tested;
  tested.standingValveLb = 5000;
  constexpr double kPoundsPerKn = 224.80894387096;
  struct Case {
    const char* what;
    CardSamples card;
    Well well;
    std::string error;  ///< empty: accepted
  };
  const Case cases[] = {
      {"pounds on the deep well", scaledLoads(3), deep, ""},
      {"kN on the deep well", scaledLoads(3 / kPoundsPerKn), deep,
       "wells/card.csv: the peak load is 126.8 lb, under the weight of the rods in the fluid alone (23325 lb at the "
       "least): are the loads in kN? They must be in pounds, or the header must name their unit (\"Load (kN)\"); nor "
       "do they read as the rods above a parted string, whose mean load would be at least 1166 lb"},
      // About 14,300 lb on average, 61 % of the string in the fluid: in kN
      // 3.2 million pounds, more than any whole string weighs.
      {"the rods above a break on the deep well", scaledLoads(2), deep, ""},
      {"pounds against the standing valve test", scaledLoads(1), tested, ""},
      {"under half the standing valve test", scaledLoads(0.25), tested,
       "wells/card.csv: the peak load is 2375 lb, under half the standing valve test of 5000 lb: are the loads in kN "
       "(or is standing_valve_lb wrong)? They must be in pounds, or the header must name their unit (\"Load (kN)\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputReading<Stroke> reading = strokeOfCard(c.card, c.well);
    if (c.error.empty()) {
      EXPECT_TRUE(reading.ok()) << inputErrorText(reading.error);
      continue;
    }
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(inputErrorText(reading.error), c.error);
    CardSamples named = c.card;
    named.loadUnitNamed = true;
    EXPECT_TRUE(strokeOfCard(named, c.well).ok());
  }
  // The parted string is read, and says how.
  const InputReading<Stroke> parted = strokeOfCard(scaledLoads(2), deep);
  ASSERT_TRUE(parted.ok());
  EXPECT_EQ(parted.warnings, std::vector<std::string>{
                                 "wells/card.csv: the peak load is 19000 lb, under the weight of the rods in the fluid "
                                 "alone (23325 lb at the least), yet in no other unit a whole string's: read as the "
                                 "rods above a parted string"});
  // Loads that dip below zero are no hanging string's.
  CardSamples pushed = scaledLoads(2);
  pushed.load[kCount / 2 + 3] = -10;
  EXPECT_FALSE(strokeOfCard(pushed, deep).ok());
}

}  // namespace
}  // namespace pumpcard
