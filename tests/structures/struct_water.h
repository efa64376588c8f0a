// What the structure runs share: the water the model holds (for their balances), the time loop's
// steps with their step cuts, and the elements of a mesh's column.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../geospatial/mesh_gen.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "structures/structures.h"
#include "support/test_support.h"

namespace tqrtest {

// A flow-step run that puts back the boundary and structure records it leaves, for the tests that
// follow.
struct StructRecordsKept : FlowStepTest {
  tqr::BND_DEF saved_bnd = tqr::g_bnd;
  tqr::STRUCT_DEF saved_struct = tqr::g_struct;
  void TearDown() override {
    tqr::g_bnd = saved_bnd;
    tqr::g_struct = saved_struct;
    FlowStepTest::TearDown();
  }
};

// m3: wet cells their depth, dry cells what they keep, mound cells their pores only.
inline double held_water() {
  const tqr::FLOW_DEF& f = tqr::g_flow;
  const tqr::GEO_DEF& g = tqr::g_geo;
  double v = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    const double d = f.iwet(i) == 1 ? static_cast<double>(f.p(i)) / f.grav - g.zb(i) : f.hheld(i);
    v += d * g.areap(i) * tqr::STRUCT_PORE_SHARE(i);
  }
  return v;
}

// The steps cut in a run's console text (the console shows each cut twice).
inline int step_cuts(const std::string& out) { return static_cast<int>(count_of(out, "Time Step Reduced")) / 2; }

// Time steps as the time loop takes them up to `hours` of model time, calling each() after every
// step; returns the steps cut.
inline int run_hours(double hours, const std::function<void()>& each) {
  return step_cuts(capture_stdout([&] {
    while (tqr::g_time.timesec8 < hours * 3600.0 - 1.0) {
      tqr::TIMING();
      tqr::FLOW_IMP();
      tqr::FLOW_UPDATE();
      each();
    }
  }));
}

// The ids (1-based) of the mesh's elements whose centroids lie in the column x0 <= x <= x1.
inline std::vector<int> column_elements(const meshgen::Mesh& m, double x0, double x1) {
  std::vector<int> col;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx = 0.0, cy = 0.0, a = 0.0;
    m.centroid(e, cx, cy, a);
    if (cx >= x0 && cx <= x1) col.push_back(static_cast<int>(e) + 1);
  }
  return col;
}

}  // namespace tqrtest
