#include "analysis/characteristics_solver.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/arithmetic.h"

namespace pumpcard {
namespace {

using Wide = long double;

/// The three quantities of one node, indexed by step.
struct Row {
  float* U;
  float* E;
  float* V;
};

Row row(AnalysisState& state, int node) {
  return {&state.RodDisplacement.at(node, 0), &state.RodStrain.at(node, 0), &state.RodVelocity.at(node, 0)};
}

void copySteps(const float* from, float* to, int firstStep, int lastStep) {
  std::copy(from + firstStep, from + lastStep + 1, to + firstStep);
}

void copyRow(const Row& from, const Row& to, int firstStep, int lastStep) {
  copySteps(from.U, to.U, firstStep, lastStep);
  copySteps(from.E, to.E, firstStep, lastStep);
  copySteps(from.V, to.V, firstStep, lastStep);
}

/// The values a march works with, read once per run.
struct MarchInputs {
  int gridCount;
  Wide dt;
  Wide damping;
  float res;
};

constexpr int kMaxCorrectorPasses = 10;

/// The extended constants of a section's whole steps, as the checked point
/// evaluates them.
struct WholeStepTerms {
  Wide cp;
  Wide cm;
  Wide halfSpacing;
  Wide quarterStep;
  Wide dampingTime;
  Wide c;
  float res;
};

WholeStepTerms wholeStepTerms(const MarchInputs& in, const WholeStepConstants& constants, Wide c) {
  return {constants.CoefficientPlus, constants.CoefficientMinus, Wide{constants.NodeSpacing} / 2,
          in.dt / 4,                 in.dt * in.damping,         c,
          in.res};
}

/// Point k of a whole step with every store checked: the predictor, then
/// the displacement test and as many corrector passes as it takes. Returns
/// false when the point fails its displacement test once more than the
/// corrector may try.
bool checkedWholePoint(const Row& above, const Row& below, int k, const WholeStepTerms& t) {
  const Wide cp = t.cp;
  const Wide cm = t.cm;
  const Wide c = t.c;
  int16_t correctorCount = 0;
  // A is the node above at step k, B the node above at step k + 1; P lies
  // on the node below, half a time step after A and half before B.
  const Wide uA = above.U[k], eA = above.E[k], vA = above.V[k];
  const Wide uB = above.U[k + 1], eB = above.E[k + 1], vB = above.V[k + 1];
  const float alpha = storeSingle(eA - cm * vA, Location::WholeStepPredictor);
  const float beta = storeSingle(eB + cp * vB, Location::WholeStepPredictor);
  float vP = storeSingle(divide(Wide{beta} - alpha, cp + cm, Location::WholeStepPredictor),
                         Location::WholeStepPredictor);
  float eP = storeSingle(divide(beta * cp + alpha * cm, cp + cm, Location::WholeStepPredictor),
                         Location::WholeStepPredictor);
  below.V[k] = vP;
  below.E[k] = eP;
  for (;;) {
    // The displacement of P reached from B and from A, each by the
    // trapezoid of its strain over depth and its velocity over time.
    const float lateEstimate =
        storeSingle(uB + (eB + eP) * t.halfSpacing - t.quarterStep * (vB + vP), Location::WholeStepEstimates);
    const float earlyEstimate =
        storeSingle(uA + (eA + eP) * t.halfSpacing + t.quarterStep * (vA + vP), Location::WholeStepEstimates);
    const float estimateGap =
        storeSingle(std::fabs(Wide{lateEstimate} - earlyEstimate), Location::WholeStepEstimates);
    if (estimateGap < t.res) {
      below.U[k] = storeSingle((Wide{earlyEstimate} + lateEstimate) / 2, Location::WholeStepEstimates);
      return true;
    }
    ++correctorCount;
    // The two characteristic relations again, with the damping averaged
    // over the current V(P); c is not 0, the section constants divided by it.
    const float qA = storeSingle(eA - vA / c + (vA + vP) * t.dampingTime / (4 * c), Location::WholeStepCorrector);
    const float qB = storeSingle(eB + vB / c + (vB + vP) * t.dampingTime / (4 * c), Location::WholeStepCorrector);
    eP = storeSingle((Wide{qB} + qA) / 2, Location::WholeStepCorrector);
    vP = storeSingle((Wide{qB} - qA) * c / 2, Location::WholeStepCorrector);
    below.E[k] = eP;
    below.V[k] = vP;
    if (correctorCount > kMaxCorrectorPasses) return false;
  }
}

/// The invariants of the hot loop of a whole step, each held in the
/// narrowest type that keeps its extended value exactly, so that the loop
/// reads them as single or double operands and spills nothing of 80 bits.
struct WholeStepKernel {
  float cp;
  float cm;
  double coefficientSum;  ///< cp + cm, exact in double when `exact`
  float halfSpacing;
  float quarterStep;
  float res;
  bool exact;  ///< every copy equals the extended value the checked point uses
};

WholeStepKernel wholeStepKernel(const WholeStepTerms& t) {
  WholeStepKernel kernel;
  kernel.cp = static_cast<float>(t.cp);
  kernel.cm = static_cast<float>(t.cm);
  kernel.coefficientSum = static_cast<double>(t.cp + t.cm);
  kernel.halfSpacing = static_cast<float>(t.halfSpacing);
  kernel.quarterStep = static_cast<float>(t.quarterStep);
  kernel.res = t.res;
  kernel.exact = Wide{kernel.coefficientSum} == t.cp + t.cm && Wide{kernel.halfSpacing} == t.halfSpacing &&
                 Wide{kernel.quarterStep} == t.quarterStep && t.cp + t.cm != 0;
  return kernel;
}

/// A barrier for the compiler alone (no instruction): every value in memory
/// is read again after it.
inline void readOperandsAgain() { asm volatile("" ::: "memory"); }

/// Points first..last of a whole step by the predictor alone, with the
/// formulas and the order of operations of the checked point and its
/// roundings to single as plain casts. Returns the first point it could not
/// store (last + 1 when it stored them all): one whose displacement test
/// fails at once or that gives a value that is not finite. Such a point is
/// left as it was, for the checked point to take it from the start, so that
/// its faults and corrector passes are exactly those of the checked march.
int predictedWholePoints(const float* aboveU, const float* aboveE, const float* aboveV, float* belowU,
                         float* belowE, float* belowV, int first, int last, const WholeStepKernel& kernel) {
  // The invariants are read from the kernel where they are used, as single
  // and double operands of the extended arithmetic.
  const float& cp = kernel.cp;
  const float& cm = kernel.cm;
  const double& sum = kernel.coefficientSum;
  const float& halfSpacing = kernel.halfSpacing;
  const float& quarterStep = kernel.quarterStep;
  const float& res = kernel.res;
  for (int k = first; k <= last; ++k) {
    // The values of A and B are read where each formula uses them, so that
    // they come into the extended registers straight from the row.
    const float* const uA = aboveU + k;
    const float* const eA = aboveE + k;
    const float* const vA = aboveV + k;
    const float* const uB = aboveU + k + 1;
    const float* const eB = aboveE + k + 1;
    const float* const vB = aboveV + k + 1;
    const float alpha = static_cast<float>(Wide{*eA} - Wide{cm} * *vA);
    const float beta = static_cast<float>(Wide{*eB} + Wide{cp} * *vB);
    const float vP = static_cast<float>((Wide{beta} - alpha) / Wide{sum});
    const float eP = static_cast<float>((Wide{beta} * cp + Wide{alpha} * cm) / Wide{sum});
    // A and B are read again from their rows for the estimates: kept from
    // the predictor, they would be spilled as extended values, and an 80-bit
    // spill and reload costs more than reading the single values again.
    readOperandsAgain();
    const float late =
        static_cast<float>(*uB + (Wide{*eB} + eP) * Wide{halfSpacing} - Wide{quarterStep} * (Wide{*vB} + vP));
    const float early =
        static_cast<float>(*uA + (Wide{*eA} + eP) * Wide{halfSpacing} + Wide{quarterStep} * (Wide{*vA} + vP));
    const float gap = static_cast<float>(std::fabs(Wide{late} - early));
    const float u = static_cast<float>((Wide{early} + late) / 2);
    // The displacement test is also the test for a value that is not finite:
    // an infinity or a NaN in alpha or beta carries into V(P), one in V(P) or
    // E(P) into both estimates, and one in an estimate into their gap (the
    // invariants are finite and the divisor is not 0), and a gap that is not
    // finite fails the test. The mean of two finite estimates is finite.
    if (!(gap < res)) return k;
    belowV[k] = vP;
    belowE[k] = eP;
    belowU[k] = u;
  }
  return last + 1;
}

/// Points first..last of a whole step: by the predictor where it can, by
/// the checked point where it cannot. Returns false when a point fails its
/// displacement test once more than the corrector may try.
bool wholeStepPoints(const Row& above, const Row& below, int first, int last, const WholeStepTerms& terms,
                     const WholeStepKernel& kernel) {
  for (int k = first; k <= last; ++k) {
    if (kernel.exact) {
      k = predictedWholePoints(above.U, above.E, above.V, below.U, below.E, below.V, k, last, kernel);
      if (k > last) break;
    }
    if (!checkedWholePoint(above, below, k, terms)) return false;
  }
  return true;
}

/// One whole step from node `above` to node `below` for every step of the
/// cycle. Returns false when a point fails its displacement test once more
/// than the corrector may try.
bool wholeStep(const Row& above, const Row& below, int count, const WholeStepTerms& terms,
               const WholeStepKernel& kernel) {
  if (count < 1) return true;
  if (!wholeStepPoints(above, below, 1, count - 1, terms, kernel)) return false;
  // The last step meets the characteristic of step 1 again, around the cycle.
  above.U[count + 1] = above.U[1];
  above.E[count + 1] = above.E[1];
  above.V[count + 1] = above.V[1];
  return wholeStepPoints(above, below, count, count, terms, kernel);
}

/// The partial step over the remainder of a section: the row is resampled
/// at tau before and after every step around the closed cycle, and the two
/// characteristics from there meet at the step itself, one remainder lower.
void partialStep(const Row& node, const MarchInputs& in, float remainder, const PartialStepConstants& constants) {
  const int count = in.gridCount;
  const Wide tau = constants.PartialTime;
  const Wide cp = constants.PartialCoefficientPlus;
  const Wide cm = constants.PartialCoefficientMinus;
  const Wide dt = in.dt;
  const Wide inverseStep = divide(1, dt, Location::PartialStepResampling);
  std::array<float, kPartialTableSize> displacement{};
  std::array<float, kPartialTableSize> strain{};
  std::array<float, kPartialTableSize> velocity{};
  auto resample = [&](const float* x, std::array<float, kPartialTableSize>& out) {
    auto blend = [&](float early, float late, Wide earlyWeight, Wide lateWeight) {
      return storeSingle((earlyWeight * early + lateWeight * late) * inverseStep, Location::PartialStepResampling);
    };
    out[1] = blend(x[count], x[1], tau, dt - tau);
    out[static_cast<std::size_t>(2 * count)] = blend(x[count], x[1], dt - tau, tau);
    for (int k = 1; k < count; ++k) {
      out[static_cast<std::size_t>(2 * k)] = blend(x[k], x[k + 1], dt - tau, tau);
      out[static_cast<std::size_t>(2 * k + 1)] = blend(x[k], x[k + 1], tau, dt - tau);
    }
  };
  resample(node.U, displacement);
  resample(node.E, strain);
  resample(node.V, velocity);

  const Wide halfRemainder = Wide{remainder} / 2;
  for (int k = 1; k <= count; ++k) {
    const std::size_t a = static_cast<std::size_t>(2 * k - 1);
    const std::size_t b = static_cast<std::size_t>(2 * k);
    const Wide uA = displacement[a], eA = strain[a], vA = velocity[a];
    const Wide uB = displacement[b], eB = strain[b], vB = velocity[b];
    const float alpha = storeSingle(eA - cm * vA, Location::PartialStepPoint);
    const float beta = storeSingle(eB + cp * vB, Location::PartialStepPoint);
    const float v = storeSingle(divide(Wide{beta} - alpha, cp + cm, Location::PartialStepPoint),
                                Location::PartialStepPoint);
    const float e = storeSingle(divide(beta * cp + alpha * cm, cp + cm, Location::PartialStepPoint),
                                Location::PartialStepPoint);
    node.V[k] = v;
    node.E[k] = e;
    const float late = storeSingle(uB + (eB + e) * halfRemainder - ((vB + v) * tau) / 2, Location::PartialStepPoint);
    const float early = storeSingle(uA + (eA + e) * halfRemainder + ((vA + v) * tau) / 2, Location::PartialStepPoint);
    node.U[k] = storeSingle((Wide{early} + late) / 2, Location::PartialStepPoint);
  }
}

}  // namespace

SurfaceRow saveSurfaceRow(const AnalysisState& state) {
  auto surface = [](const NodeStepTable& table) {
    return std::vector<float>(table.values.begin(), table.values.begin() + kGridTableSize);
  };
  return {surface(state.RodDisplacement), surface(state.RodStrain), surface(state.RodVelocity)};
}

WholeStepConstants wholeStepConstants(AnalysisState& state, int section) {
  const std::size_t j = static_cast<std::size_t>(section);
  const Wide c = state.WaveSpeed[j];
  const Wide dt = state.TimeStep;
  const Wide damping = state.DampingFactor;
  WholeStepConstants constants;
  constants.NodeSpacing = storeSingle(12 * (c * dt / 24), Location::SectionConstants);
  constants.WholeSteps = storeInt16(
      std::floor(divide(state.RodLength[j], constants.NodeSpacing, Location::SectionWholeSteps)),
      Location::SectionWholeSteps);
  constants.SectionRemainder =
      storeSingle(Wide{state.RodLength[j]} - static_cast<Wide>(constants.WholeSteps) * constants.NodeSpacing,
                  Location::SectionConstants);
  state.SectionRemainder[j] = constants.SectionRemainder;
  const Wide inverseSpeed = divide(1, c, Location::SectionConstants);
  const Wide dampingShare = divide(dt * damping / 2, 2 * c, Location::SectionConstants);
  constants.CoefficientPlus = storeSingle(inverseSpeed + dampingShare, Location::SectionConstants);
  constants.CoefficientMinus = storeSingle(inverseSpeed - dampingShare, Location::SectionConstants);
  return constants;
}

PartialStepConstants partialStepConstants(const AnalysisState& state, int section) {
  const std::size_t j = static_cast<std::size_t>(section);
  const Wide c = state.WaveSpeed[j];
  PartialStepConstants constants;
  constants.PartialTime =
      storeSingle(divide(state.SectionRemainder[j], c, Location::PartialStepConstants), Location::PartialStepConstants);
  const Wide inverseSpeed = divide(1, c, Location::PartialStepConstants);
  const Wide dampingShare =
      divide(Wide{constants.PartialTime} * state.DampingFactor, 2 * c, Location::PartialStepConstants);
  constants.PartialCoefficientPlus = storeSingle(inverseSpeed + dampingShare, Location::PartialStepConstants);
  constants.PartialCoefficientMinus = storeSingle(inverseSpeed - dampingShare, Location::PartialStepConstants);
  return constants;
}

long long marchPoints(const AnalysisState& state) {
  long long points = 0;
  for (int j = 1; j <= state.SectionCount; ++j) {
    const std::size_t n = static_cast<std::size_t>(j);
    const double spacing = static_cast<double>(state.WaveSpeed[n]) * state.TimeStep / 2;
    if (!(spacing > 0)) continue;
    const double steps = std::floor(state.RodLength[n] / spacing);
    if (steps > 0) points += static_cast<long long>(std::min(steps, 1e12)) * state.GridCount;
  }
  return points;
}

namespace {

/// Shows a long march's progress as its rows are done, and its end however
/// the march ends.
struct MarchProgress {
  MarchProgress(Screen* screen, long long total) : screen(total > kProgressPoints ? screen : nullptr), total(total) {}
  ~MarchProgress() {
    if (screen) showProgress(*screen, 100);
  }
  void rowDone(long long points) {
    if (!screen) return;
    done += points;
    const int percent = static_cast<int>(std::min<long long>(99, 100 * done / total));
    if (percent != shown) showProgress(*screen, shown = percent);
  }
  Screen* screen;
  long long total;
  long long done = 0;
  int shown = -1;
};

}  // namespace

MarchOutcome runMarch(AnalysisState& state, const SurfaceRow& surface, Screen* progressScreen,
                      std::vector<std::vector<float>>* jointLoads) {
  MarchProgress progress(progressScreen, progressScreen ? marchPoints(state) : 0);
  const MarchInputs in{state.GridCount, state.TimeStep, state.DampingFactor, state.Res};
  const int count = in.gridCount;
  const Row top = row(state, 0);
  copySteps(surface.displacement.data(), top.U, 1, count + 1);
  copySteps(surface.strain.data(), top.E, 1, count + 1);
  copySteps(surface.velocity.data(), top.V, 1, count + 1);

  const int sections = state.SectionCount;
  for (int j = 1; j <= sections; ++j) {
    const Row above = row(state, j - 1);
    const Row below = row(state, j);
    const WholeStepConstants constants = wholeStepConstants(state, j);
    if (constants.WholeSteps == 0) {
      copyRow(above, below, 1, count);
    } else {
      const WholeStepTerms terms = wholeStepTerms(in, constants, state.WaveSpeed[static_cast<std::size_t>(j)]);
      const WholeStepKernel kernel = wholeStepKernel(terms);
      // Row j - 1 takes each intermediate node in turn.
      for (int m = 1;; ++m) {
        if (!wholeStep(above, below, count, terms, kernel)) {
          return MarchOutcome::RestartRequest;
        }
        progress.rowDone(count);
        if (constants.WholeSteps <= m) break;
        copyRow(below, above, 1, count);
      }
    }
    if (constants.SectionRemainder >= state.MinimumRemainder) {
      partialStep(below, in, constants.SectionRemainder, partialStepConstants(state, j));
    }
    if (j < sections) {
      // The force, stiffness times strain, is the same on both sides of a joint.
      const Wide stiffness = state.RodStiffness[static_cast<std::size_t>(j)];
      const Wide nextStiffness = state.RodStiffness[static_cast<std::size_t>(j + 1)];
      if (jointLoads) {
        jointLoads->resize(static_cast<std::size_t>(sections - 1));
        std::vector<float>& loads = (*jointLoads)[static_cast<std::size_t>(j - 1)];
        loads.resize(static_cast<std::size_t>(count));
        for (int k = 1; k <= count; ++k) loads[static_cast<std::size_t>(k - 1)] = static_cast<float>(stiffness * below.E[k]);
      }
      for (int k = 1; k <= count; ++k) {
        below.E[k] = storeSingle(below.E[k] * stiffness, Location::JointStrain);
        below.E[k] = storeSingle(divide(below.E[k], nextStiffness, Location::JointStrain), Location::JointStrain);
      }
    }
  }

  const Row pump = row(state, sections);
  const Wide stretch = state.StaticRodStretch;
  const Wide stiffness = state.RodStiffness[static_cast<std::size_t>(sections)];
  for (int k = 1; k <= count; ++k) {
    state.PumpPosition[static_cast<std::size_t>(k)] = storeSingle(stretch - pump.U[k], Location::PumpConversion);
    state.PumpLoad[static_cast<std::size_t>(k)] = storeSingle(stiffness * pump.E[k], Location::PumpConversion);
  }
  return MarchOutcome::Finished;
}

}  // namespace pumpcard
