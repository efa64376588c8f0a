// The start-up order: every step of a stage that reads another step's arrays comes after the
// step that allocates them (the flow's first wet/dry pass reads the face weights, so INTERP_INIT
// precedes FLOW_INIT), in the table itself and at run time in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "main/registry.h"
#include "support/test_support.h"
#include "utilities/stop.h"

namespace {

using tqr::StageStep;

size_t position(const std::vector<StageStep>& stage, std::string_view name) {
  for (size_t k = 0; k < stage.size(); ++k)
    if (name == stage[k].name) return k;
  return stage.size();
}

// The stage with step `name` moved to just after step `after`.
std::vector<StageStep> moved_after(std::vector<StageStep> stage, std::string_view name, std::string_view after) {
  const size_t k = position(stage, name);
  const StageStep step = stage[k];
  stage.erase(stage.begin() + static_cast<long>(k));
  stage.insert(stage.begin() + static_cast<long>(position(stage, after) + 1), step);
  return stage;
}

}  // namespace

TEST(StartupOrder, EveryStageReadsArraysOnlyAfterTheirOwnersAllocateThem) {
  for (const auto* stage : {&tqr::defaults_stage(), &tqr::init_stage(), &tqr::explicit_init_stage(),
                            &tqr::summary_stage()})
    EXPECT_EQ(tqr::stage_order_fault(*stage), "");
  // Every owner is a step of the start-up, and the reads the order rests on are declared.
  const std::vector<StageStep>& init = tqr::init_stage();
  for (const tqr::StageArray& a : tqr::stage_arrays()) EXPECT_LT(position(init, a.owner), init.size()) << a.owner;
  const StageStep& flow = init[position(init, "FLOW_INIT")];
  EXPECT_NE(std::find_if(flow.reads.begin(), flow.reads.end(),
                         [](const char* r) { return std::string_view(r) == "face weights"; }),
            flow.reads.end());
}

TEST(StartupOrder, AStepMovedBeforeTheOwnerOfWhatItReadsIsNamed) {
  const std::vector<StageStep>& init = tqr::init_stage();
  // The face weights after the flow's start-up (the order that read unallocated weights).
  EXPECT_EQ(tqr::stage_order_fault(moved_after(init, "INTERP_INIT", "FLOW_INIT")),
            "FLOW_INIT reads the face weights before INTERP_INIT allocates them");
  EXPECT_EQ(tqr::stage_order_fault(moved_after(tqr::explicit_init_stage(), "INTERP_INIT", "FLOW_INIT")),
            "FLOW_INIT reads the face weights before INTERP_INIT allocates them");
  // The grid last: its first reader is named.
  EXPECT_EQ(tqr::stage_order_fault(moved_after(init, "GEO_INIT", "DREDGE_INIT")),
            "BND_INIT reads the grid connectivity before GEO_INIT allocates them");
  std::vector<StageStep> unknown = init;
  unknown.push_back({"LATE_INIT", [] {}, nullptr, {"no such array"}});
  EXPECT_EQ(tqr::stage_order_fault(unknown), "LATE_INIT reads an array no step owns: no such array");
}

namespace {
int g_runs = 0;
void count_run() { ++g_runs; }
}  // namespace

// At run time a step whose arrays are not allocated stops the run before it reads them, naming
// the step and the owner; once they are, it runs.
TEST(StartupOrder, RunStageStopsAStepWhoseArraysAreNotAllocatedYet) {
  tqrtest::StopGuard guard;
  tqr::GEO_DEF saved_geo = tqr::g_geo;
  tqr::INTERP_DEF saved_interp = tqr::g_interp;
  tqr::g_geo.ncellsD = 4;
  tqr::g_interp.fintp = tqr::Array2<float>();
  const std::vector<StageStep> stage = {{"READER_INIT", count_run, nullptr, {"face weights"}}};
  g_runs = 0;
  std::string out;
  bool stopped = false;
  out = tqrtest::capture_stdout([&] {
    try {
      tqr::run_stage(stage);
    } catch (const tqr::StopRequest&) {
      stopped = true;
    }
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(g_runs, 0);
  EXPECT_NE(out.find("Start-up order fault: READER_INIT reads the face weights before INTERP_INIT allocates them"),
            std::string::npos)
      << out;
  tqr::g_interp.fintp.resize(3, 4, 0.0f);
  tqr::run_stage(stage);
  EXPECT_EQ(g_runs, 1);
  tqr::g_geo = saved_geo;
  tqr::g_interp = saved_interp;
}
