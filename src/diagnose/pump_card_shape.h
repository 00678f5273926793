#pragma once
// The outline of a downhole pump card: where its strokes turn, the two load
// lines the plunger load sits on (the upper one while the plunger lifts the
// fluid column, the lower one while it falls through the liquid in the
// barrel), and the four stretches where the load moves between them.
//
// A card arrives as one closed cycle in time order, near the bottom of the
// stroke at its first point; the wave travel time down the rods shifts the
// pump row against the surface, so the turns are found by position and the
// card is read from its own lowest point on. Everything here works on that
// turned copy: index 0 is the bottom turn, `top` the top turn, and the
// upstroke is 0..top.

#include <cstddef>
#include <string>
#include <vector>

namespace pumpcard {

/// The load lines and the load transfers of one card, in the turned frame.
struct CardShape {
  std::size_t count = 0;       ///< points in the cycle
  std::size_t start = 0;       ///< input index of the turned card's point 0 (the bottom turn)
  std::size_t top = 0;         ///< turned index of the top turn
  /// Turned indices where the plunger first comes within kArrivalFraction of
  /// the stroke of its top (on the upstroke) and of its bottom (on the
  /// downstroke; the count when it arrives only at the turn). A plunger
  /// dwells at each end while the rods stretch or contract, and the analysis
  /// leaves it ringing there, so the middle of the turn may lie well into a
  /// load transfer; a valve that leaks moves the load before the plunger has
  /// even arrived.
  std::size_t topArrival = 0;
  std::size_t bottomArrival = 0;
  std::vector<double> position;  ///< smoothed plunger position, in, turned
  std::vector<double> load;      ///< smoothed pump load, lb, turned
  std::vector<double> rawLoad;   ///< the load as given, lb, turned
  double bottomPosition = 0;     ///< lowest smoothed position, in
  double topPosition = 0;        ///< highest smoothed position, in
  double upperLine = 0;          ///< load while the plunger carries the fluid, lb
  double lowerLine = 0;          ///< load while it falls through liquid, lb
  double upstrokeLine = 0;       ///< the upper line over the middle of the upstroke alone, lb
  double loadNoise = 0;          ///< robust spread of the load about its smoothed line, lb
  /// The Coulomb friction the lines show (a downstroke line below zero),
  /// lb, when it is beyond the lines' edge and under 40 % of the fluid load
  /// (more would leave no valve transfer between the shifted lines); else 0.
  double friction = 0;
  // The load transfers, turned indices. Each ramp is bounded where the
  // smoothed load lies within kEdgeFraction of the valves' load of a line,
  // the lines shifted by twice the friction on the side where it has turned
  // over.
  std::size_t pickupStart = 0;  ///< last point on the lower line before the load rises
  std::size_t pickupEnd = 0;    ///< first point on the upper line after it
  std::size_t dropStart = 0;    ///< last point on the upper line before the load falls
  std::size_t dropEnd = 0;      ///< first point on the lower line after it
};

/// How close to a load line, as a fraction of the fluid load, the load must be
/// to count as on it: the ramps end this far inside the two lines, where noise
/// that survives the smoothing no longer moves them.
inline constexpr double kEdgeFraction = 0.12;

/// How near an end of the stroke, as a fraction of the gross stroke, the
/// plunger counts as having arrived there.
inline constexpr double kArrivalFraction = 0.002;

/// Why a card cannot be read, or empty when it can.
struct ShapeTrace {
  CardShape shape;
  std::string fault;  ///< e.g. "the load is flat: no fluid load to read"
};

/// Turns the card to start at its bottom, smooths it (a running median over a
/// fiftieth of the cycle, which keeps sharp corners), fits the two load lines
/// and finds the load transfers between them. Position and load must be the
/// same length; a card under 20 points, with a non-finite value, without
/// stroke or without a fluid load well above its noise comes back with a fault.
ShapeTrace traceCardShape(const std::vector<double>& position, const std::vector<double>& load);

/// The work around a closed card, ∮ load d(position) by trapezoids, in·lb:
/// positive for a pump card, which goes up under the load and down without it.
double cardArea(const std::vector<double>& position, const std::vector<double>& load);

/// The input index of a turned index.
std::size_t inputIndex(const CardShape& shape, std::size_t turned);

/// Whether a turned index lies on the upstroke (bottom turn up to the top turn).
bool onUpstroke(const CardShape& shape, std::size_t turned);

/// The fluid load the card shows: upper line less lower line, lb.
double fluidLoad(const CardShape& shape);

/// The load the valves move: the fluid load less twice the friction, lb.
double valveLoad(const CardShape& shape);

/// A load as a fraction of the valves' load above the line they move it
/// from or to: on the downstroke the lower line (0) and the upper line less
/// twice the friction (1); on the upstroke the lower line plus twice the
/// friction (0) and the upper line (1). loadFraction without friction.
double valveFraction(const CardShape& shape, double load, bool downstroke);

/// The plunger's gross stroke: top turn less bottom turn, in.
double grossStroke(const CardShape& shape);

/// A position as a fraction of the gross stroke above the bottom: 0 at the
/// bottom turn, 1 at the top.
double strokeFraction(const CardShape& shape, double position);

/// A load as a fraction of the fluid load above the lower line: 0 on the lower
/// line, 1 on the upper.
double loadFraction(const CardShape& shape, double load);

}  // namespace pumpcard
