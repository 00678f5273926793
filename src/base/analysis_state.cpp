/*
 * Sizes the tables whose extent depends on the number of rod sections, replacing old contents with
 * zeros, so it has to run before they are indexed.
 */
#include "base/analysis_state.h"

namespace pumpcard {
namespace {

void sizeNodeStepTable(NodeStepTable& table, int nodes) {
  table.nodes = nodes;
  table.values.assign(static_cast<std::size_t>(nodes) * kGridTableSize, 0.0f);
}

}  // namespace

void sizeRodTables(AnalysisState& state, int16_t sectionCount) {
  // A negative count is treated as 0. For 3 sections this gives 4 entries (0..3), 5 section
  // weights and 5 nodes, so each node table holds 5 × 502 values.
  const std::size_t sections = static_cast<std::size_t>(sectionCount < 0 ? 0 : sectionCount) + 1;
  state.RodDiameter.assign(sections, 0.0f);
  state.RodLength.assign(sections, 0.0f);
  state.RodType.assign(sections, 0);
  state.ElasticModulus.assign(sections, 0.0f);
  state.WaveSpeed.assign(sections, 0.0f);
  state.UnitWeight.assign(sections, 0.0f);
  state.RodStiffness.assign(sections, 0.0f);
  state.SectionWeight.assign(sections + 1, 0.0f);
  state.SectionRemainder.assign(sections, 0.0f);
  const int nodes = static_cast<int>(sections) + 1;
  sizeNodeStepTable(state.RodDisplacement, nodes);
  sizeNodeStepTable(state.RodStrain, nodes);
  sizeNodeStepTable(state.RodVelocity, nodes);
}

}  // namespace pumpcard
