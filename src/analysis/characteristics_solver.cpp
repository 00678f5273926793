#include "analysis/characteristics_solver.h"

#include <algorithm>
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

/// One whole step from node `above` to node `below` for every step of the
/// cycle. Returns false when a point fails its displacement test once more
/// than the corrector may try.
bool wholeStep(const Row& above, const Row& below, const MarchInputs& in, const WholeStepConstants& constants,
               Wide c) {
  const int count = in.gridCount;
  const Wide cp = constants.CoefficientPlus;
  const Wide cm = constants.CoefficientMinus;
  const Wide halfSpacing = Wide{constants.NodeSpacing} / 2;
  const Wide quarterStep = in.dt / 4;
  const Wide dampingTime = in.dt * in.damping;
  int16_t correctorCount = 0;
  for (int k = 1; k <= count; ++k) {
    if (k == count) {
      above.U[count + 1] = above.U[1];
      above.E[count + 1] = above.E[1];
      above.V[count + 1] = above.V[1];
    }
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
          storeSingle(uB + (eB + eP) * halfSpacing - quarterStep * (vB + vP), Location::WholeStepEstimates);
      const float earlyEstimate =
          storeSingle(uA + (eA + eP) * halfSpacing + quarterStep * (vA + vP), Location::WholeStepEstimates);
      const float estimateGap =
          storeSingle(std::fabs(Wide{lateEstimate} - earlyEstimate), Location::WholeStepEstimates);
      if (estimateGap < in.res) {
        correctorCount = 0;
        below.U[k] = storeSingle((Wide{earlyEstimate} + lateEstimate) / 2, Location::WholeStepEstimates);
        break;
      }
      ++correctorCount;
      // The two characteristic relations again, with the damping averaged
      // over the current V(P); c is not 0, the section constants divided by it.
      const float qA = storeSingle(eA - vA / c + (vA + vP) * dampingTime / (4 * c), Location::WholeStepCorrector);
      const float qB = storeSingle(eB + vB / c + (vB + vP) * dampingTime / (4 * c), Location::WholeStepCorrector);
      eP = storeSingle((Wide{qB} + qA) / 2, Location::WholeStepCorrector);
      vP = storeSingle((Wide{qB} - qA) * c / 2, Location::WholeStepCorrector);
      below.E[k] = eP;
      below.V[k] = vP;
      if (correctorCount > kMaxCorrectorPasses) return false;
    }
  }
  return true;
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
  std::vector<float> displacement(kPartialTableSize, 0.0f);
  std::vector<float> strain(kPartialTableSize, 0.0f);
  std::vector<float> velocity(kPartialTableSize, 0.0f);
  auto resample = [&](const float* x, std::vector<float>& out) {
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

MarchOutcome runMarch(AnalysisState& state, const SurfaceRow& surface) {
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
      // Row j - 1 takes each intermediate node in turn.
      for (int m = 1;; ++m) {
        if (!wholeStep(above, below, in, constants, state.WaveSpeed[static_cast<std::size_t>(j)])) {
          return MarchOutcome::RestartRequest;
        }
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
