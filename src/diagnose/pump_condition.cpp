#include "diagnose/pump_condition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "diagnose/running_median.h"

namespace pumpcard {
namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

/// 0 up to `from`, 1 from `to` on, straight between.
double rising(double x, double from, double to) { return clamp01((x - from) / (to - from)); }
double falling(double x, double from, double to) { return 1 - rising(x, from, to); }

std::size_t slot(PumpCondition condition) { return static_cast<std::size_t>(condition); }

/// Where along a ramp the smoothed load passes half the fluid load, as a
/// fraction of the ramp's span from its start; 0.5 when the ramp is too short
/// (under 4 % of the stroke, or under 6 points) for its shape to mean anything.
double halfwayFraction(const CardShape& shape, std::size_t first, std::size_t last, bool falls) {
  const double start = strokeFraction(shape, shape.position[first]);
  const double finish = strokeFraction(shape, shape.position[last]);
  const std::size_t n = shape.count;
  if (std::abs(finish - start) < 0.04 || (last + n - first) % n < 6) return 0.5;
  std::size_t before = first;
  for (std::size_t k = (first + 1) % n;; k = (k + 1) % n) {
    const double here = valveFraction(shape, shape.load[k], falls) - 0.5;
    const double there = valveFraction(shape, shape.load[before], falls) - 0.5;
    if (falls ? here <= 0 : here >= 0) {
      const double weight = there != here ? there / (there - here) : 0;
      const double u = strokeFraction(shape, shape.position[before]) +
                       weight * (strokeFraction(shape, shape.position[k]) - strokeFraction(shape, shape.position[before]));
      return clamp01((u - start) / (finish - start));
    }
    if (k == last) return 0.5;
    before = k;
  }
}

/// The smoothed load where the plunger passes a stroke fraction, on the
/// upstroke (bottom turn to top turn) or the downstroke: the first crossing
/// met, interpolated between the points about it.
double branchLoad(const CardShape& shape, double fraction, bool upstroke) {
  const std::size_t n = shape.count;
  const std::size_t first = upstroke ? 0 : shape.top;
  const std::size_t last = upstroke ? shape.top : n;
  for (std::size_t k = first; k < last; ++k) {
    const std::size_t next = (k + 1) % n;
    const double here = strokeFraction(shape, shape.position[k]) - fraction;
    const double there = strokeFraction(shape, shape.position[next]) - fraction;
    if (here == 0) return shape.load[k];
    if ((here < 0) != (there < 0)) {
      const double weight = here / (here - there);
      return shape.load[k] + weight * (shape.load[next] - shape.load[k]);
    }
  }
  return shape.load[first];
}

/// How far the load as given (averaged over three points) stands out of the
/// load on both sides of it in time, lb: below the lesser of the medians
/// over the twenty-fourth of the cycle before it and after it (`dip`), or
/// above the greater (`spike`). A blow stands out of both; a step (a valve's
/// transfer, the friction's turnover) or a ramp stands out of one side at
/// most, and reads zero or less.
struct BlowReach {
  std::vector<double> dip;
  std::vector<double> spike;
};

BlowReach blowReach(const CardShape& shape) {
  const std::size_t n = shape.count;
  const std::size_t reach = std::max<std::size_t>(3, n / 24);
  BlowReach r{std::vector<double>(n), std::vector<double>(n)};
  // The middle of the reach - 1 loads from each point on. A point's load
  // before it is the run that ends two points back, its load after it the
  // run that begins two points on: the same runs, each taken once (a
  // median is the same value in whatever order its run comes).
  const std::vector<double> middles = runningMedians(shape.rawLoad, reach - 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const double mean = (shape.rawLoad[(k + n - 1) % n] + shape.rawLoad[k] + shape.rawLoad[(k + 1) % n]) / 3;
    const double earlier = middles[(k + n - reach) % n];
    const double later = middles[(k + 2) % n];
    r.dip[k] = std::min(earlier, later) - mean;
    r.spike[k] = mean - std::max(earlier, later);
  }
  return r;
}

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", 100 * fraction);
  return text;
}

/// The marks on the card a condition's call rests on.
std::string marks(PumpCondition condition, const ShapeFeatures& f) {
  switch (condition) {
    case PumpCondition::FullPump:
      return "load picks up within " + percent(f.pickupSpan) + " of the stroke at the bottom and falls within " +
             percent(f.dropSpan) + " at the top, fillage " + percent(f.fillage);
    case PumpCondition::FluidPound:
      return "load stays on the upper line " + percent(f.plateau) + " into the downstroke, then falls within " +
             percent(f.dropSpan) + " of the stroke, at " + percent(f.netFraction) + " of the stroke";
    case PumpCondition::GasInterference:
      return "load falls gradually over " + percent(f.dropSpan) + " of the stroke on a compression curve (half of it gone only " +
             percent(f.dropCurvature) + " of the way down the fall), and picks up over " + percent(f.pickupSpan);
    case PumpCondition::TravellingValveLeak:
      return "load falls away from the upper line " + percent(f.earlyUnload) +
             " of the cycle before the plunger reaches the top";
    case PumpCondition::StandingValveLeak:
      return "load rises off the lower line " + percent(f.earlyPickup) +
             " of the cycle before the plunger reaches the bottom";
    case PumpCondition::UnanchoredTubing:
      return "load transfers slant over " + percent(f.pickupSpan) + " of the stroke at the bottom and " +
             percent(f.dropSpan) + " at the top, straight and alike, fillage " + percent(f.fillage);
    case PumpCondition::PumpTagDown:
      return "load dips " + percent(f.tagDepth) + " of the fluid load below the lower line at the bottom of the stroke";
    case PumpCondition::WornBarrel:
      return "load sags " + percent(f.upstrokeSag) + " of the fluid load below the upper line in mid-upstroke and recovers";
    case PumpCondition::GasLock:
      return "load rises and falls along one curve, the card enclosing " + percent(f.workFraction) +
             " of its load span times its stroke";
    case PumpCondition::RodPart:
      return "the whole card lies below the zero load, its upper line at " + percent(f.upperLineFraction) +
             " of its load span";
    case PumpCondition::PumpTagUp:
      return "load spikes " + percent(f.tagHeight) + " of the fluid load above the upper line at the top of the stroke";
    case PumpCondition::Unclear:
      break;
  }
  return "";
}

}  // namespace

std::string_view conditionKey(PumpCondition condition) {
  switch (condition) {
    case PumpCondition::FullPump: return "full_pump";
    case PumpCondition::FluidPound: return "fluid_pound";
    case PumpCondition::GasInterference: return "gas_interference";
    case PumpCondition::TravellingValveLeak: return "tv_leak";
    case PumpCondition::StandingValveLeak: return "sv_leak";
    case PumpCondition::UnanchoredTubing: return "unanchored_tubing";
    case PumpCondition::PumpTagDown: return "pump_tag_down";
    case PumpCondition::WornBarrel: return "worn_barrel";
    case PumpCondition::GasLock: return "gas_lock";
    case PumpCondition::RodPart: return "rod_part";
    case PumpCondition::PumpTagUp: return "pump_tag_up";
    case PumpCondition::Unclear: break;
  }
  return "unclear";
}

std::string_view conditionText(PumpCondition condition) {
  switch (condition) {
    case PumpCondition::FullPump: return "full pump";
    case PumpCondition::FluidPound: return "fluid pound";
    case PumpCondition::GasInterference: return "gas interference";
    case PumpCondition::TravellingValveLeak: return "travelling valve leak";
    case PumpCondition::StandingValveLeak: return "standing valve leak";
    case PumpCondition::UnanchoredTubing: return "unanchored tubing";
    case PumpCondition::PumpTagDown: return "pump tagging down";
    case PumpCondition::WornBarrel: return "worn barrel";
    case PumpCondition::GasLock: return "gas lock";
    case PumpCondition::RodPart: return "rod part";
    case PumpCondition::PumpTagUp: return "pump tagging up";
    case PumpCondition::Unclear: break;
  }
  return "unclear";
}

double elasticStrokeLoss(const CardShape& shape) {
  const double pickup = shape.position[shape.pickupEnd] - shape.position[shape.pickupStart];
  const double drop = shape.position[shape.dropStart] - shape.position[shape.dropEnd];
  return std::max(0.0, std::min(pickup, drop));
}

double frictionTurnoverTravel(const CardShape& shape) {
  if (!(shape.friction > 0)) return 0;
  const std::size_t n = shape.count;
  const double edge = kEdgeFraction * valveLoad(shape);
  // Back from the top turn to the last point on the upper line, and back
  // from the bottom turn (the cycle's end) to the last on the lower.
  std::size_t k = shape.top;
  while (k > shape.pickupEnd && shape.load[k] < shape.upperLine - edge) --k;
  const double top = shape.topPosition - shape.position[k];
  k = n - 1;
  while (k > shape.top && k > shape.dropEnd && shape.load[k] > shape.lowerLine + edge) --k;
  const double bottom = shape.position[k] - shape.bottomPosition;
  return std::max(0.0, std::min(top, bottom));
}

ShapeFeatures measureShapeFeatures(const CardShape& shape) {
  ShapeFeatures f;
  const std::size_t n = shape.count;
  const auto at = [&](std::size_t k) { return strokeFraction(shape, shape.position[k]); };
  f.pickupSpan = std::max(0.0, at(shape.pickupEnd) - at(shape.pickupStart));
  f.dropSpan = std::max(0.0, at(shape.dropStart) - at(shape.dropEnd));
  f.plateau = onUpstroke(shape, shape.dropStart) ? 0 : clamp01(1 - at(shape.dropStart));
  // The travelling valve opens where the drop reaches the lower line. The
  // drop is read where it crosses the line's edge (between the last point
  // above it and the first on it, the load between them taken as straight)
  // and where it crosses twice that, and carried on straight from there to
  // the line: a compression curve is steepest at its foot, and stopping at
  // the edge would read the valve open early, the fillage high (by 1.4 % of
  // the stroke for a barrel three fifths gas at a fifth of the discharge
  // pressure). A pound's drop is straight, and reaches the line where its
  // foot does. A drop that passes both within one point's travel is a step
  // at the card's resolution, whose shape between the two points is not
  // known: it is read at the edge.
  {
    const auto crossing = [&](double level, std::size_t& from) {
      std::size_t on = shape.dropEnd;
      for (std::size_t steps = 0; steps < n && on != shape.dropStart; ++steps) {
        const std::size_t above = (on + n - 1) % n;
        const double high = valveFraction(shape, shape.load[above], true);
        const double low = valveFraction(shape, shape.load[on], true);
        if (high > level && low <= level) {
          from = above;
          return at(above) + (high - level) / (high - low) * (at(on) - at(above));
        }
        on = above;
      }
      from = shape.dropEnd;
      return at(shape.dropEnd);
    };
    std::size_t edgeFrom = 0, twiceFrom = 0;
    const double edge = crossing(kEdgeFraction, edgeFrom);
    const double twice = crossing(2 * kEdgeFraction, twiceFrom);
    f.netFraction = clamp01(twiceFrom == edgeFrom ? edge : edge - std::clamp(twice - edge, 0.0, 0.05));
  }
  const double gross = grossStroke(shape);
  f.turnoverTravel = frictionTurnoverTravel(shape);
  const double swept = gross - elasticStrokeLoss(shape) - f.turnoverTravel;
  f.fillage = swept > 0 ? clamp01((f.netFraction * gross - f.turnoverTravel) / swept) : 0;
  f.dropCurvature = halfwayFraction(shape, shape.dropStart, shape.dropEnd, true);
  f.pickupCurvature = halfwayFraction(shape, shape.pickupStart, shape.pickupEnd, false);
  // A leaking valve moves the load while the plunger is still on its way to
  // the end of the stroke; a sound pump moves it only once the plunger has
  // arrived and dwells there.
  if (shape.dropStart < shape.topArrival) {
    f.earlyUnload = static_cast<double>(shape.topArrival - shape.dropStart) / static_cast<double>(n);
  }
  if (!onUpstroke(shape, shape.pickupStart) && shape.pickupStart < shape.bottomArrival) {
    f.earlyPickup = static_cast<double>(shape.bottomArrival - shape.pickupStart) / static_cast<double>(n);
  }
  // The friction the card shows; the transfers were walked to the lines it
  // shifts, so a leak's early unload or pickup is counted from there.
  f.frictionFraction = std::max(0.0, -shape.lowerLine) / fluidLoad(shape);
  // A tag is brief and comes as the plunger reaches the bottom, so it is
  // looked for in the load as given, averaged over three points only, while
  // the plunger is within a twentieth of the stroke of the bottom, from an
  // eighth of the cycle before it arrives there (the analysis, which knows
  // nothing of the barrel's foot, lets the rods' end run on past the stop
  // after the blow) to a tenth of the cycle after.
  // The blow is measured against the load about it in time, before and
  // after (blowReach), which a valve's transfer or the friction's turnover,
  // anywhere between the lines, does not read as. The same reach over the
  // middle of the stroke is the rods' ringing, against which a blow must
  // stand out.
  const BlowReach reach = blowReach(shape);
  const std::size_t before = n / 8;
  const std::size_t after = n / 10;
  // A plunger held on the stop while the rods run on compresses them over
  // as long as the free motion would have gone past it: a long blow is a
  // dip below the line itself, which the running median follows; the
  // deeper reading of the two counts.
  const auto spike = [&](std::size_t arrival, bool bottom, double& impulse) {
    double most = 0;
    double area = 0;
    for (std::size_t step = 0; step <= before + after; ++step) {
      const std::size_t k = (arrival + n - before + step) % n;
      if (bottom ? at(k) >= 0.05 : at(k) <= 0.95) continue;
      const double mean = (shape.rawLoad[(k + n - 1) % n] + shape.rawLoad[k] + shape.rawLoad[(k + 1) % n]) / 3;
      // Past its line too: the stop pushes the plunger up, below the lower
      // line, or pulls it down, above the upper (each shifted by the
      // friction's turnover, which may be under way as the plunger arrives).
      // A rebound of the load within the lines as the valves change over is
      // no blow.
      const double past = bottom ? shape.lowerLine + 2 * shape.friction - mean : mean - (shape.upperLine - 2 * shape.friction);
      const double against = bottom ? reach.dip[k] : reach.spike[k];
      most = std::max({most, std::min(against, past), bottom ? shape.lowerLine - mean : mean - shape.upperLine});
      area += std::max(0.0, std::min(against, past));
    }
    impulse = area / static_cast<double>(n) / valveLoad(shape);
    return most / valveLoad(shape);
  };
  f.tagDepth = spike(shape.bottomArrival % n, true, f.tagImpulse);
  // A tag up is the same blow at the top, the rods pulled down by the pump's
  // top as the plunger arrives there.
  f.tagHeight = spike(shape.topArrival, false, f.tagUpImpulse);
  std::vector<double> ringing;
  ringing.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (at(k) >= 0.1 && at(k) <= 0.9) ringing.push_back(std::max({0.0, reach.dip[k], reach.spike[k]}));
  }
  if (!ringing.empty()) {
    const std::size_t high = ringing.size() * 95 / 100;
    std::nth_element(ringing.begin(), ringing.begin() + static_cast<std::ptrdiff_t>(high), ringing.end());
    f.ringing = ringing[high] / valveLoad(shape);
  }
  // Between the pickup and the drop, over the middle of the upstroke, a
  // sound plunger holds the load on the upper line.
  // The line a worn barrel sags from is the load where the plunger has not
  // yet met the worn zone or has left it, the highest the upstroke holds (its
  // 90th percentile, past the noise): the median line of an upstroke that
  // sags over most of its travel lies inside the sag.
  // A sag recovers: the load stands higher on both sides of its lowest
  // point, before it and after it on the upstroke. A load that only falls
  // away towards the top (a leak faster than the plunger there) has its
  // lowest point at the middle's end and nothing higher after it.
  double least = INFINITY;
  std::size_t lowest = 0;
  std::vector<double> held;
  held.reserve(n);
  for (std::size_t k = shape.pickupEnd; k < shape.top && k < shape.dropStart; ++k) {
    held.push_back(shape.load[k]);
    if (at(k) < 0.2 || at(k) > 0.8) continue;
    if (shape.load[k] < least) {
      least = shape.load[k];
      lowest = k;
    }
  }
  if (!held.empty() && std::isfinite(least)) {
    double before = least;
    double after = least;
    for (std::size_t k = shape.pickupEnd; k < shape.top && k < shape.dropStart; ++k) {
      (k < lowest ? before : after) = std::max(k < lowest ? before : after, shape.load[k]);
    }
    const std::size_t high = held.size() * 9 / 10;
    std::nth_element(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(high), held.end());
    const double highest = std::min(held[high], shape.upperLine + 0.1 * valveLoad(shape));
    f.upstrokeSag = std::max(0.0, (std::min({highest, before, after}) - least) / valveLoad(shape));
    // Where a worn zone takes up to half the upstroke, the rest holds the
    // sealed line: the upper quartile stands on it, clear of its noise.
    const std::size_t quartile = held.size() * 3 / 4;
    std::nth_element(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(quartile), held.end());
    f.sealedLine = std::min(held[quartile], highest);
  }
  // The liquid a leak takes back, as a share of the gross stroke. The card's
  // points are evenly spaced in time, so a point's travel is the plunger's
  // speed. A leak's flow grows with the pressure across it; while the
  // plunger outruns the leak at the full fluid load the load holds its line
  // and the barrel loses the leak's flow, and where the plunger is slower
  // the barrel's pressure settles where the leak matches the plunger, the
  // load leaving the line: the plunger's speed there is the leak's at the
  // full load, and the barrel loses min(speed, leak) every point of the
  // stroke the valve holds the column on. The same slip slows the transfer
  // the leaking valve's partner makes (the pickup for the travelling valve,
  // the drop for the standing one): its travel past the other transfer's,
  // which is the elastic loss, is the leak's too.
  {
    const double gross = grossStroke(shape);
    const double pickupTravel = shape.position[shape.pickupEnd] - shape.position[shape.pickupStart];
    const double dropTravel = shape.position[shape.dropStart] - shape.position[shape.dropEnd];
    const auto travel = [&](std::size_t k) { return std::abs(shape.position[(k + 1) % n] - shape.position[k]); };
    const auto speedAt = [&](std::size_t k) {
      return (travel((k + n - 2) % n) + travel((k + n - 1) % n) + travel(k) + travel((k + 1) % n)) / 4;
    };
    if (gross > 0 && shape.dropStart < shape.topArrival && shape.pickupEnd < shape.dropStart) {
      const double leak = speedAt(shape.dropStart);
      double lost = 0;
      for (std::size_t k = shape.pickupEnd; k < shape.top; ++k) lost += std::min(travel(k), leak);
      lost += std::max(0.0, pickupTravel - std::max(0.0, dropTravel));
      f.travellingLeakLoss = clamp01(lost / gross);
    }
    if (gross > 0 && f.earlyPickup > 0 && shape.dropEnd > shape.top && shape.pickupStart > shape.dropEnd) {
      const double leak = speedAt(shape.pickupStart);
      double lost = 0;
      for (std::size_t k = shape.dropEnd; k < n; ++k) lost += std::min(travel(k), leak);
      lost += std::max(0.0, dropTravel - std::max(0.0, pickupTravel));
      f.standingLeakLoss = clamp01(lost / gross);
    }
    // A worn zone slips faster than the plunger rises: the barrel's pressure
    // stays above the intake's over the zone, the standing valve shut, and
    // every inch the plunger travels there is filled by the slip.
    if (gross > 0 && f.sealedLine > 0) {
      double lost = 0;
      for (std::size_t k = shape.pickupEnd; k < shape.top && k < shape.dropStart; ++k) {
        if ((f.sealedLine - shape.load[k]) / valveLoad(shape) > kEdgeFraction) lost += travel(k);
      }
      f.wornLoss = clamp01(lost / gross);
    }
  }
  // Both branches over the middle of the stroke: a gas-locked barrel's gas
  // is squeezed on the way down and let expand on the way up along one
  // curve, so both branches climb with the plunger together, the friction's
  // 2 F apart; any card that transfers a fluid load holds both flat there.
  f.branchRise = std::min(branchLoad(shape, 0.8, true) - branchLoad(shape, 0.2, true),
                          branchLoad(shape, 0.8, false) - branchLoad(shape, 0.2, false)) /
                 valveLoad(shape);
  // The card's area against the box of its load span and stroke.
  const auto [low, high] = std::minmax_element(shape.load.begin(), shape.load.end());
  const double loadSpan = *high - *low;
  const double area = cardArea(shape.position, shape.load);
  // A pump card runs up under the load and down without it: its area is
  // positive, the work the plunger does.
  f.workFraction = loadSpan > 0 && gross > 0 ? std::max(0.0, area) / (loadSpan * gross) : 0;
  f.upperLineFraction = loadSpan > 0 ? shape.upperLine / loadSpan : 0;
  return f;
}

/// A tag's blow on a clean card lasts about a sixtieth of the cycle: its
/// impulse over its height, 0.012-0.027 of the cycle on clean cards of the
/// wave solver, the longer on shallow, fast steel strings.
constexpr double kBlowCycles = 60;

ConditionScores scoreConditions(const ShapeFeatures& f) {
  ConditionScores s;
  const double spanRatio = std::log((f.dropSpan + 0.01) / (f.pickupSpan + 0.01));
  const double shorterSpan = std::min(f.pickupSpan, f.dropSpan);
  double& tag = s.score[slot(PumpCondition::PumpTagDown)];
  double& tv = s.score[slot(PumpCondition::TravellingValveLeak)];
  double& sv = s.score[slot(PumpCondition::StandingValveLeak)];
  // The blow of a fluid pound or of compressed gas giving way sets the rods
  // ringing, and the ring reaches below the lower line near the bottom: on
  // such a card a tag has to dip deeper than the ring, past 0.72 Fo.
  const double held = rising(f.plateau, 0.03, 0.07);
  // A blow at one end of the stroke rings the rods, and the ring reaches
  // the other end weaker: of two blows the greater is the tag.
  // And a blow stands out of the rods' ringing over the stroke, three
  // times its reach.
  const auto clearOfRing = [&](double blow) { return rising(blow, 3 * f.ringing, 4 * f.ringing + 1e-9); };
  // A noisy card's blow comes out of the wave solver spread and lower, its
  // impulse kept: the same marks read on the impulse over the blow's width
  // on a clean card, a sixtieth of the cycle.
  const auto blow = [&](double height, double impulse, double low, double high) {
    return std::max(rising(height, low, high), rising(impulse * kBlowCycles, low, high));
  };
  const auto greater = [&](double height, double other, double impulse, double otherImpulse) {
    return std::max(rising(height - other, 0, 0.1), rising((impulse - otherImpulse) * kBlowCycles, 0, 0.1));
  };
  tag = std::min({blow(f.tagDepth, f.tagImpulse, 0.22 + 0.5 * held, 0.3 + 0.6 * held),
                  greater(f.tagDepth, f.tagHeight, f.tagImpulse, f.tagUpImpulse), clearOfRing(f.tagDepth)});
  // One leaking valve moves the load early at its own end of the stroke
  // alone. A card whose load leaves both lines early has its friction's
  // turnover misplaced by an analysis that knows only viscous damping (the
  // rods turn over from the top down, and the load the friction lays on
  // them reaches the pump's row early at both ends alike): no leak.
  const double oneEnd = falling(std::min(f.earlyUnload, f.earlyPickup), 0.005, 0.015);
  tv = std::min(rising(f.earlyUnload, 0.008, 0.014), oneEnd);
  // A standing valve leak lets the load go from the top of the stroke on:
  // a barrel that holds the load into the downstroke is short of liquid or
  // holds gas, and its own blow or compression leaves the load off the line
  // before the bottom.
  sv = std::min({rising(f.earlyPickup, 0.018, 0.028), falling(f.plateau, 0.02, 0.04), oneEnd});
  // The valve and tag marks override the shape of the corners: a leaking or
  // tagging pump can have any of them.
  double& tagUp = s.score[slot(PumpCondition::PumpTagUp)];
  double& worn = s.score[slot(PumpCondition::WornBarrel)];
  double& gasLock = s.score[slot(PumpCondition::GasLock)];
  // A gas lock's loads go up and come down along one curve: the card
  // encloses next to nothing, and every other mark on it is the curve's.
  gasLock = std::max(falling(f.workFraction, 0.15, 0.25), rising(f.branchRise, 0.15, 0.25));
  const double unlocked = 1 - gasLock;
  tag *= unlocked;
  // A blow at the top is read on its height against 0.30-0.36 Fo (a clean
  // card at 13-16 spm rebounds near the top as the valves change over), and
  // on its impulse against the tag down's marks: the impulse of no card
  // without a tag reaches 0.14 read as a height, at either end, on the
  // calibration set, so 0.22 stands as far clear of it at the top as at
  // the bottom.
  const double topBlow = std::max(rising(f.tagHeight, 0.3, 0.36), rising(f.tagUpImpulse * kBlowCycles, 0.22, 0.3));
  tagUp = unlocked * std::min({topBlow,
                               greater(f.tagHeight, f.tagDepth, f.tagUpImpulse, f.tagImpulse),
                               clearOfRing(f.tagHeight)});
  // A tagging plunger is held on the stop while the rods run on, so the
  // load moves before the plunger's own end of the stroke as a leak's does;
  // the blow is the mark no leak makes.
  const double untagged = 1 - std::max(tag, tagUp);
  // A worn barrel lets the load sag in mid-upstroke, where the slip past
  // the worn zone outruns the plunger, and win it back beyond the zone. A
  // leaking valve lowers the load only where the plunger is slower than
  // the leak, at the ends of the stroke, and never gives it back before the
  // top: a sag that recovers is the worn zone's, and outranks the ends'
  // marks (which the friction's turnover also leaves).
  worn = unlocked * untagged * rising(f.upstrokeSag, 0.15, 0.2);
  tv *= unlocked * untagged * (1 - worn);
  sv *= unlocked * untagged * (1 - worn);
  const double sound = 1 - std::max({tag, tv, sv, tagUp, worn, gasLock});
  // A compression curve holds the load up and then lets it fall: half the
  // load is gone only well past half the fall's travel.
  const double curved = rising(f.dropCurvature, 0.54, 0.62);
  // Liquid alone compresses in well under 1 % of the stroke; free tubing
  // stretches at both corners alike.
  s.score[slot(PumpCondition::FullPump)] =
      sound * std::min({falling(shorterSpan, 0.007, 0.012), falling(std::max(f.pickupSpan, f.dropSpan), 0.04, 0.07),
                        rising(f.fillage, 0.9, 0.95), falling(f.plateau, 0.03, 0.07)});
  s.score[slot(PumpCondition::FluidPound)] =
      sound * std::min({falling(f.fillage, 0.88, 0.94), rising(f.plateau, 0.03, 0.07), falling(f.dropSpan, 0.07, 0.13),
                        1 - curved});
  // A drop well longer than the pickup is gas's too when its curve is
  // straight, as it is for gas squeezed from an intake pressure near the
  // discharge's: but such a curve leaves the line at once, the load falling
  // from the top on, and holds it over under 0.3 of its drop's travel
  // (gasPlateauShare). A barrel that holds the load over more travel than
  // its drop and then drops straight has met liquid: a pound, its drop
  // spread by the string.
  const double plateauShare = f.plateau / std::max(f.dropSpan, 1e-9);
  s.score[slot(PumpCondition::GasInterference)] =
      sound * std::min(rising(f.dropSpan, 0.04, 0.07),
                       std::max(curved, std::min(rising(spanRatio, 0.5, 0.9), falling(plateauShare, 0.5, 1))));
  s.score[slot(PumpCondition::UnanchoredTubing)] =
      sound * std::min({rising(shorterSpan, 0.007, 0.012), falling(std::abs(spanRatio), 0.5, 0.8),
                        falling(std::abs(f.dropCurvature - 0.5), 0.1, 0.2), falling(f.plateau, 0.03, 0.07)});
  // A parted string hangs the rods above the break alone: the card, read as
  // if the whole string were there, lies below zero load throughout.
  s.score[slot(PumpCondition::RodPart)] = falling(f.upperLineFraction, -0.5, 0);
  return s;
}

ConditionCall callCondition(const ShapeFeatures& features) {
  const ConditionScores s = scoreConditions(features);
  std::size_t best = 0;
  for (std::size_t k = 1; k < kConditionCount; ++k) {
    if (s.score[k] > s.score[best]) best = k;
  }
  double runnerUp = 0;
  for (std::size_t k = 0; k < kConditionCount; ++k) {
    if (k != best) runnerUp = std::max(runnerUp, s.score[k]);
  }
  ConditionCall call;
  call.confidence = clamp01(s.score[best] - 0.5 * runnerUp);
  const auto nearest = static_cast<PumpCondition>(best);
  if (call.confidence < kCallConfidence) {
    std::size_t second = best == 0 ? 1 : 0;
    for (std::size_t k = 0; k < kConditionCount; ++k) {
      if (k != best && s.score[k] > s.score[second]) second = k;
    }
    const auto next = static_cast<PumpCondition>(second);
    call.condition = PumpCondition::Unclear;
    call.reason = "no pattern fits the card well: nearest " + std::string(conditionText(nearest)) + " (" +
                  marks(nearest, features) + "), then " + std::string(conditionText(next)) + " (" + marks(next, features) +
                  "), at " + percent(call.confidence) + " confidence";
    return call;
  }
  call.condition = nearest;
  call.reason = marks(nearest, features) + ": " + std::string(conditionText(nearest));
  if (features.frictionFraction > kEdgeFraction && call.confidence > kFrictionConfidence) {
    call.confidence = kFrictionConfidence;
    call.reason += " (the card shows friction of " + percent(features.frictionFraction) +
                   " of the fluid load, which blurs its corners)";
  }
  return call;
}

}  // namespace pumpcard
