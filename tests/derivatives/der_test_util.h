// Grids and module state for the gradient tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "output/output.h"
#include "../geospatial/geo_test_util.h"
#include "../geospatial/tel_test_util.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace dertest {

using teltest::TelRec;

// A coarse block of nc x m cells of 2 m beside a fine block of nf x 2m cells of 1 m on its +x
// side: the last coarse column and the first fine column are joint cells. Records: coarse cells
// row by row, then fine cells row by row.
inline std::vector<TelRec> step_recs(int nc, int nf, int m) {
  std::vector<TelRec> v;
  auto coarse = [&](int i, int j) { return (j - 1) * nc + i; };
  auto fine = [&](int i, int j) { return nc * m + (j - 1) * nf + i; };
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= nc; ++i) {
      TelRec r{2.0f * i - 1.0f, 2.0f * j - 1.0f, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, 1};
      if (j < m) r.s[0] = coarse(i, j + 1);
      if (i < nc) {
        r.s[2] = coarse(i + 1, j);
      } else if (nf > 0) {
        r.s[2] = fine(1, 2 * j);      // +y half
        r.s[3] = fine(1, 2 * j - 1);  // -y half
      }
      if (j > 1) r.s[4] = coarse(i, j - 1);
      if (i > 1) r.s[6] = coarse(i - 1, j);
      v.push_back(r);
    }
  for (int j = 1; j <= 2 * m; ++j)
    for (int i = 1; i <= nf; ++i) {
      TelRec r{2.0f * nc + i - 0.5f, j - 0.5f, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 1};
      if (j < 2 * m) r.s[0] = fine(i, j + 1);
      if (i < nf) r.s[2] = fine(i + 1, j);
      if (j > 1) r.s[4] = fine(i, j - 1);
      r.s[6] = i > 1 ? fine(i - 1, j) : coarse(nc, (j + 1) / 2);
      v.push_back(r);
    }
  return v;
}

// Cartesian grid text file of the given column and row widths, all cells active and 1 m deep.
inline std::string cart_text(const std::vector<float>& wx, const std::vector<float>& wy) {
  return tqrtest::cart_grid_text(wx, wy, std::vector<float>(wx.size() * wy.size(), 1.0f));
}

// Fresh grid, geometry and face factors per test, every cell wet; module records restored.
struct DerTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::INTERP_DEF saved_interp = tqr::g_interp;

  void TearDown() override {
    tqr::g_run = saved_run;
    tqr::g_flow = saved_flow;
    tqr::g_interp = saved_interp;
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::g_der = tqr::DER_DEF{};
  }
  void finish_grid() {
    tqr::GEO_INIT(tqr::geo_run());
    tqr::INTERP_INIT();
    tqr::g_flow.iwet.resize(tqr::g_geo.ncellsD, 1);
    tqr::g_flow.iwet1.resize(tqr::g_geo.ncellsD, 1);
    tqr::DER_DEFAULT();
  }
  void tel(const std::vector<TelRec>& recs) {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEFAULT();
    tqr::g_flow.skewcor = true;
    tqr::g_run.telfile = dir.write("case.tel", teltest::tel_text(recs));
    tqr::READ_TEL();
    finish_grid();
  }
  void cart_file(const std::string& file) {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEFAULT();
    tqr::g_flow.skewcor = true;
    tqr::g_run.gridfile = file;
    tqr::READ_GRID_CART(tqr::g_flow.kwbversion);
    finish_grid();
  }
  void cart(const std::vector<float>& wx, const std::vector<float>& wy) {
    cart_file(dir.write("case_grid.cart", cart_text(wx, wy)));
  }
  // DER_INIT with the given settings.
  void init(int method = 2, int limiter = 0) {
    tqr::g_der.ngradmeth = method;
    tqr::g_der.nlim = limiter;
    tqr::DER_INIT(tqr::g_flow.iwet, tqr::g_flow.skewcor);
  }
  tqr::Array1<float> field(const std::function<float(float, float)>& f) const {
    tqr::Array1<float> v(tqr::g_geo.ncellsD);
    for (int i = 1; i <= tqr::g_geo.ncellsD; ++i) v(i) = f(tqr::g_geo.x(i), tqr::g_geo.y(i));
    return v;
  }
};

// Active cell whose centre is (x, y).
inline int cell_at(float x, float y) {
  for (int i = 1; i <= tqr::g_geo.ncells; ++i)
    if (std::fabs(tqr::g_geo.x(i) - x) < 1e-4f && std::fabs(tqr::g_geo.y(i) - y) < 1e-4f) return i;
  ADD_FAILURE() << "no cell at " << x << ", " << y;
  return 1;
}

// Members of a stencil of cell i as (id, weight) pairs.
struct Member {
  int id;
  float w;
};
inline std::vector<Member> stencil(int n, const tqr::Array2<int>& ids, const tqr::Array2<float>& w, int i) {
  std::vector<Member> v;
  for (int m = 1; m <= n; ++m) v.push_back({ids(m, i), w(m, i)});
  return v;
}
inline std::vector<Member> xstencil(const tqr::GRADCOEF_TYPE& op, int i) {
  return stencil(op.ncx(i), op.icx, op.wcx, i);
}
inline std::vector<Member> ystencil(const tqr::GRADCOEF_TYPE& op, int i) {
  return stencil(op.ncy(i), op.icy, op.wcy, i);
}

// Expects the members in order, weights within a relative 1e-6.
inline void expect_stencil(const std::vector<Member>& got, const std::vector<Member>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t m = 0; m < got.size(); ++m) {
    EXPECT_EQ(got[m].id, want[m].id) << "member " << m;
    EXPECT_NEAR(got[m].w, want[m].w, 1e-6 * std::max(1.0f, std::fabs(want[m].w))) << "member " << m;
  }
}

}  // namespace dertest
