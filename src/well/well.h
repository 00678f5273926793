#pragma once
// The well model: what pumpcard knows of a well, in one record that every
// path shares.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/utc_time.h"
#include "well/pumping_unit.h"
#include "well/rod_strength.h"

namespace pumpcard {

enum class RodMaterial { Steel, Fiberglass };

/// One section of a rod string as a well record gives it, listed from the
/// polished rod down.
struct RodSection {
  double diameterIn = 0;  ///< inches, > 0
  double lengthFt = 0;    ///< feet, > 0
  RodMaterial material = RodMaterial::Steel;
};

/// One well: its rod string, fluid, pump, tubing, pumping unit and the
/// tests recorded on it, with the card recorded on it. Every path reads its
/// well from this record: the well file's reader fills it, the digital
/// analysis, the forward model and the diagnosis take their values from it.
/// Values are as written, in the units their names carry.
struct Well {
  std::string name;
  std::string id;                                ///< the well in the card history; the name when not given
  std::optional<UtcTime> recordedAt;             ///< when its card was recorded, when the well file says
  std::filesystem::path card;                    ///< resolved against the well file's folder; empty when absent
  std::optional<double> strokesPerMinute;        ///< > 0; absent: from the card's times
  std::optional<double> strokeLengthIn;          ///< > 0; absent: the card's position span
  double damping = 0;                            ///< 1/s, >= 0
  bool dampingFromCard = false;                  ///< no damping given (or "auto"): found from the card
  double rodFrictionLbPerFt = 0;                 ///< Coulomb, of the rods on the tubing, lb per ft of rod, >= 0
  bool rodFrictionFromCard = false;              ///< given as "auto": found from the card
  double plungerDiameterIn = 0;                  ///< > 0
  double tubingHeadPressurePsi = 0;              ///< >= 0
  std::optional<double> fluidGravity;            ///< > 0; absent: calculated from the standing valve test
  int16_t travellingValveLb = 0;                 ///< 0 when not measured
  int16_t standingValveLb = 0;                   ///< 0 when not measured
  int16_t counterbalanceLb = 0;                  ///< 0 when not measured
  std::optional<double> casingPressurePsi;       ///< >= 0
  std::vector<RodSection> rods;                  ///< top to bottom, at least one

  // The forward model's keys.
  std::optional<double> pumpDepthFt;             ///< > 0; absent: the rod string's length
  std::optional<double> pumpIntakePressurePsi;   ///< >= 0; never given with fluidLevelFt
  std::optional<double> fluidLevelFt;            ///< >= 0, depth below the surface
  bool tubingAnchored = true;
  std::optional<double> tubingOdIn;              ///< given together with tubingIdIn, outside > inside
  std::optional<double> tubingIdIn;
  std::optional<PumpingUnit> pumpingUnit;        ///< absent: harmonic polished-rod motion

  // The equipment loading's keys.
  std::vector<RodStrength> rodStrengths;         ///< one a section of `rods`
  UnitRatings unitRatings;                       ///< of [pumping_unit]; empty without one
};

}  // namespace pumpcard
