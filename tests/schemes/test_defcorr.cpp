// Deferred corrections: HLPA and normalised-variable face fluxes, far-upwind handling, the
// gradient forms, and the skewness correction of joint and polygonal faces.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../flow/wetdry_test_util.h"
#include "../geospatial/tel_test_util.h"
#include "geospatial/mesh_families.h"
#include "geospatial/mesh_test_util.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "schemes/conv_coef.h"
#include "schemes/defcorr.h"

using namespace tqr;

namespace {

struct DefCor : wdtest::FlowStateTest {
  Array1<float> phi, su, sv, zero, gx, gy;

  // 6 x 3 cells of 1 m, every active cell wet, dummies dry, no flux.
  void row_grid() {
    uniform(6, 3);
    for (int i = 1; i <= g_geo.ncellsD; ++i) g_flow.iwet(i) = i <= g_geo.ncells ? 1 : 0;
    arrays();
  }
  void arrays() {
    for (Array1<float>* a : {&phi, &su, &sv, &zero, &gx, &gy}) a->resize(g_geo.ncellsD, 0.0f);
    g_flow.flux.fill(0.0f);
    g_flow.acoef.fill(0.0f);
  }
  // Flux F out of cell a through its face of direction d, and -F on the other side.
  static void flux(int a, int d, float F) {
    const int k = face(a, d);
    g_flow.flux(k, a) = F;
    g_flow.flux(g_geo.nbrface(k, a), g_geo.cell2cell(k, a)) = -F;
  }
  double total(const Array1<float>& s) const {
    double t = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) t += s(i);
    return t;
  }
};

using Member = std::function<void(DefCor&)>;

// The members without gradients, run on phi (velocity members on (phi, 0)); the result in su.
struct Plain {
  const char* name;
  Member run;
  bool nvf;         // normalised-variable (GAMMA face function) rather than HLPA
  bool farup_test;  // passes over faces whose far-upwind cell is a dummy or dry cell
};
const std::vector<Plain>& plain_members() {
  static const std::vector<Plain> m = {
      {"DEFCORHLPA", [](DefCor& t) { DEFCORHLPA(flow_faces(), t.phi, t.su); }, false, false},
      {"DEFCORHLPAVEC", [](DefCor& t) { DEFCORHLPAVEC(flow_faces(), t.phi, t.zero, t.su, t.sv); }, false, true},
      {"DEFCORGAMMA", [](DefCor& t) { DEFCORGAMMA(flow_faces(), GAMMADEFCOR, t.phi, t.su); }, true, true},
      {"DEFCORGAMMAVEC", [](DefCor& t) { DEFCORGAMMAVEC(flow_faces(), GAMMADEFCOR, t.phi, t.zero, t.su, t.sv); }, true, false},
  };
  return m;
}

TEST_F(DefCor, SchemeFluxMovesBetweenUpwindAndDownwindCells) {
  ASSERT_FLOAT_EQ(GAMMADEFCOR(0.25f), 0.5f);
  for (const Plain& m : plain_members()) {
    for (int dir : {1, -1}) {
      SCOPED_TRACE(std::string(m.name) + (dir > 0 ? ", flow to +x" : ", flow to -x"));
      row_grid();
      // Upwind, centre, downwind values 0, 1, 3 (HLPA) or 0, 1, 4 (GAMMA) along row 2.
      const int c = dir > 0 ? cell(3, 2) : cell(4, 2), d = dir > 0 ? cell(4, 2) : cell(3, 2);
      const int u = dir > 0 ? cell(2, 2) : cell(5, 2);
      phi(u) = 0.0f, phi(c) = 1.0f, phi(d) = m.nvf ? 4.0f : 3.0f;
      flux(c, dir > 0 ? 2 : 4, 2.0f);
      m.run(*this);
      const float want = m.nvf ? 1.5f : 4.0f / 3.0f;
      EXPECT_FLOAT_EQ(su(c), -want);
      EXPECT_FLOAT_EQ(su(d), want);
      EXPECT_NEAR(total(su), 0.0, 1e-6);
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (i != c && i != d) {
          EXPECT_EQ(su(i), 0.0f) << i;
        }
      for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_EQ(sv(i), 0.0f) << i;
    }
  }
}

TEST_F(DefCor, NoSchemeTermOutsideTheOpenInterval) {
  struct Case {
    const char* what;
    float pu, pc, pd;
  };
  const std::vector<Case> cases = {
      {"extremum, x = 2", 0, 2, 1}, {"x = 0", 0, 0, 1}, {"x = 1", 0, 1, 1}, {"flat, no x", 1, 1, 1}};
  for (const Plain& m : plain_members())
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(m.name) + ", " + k.what);
      row_grid();
      phi(cell(2, 2)) = k.pu, phi(cell(3, 2)) = k.pc, phi(cell(4, 2)) = k.pd;
      flux(cell(3, 2), 2, 2.0f);
      m.run(*this);
      for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_EQ(su(i), 0.0f) << i;
    }
}

TEST_F(DefCor, FarUpwindDummyOrDryCell) {
  for (const Plain& m : plain_members())
    for (bool dummy : {true, false}) {
      SCOPED_TRACE(std::string(m.name) + (dummy ? ", dummy far-upwind cell" : ", dry far-upwind cell"));
      row_grid();
      int c, d, u;
      if (dummy) {
        c = cell(1, 2), d = cell(2, 2), u = nbr(c, 4);
      } else {
        c = cell(3, 2), d = cell(4, 2), u = cell(2, 2);
        g_flow.iwet(u) = 0;
      }
      phi(u) = 0.0f, phi(c) = 1.0f, phi(d) = m.nvf ? 4.0f : 3.0f;
      flux(c, 2, 2.0f);
      m.run(*this);
      const float want = m.farup_test ? 0.0f : m.nvf ? 1.5f : 4.0f / 3.0f;
      EXPECT_FLOAT_EQ(su(c), -want);
      EXPECT_FLOAT_EQ(su(d), want);
    }
}

TEST_F(DefCor, DryCellsAndOpenFacesGetNothingAndTheChangesSumToZero) {
  auto fill = [&](bool uniform_field) {
    row_grid();
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      phi(i) = uniform_field ? 2.5f : std::sin(1.7f * static_cast<float>(i)) + 0.1f * static_cast<float>(i % 5);
      gx(i) = uniform_field ? 0.0f : std::cos(0.9f * static_cast<float>(i));
      gy(i) = uniform_field ? 0.0f : std::sin(0.4f * static_cast<float>(i));
      su(i) = sv(i) = 0.0f;
    }
    for (int i = 1; i <= g_geo.ncells; ++i)
      for (int n = 1; n <= g_geo.nuface(i); ++n) {
        const int k = g_geo.kuface(n, i);
        flux(i, g_geo.idirface(k, i), std::cos(static_cast<float>(3 * i + k)));
      }
    g_flow.iwet(cell(4, 2)) = 0;
  };
  std::vector<std::pair<const char*, Member>> members;
  for (const Plain& m : plain_members()) members.push_back({m.name, m.run});
  members.push_back({"DEFCORHLPAGRAD", [](DefCor& t) { DEFCORHLPAGRAD(flow_faces(), t.phi, t.gx, t.gy, t.su); }});
  members.push_back({"DEFCORGAMMAGRADVEC", [](DefCor& t) {
                       DEFCORGAMMAGRADVEC(flow_faces(), GAMMADEFCOR, t.phi, t.phi, t.gx, t.gy, t.gx, t.gy, t.su, t.sv);
                     }});
  for (const auto& [name, run] : members) {
    SCOPED_TRACE(name);
    fill(true);
    run(*this);
    for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_EQ(su(i), 0.0f) << "uniform field, cell " << i;

    std::vector<float> first;
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      fill(false);
      run(*this);
      EXPECT_EQ(su(cell(4, 2)), 0.0f);
      EXPECT_NEAR(total(su), 0.0, 1e-5);
      int nchanged = 0;
      for (int i = 1; i <= g_geo.ncells; ++i) nchanged += su(i) != 0.0f ? 1 : 0;
      EXPECT_GT(nchanged, 0);
      if (first.empty()) {
        for (int i = 1; i <= g_geo.ncells; ++i) first.push_back(su(i));
      } else {
        for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_EQ(su(i), first[static_cast<size_t>(i - 1)]) << i;
      }
    }
    omp_set_num_threads(1);
  }
}

TEST_F(DefCor, GradientFormTakesTheVirtualFarUpwindValue) {
  // phiC = 1, phiD = 2, d . grad phi(C) = 1.5: x = 2/3 and the correction F * 1 * 2/3.
  struct Case {
    const char* what;
    int d;  // direction of the flow out of C
  };
  for (const Case& k : {Case{"+x", 2}, Case{"-x", 4}, Case{"+y", 1}, Case{"-y", 3}}) {
    SCOPED_TRACE(k.what);
    row_grid();
    const int c = cell(3, 2), d = nbr(c, k.d);
    phi(c) = 1.0f, phi(d) = 2.0f;
    const float sign = k.d == 1 || k.d == 2 ? 1.0f : -1.0f;
    (k.d == 2 || k.d == 4 ? gx : gy)(c) = 1.5f * sign;
    flux(c, k.d, 3.0f);
    DEFCORHLPAGRAD(flow_faces(), phi, gx, gy, su);
    EXPECT_FLOAT_EQ(su(c), -2.0f);
    EXPECT_FLOAT_EQ(su(d), 2.0f);
  }
}

TEST_F(DefCor, JointFaceSkewnessTakesOneSide) {
  // A 20 m cell (1) with two 10 m cells on its +x side (2 above, 3 below); cell 1 owns the faces.
  struct Case {
    const char* what;
    float r_owner, r_nbr;  // rpy of the face 1-2 on cell 1's side and on cell 2's side
    float want;            // correction flux of the face, out of cell 1
  };
  const float acoef = 0.7f, F = 0.4f, g1 = 0.3f, g2 = -0.2f;
  const std::vector<Case> cases = {
      {"offsets on both sides: the owner's counts", 5.0f, -5.0f, (acoef + F) * 5.0f * g1},
      {"offset on the neighbour's side only", 0.0f, -5.0f, -acoef * -5.0f * g2},
      {"no offset", 1.0e-7f, -1.0e-7f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tel(teltest::joint_recs());
    g_flow.iwet.fill(1);
    arrays();
    ASSERT_EQ(g_geo.ncelljoint, 3);
    int k = 0;
    for (int m = 1; m <= g_geo.ncface(1); ++m)
      if (g_geo.cell2cell(m, 1) == 2) k = m;
    const int kk = g_geo.nbrface(k, 1);
    g_geo.rpy(k, 1) = c.r_owner;
    g_geo.rpy(kk, 2) = c.r_nbr;
    g_flow.acoef(k, 1) = acoef;
    g_flow.acoef(kk, 2) = acoef + F;
    g_flow.flux(k, 1) = F, g_flow.flux(kk, 2) = -F;
    gy(1) = g1, gy(2) = g2;
    DEFCORPARAGRAD(flow_faces(), gx, gy, su);
    EXPECT_FLOAT_EQ(su(1), -c.want);
    EXPECT_FLOAT_EQ(su(2), c.want);
    EXPECT_EQ(su(3), 0.0f);
  }
}

TEST_F(DefCor, PolygonalFaceSkewnessAndOpenPolygons) {
  // A 3 x 3 grid handled as polygonal cells: both sides' offsets count, also without flux.
  uniform(3, 3);
  g_flow.iwet.fill(1);
  arrays();
  GEO_DEF& g = g_geo;
  g.ncellsimple = 0, g.ncelljoint = 0, g.ncellpoly = g.ncells;
  const float acoef = 0.5f;
  for (int pass = 0; pass < 3; ++pass) {
    // An interior face (middle cell to its +x neighbour), then one owned by a cell with a dummy
    // neighbour (corner cell to its +x neighbour).
    const int i = pass == 0 ? cell(2, 2) : cell(1, 1);
    const int k = face(i, 2), j = g.cell2cell(k, i), kk = g.nbrface(k, i);
    for (Array1<float>* a : {&su, &sv, &gx, &gy}) a->fill(0.0f);
    g_flow.acoef.fill(0.0f);
    g.rpx.fill(0.0f), g.rpy.fill(0.0f);
    g.rpy(k, i) = 0.2f, g.rpy(kk, j) = -0.1f;
    g_flow.acoef(k, i) = acoef, g_flow.acoef(kk, j) = acoef;
    gy(i) = 1.0f, gy(j) = 3.0f;
    const float want = acoef * (0.2f * 1.0f - (-0.1f) * 3.0f);
    if (pass < 2) {
      DEFCORPARAGRAD(flow_faces(), gx, gy, su);
      EXPECT_FLOAT_EQ(su(i), -want) << pass;
      EXPECT_FLOAT_EQ(su(j), want) << pass;
    } else {
      DEFCORPARAGRADVEC(flow_faces(), gx, gy, gx, gy, su, sv);
      EXPECT_EQ(su(i), 0.0f);
      EXPECT_EQ(sv(j), 0.0f);
    }
  }
}

}  // namespace

namespace {

// The deferred corrections on the meshes a mesh generator makes: every face between two wet
// active cells corrected once, by its owner, with opposite signs on its two sides.
struct DefCorMesh : meshtest::MeshTest, testing::WithParamInterface<meshgen::Family> {
  Array1<float> su, sv, phi, gx, gy;
  void SetUp() override {
    meshtest::MeshTest::SetUp();
    meshgen::Options o;
    o.lx = 600.0;
    o.ly = 400.0;
    o.spacing = GetParam() == meshgen::Family::kGraded ? 25.0 : 50.0;
    o.seed = 5;
    build(meshgen::to_2dm(meshgen::generate(GetParam(), o)));
    const GEO_DEF& g = g_geo;
    const int n = g.ncells;
    g_flow.flux.resize(g.nfacemax, g.ncellsD, 0.0f);
    g_flow.acoef.resize(g.nfacemax, g.ncellsD, 0.0f);
    for (Array1<float>* a : {&su, &sv, &phi, &gx, &gy}) a->resize(g.ncellsD, 0.0f);
    for (int i = 1; i <= g.ncellsD; ++i) {
      g_flow.iwet(i) = i <= n && i % 7 != 0 ? 1 : 0;
      phi(i) = std::sin(0.01f * g.x(i)) + 0.5f * std::cos(0.017f * g.y(i));
      gx(i) = 0.01f * std::cos(0.01f * g.x(i));
      gy(i) = -0.0085f * std::sin(0.017f * g.y(i));
    }
    // Fluxes that leave the owner one way and come back the other, coefficients alike on both sides.
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i), m = g.nbrface(k, i);
        if (j <= n && j < i) continue;
        const float F = 0.3f * std::sin(0.7f * static_cast<float>(i + 3 * k)), a = 0.4f + 0.1f * std::cos(0.3f * i);
        g_flow.flux(k, i) = F, g_flow.acoef(k, i) = a;
        if (j <= n) g_flow.flux(m, j) = -F, g_flow.acoef(m, j) = a;
      }
  }
  // The skewness correction of each cell from its owned faces, summed in face order as a cell's
  // source takes it: -(sum of its faces' corrections).
  std::vector<float> skew_reference(const Array1<float>& ax, const Array1<float>& ay, bool skip_open) const {
    const GEO_DEF& g = g_geo;
    const int n = g.ncells;
    Array2<float> cor(g.nfacemax, g.ncellsD, 0.0f);
    for (int i = 1; i <= n; ++i) {
      bool open = false;
      for (int k = 1; k <= g.ncface(i); ++k) open = open || g.cell2cell(k, i) > n;
      if (g_flow.iwet(i) == 0 || (skip_open && open)) continue;
      for (int q = 1; q <= g.nuface(i); ++q) {
        const int k = g.kuface(q, i), j = g.cell2cell(k, i), m = g.nbrface(k, i);
        if (j > n || g_flow.iwet(j) == 0) continue;
        const float si = g.rpx(k, i) * ax(i) + g.rpy(k, i) * ay(i), sn = g.rpx(m, j) * ax(j) + g.rpy(m, j) * ay(j);
        const float a = g_flow.acoef(k, i), c = (a + g_flow.flux(k, i)) * si - a * sn;
        cor(k, i) = c;
        cor(m, j) = -c;
      }
    }
    std::vector<float> r(static_cast<size_t>(n) + 1, 0.0f);
    for (int i = 1; i <= n; ++i) {
      float s = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) s += cor(k, i);
      r[static_cast<size_t>(i)] = 0.0f - s;
    }
    return r;
  }
};

// The skewness-only members against each face corrected by hand once by its owner (the vector
// member skips the cells with an open face), bit for bit: a face left out, taken twice or taken
// from the wrong side changes its two cells.
TEST_P(DefCorMesh, SkewnessCorrectsEachFaceOnceByItsOwner) {
  ASSERT_EQ(g_geo.ncellpoly, g_geo.ncells);
  for (bool vec : {false, true}) {
    SCOPED_TRACE(vec ? "DEFCORPARAGRADVEC" : "DEFCORPARAGRAD");
    su.fill(0.0f), sv.fill(0.0f);
    if (vec) DEFCORPARAGRADVEC(flow_faces(), gx, gy, gy, gx, su, sv);
    else DEFCORPARAGRAD(flow_faces(), gx, gy, su);
    const auto ru = skew_reference(gx, gy, vec), rv = skew_reference(gy, gx, vec);
    int moved = 0;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      EXPECT_EQ(su(i), ru[static_cast<size_t>(i)]) << "cell " << i;
      if (vec) {
        EXPECT_EQ(sv(i), rv[static_cast<size_t>(i)]) << "cell " << i;
      }
      if (g_flow.iwet(i) == 0) {
        EXPECT_EQ(su(i), 0.0f) << "dry cell " << i;
      }
      moved += su(i) != 0.0f;
    }
    EXPECT_GT(moved, g_geo.ncells / 2);
  }
}

// The scheme members with gradients move the field between cells only (the corrections add up to
// nothing but round-off), leave dry cells alone and give the same sources for any thread count.
TEST_P(DefCorMesh, SchemeCorrectionsMoveBetweenCellsForAnyThreadCount) {
  const int n = g_geo.ncells;
  std::vector<float> first;
  for (int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    omp_set_num_threads(threads);
    su.fill(0.0f);
    DEFCORGAMMAGRAD(flow_faces(), GAMMADEFCOR, phi, gx, gy, su);
    double sum = 0.0, size = 0.0;
    for (int i = 1; i <= n; ++i) {
      sum += su(i);
      size += std::fabs(su(i));
      if (g_flow.iwet(i) == 0) {
        EXPECT_EQ(su(i), 0.0f) << "dry cell " << i;
      }
    }
    EXPECT_GT(size, 1.0e-3);
    EXPECT_LE(std::fabs(sum), 1.0e-6 * size);
    std::vector<float> now(su.data() + 1, su.data() + 1 + n);
    if (first.empty()) first = now;
    else EXPECT_TRUE(now == first);
  }
  omp_set_num_threads(omp_get_num_procs());
}

INSTANTIATE_TEST_SUITE_P(Mesh, DefCorMesh, testing::ValuesIn(meshgen::all_families()),
                         [](const testing::TestParamInfo<meshgen::Family>& i) {
                           return std::string(meshgen::family_name(i.param));
                         });

}  // namespace
