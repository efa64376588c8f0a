// A barrage across an estuary mouth whose banks are jagged, and a lagoon behind one gate in a wall,
// on gmsh triangles and on the Cartesian grid of 20 m cells. The sea (x < 1000 m, its west edge
// open to a 1 m tide of 2 h) joins the estuary (x > 1200 m) through a mouth about 1 km wide whose
// two coasts zigzag by up to 12 m, so that the coast crosses the barrage's column (x 1100-1120 m)
// on a slant; the bed is 5 m deep throughout. The structures take the column's elements (cells)
// whose centres lie in their stretch of it, as a modeller picks them with a polygon:
//  - the barrage: four 100 m tide gates from the south coast, then a 200 m wall and a 400 m weir to
//    the north coast, or the weir against the fourth gate and the wall to the north coast; each
//    structure passes what its Cartesian twin passes;
//  - the lagoon: one 100 m gate in the middle of a wall across the mouth; the water the model
//    gains is the water that came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "geospatial/gmsh_mesh.h"
#include "structures/struct_hooks.h"
#include "structures/struct_water.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr double kDx = 20.0, kLen = 2600.0, kWidth = 2000.0;
constexpr double kCol0 = 1100.0, kCol1 = 1120.0;  // the barrage's column
constexpr double kMouth0 = 1000.0, kMouth1 = 1200.0;  // the mouth's west and east ends
constexpr double kDepth = 5.0;
constexpr int kNx = static_cast<int>(kLen / kDx), kNy = static_cast<int>(kWidth / kDx);

// The coasts of the mouth, west to east: x, and y of the south and of the north coast. The
// column's two sides cut each coast at a different y.
constexpr double kCoastX[] = {1000, 1017, 1041, 1063, 1082, 1100, 1120, 1138, 1161, 1179, 1200};
constexpr double kSouthY[] = {500, 512, 493, 508, 496, 507, 489, 503, 491, 510, 500};
constexpr double kNorthY[] = {1500, 1488, 1509, 1494, 1506, 1492, 1511, 1497, 1508, 1490, 1500};
constexpr size_t kCoastN = sizeof kCoastX / sizeof kCoastX[0];

// The water's outline, counter-clockwise: the sea, the south coast of the mouth, the estuary, the
// north coast back.
std::vector<std::pair<double, double>> outline() {
  std::vector<std::pair<double, double>> p = {{0, 0}, {kMouth0, 0}};
  for (size_t k = 0; k < kCoastN; ++k) p.emplace_back(kCoastX[k], kSouthY[k]);
  p.insert(p.end(), {{kMouth1, 0}, {kLen, 0}, {kLen, kWidth}, {kMouth1, kWidth}});
  for (size_t k = kCoastN; k-- > 0;) p.emplace_back(kCoastX[k], kNorthY[k]);
  p.insert(p.end(), {{kMouth0, kWidth}, {0, kWidth}});
  return p;
}

bool in_water(double x, double y) {
  const auto p = outline();
  bool in = false;
  for (size_t a = 0, b = p.size() - 1; a < p.size(); b = a++)
    if ((p[a].second > y) != (p[b].second > y) &&
        x < p[a].first + (y - p[a].second) * (p[b].first - p[a].first) / (p[b].second - p[a].second))
      in = !in;
  return in;
}

// The .geo text: three surfaces (west of the column, the column, east of it), elements of 20 m in
// the mouth growing to 100 m at the far corners; the west edge is node string 1.
std::string estuary_geo() {
  std::string g = "hf = 20; hc = 100;\n";
  int pt = 0;
  auto point = [&](double x, double y, const char* h) {
    g += "Point(" + std::to_string(++pt) + ") = {" + std::to_string(x) + ", " + std::to_string(y) + ", 0, " + h + "};\n";
    return pt;
  };
  const int sw = point(0, 0, "hc"), nw = point(0, kWidth, "hc");
  const int s0 = point(kMouth0, 0, "hc"), n0 = point(kMouth0, kWidth, "hc");
  const int s1 = point(kMouth1, 0, "hc"), n1 = point(kMouth1, kWidth, "hc");
  const int se = point(kLen, 0, "hc"), ne = point(kLen, kWidth, "hc");
  std::vector<int> south, north;
  for (size_t k = 0; k < kCoastN; ++k) south.push_back(point(kCoastX[k], kSouthY[k], "hf"));
  for (size_t k = 0; k < kCoastN; ++k) north.push_back(point(kCoastX[k], kNorthY[k], "hf"));
  int ln = 0;
  auto line = [&](int a, int b) {
    g += "Line(" + std::to_string(++ln) + ") = {" + std::to_string(a) + ", " + std::to_string(b) + "};\n";
    return ln;
  };
  // Column sides at coast points 5 (x 1100) and 6 (x 1120).
  const size_t c0 = 5, c1 = 6;
  std::vector<int> west = {line(sw, s0), line(s0, south[0])};
  for (size_t k = 0; k < c0; ++k) west.push_back(line(south[k], south[k + 1]));
  const int side0 = line(south[c0], north[c0]);
  west.push_back(side0);
  for (size_t k = c0; k > 0; --k) west.push_back(line(north[k], north[k - 1]));
  west.push_back(line(north[0], n0));
  west.push_back(line(n0, nw));
  const int open = line(nw, sw);
  west.push_back(open);
  const int cs = line(south[c0], south[c1]), side1 = line(south[c1], north[c1]), cn = line(north[c1], north[c0]);
  std::vector<int> east;
  for (size_t k = c1; k + 1 < kCoastN; ++k) east.push_back(line(south[k], south[k + 1]));
  east.insert(east.end(), {line(south[kCoastN - 1], s1), line(s1, se), line(se, ne), line(ne, n1),
                           line(n1, north[kCoastN - 1])});
  for (size_t k = kCoastN - 1; k > c1; --k) east.push_back(line(north[k], north[k - 1]));
  east.push_back(-side1);
  auto loop = [&](int id, const std::vector<int>& l) {
    g += "Curve Loop(" + std::to_string(id) + ") = {";
    for (size_t k = 0; k < l.size(); ++k) g += (k ? ", " : "") + std::to_string(l[k]);
    g += "}; Plane Surface(" + std::to_string(id) + ") = {" + std::to_string(id) + "};\n";
  };
  loop(1, west);
  loop(2, {cs, side1, cn, -side0});
  loop(3, east);
  g += "Physical Line(1) = {" + std::to_string(open) + "};\nPhysical Surface(1) = {1, 2, 3};\n";
  return g;
}

// What stands in the column at height y: a structure (its index in the layout), a wall (-1), or
// nothing (-2: the column is plain water there).
using Layout = int (*)(double y);
// Four gates of 100 m from the south coast, a wall to y = 1100 m, the weir (structure 4) to the
// north coast.
int walled_weir(double y) { return y < 600 ? 0 : y < 700 ? 1 : y < 800 ? 2 : y < 900 ? 3 : y < 1100 ? -1 : 4; }
// The four gates, the weir against the fourth, a wall from y = 1300 m to the north coast.
int weir_by_gates(double y) { return y < 600 ? 0 : y < 700 ? 1 : y < 800 ? 2 : y < 900 ? 3 : y < 1300 ? 4 : -1; }
// One gate of 100 m in the middle of a wall.
int lagoon(double y) { return y >= 950 && y < 1050 ? 0 : -1; }

std::string id_list(const std::vector<int>& ids) {
  std::string s = std::to_string(ids.size());
  for (int i : ids) s += " " + std::to_string(i);
  return s;
}

std::string gate_card(const std::vector<int>& cells) {
  return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + id_list(cells) +
         "\n  ORIENTATION_SEA WEST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 2\n  BOTTOM_ELEVATION -4\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n";
}
std::string weir_card(const std::vector<int>& cells) {
  return "WEIR_STRUCT_BEGIN\n  CELL_IDS " + id_list(cells) +
         "\n  ORIENTATION_SEA WEST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.55\n  FLOW_COEFFICIENT_FROM_SEA 0.55\n  CREST_ELEVATION -1.5\n"
         "  METHOD 1\nWEIR_STRUCT_END\n";
}

// What a structure's cells span across the flow (along y), m: all of them, and their sides on the
// column's west (sea) and east (bay) lines.
struct Crest {
  double span = 0.0, sea = 0.0, bay = 0.0;
};

// The extent across the flow that the union of the elements spans, m.
double span(const meshgen::Mesh& m, const std::vector<int>& elems) {
  std::vector<std::pair<double, double>> iv;
  for (int e : elems) {
    double lo = 1e300, hi = -1e300;
    for (int n : m.elems[static_cast<size_t>(e - 1)]) {
      lo = std::min(lo, m.nodes[static_cast<size_t>(n - 1)].y);
      hi = std::max(hi, m.nodes[static_cast<size_t>(n - 1)].y);
    }
    iv.emplace_back(lo, hi);
  }
  std::sort(iv.begin(), iv.end());
  double total = 0.0, a = -1e300, b = -1e300;
  for (const auto& [lo, hi] : iv) {
    if (lo > b) {
      total += b - a;
      a = lo, b = hi;
    } else {
      b = std::max(b, hi);
    }
  }
  return total + b - a;
}

// The lengths of the elements' sides on the line x = x0, m.
double on_line(const meshgen::Mesh& m, const std::vector<int>& elems, double x0) {
  double w = 0.0;
  for (int e : elems) {
    const std::vector<int>& c = m.elems[static_cast<size_t>(e - 1)];
    for (size_t k = 0; k < c.size(); ++k) {
      const meshgen::Node& a = m.nodes[static_cast<size_t>(c[k] - 1)];
      const meshgen::Node& b = m.nodes[static_cast<size_t>(c[(k + 1) % c.size()] - 1)];
      if (std::fabs(a.x - x0) < 1e-3 && std::fabs(b.x - x0) < 1e-3) w += std::fabs(b.y - a.y);
    }
  }
  return w;
}

float zero_level(float, float) { return 0.0f; }

// A structure's record over a run: its largest discharge each way, the water it passed each way,
// and the crest it spans across the flow.
struct Passage {
  float flood = 0.0f, ebb = 0.0f;  // the largest discharge into the estuary and out of it, m3/s
  double in = 0.0, out = 0.0;      // the water passed into the estuary and out of it, m3
  Crest crest;
  double bay = 0.0, sea = 0.0;  // the widths the model gives its faces onto plain water on either side, m
};

struct Tides {
  std::vector<Passage> s;  // by the layout's structure index
  double made = 0.0, in = 0.0;  // the water gained less what entered net, and what came in, m3
  float fastest = 0.0f, lowest = 1e9f;
  // Gate 1: the largest head across it at the end of a step (the mean level of the wet cells beside
  // it on the bay side less that on the sea side, either way), m, and the largest speed of a wet
  // cell beside it, m/s.
  float head = 0.0f, beside = 0.0f;
  int cuts = 0;
  // Outer iterations: the steps, their iterations, the most of one step, the steps that ended at
  // the limit.
  int steps = 0, iters = 0, most = 0, at_limit = 0;
  // Gate cells on a grid of compass faces (from `from` hours on): the largest departure of the
  // summed assembled discharge per metre from the summed law for the levels the step ended with,
  // over the law, where the law stands at a fifth of its peak or more; and that peak.
  double lag = 0.0, law_peak = 0.0;
};

struct BarrageRun : tqrtest::StructRecordsKept {
  void SetUp() override {
    tqrtest::StructRecordsKept::SetUp();
    std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
  }

  // Writes the case with the structures of `layout` (gates first in index order, the weir, if any,
  // last) and starts it; `crest` gets what each structure spans across the flow.
  void start(bool mesh, Layout layout, int ngates, bool weir, std::vector<Crest>& crest) {
    const int nstruct = ngates + (weir ? 1 : 0);
    std::vector<std::vector<int>> cells(static_cast<size_t>(nstruct));
    crest.assign(static_cast<size_t>(nstruct), Crest{});
    std::string file, where;
    if (mesh) {
      std::filesystem::create_directories(dir.path() / "gmsh");
      const meshgen::Mesh all =
          meshgen::gmsh_mesh(estuary_geo(), (dir.path() / "gmsh").string(), [](double, double) { return kDepth; });
      // The column's elements by the height of their centres: the walls' dropped.
      std::vector<bool> keep(all.elems.size(), true);
      std::vector<int> what(all.elems.size(), -2);
      for (size_t e = 0; e < all.elems.size(); ++e) {
        double cx = 0.0, cy = 0.0, a = 0.0;
        all.centroid(e, cx, cy, a);
        if (cx < kCol0 || cx > kCol1) continue;
        what[e] = layout(cy);
        keep[e] = what[e] != -1;
      }
      const meshgen::Mesh m = meshgen::kept(all, [&](size_t e) { return static_cast<bool>(keep[e]); });
      int id = 0;
      for (size_t e = 0; e < all.elems.size(); ++e) {
        if (!keep[e]) continue;
        ++id;
        if (what[e] >= 0) cells[static_cast<size_t>(what[e])].push_back(id);
      }
      for (size_t k = 0; k < cells.size(); ++k)
        crest[k] = {span(m, cells[k]), on_line(m, cells[k], kCol0), on_line(m, cells[k], kCol1)};
      dir.write("case.2dm", meshgen::to_2dm(m));
      file = "case.2dm";
      where = "  NODESTRING \"case.2dm\" 1\n";
    } else {
      std::vector<float> d;
      std::vector<int> west;
      for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) {
          const double x = kDx * (i + 0.5), y = kDx * (j + 0.5);
          const int id = j * kNx + i + 1;
          const int w = x > kCol0 && x < kCol1 ? layout(y) : -2;
          const bool water = in_water(x, y) && w != -1;
          d.push_back(water ? static_cast<float>(kDepth) : -999.0f);
          if (water && w >= 0) {
            Crest& c = crest[static_cast<size_t>(w)];
            cells[static_cast<size_t>(w)].push_back(id);
            c.span += kDx, c.sea += kDx, c.bay += kDx;
          }
          if (i == 0) west.push_back(id);
        }
      dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, static_cast<float>(kDx)),
                                                          std::vector<float>(kNy, static_cast<float>(kDx)), d));
      file = "case_grid.cart";
      std::string bid = "1\n" + std::to_string(west.size()) + "\n";
      for (int id : west) bid += std::to_string(id) + " ";
      dir.write("west.bid", bid + "\n");
      where = "  CELLSTRING west.bid 1\n";
    }
    std::string cards;
    for (size_t k = 0; k < cells.size(); ++k)
      if (static_cast<int>(k) < ngates) cards += gate_card(cells[k]);
    if (weir) cards += weir_card(cells.back());
    const std::string log = start_run(
        "case.tqcards",
        "GRID_FILE \"" + file +
            "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\nSIMULATION_DURATION 100 hrs\n"
            "HYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.25 hrs\nMANNINGS_N_CONSTANT 0.025\n" + cards +
            "BOUNDARY_BEGIN\n" + where + "  HARMONIC_BEGIN\n    HARMONIC 180 1.0 0\n  HARMONIC_END\nBOUNDARY_END\n",
        zero_level);
    ASSERT_EQ(g_geo.ncellpoly > 0, mesh) << log;
    ASSERT_EQ(g_struct.ntg + g_struct.nwr, nstruct) << log;
  }

  // The widths of structure i's faces onto plain water on its bay (east) and sea (west) side.
  static void side_widths(const Array1<int>& cells, long from, long to, int dirbay, int dirsea, Passage& p) {
    for (long j = from; j <= to; ++j) {
      const int c = cells(j);
      for (int k = 1; k <= g_geo.ncface(c); ++k) {
        const int nb = g_geo.cell2cell(k, c), dir = structhooks::face_dir(k, c);
        if (nb < 1 || nb > g_geo.ncells) continue;
        if (dir == dirbay) p.bay += structhooks::face_width(k, c);
        if (dir == dirsea) p.sea += structhooks::face_width(k, c);
      }
    }
  }

  // `hours` of the tide: each structure's discharges and passed water (from `from` hours on), the
  // water balance, the largest speed and the lowest depth.
  static Tides go(double hours, double from, const std::vector<Crest>& crest) {
    const STRUCT_DEF& s = g_struct;
    Tides r;
    r.s.resize(crest.size());
    for (size_t k = 0; k < crest.size(); ++k) {
      Passage& p = r.s[k];
      p.crest = crest[k];
      const int i = static_cast<int>(k) + 1;
      if (i <= s.ntg) side_widths(s.celltg, s.idtg(i - 1) + 1, s.idtg(i), s.dirbaytg(i), s.dirseatg(i), p);
      else side_widths(s.cellwr, s.idwr(0) + 1, s.idwr(1), s.dirbaywr(1), s.dirseawr(1), p);
    }
    const double w0 = tqrtest::held_water();
    double net = 0.0;
    std::vector<std::pair<double, double>> laws;  // summed discharge and law per metre, by step
    r.cuts = tqrtest::run_hours(hours, [&] {
      const FLOW_DEF& f = g_flow;
      const GEO_DEF& g = g_geo;
      const double dt = g_time.dtime;
      ++r.steps;
      r.iters += f.iter;
      r.most = std::max(r.most, f.iter);
      r.at_limit += f.iter >= f.maxit;
      for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k)
          if (g.cell2cell(k, i) > g.ncells) {
            net += f.flux(k, i) * dt;
            r.in -= std::min(f.flux(k, i), 0.0f) * dt;
          }
        if (f.iwet(i) != 1) continue;
        r.fastest = std::max(r.fastest, std::hypot(f.u(i), f.v(i)));
        r.lowest = std::min(r.lowest, f.p(i) / f.grav - g.zb(i));
      }
      double lv[2] = {0.0, 0.0};
      int n[2] = {0, 0};
      for (long j = 1; s.ntg >= 1 && j <= s.idtg(1); ++j) {
        const int c = s.celltg(j);
        for (int k = 1; k <= g.ncface(c); ++k) {
          const int nb = g.cell2cell(k, c), dir = structhooks::face_dir(k, c);
          if (nb < 1 || nb > g.ncells || (dir != s.dirbaytg(1) && dir != s.dirseatg(1)) || f.iwet(nb) != 1) continue;
          const int side = dir == s.dirbaytg(1);
          lv[side] += f.p(nb) / f.grav, ++n[side];
          r.beside = std::max(r.beside, std::hypot(f.u(nb), f.v(nb)));
        }
      }
      if (n[0] > 0 && n[1] > 0) r.head = std::max(r.head, static_cast<float>(std::fabs(lv[1] / n[1] - lv[0] / n[0])));
      if (g_time.timesec8 < from * 3600.0 - 1.0) return;
      for (size_t k = 0; k < r.s.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        // Positive from the bay (the estuary) to the sea.
        const float q = i <= s.ntg ? s.qtottg(i) : s.qtotwr(1);
        Passage& p = r.s[k];
        p.flood = std::max(p.flood, -q);
        p.ebb = std::max(p.ebb, q);
        (q < 0.0f ? p.in : p.out) += std::fabs(q) * dt;
      }
      if (g.ncellpoly > 0 || s.ntg < 1 || s.qtgpp.size() < s.idtg(s.ntg)) return;
      double sum = 0.0, law = 0.0;
      for (long j = 1; j <= s.idtg(s.ntg); ++j) {
        const int c = s.celltg(j);
        float bay = 0.0f, sea = 0.0f;
        for (int k = 1; k <= g.ncface(c); ++k) {
          const int nb = g.cell2cell(k, c), dir = structhooks::face_dir(k, c);
          if (nb < 1 || nb > g.ncells) continue;
          if (dir == s.dirbaytg(1)) bay = f.p(nb) / f.grav;
          if (dir == s.dirseatg(1)) sea = f.p(nb) / f.grav;
        }
        sum += s.qtgpp(j);
        law += structhooks::gate_discharge(bay, sea, 1.0f, g.zb(c), 0.6f, 0.6f, 1.0f, 2.0f, -4.0f, f.grav).q;
      }
      laws.emplace_back(sum, law);
      r.law_peak = std::max(r.law_peak, std::fabs(law));
    });
    for (const auto& [q, law] : laws)
      if (std::fabs(law) >= 0.2 * r.law_peak) r.lag = std::max(r.lag, std::fabs(q - law) / std::fabs(law));
    r.made = tqrtest::held_water() - w0 + net;
    return r;
  }
};

std::string share(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3g", v);
  return b;
}

// The gates' discharge on a grid of compass faces at the end of each step within a tenth of the law
// for the levels the step ended with (the summed law per metre peaking between `lo` and `hi`).
void expect_on_law(const Tides& r, double lo, double hi) {
  EXPECT_GT(r.law_peak, lo);
  EXPECT_LT(r.law_peak, hi);
  EXPECT_LT(r.lag, 0.1);
  EXPECT_GE(r.lag, 0.0);
}

void record_iterations(const std::string& grid, const Tides& r) {
  if (r.law_peak > 0.0) ::testing::Test::RecordProperty(grid + "gates_off_their_law", share(r.lag));
  char b[96];
  std::snprintf(b, sizeof b, "mean %.2f most %d at the limit %d of %d", static_cast<double>(r.iters) / r.steps, r.most,
                r.at_limit, r.steps);
  ::testing::Test::RecordProperty(grid + "outer_iterations", b);
}

// Per metre of the side the water comes through: the sea side's width for flood water, the bay
// side's for ebb water.
struct PerMetre {
  double flood, ebb, in, out;
};
PerMetre per_metre(const Passage& p) {
  return {p.flood / p.crest.sea, p.ebb / p.crest.bay, p.in / p.crest.sea, p.out / p.crest.bay};
}

// The barrage of `layout` over two tides (4 h) on the Cartesian grid and on the mesh: the water kept
// within 2e-7 of the water in, on the Cartesian grid the gates at the end of each step on their law, no speed above 3 m/s, at most 3 step cuts; over the second tide
// (2-4 h) each structure's largest flood and ebb discharges and the water it passed each way, per
// metre of the side the water came through, within 15 % of its Cartesian twin's, and the
// structures together passing within 10 % of what the twins pass.
void compare_twins(BarrageRun& run, Layout layout) {
  const char* names[] = {"gate_1", "gate_2", "gate_3", "gate_4", "weir"};
  Tides t[2];
  for (const bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "gmsh" : "cartesian");
    std::vector<Crest> crest;
    run.start(mesh, layout, 4, true, crest);
    if (::testing::Test::HasFatalFailure()) return;
    t[mesh] = BarrageRun::go(4.0, 2.0, crest);
    const Tides& r = t[mesh];
    const std::string grid = mesh ? "gmsh_" : "cartesian_";
    EXPECT_LT(std::fabs(r.made), 2e-7 * r.in) << r.made << " m3 of " << r.in;
    if (!mesh) expect_on_law(r, 40.0, 100.0);
    EXPECT_GT(r.in, 1.5e7);
    EXPECT_LT(r.in, 3.5e7);
    EXPECT_LT(r.fastest, 3.0f);
    EXPECT_GT(r.fastest, 0.5f);
    EXPECT_GE(r.lowest, 3.0f);
    EXPECT_LE(r.cuts, 3);
    ::testing::Test::RecordProperty(grid + "water_made_share", share(r.made / r.in));
    ::testing::Test::RecordProperty(grid + "cuts", std::to_string(r.cuts));
    record_iterations(grid, r);
  }
  ASSERT_EQ(t[0].s.size(), 5u);
  ASSERT_EQ(t[1].s.size(), 5u);
  double sum[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // water in and out, by grid
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(names[k]);
    const Passage &c = t[0].s[k], &m = t[1].s[k];
    const PerMetre pc = per_metre(c), pm = per_metre(m);
    for (const Passage* p : {&c, &m}) {
      // The model's widths are the picked cells' sides.
      EXPECT_NEAR(p->sea, p->crest.sea, 0.01 * p->crest.sea);
      EXPECT_NEAR(p->bay, p->crest.bay, 0.01 * p->crest.bay);
      sum[p == &m][0] += p->in;
      sum[p == &m][1] += p->out;
    }
    // 0.1-0.3 m of head: 2.5-4 m3/s per metre at the peaks.
    for (const PerMetre* p : {&pc, &pm}) {
      EXPECT_GT(p->flood, 2.0);
      EXPECT_LT(p->flood, 6.0);
      EXPECT_GT(p->ebb, 2.0);
      EXPECT_LT(p->ebb, 6.0);
    }
    const double ratio[4] = {pm.flood / pc.flood, pm.ebb / pc.ebb, pm.in / pc.in, pm.out / pc.out};
    const char* what[4] = {"flood peak", "ebb peak", "flood water", "ebb water"};
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(ratio[n], 1.0, 0.15) << what[n];
    char widths[160], shares[160];
    std::snprintf(widths, sizeof widths, "span %.1f sea %.1f bay %.1f (Cartesian %.1f)", m.crest.span, m.crest.sea,
                  m.crest.bay, c.crest.span);
    std::snprintf(shares, sizeof shares, "flood peak %.3f ebb peak %.3f flood water %.3f ebb water %.3f", ratio[0], ratio[1],
                  ratio[2], ratio[3]);
    ::testing::Test::RecordProperty(std::string(names[k]) + "_mesh_widths_m", widths);
    ::testing::Test::RecordProperty(std::string(names[k]) + "_mesh_per_metre_over_cartesian", shares);
  }
  EXPECT_NEAR(sum[1][0], sum[0][0], 0.1 * sum[0][0]);
  EXPECT_NEAR(sum[1][1], sum[0][1], 0.1 * sum[0][1]);
}

// Measured (mesh per metre over Cartesian): gates 2-4 +1.6 to +2.5 % on the flood, -1.1 to -2.1 %
// on the ebb; gate 1, whose cells span 118 m on the bay side where the coast dips and 98 m on the
// sea side, +3.3 % and -4.2 to -4.8 % (+1.8 % and +12 to +13 % as they stand); the weir +2.0 to
// +3.7 % and -0.4 to -0.8 %. Water made: 6.2e-9 of the water in on the Cartesian grid, 7.6e-9 on
// the mesh, no step cut; the gates' discharge within 0.16 % of their law (before the level response
// was measured: 1.9e-6, the discharges creeping over every step to the outer-iteration limit and
// 104 % off the law at the turn of the tide, 2.2e-8 and 2 cuts on the mesh).
TEST_F(BarrageRun, EachStructureOfABarrageOnAJaggedMouthPassesWhatItsCartesianTwinPasses) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  compare_twins(*this, walled_weir);
}

// The weir against the fourth gate (the faces between them walls to both), the wall at the north
// coast. Measured: -3.0 to +3.4 % per metre; water made 1.8e-10 of the water in on the Cartesian
// grid (1.7e-6 before the level response was measured), 9.9e-9 on the mesh; no step cut; the gates
// within 0.12 % of their law.
TEST_F(BarrageRun, AWeirAgainstTheGatesPassesWhatItsCartesianTwinPasses) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  compare_twins(*this, weir_by_gates);
}

// The lagoon behind one gate over two tides (4 h): the water the model gained is what came in less
// what went out, within 2e-6 of what came in, on both grids; the gate passes 500 m3/s at its peaks
// (0.7-0.9 m of head) and the lagoon's tidal water each way, per metre as its Cartesian twin within
// 15 %; on the Cartesian grid the gate at the end of each step within a tenth of its law; the cells
// beside it no faster than its largest head drives (0.98 m on the Cartesian grid, 0.95 m on the
// mesh: 4.4 and 4.3 m/s; measured 2.75 and 1.32 m/s). Measured:
// 2.3e-9 of the water in on the Cartesian grid, 8.6e-9 on the mesh, the gate within 0.05 % of its
// law (before the level response was measured: 4.8e-7 and 3.6e-8, the gate 147 % off its law at
// the turn of the tide; 3.6e-8 and 7.7e-9 with the gap open); the original report had 6.4e-5.
TEST_F(BarrageRun, ALagoonsGateKeepsItsWater) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  Tides t[2];
  for (const bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "gmsh" : "cartesian");
    std::vector<Crest> crest;
    start(mesh, lagoon, 1, false, crest);
    t[mesh] = go(4.0, 0.0, crest);
    const Tides& r = t[mesh];
    ASSERT_EQ(r.s.size(), 1u);
    const Passage& p = r.s[0];
    EXPECT_LT(std::fabs(r.made), 2e-7 * r.in) << r.made << " m3 of " << r.in;
    if (!mesh) expect_on_law(r, 15.0, 40.0);
    EXPECT_GT(r.in, 0.8e7);
    EXPECT_LT(r.in, 1.6e7);
    EXPECT_GT(p.flood, 400.0f);
    EXPECT_LT(p.flood, 650.0f);
    EXPECT_GT(p.ebb, 400.0f);
    EXPECT_LT(p.ebb, 650.0f);
    // Two tides of the lagoon's 2.9 km2: in and out about alike.
    EXPECT_GT(p.in, 2.0e6);
    EXPECT_LT(p.in, 3.5e6);
    EXPECT_NEAR(p.out, p.in, 0.1 * p.in);
    EXPECT_LT(r.fastest, 3.5f);
    EXPECT_LE(r.cuts, 3);
    // The cells the gate's water enters move no faster than its largest head drives it.
    EXPECT_GT(r.head, 0.5f);
    EXPECT_LT(r.head, 1.2f);
    EXPECT_GT(r.beside, 0.5f);
    EXPECT_LT(r.beside, std::sqrt(2.0f * g_flow.grav * r.head));
    RecordProperty(std::string(mesh ? "gmsh" : "cartesian") + "_water_made_share", share(r.made / r.in));
    RecordProperty(std::string(mesh ? "gmsh" : "cartesian") + "_head_m", share(r.head));
    RecordProperty(std::string(mesh ? "gmsh" : "cartesian") + "_speed_beside_m_s", share(r.beside));
    record_iterations(mesh ? "gmsh_" : "cartesian_", r);
  }
  const PerMetre pc = per_metre(t[0].s[0]), pm = per_metre(t[1].s[0]);
  EXPECT_NEAR(pm.flood / pc.flood, 1.0, 0.15);
  EXPECT_NEAR(pm.ebb / pc.ebb, 1.0, 0.15);
  EXPECT_NEAR(pm.in / pc.in, 1.0, 0.15);
  EXPECT_NEAR(pm.out / pc.out, 1.0, 0.15);
}

}  // namespace
