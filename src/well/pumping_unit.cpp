#include "well/pumping_unit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace pumpcard {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

struct Point {
  double x = 0;
  double y = 0;
};

Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

double wrapAngle(double angle) { return std::atan2(std::sin(angle), std::cos(angle)); }
double turnAngle(double angle) { return std::fmod(std::fmod(angle, kTwoPi) + kTwoPi, kTwoPi); }

/// +1 when the crank pin leaves 12 o'clock towards the well.
double turnSign(const PumpingUnit& unit) { return unit.rotation == CrankRotation::Clockwise ? 1.0 : -1.0; }

Point crankshaft(const PumpingUnit& unit) {
  const double drop = std::sqrt(std::max(0.0, unit.crankToSaddleIn * unit.crankToSaddleIn -
                                                  unit.crankOffsetIn * unit.crankOffsetIn));
  return {-unit.crankOffsetIn, -drop};
}

Point crankPin(const PumpingUnit& unit, double crankAngle) {
  const Point shaft = crankshaft(unit);
  return {shaft.x + turnSign(unit) * unit.crankRadiusIn * std::sin(crankAngle),
          shaft.y + unit.crankRadiusIn * std::cos(crankAngle)};
}

/// The equalizer bearing at a beam angle: behind the saddle bearing.
Point equalizer(const PumpingUnit& unit, double beam) {
  return {-unit.beamBackIn * std::cos(beam), -unit.beamBackIn * std::sin(beam)};
}

/// The crank angle that puts the crank pin at `pin`.
double crankAngleOf(const PumpingUnit& unit, Point pin) {
  const Point arm = minus(pin, crankshaft(unit));
  return turnAngle(std::atan2(turnSign(unit) * arm.x, arm.y));
}

/// The crank angles whose pin lies the pitman's length from the equalizer
/// bearing at beam angle `beam`: the crank circle met by the pitman's circle.
/// Both lie on the beam angle's own assembly of the linkage.
std::pair<double, double> crankAnglesOfBeam(const PumpingUnit& unit, double beam) {
  const Point shaft = crankshaft(unit);
  const Point toEqualizer = minus(equalizer(unit, beam), shaft);
  const double d = std::hypot(toEqualizer.x, toEqualizer.y);
  const double r = unit.crankRadiusIn;
  const double along = (r * r - unit.pitmanIn * unit.pitmanIn + d * d) / (2 * d);
  const double across = std::sqrt(std::max(0.0, r * r - along * along));
  const Point unitAlong{toEqualizer.x / d, toEqualizer.y / d};
  const Point base{shaft.x + along * unitAlong.x, shaft.y + along * unitAlong.y};
  return {crankAngleOf(unit, {base.x - across * unitAlong.y, base.y + across * unitAlong.x}),
          crankAngleOf(unit, {base.x + across * unitAlong.y, base.y - across * unitAlong.x})};
}

/// Whether a crank angle lies on the upstroke's arc of the turn.
bool onUpstroke(const StrokeEnds& ends, double crankAngle) {
  return turnAngle(crankAngle - ends.bottomCrankAngle) <= turnAngle(ends.topCrankAngle - ends.bottomCrankAngle);
}

}  // namespace

std::string linkageFault(const PumpingUnit& unit) {
  const double A = unit.beamFrontIn, C = unit.beamBackIn, I = unit.crankOffsetIn, K = unit.crankToSaddleIn,
               P = unit.pitmanIn, R = unit.crankRadiusIn;
  if (!(A > 0 && C > 0 && K > 0 && P > 0 && R > 0 && I >= 0)) return "A, C, K, P and R above 0, I at least 0";
  if (!(I < K)) return "the horizontal distance I shorter than the straight distance K";
  if (!(R < K)) return "the crank radius R shorter than K";
  // The saddle bearing sees the crank pin between K - R and K + R away; the
  // beam's back C and the pitman P must span every distance between.
  if (!(std::fabs(C - P) < K - R && K + R < C + P)) return "the pitman cannot reach the beam at every crank angle";
  if (!(R < P)) return "the crank radius R shorter than the pitman P";
  return "";
}

double beamAngle(const PumpingUnit& unit, double crankAngle) {
  const Point pin = crankPin(unit, crankAngle);
  const double C = unit.beamBackIn;
  const double reach = std::hypot(pin.x, pin.y);
  const double cosine = std::clamp((C * C + reach * reach - unit.pitmanIn * unit.pitmanIn) / (2 * C * reach), -1.0, 1.0);
  // The equalizer bearing lies on the circle of radius C about the saddle
  // bearing, at the angle gamma from the line to the crank pin, on the side
  // that puts it above the pin: behind the post, at angle pi + beam angle.
  const double toEqualizer = std::atan2(pin.y, pin.x) - std::acos(cosine);
  return wrapAngle(toEqualizer - std::numbers::pi);
}

StrokeEnds strokeEnds(const PumpingUnit& unit) {
  // The beam turns back where the pin's motion has no component along the
  // pitman: crank and pitman in one line, the equalizer bearing P + R
  // (stretched out) or P - R (folded) from the crankshaft. Its place on the
  // circle C about the saddle bearing follows from the triangle with K; of
  // the two mirror places the one on the linkage's own assembly is kept.
  const Point shaft = crankshaft(unit);
  const double K = unit.crankToSaddleIn, C = unit.beamBackIn;
  const double toShaft = std::atan2(shaft.y, shaft.x);
  double angles[2] = {0, 0};
  double beams[2] = {0, 0};
  for (int fold = 0; fold < 2; ++fold) {
    const double arm = fold == 0 ? unit.crankRadiusIn : -unit.crankRadiusIn;
    const double d = unit.pitmanIn + arm;
    const double gamma = std::acos(std::clamp((K * K + C * C - d * d) / (2 * K * C), -1.0, 1.0));
    double bestMismatch = INFINITY;
    for (const double side : {1.0, -1.0}) {
      const double at = toShaft + side * gamma;
      const Point bearing{C * std::cos(at), C * std::sin(at)};
      const Point along = minus(bearing, shaft);
      const Point pin{shaft.x + arm * along.x / d, shaft.y + arm * along.y / d};
      const double crank = crankAngleOf(unit, pin);
      const double beam = wrapAngle(at - std::numbers::pi);
      const double mismatch = std::fabs(wrapAngle(beamAngle(unit, crank) - beam));
      if (mismatch < bestMismatch) {
        bestMismatch = mismatch;
        angles[fold] = crank;
        beams[fold] = beam;
      }
    }
  }
  const int low = beams[0] < beams[1] ? 0 : 1;
  return {angles[low], angles[1 - low], beams[low], beams[1 - low]};
}

double unitStrokeIn(const PumpingUnit& unit, const StrokeEnds& ends) {
  return unit.beamFrontIn * (ends.highestBeamAngle - ends.lowestBeamAngle);
}

double polishedRodFraction(const PumpingUnit& unit, const StrokeEnds& ends, double crankAngle) {
  // The horsehead is an arc about the saddle bearing: the rod moves A inches
  // for every radian of the beam.
  return (beamAngle(unit, crankAngle) - ends.lowestBeamAngle) / (ends.highestBeamAngle - ends.lowestBeamAngle);
}

double polishedRodPositionIn(const PumpingUnit& unit, const StrokeEnds& ends, double crankAngle) {
  return unit.beamFrontIn * (beamAngle(unit, crankAngle) - ends.lowestBeamAngle);
}

double torqueFactor(const PumpingUnit& unit, double crankAngle) {
  // The pitman keeps its length: d|E - Q|^2 = 2 (E - Q).(dE/dbeta dbeta -
  // dQ/dtheta dtheta) = 0, so dbeta/dtheta = (E - Q).Q' / ((E - Q).E'),
  // which is R sin(alpha) / (C sin(psi)) with alpha the angle between crank
  // and pitman and psi the one between pitman and beam.
  const double beam = beamAngle(unit, crankAngle);
  const Point pin = crankPin(unit, crankAngle);
  const Point pitman = minus(equalizer(unit, beam), pin);
  const double R = unit.crankRadiusIn;
  const Point pinVelocity{turnSign(unit) * R * std::cos(crankAngle), -R * std::sin(crankAngle)};
  const Point equalizerVelocity{unit.beamBackIn * std::sin(beam), -unit.beamBackIn * std::cos(beam)};
  return unit.beamFrontIn * dot(pitman, pinVelocity) / dot(pitman, equalizerVelocity);
}

double crankAngleAt(const PumpingUnit& unit, const StrokeEnds& ends, double fraction, bool upstroke) {
  const double share = std::clamp(fraction, 0.0, 1.0);
  if (share == 0) return ends.bottomCrankAngle;
  if (share == 1) return ends.topCrankAngle;
  const double beam = ends.lowestBeamAngle + share * (ends.highestBeamAngle - ends.lowestBeamAngle);
  const auto [first, second] = crankAnglesOfBeam(unit, beam);
  return onUpstroke(ends, first) == upstroke ? first : second;
}

}  // namespace pumpcard
