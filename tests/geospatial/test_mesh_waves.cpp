// Waves at the right speed on meshes as a mesh generator makes them: the frictionless seiche of a
// closed basin on Delaunay triangles, alternating diagonals, obtuse rows, graded triangles and
// parallelogram quadrilaterals (period, amplitude, transverse current, no step cut); its period
// on parallelograms converging as the cells shrink; and a river at normal depth on
// parallelograms, whose cell currents carry the whole discharge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/mesh_families.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"

using meshgen::Family;
using meshgen::Mesh;

namespace {

constexpr double kG = 9.81;

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

std::string count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return std::to_string(n);
}

// Runs case.tqcards (the cards given, END_PARAMETERS added) in `dir`/`sub`.
tqrtest::RunResult run_case(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/case.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
}

// The mesh, and the initial level per element as ic.sup.
void write_case(const tqrtest::TempDir& dir, const std::string& sub, const Mesh& m, const std::vector<double>& eta) {
  dir.write(sub + "/mesh.2dm", meshgen::to_2dm(m));
  dir.write(sub + "/ic_eta.dat", meshgen::level_dataset(eta));
  dir.write(sub + "/ic.sup", "SUPER\nSCAT2D \"mesh.xy\"\nDATA \"ic_eta.dat\"\n");
}

// The rows of an observation-cell file (time, then one column per listed cell; long rows run on
// over several lines).
std::vector<std::vector<double>> obs_rows(const std::filesystem::path& file) {
  std::vector<double> nums;
  size_t ncol = 0;
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.rfind("% cell", 0) == 0) ++ncol;
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    for (double v; in >> v;) nums.push_back(v);
  }
  std::vector<std::vector<double>> rows;
  for (size_t k = 0; (k + 1) * (ncol + 1) <= nums.size(); ++k)
    rows.emplace_back(nums.begin() + static_cast<long>(k * (ncol + 1)), nums.begin() + static_cast<long>((k + 1) * (ncol + 1)));
  return rows;
}

// ---- Seiche: 10 km x 1 km, 10 m deep, the first mode of 5 cm; period 2L / sqrt(g h) ---------
constexpr double kL = 10000.0, kW = 1000.0, kDepth = 10.0, kA = 0.05;
const double kPeriod = 2.0 * kL / std::sqrt(kG * kDepth);  // 2019.3 s

Mesh seiche_mesh(Family f, double spacing) {
  meshgen::Options o;
  o.lx = kL, o.ly = kW, o.spacing = spacing, o.seed = 1;
  o.depth = [](double, double) { return kDepth; };
  return meshgen::generate(f, o);
}

struct Seiche {
  double period = 0.0;      // s, from the upward zero crossings of the first mode
  double kept = 0.0;        // share of the first mode's amplitude kept a period
  double transverse = 0.0;  // rms cross-basin current over rms along-basin current
  std::string cuts;         // "Time Step Reduced" lines
};

// The seiche from its first mode for 2.6 periods at dt = T/60 on three time levels, the elements
// listed with `listed` observed each step (without a list every element, or every second or
// third one: a run observes at most 1000 cells). The first mode's amplitude is the
// area-weighted projection of the observed levels on cos(pi x / L); its peaks (parabolic
// between samples) from the first to the last give the amplitude kept a period.
Seiche run_seiche(const tqrtest::TempDir& dir, const std::string& sub, const Mesh& m,
                  const std::vector<bool>& listed = {}) {
  std::vector<double> eta, cx, area, cs;
  std::string obs;
  const size_t stride = (m.elems.size() + 999) / 1000;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double x, y, a;
    m.centroid(e, x, y, a);
    eta.push_back(kA * std::cos(std::numbers::pi * x / kL));
    if (listed.empty() ? e % stride != 0 : !listed[e]) continue;
    obs += "  " + std::to_string(e + 1) + " c\n";
    area.push_back(a);
    cs.push_back(std::cos(std::numbers::pi * x / kL));
  }
  write_case(dir, sub, m, eta);
  const double dt = kPeriod / 60.0;
  char step[40];
  std::snprintf(step, sizeof step, "%.6f", dt);
  const std::string cards = "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 2\n"
                            "HYDRO_TIMESTEP " + std::string(step) + " sec\nSIMULATION_DURATION " +
                            figure(2.6 * kPeriod / 3600.0) +
                            " hrs\nTEMPORAL_SCHEME THREE-LEVEL\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
                            "USE_WALL_FRICTION OFF\nINITIAL_CONDITION_FILE \"ic.sup\"\nTIME_SERIES_INCREMENT " +
                            std::string(step) + "\nELEV_OBS_CELLS_BEGIN\n" + obs + "ELEV_OBS_CELLS_END\n";
  const tqrtest::RunResult r = run_case(dir, sub, cards);
  EXPECT_EQ(r.status, 0) << r.out;
  Seiche s;
  s.cuts = count_of(r.out, "Time Step Reduced");
  const auto lev = obs_rows(dir.path() / sub / "case_eta.txt");
  const auto u = obs_rows(dir.path() / sub / "case_u.txt");
  const auto v = obs_rows(dir.path() / sub / "case_v.txt");
  EXPECT_GE(lev.size(), 150u);
  if (lev.size() < 150 || u.size() != lev.size() || v.size() != lev.size()) return s;
  double den = 0.0;
  for (size_t c = 0; c < cs.size(); ++c) den += area[c] * cs[c] * cs[c];
  std::vector<double> t, a1;
  double uu = 0.0, vv = 0.0;
  for (size_t k = 0; k < lev.size(); ++k) {
    double num = 0.0;
    for (size_t c = 0; c < cs.size(); ++c) {
      num += area[c] * cs[c] * lev[k][c + 1];
      uu += area[c] * u[k][c + 1] * u[k][c + 1];
      vv += area[c] * v[k][c + 1] * v[k][c + 1];
    }
    t.push_back(3600.0 * lev[k][0]);
    a1.push_back(num / den);
  }
  s.transverse = std::sqrt(vv / uu);
  std::vector<double> up;
  for (size_t k = 1; k < a1.size(); ++k)
    if (a1[k - 1] < 0.0 && a1[k] >= 0.0) up.push_back(t[k - 1] + (t[k] - t[k - 1]) * a1[k - 1] / (a1[k - 1] - a1[k]));
  EXPECT_EQ(up.size(), 2u);
  if (up.size() >= 2) s.period = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
  std::vector<std::pair<double, double>> peaks;
  for (size_t k = 1; k + 1 < a1.size(); ++k) {
    const double p = std::fabs(a1[k - 1]), q = std::fabs(a1[k]), r2 = std::fabs(a1[k + 1]);
    if (!(q >= p && q > r2)) continue;
    const double x = 0.5 * (p - r2) / (p - 2.0 * q + r2);
    peaks.push_back({t[k] + x * (t[k + 1] - t[k]), q - 0.25 * (p - r2) * x});
  }
  EXPECT_EQ(peaks.size(), 5u);  // at T/2, T, 3T/2, 2T and 5T/2
  if (peaks.size() >= 2)
    s.kept = std::pow(peaks.back().second / peaks.front().second, kPeriod / (peaks.back().first - peaks.front().first));
  return s;
}

struct FamilyCase {
  Family family;
  double spacing;
};

class MeshWaves : public testing::TestWithParam<FamilyCase> {};

// The seiche keeps its speed and its amplitude and moves along the basin only. The time scheme
// alone puts the period about 0.35 % long at 60 steps a period and takes the first mode's
// amplitude down 0.2 % a period. Before skewed faces were treated soundly: period -6.7 % and a
// cross-basin current of 40 % of the seiche's on parallelograms, 0.949 kept and a current of
// 9.9 % on alternating diagonals, 0.980 and 8.5 % on Delaunay triangles, 0.980 and 9.4 % on the
// graded mesh. Measured now: periods +0.33 to +0.41 %, 0.9977-0.9979 kept, cross currents
// 0.17-0.81 %.
TEST_P(MeshWaves, SeicheKeepsItsPeriodAndAmplitudeAndMovesAlongTheBasin) {
  tqrtest::TempDir dir;
  const Mesh m = seiche_mesh(GetParam().family, GetParam().spacing);
  const Seiche s = run_seiche(dir, "a", m);
  EXPECT_NEAR(s.period, kPeriod, 0.005 * kPeriod) << "measured " << s.period << " s";
  EXPECT_GE(s.kept, 0.995);
  EXPECT_LE(s.kept, 1.0);
  EXPECT_LT(s.transverse, 0.01);
  EXPECT_EQ(s.cuts, "0");
  RecordProperty("period_error", figure(s.period / kPeriod - 1.0));
  RecordProperty("kept", figure(s.kept));
  RecordProperty("transverse", figure(s.transverse));
}

INSTANTIATE_TEST_SUITE_P(Mesh, MeshWaves,
                         testing::Values(FamilyCase{Family::kDelaunay, 200.0}, FamilyCase{Family::kAlternating, 200.0},
                                         FamilyCase{Family::kObtuse, 200.0}, FamilyCase{Family::kGraded, 40.0},
                                         FamilyCase{Family::kParallelogram, 200.0}),
                         [](const testing::TestParamInfo<FamilyCase>& i) { return std::string(meshgen::family_name(i.param.family)); });

// On parallelograms the period error falls as the cells shrink (200, 100, 50 m) towards the time
// scheme's own (measured +0.411, +0.394, +0.352 %); before, it stayed at -6.70 to -6.76 %. Cells
// of the middle row band are observed.
TEST(MeshWavesConvergence, SeichePeriodOnParallelogramsImprovesAsTheCellsShrink) {
  tqrtest::TempDir dir;
  std::vector<double> err;
  for (double spacing : {200.0, 100.0, 50.0}) {
    const Mesh m = seiche_mesh(Family::kParallelogram, spacing);
    std::vector<bool> band;
    for (size_t e = 0; e < m.elems.size(); ++e) {
      double x, y, a;
      m.centroid(e, x, y, a);
      band.push_back(std::fabs(y - 0.5 * kW) < 0.5 * spacing);
    }
    const Seiche s = run_seiche(dir, "s" + std::to_string(static_cast<int>(spacing)), m, band);
    EXPECT_EQ(s.cuts, "0");
    err.push_back(std::fabs(s.period / kPeriod - 1.0));
    RecordProperty("period_error_" + std::to_string(static_cast<int>(spacing)), figure(s.period / kPeriod - 1.0));
  }
  ASSERT_EQ(err.size(), 3u);
  EXPECT_LT(err[0], 0.005);
  EXPECT_LT(err[1], err[0]);
  EXPECT_LT(err[2], err[1]);
  EXPECT_GT(err[2], 0.002);  // the time scheme's share stays
}

// ---- River: 4 km x 400 m of parallelograms, bed slope 1e-4, Manning 0.025, 2 m deep ---------
// Discharge in at the west string, the normal level held at the east string, from the normal
// level. After 3 h the middle half of the reach stands at the normal depth and its cell currents
// carry the discharge (before: 1.05 % too shallow and 12.6 % of the discharge missing; measured
// now +0.17 % and -0.03 %).
TEST(MeshWavesRiver, NormalDepthAndDischargeOnParallelograms) {
  constexpr double kLx = 4000.0, kLy = 400.0, kSlope = 1.0e-4, kD0 = 2.0, kN = 0.025, kH = 2.0;
  const double q = std::pow(kH, 5.0 / 3.0) * std::sqrt(kSlope) / kN;  // m^2/s
  const double discharge = q * kLy;                                     // 508 m^3/s
  meshgen::Options o;
  o.lx = kLx, o.ly = kLy, o.spacing = 100.0;
  o.depth = [&](double x, double) { return kD0 + kSlope * x; };
  o.strings = {meshgen::Side::kWest, meshgen::Side::kEast};
  const Mesh m = meshgen::generate(Family::kParallelogram, o);
  std::vector<double> eta;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double x, y, a;
    m.centroid(e, x, y, a);
    eta.push_back(-kSlope * x);
  }
  tqrtest::TempDir dir;
  write_case(dir, "r", m, eta);
  const tqrtest::RunResult r = run_case(
      dir, "r",
      "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 2\nHYDRO_TIMESTEP 30 sec\n"
      "SIMULATION_DURATION 3 hrs\nMANNINGS_N_CONSTANT 0.025\nUSE_WALL_FRICTION OFF\n"
      "INITIAL_CONDITION_FILE \"ic.sup\"\nHOT_START_TIME 3 hrs\n"
      "BOUNDARY_BEGIN\n  NAME \"River\"\n  NODESTRING \"mesh.2dm\" 1\n  FLUX_BEGIN\n    FLUX_VALUE " +
          figure(discharge) +
          " m^3/s\n  FLUX_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n  NAME \"Sea\"\n  NODESTRING \"mesh.2dm\" 2\n"
          "  WSE_BEGIN\n    WSE_CONSTANT " +
          figure(-kSlope * kLx) + "\n  WSE_END\nBOUNDARY_END\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "Time Step Reduced"), "0");
  const hottest::FileData d = hottest::read_all(dir.path() / "r" / "SingleHotStart.h5");
  const auto lev = d.find("Datasets/Water_Elevation"), cur = d.find("Datasets/Current_Velocity");
  ASSERT_NE(lev, d.end());
  ASSERT_NE(cur, d.end());
  const size_t n = m.elems.size();
  ASSERT_EQ(lev->second.values.size(), n);
  ASSERT_EQ(cur->second.values.size(), 2 * n);
  double hsum = 0.0, qsum = 0.0, vmax = 0.0;
  int cells = 0;
  for (size_t e = 0; e < n; ++e) {
    double x, y, a;
    m.centroid(e, x, y, a);
    if (x < 0.25 * kLx || x > 0.75 * kLx) continue;
    double zb = 0.0;
    for (int c : m.elems[e]) zb -= m.nodes[static_cast<size_t>(c - 1)].depth;
    zb /= static_cast<double>(m.elems[e].size());
    const double h = lev->second.values[e] - zb;
    hsum += h;
    qsum += cur->second.values[2 * e] * h * kLy;
    vmax = std::max(vmax, std::fabs(static_cast<double>(cur->second.values[2 * e + 1])));
    ++cells;
  }
  ASSERT_GT(cells, 50);
  const double depth = hsum / cells, carried = qsum / cells;
  EXPECT_NEAR(depth, kH, 0.01 * kH);
  EXPECT_NEAR(carried, discharge, 0.01 * discharge);
  EXPECT_LT(vmax, 0.01 * q / kH);  // straight down the reach
  RecordProperty("depth_error", figure(depth / kH - 1.0));
  RecordProperty("discharge_error", figure(carried / discharge - 1.0));
}

}  // namespace
