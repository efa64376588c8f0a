// The weights between the flow grid and the wave grid are those of a search through every flow
// cell, node or wave cell in turn (written out here as the reference), to the bit: on a refined
// (telescoping) grid, on a mesh of triangles and quadrilaterals with a hole, and for points on
// centres, on cell edges, between cells and outside either grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../geospatial/mesh_gen.h"
#include "../geospatial/mesh_test_util.h"
#include "../geospatial/tel_test_util.h"
#include "geospatial/geo.h"
#include "geospatial/plane_geometry.h"
#include "interpolation/intp_private.h"
#include "interpolation/intp_weights.h"
#include "intp_test_util.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

bool active(int k, int ncells) { return k >= 1 && k <= ncells; }

// --- the reference: every cell, node or wave cell tried in turn --------------------------------

void tel2cart_reference(const GEO_DEF& g, const WAVE_GRID& wg, float dmax, const std::vector<int>& bndcells,
                        INTPCOEF& coef) {
  const int ni = wg.ni, nj = wg.nj, ncells = g.ncells, ncellsD = g.ncellsD;
  const Array1<float>&x = g.x, &y = g.y, &dx = g.dx, &dy = g.dy;
  intp::clear_tables(coef, 0, 4, 4, ni * nj);
  const intp::Frame wave(wg.x0, wg.y0, wg.az), flow(g.xorigin, g.yorigin, g.gridangle);
  Array1<int> quad;
  intp::find_quad_corners(ncells, g.ncface, g.cell2cell, g.idirface, quad);
  Array1<int> onbnd(std::max(ncellsD, 1), 0);
  for (const int c : bndcells)
    if (c >= 1 && c <= ncellsD) onbnd(c) = 1;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const int p = i + (j - 1) * ni;
      float gx, gy, xw, yw;
      wave.to_global(wg.xi(i), wg.yj(j), gx, gy);
      flow.to_local(gx, gy, xw, yw);
      bool done = false;
      for (int k = 1; k <= ncells && !done; ++k) {
        if (std::fabs(x(k) - xw) <= 0.01f * dx(k) && std::fabs(y(k) - yw) <= 0.01f * dy(k)) {
          intp::set_single(coef, p, 1, k, 1.0f);
          done = true;
        }
      }
      for (int k = 1; k <= ncells && !done; ++k) {
        if (!quad(k)) continue;
        const int ke = g.cell2cell(2, k), kn = g.cell2cell(1, k), kne = g.cell2cell(1, ke);
        if (!active(ke, ncells) || !active(kn, ncells) || !active(kne, ncells)) continue;
        if (x(k) <= xw && xw <= x(ke) && y(k) <= yw && yw <= y(kn)) {
          const float s = std::clamp((xw - x(k)) / (x(ke) - x(k)), 0.0f, 1.0f);
          const float t = std::clamp((yw - y(k)) / (y(kn) - y(k)), 0.0f, 1.0f);
          const int src[4] = {k, ke, kne, kn};
          intp::set_quad(coef, p, src, s, t);
          done = true;
        }
      }
      for (int k = 1; k <= ncells && !done; ++k) {
        if (2.0f * std::fabs(x(k) - xw) <= dx(k) + 1.0e-5f && 2.0f * std::fabs(y(k) - yw) <= dy(k) + 1.0e-5f)
          done = intp::cell_triangle(k, xw, yw, ncells, x, y, g.cell2cell, g.ncface, coef, p);
      }
      if (done) continue;
      float dmin;
      int kmin = intp::nearest_point(1, ncells, x, y, xw, yw, dmin);
      if (kmin > 0 && onbnd(kmin)) {
        intp::set_single(coef, p, 0, kmin, XTRAPFUNC(dmin, dmax));
        continue;
      }
      kmin = intp::nearest_point(ncells + 1, ncellsD, x, y, xw, yw, dmin);
      intp::set_single(coef, p, -1, kmin, XTRAPFUNC(dmin, dmax));
    }
}

void poly2cart_reference(const GEO_DEF& g, const WAVE_GRID& wg, float dmax, INTPCOEF& coef) {
  const int ni = wg.ni, nj = wg.nj, ncells = g.ncells, nmax = g.nncellmax;
  const Array1<float>&x = g.x, &y = g.y;
  intp::clear_tables(coef, 0, nmax, nmax, ni * nj);
  const intp::Frame wave(wg.x0, wg.y0, wg.az);
  const float tol = 0.1f * std::sqrt(g.areamin);
  std::vector<float> xv(static_cast<size_t>(std::max(nmax, 1))), yv(xv.size()), w(xv.size());
  std::vector<int> ids(xv.size());
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const int p = i + (j - 1) * ni;
      float gx, gy;
      wave.to_global(wg.xi(i), wg.yj(j), gx, gy);
      int how = 0;
      for (int k = 1; k <= ncells && !how; ++k) {
        if (std::fabs(x(k) - gx) < tol && std::fabs(y(k) - gy) < tol) {
          intp::set_single(coef, p, 1, k, 1.0f);
          how = 1;
        }
      }
      for (int k = 1; k <= ncells && !how; ++k)
        if (intp::cell_triangle(k, gx, gy, ncells, x, y, g.cell2cell, g.ncface, coef, p)) how = 2;
      for (int n = 1; n <= g.nnodes && !how; ++n) {
        int nv = 0;
        for (int m = 1; m <= g.nncell(n); ++m) {
          const int c = g.node2cell(m, n);
          if (!active(c, ncells)) continue;
          ids[static_cast<size_t>(nv)] = c;
          xv[static_cast<size_t>(nv)] = x(c);
          yv[static_cast<size_t>(nv)] = y(c);
          ++nv;
        }
        if (!INPOLY(gx, gy, nmax, nv, xv.data(), yv.data())) continue;
        INTERP_COEF_POLY(gx, gy, nmax, nv, xv.data(), yv.data(), w.data());
        coef.intpidx(0, p) = nv;
        for (int m = 0; m < nv; ++m) {
          coef.intpidx(m + 1, p) = ids[static_cast<size_t>(m)];
          coef.intpwgt(m + 1, p) = w[static_cast<size_t>(m)];
        }
        how = 3;
      }
      if (!how) {
        float dmin;
        const int kmin = intp::nearest_point(1, ncells, x, y, gx, gy, dmin);
        intp::set_single(coef, p, 1, kmin, XTRAPFUNC(dmin, dmax));
      }
    }
}

void cart2pts_reference(const WAVE_GRID& wg, int npts, const Array1<float>& xp, const Array1<float>& yp,
                        float dmax, INTPCOEF& c) {
  intp::clear_tables(c, 1, 2, 4, npts);
  const int ni = wg.ni, nj = wg.nj;
  const intp::Frame wave(wg.x0, wg.y0, wg.az);
  for (int p = 1; p <= npts; ++p) {
    float u, v;
    wave.to_local(xp(p), yp(p), u, v);
    auto set = [&](int i, int j, float w1) {
      c.intpidx(1, p) = i;
      c.intpidx(2, p) = j;
      c.intpwgt(1, p) = w1;
    };
    auto found = [&] {
      for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j)
          if (intp::dist(u, v, wg.xi(i), wg.yj(j), 1.0e-15f) < 0.001f) return set(i, j, 1), true;
      if (!(nj < 2 || ni == 1)) {
        for (int i = 1; i <= ni - 1; ++i) {
          if (!(wg.xi(i) <= u && u <= wg.xi(i + 1))) continue;
          for (int j = 1; j <= nj - 1; ++j) {
            if (!(wg.yj(j) <= v && v <= wg.yj(j + 1))) continue;
            const float s = std::clamp((u - wg.xi(i)) / (wg.xi(i + 1) - wg.xi(i)), 0.0f, 1.0f);
            const float t = std::clamp((v - wg.yj(j)) / (wg.yj(j + 1) - wg.yj(j)), 0.0f, 1.0f);
            set(i, j, (1 - s) * (1 - t));
            c.intpwgt(2, p) = s * (1 - t);
            c.intpwgt(3, p) = s * t;
            c.intpwgt(4, p) = (1 - s) * t;
            return true;
          }
        }
      }
      for (int i = 1; i <= ni; ++i) {
        if (!(2.0f * std::fabs(u - wg.xi(i)) <= wg.dxi(i))) continue;
        for (int j = 1; j <= nj; ++j)
          if (2.0f * std::fabs(v - wg.yj(j)) <= wg.dyj(j)) return set(i, j, 1), true;
      }
      return false;
    };
    if (found()) continue;
    float dmin = 1.0e25f;
    int ib = 0, jb = 0;
    auto consider = [&](int i, int j) {
      const float d = intp::dist(u, v, wg.xi(i), wg.yj(j), 1.0e-15f);
      if (d < dmin) dmin = d, ib = i, jb = j;
    };
    for (int i : {1, ni})
      for (int j = 1; j <= nj; ++j) consider(i, j);
    for (int j : {1, nj})
      for (int i = 1; i <= ni; ++i) consider(i, j);
    set(-ib, -jb, XTRAPFUNC(dmin, dmax));
  }
}

// --- helpers ------------------------------------------------------------------------------------

// Both tables equal to the bit; the first difference named.
void expect_same(const INTPCOEF& a, const INTPCOEF& b, const std::string& what) {
  ASSERT_EQ(a.intpidx.size(), b.intpidx.size()) << what;
  ASSERT_EQ(a.intpwgt.size(), b.intpwgt.size()) << what;
  for (long n = 0; n < a.intpidx.size(); ++n)
    ASSERT_EQ(a.intpidx.data()[n], b.intpidx.data()[n]) << what << ": index entry " << n;
  for (long n = 0; n < a.intpwgt.size(); ++n)
    ASSERT_EQ(std::memcmp(&a.intpwgt.data()[n], &b.intpwgt.data()[n], sizeof(float)), 0)
        << what << ": weight entry " << n << " " << a.intpwgt.data()[n] << " vs " << b.intpwgt.data()[n];
}

// A uniform wave grid: ni x nj cells of widths di, dj, centres from d0 + di / 2.
WAVE_GRID wave_grid(int ni, int nj, float x0, float y0, float az, float d0, float di, float dj) {
  WAVE_GRID w;
  w.ni = ni, w.nj = nj, w.x0 = x0, w.y0 = y0, w.az = az;
  w.xi.resize(ni);
  w.yj.resize(nj);
  w.dxi.resize(ni, di);
  w.dyj.resize(nj, dj);
  for (int i = 1; i <= ni; ++i) w.xi(i) = d0 + (static_cast<float>(i) - 0.5f) * di;
  for (int j = 1; j <= nj; ++j) w.yj(j) = d0 + (static_cast<float>(j) - 0.5f) * dj;
  return w;
}

// Counts of each code of a flow-to-wave table.
std::vector<int> codes(const INTPCOEF& c) {
  std::vector<int> n(6, 0);  // -1, 0, 1, 3, 4, other
  for (long p = 1; p <= c.intpidx.extent(2); ++p) {
    const int code = c.intpidx(0, p);
    n[code == -1 ? 0 : code == 0 ? 1 : code == 1 ? 2 : code == 3 ? 3 : code == 4 ? 4 : 5] += 1;
  }
  return n;
}

struct WaveSearch : intptest::WeightsTest {};

TEST_F(WaveSearch, RefinedGridToWaveGridAsAFullSearch) {
  // 9 x 7 coarse cells of 10 m, a staircase corner and a north-east block refined 2:1, numbered
  // coarse cells first; one open string on the east side.
  g_geo = GEO_DEF{};
  GEO_DEFAULT();
  auto refine = [](int ci, int cj) { return ci + cj <= 5 || (ci >= 7 && cj >= 5); };
  g_run.telfile = dir.write("case.tel", teltest::tel_text(teltest::refined_recs(9, 7, 10.0f, 5.0f, refine, teltest::coarse_first)));
  READ_TEL();
  GEO_INIT(geo_run());
  const GEO_DEF& g = g_geo;
  std::vector<int> bnd;
  for (int k = 1; k <= g.ncells; ++k)
    if (g.x(k) > 84.0f) bnd.push_back(k);
  ASSERT_GT(bnd.size(), 3u);
  struct Case {
    float xorigin, yorigin, gridangle;
    WAVE_GRID wg;
    const char* what;
  };
  // Wave centres every 2.5 m from -20 m: on the fine and coarse centres, on every cell edge, on
  // the quads' sides and outside all round; then a rotated grid of odd spacing.
  // Wave centres at the places a test turns on: 1 % of a fine or coarse cell from every centre and
  // edge, the cells' half widths with the 1e-5 m allowance, and the grid's own places.
  WAVE_GRID edges = wave_grid(1, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
  std::vector<float> at;
  for (float b = -5.0f; b <= 95.0f; b += 2.5f)
    for (float o : {0.0f, 0.049f, -0.049f, 0.051f, -0.051f, 0.099f, -0.099f, 0.101f, -0.101f, 4.0e-6f, -4.0e-6f,
                    6.0e-6f, -6.0e-6f, 1.3f})
      at.push_back(b + o);
  edges.ni = edges.nj = static_cast<int>(at.size());
  edges.xi.resize(edges.ni);
  edges.yj.resize(edges.nj);
  for (int i = 1; i <= edges.ni; ++i) edges.xi(i) = edges.yj(edges.nj + 1 - i) = at[static_cast<size_t>(i - 1)];
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, wave_grid(53, 45, 0.0f, 0.0f, 0.0f, -21.25f, 2.5f, 2.5f), "aligned"},
      {0.0f, 0.0f, 0.0f, edges, "edges"},
      {1000.0f, 500.0f, 20.0f, wave_grid(161, 147, 980.0f, 470.0f, 50.0f, -15.0f, 0.83f, 0.77f), "rotated"},
  };
  for (const Case& cs : cases) {
    g_geo.xorigin = cs.xorigin, g_geo.yorigin = cs.yorigin, g_geo.gridangle = cs.gridangle;
    INTPCOEF fast, full;
    tqrtest::capture_stdout([&] {
      INTERP_COEF_TEL2CART(g.ncells, g.ncellsD, g.nfacemax, g.xorigin, g.yorigin, g.gridangle, g.x, g.y, g.dx, g.dy,
                           g.cell2cell, g.idirface, g.ncface, cs.wg, 30.0f, bnd, fast);
    });
    tel2cart_reference(g, cs.wg, 30.0f, bnd, full);
    expect_same(fast, full, cs.what);
    // Every kind of row occurs (coincident centres and the open side's fallback on the aligned grid).
    const std::vector<int> n = codes(full);
    for (int m = 0; m < 5; ++m) {
      if (cs.gridangle == 0.0f || m == 0 || m >= 3) {
        EXPECT_GT(n[m], 0) << cs.what << " code slot " << m;
      }
    }
    EXPECT_EQ(n[5], 0) << cs.what;
  }
}

struct MeshWaveSearch : meshtest::MeshTest {};

TEST_F(MeshWaveSearch, MixedMeshWithAHoleToWaveGridAsAFullSearch) {
  // 12 x 9 blocks of 10 m: quadrilaterals in the even columns, right triangles in the others,
  // with a hole of three blocks; the nodes east of x = 60 m moved at random. Global coordinates
  // far from the origin, as a projected grid's are.
  meshgen::Mesh m = meshgen::rectangle(120.0, 90.0, 12, 9, meshgen::Cut::kMixed, [](double, double) { return 3.0; });
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jit(-2.0, 2.0);
  for (meshgen::Node& n : m.nodes) {
    if (n.x > 61.0 && n.x < 119.0 && n.y > 1.0 && n.y < 89.0) n.x += jit(rng), n.y += jit(rng);
    n.x += 433000.0, n.y += 5925000.0;
  }
  meshgen::Mesh cut = meshgen::kept(m, [&](size_t k) {
    double cx, cy, a;
    m.centroid(k, cx, cy, a);
    return !(cx > 433050.0 && cx < 433080.0 && cy > 5925040.0 && cy < 5925050.0);
  });
  build(meshgen::to_2dm(cut));
  const GEO_DEF& g = g_geo;
  ASSERT_GT(g.ncellpoly, 0);
  // Wave centres every 5 m from 15 m outside: on the block corners and the quads' centres of the
  // regular half, between and outside; then a rotated grid.
  const WAVE_GRID grids[] = {wave_grid(31, 25, 433000.0f, 5925000.0f, 0.0f, -17.5f, 5.0f, 5.0f),
                             wave_grid(131, 115, 432990.0f, 5924980.0f, 33.0f, -5.0f, 1.23f, 1.17f)};
  for (const WAVE_GRID& wg : grids) {
    INTPCOEF fast, full;
    tqrtest::capture_stdout([&] { INTERP_COEF_GRID2CART(g, wg, 40.0f, {}, fast); });
    poly2cart_reference(g, wg, 40.0f, full);
    expect_same(fast, full, "mesh");
    std::vector<int> how(5, 0);  // matching centre, triangle, node polygon, outside
    for (long p = 1; p <= full.intpidx.extent(2); ++p) {
      const int code = full.intpidx(0, p);
      how[code == 1 ? (full.intpwgt(1, p) == 1.0f ? 1 : 4) : code == 3 ? 2 : 3] += 1;
    }
    EXPECT_GT(how[2], 0);
    EXPECT_GT(how[3], 0);
    EXPECT_GT(how[4], 0);
  }
}

TEST_F(WaveSearch, FlowPointsToWaveGridAsAFullSearch) {
  // Wave grids of uneven widths (ascending centres), one of a single row, one whose centres are
  // not in order; points on the centres, on the cell edges, between and outside.
  WAVE_GRID uneven = wave_grid(9, 7, 100.0f, 200.0f, 30.0f, 0.0f, 10.0f, 10.0f);
  float at = 0.0f;
  for (int i = 1; i <= 9; ++i) {
    const float w = 4.0f + static_cast<float>(i % 3) * 3.0f;
    uneven.dxi(i) = w, uneven.xi(i) = at + 0.5f * w, at += w;
  }
  WAVE_GRID row = wave_grid(6, 1, 100.0f, 200.0f, 30.0f, 0.0f, 10.0f, 10.0f);
  WAVE_GRID shuffled = wave_grid(5, 4, 100.0f, 200.0f, 30.0f, 0.0f, 10.0f, 10.0f);
  std::swap(shuffled.xi(2), shuffled.xi(4));
  const intp::Frame frame(100.0f, 200.0f, 30.0f);
  for (const WAVE_GRID* wg : {&uneven, &row, &shuffled}) {
    std::vector<float> us, vs;
    auto add = [&](float u, float v) { us.push_back(u), vs.push_back(v); };
    for (int i = 1; i <= wg->ni; ++i)
      for (int j = 1; j <= wg->nj; ++j) {
        const float u = wg->xi(i), v = wg->yj(j), hu = 0.5f * wg->dxi(i), hv = 0.5f * wg->dyj(j);
        add(u, v), add(u + 0.0004f, v), add(u + hu, v), add(u - hu, v - hv), add(u + 0.3f * hu, v + 0.7f * hv);
      }
    for (float d = -30.0f; d <= 130.0f; d += 7.0f) add(d, -12.0f), add(-9.0f, d), add(d, d * 0.8f - 20.0f);
    const int npts = static_cast<int>(us.size());
    Array1<float> xp(npts), yp(npts);
    for (int p = 1; p <= npts; ++p) frame.to_global(us[static_cast<size_t>(p - 1)], vs[static_cast<size_t>(p - 1)], xp(p), yp(p));
    INTPCOEF fast, full;
    tqrtest::capture_stdout([&] { INTERP_COEF_CART2PTS(*wg, npts, xp, yp, 25.0f, fast); });
    cart2pts_reference(*wg, npts, xp, yp, 25.0f, full);
    expect_same(fast, full, "points");
    int exact = 0, between = 0, outside = 0;
    for (int p = 1; p <= npts; ++p) {
      if (full.intpidx(1, p) < 0) ++outside;
      else if (full.intpwgt(1, p) == 1.0f) ++exact;
      else ++between;
    }
    EXPECT_GT(exact, 0);
    EXPECT_GT(outside, 0);
    if (wg->nj > 1) {
      EXPECT_GT(between, 0);
    }
  }
}

}  // namespace
