// Sediment kept where flats dry and flood, in real runs of the program: a closed basin whose north
// sixth is a flat above the datum that a reversing wind floods and bares, on a gmsh mesh and on
// the Cartesian grid (implicit and explicit). Nothing leaves a closed basin, so the eroded volume
// must reappear as deposition and suspended sediment; the balance table's storage must be what
// the hot-start file holds. Tidal flats with a river on gmsh triangles: the balance with the
// open boundaries, and the run continued from a hot start after the first tide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "geospatial/gmsh_mesh.h"
#include "hotstart/hot_files.h"
#include "sediment/sed_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRhos = 2650.0;

// The basin: lx by ly, the bed `depth` below datum except the north sixth, a flat `flat` above it.
struct Basin {
  double lx, ly, depth, flat, cell;
  double bed_depth(double y) const { return y > ly * 5.0 / 6.0 ? -flat : depth; }
};

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// A wind of `speed` from the south that turns to the north every `period` hours (a change over 36 s).
void write_wind(const tqrtest::TempDir& dir, const std::string& sub, double speed, double period, double hours) {
  std::vector<std::pair<double, double>> dirs;
  double t = 0.0;
  for (int k = 0; t < hours + period; ++k, t += period) {
    const double d = k % 2 == 0 ? 180.0 : 0.0;
    if (k > 0) dirs.push_back({t, d});
    dirs.push_back({t + period - 0.01, d});
  }
  std::string s = "XYS 1 " + std::to_string(dirs.size()) + " \"dir\"\n";
  std::string v = "XYS 2 " + std::to_string(dirs.size()) + " \"speed\"\n";
  for (const auto& [tt, d] : dirs) {
    s += figure(tt) + " " + figure(d) + "\n";
    v += figure(tt) + " " + figure(speed) + "\n";
  }
  dir.write(sub + "/dir.xys", s);
  dir.write(sub + "/speed.xys", v);
}

// The sediment cards: one grain size of 0.15 mm, or size classes of the given diameters (mm) in
// equal shares in every bed layer.
std::string sediment_cards(const std::vector<double>& classes = {}) {
  std::string s = "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nGLOBAL_SEDIMENT_BALANCE ON\nMORPH_OUTPUT ON\n";
  if (classes.empty()) return s + "CONSTANT_GRAIN_SIZE 0.15 mm\n";
  std::string f = "  FRACTIONS " + std::to_string(classes.size());
  for (double d : classes) {
    s += "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER " + figure(d) + " mm\nSEDIMENT_SIZE_CLASS_END\n";
    f += " " + figure(1.0 / static_cast<double>(classes.size()));
  }
  return s + "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n" + f + "\nBED_LAYER_END\n";
}

// Writes the case into dir/sub: the grid (a gmsh mesh, or the Cartesian grid), the wind and the cards.
// `areas` receives the cell areas in the order of the grid file (the order of the hot-start file).
std::string write_case(const tqrtest::TempDir& dir, const std::string& sub, const Basin& b, bool mesh,
                       double hours, double period, const std::string& extra, std::vector<double>& areas,
                       const std::vector<double>& classes = {}) {
  areas.clear();
  fs::create_directories(dir.path() / sub);
  write_wind(dir, sub, 30.0, period, hours);
  std::string grid;
  if (mesh) {
    const std::string geo = "lc = " + figure(b.cell) + ";\nPoint(1) = {0, 0, 0, lc};\nPoint(2) = {" + figure(b.lx) +
                            ", 0, 0, lc};\nPoint(3) = {" + figure(b.lx) + ", " + figure(b.ly) +
                            ", 0, lc};\nPoint(4) = {0, " + figure(b.ly) +
                            ", 0, lc};\nLine(1) = {1, 2};\nLine(2) = {2, 3};\nLine(3) = {3, 4};\n"
                            "Line(4) = {4, 1};\nCurve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n";
    const meshgen::Mesh m =
        meshgen::gmsh_mesh(geo, (dir.path() / sub).string(), [&b](double, double y) { return b.bed_depth(y); });
    dir.write(sub + "/basin.2dm", meshgen::to_2dm(m));
    for (size_t e = 0; e < m.elems.size(); ++e) areas.push_back(m.area(e));
    grid = "GRID_FILE \"basin.2dm\"\n";
  } else {
    const int nx = static_cast<int>(std::lround(b.lx / b.cell)), ny = static_cast<int>(std::lround(b.ly / b.cell));
    std::vector<float> wx(nx, static_cast<float>(b.cell)), wy(ny, static_cast<float>(b.cell)), d;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) d.push_back(static_cast<float>(b.bed_depth((j + 0.5) * b.cell)));
    dir.write(sub + "/basin.cart", tqrtest::cart_grid_text(wx, wy, d));
    areas.assign(d.size(), static_cast<double>(wx[0]) * wy[0]);
    grid = "GRID_FILE \"basin.cart\"\n";
  }
  return grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSIMULATION_DURATION " + figure(hours) +
         " hrs\nMANNINGS_N_CONSTANT 0.025\nWIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n" +
         sediment_cards(classes) + extra;
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/basin.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// The last stored step of a dataset whose path ends in `name`.
std::vector<float> last_step(const hottest::FileData& d, const std::string& name) {
  for (const auto& [path, st] : d)
    if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
        !st.times.empty()) {
      const size_t n = st.values.size() / st.times.size();
      return std::vector<float>(st.values.end() - static_cast<long>(n), st.values.end());
    }
  ADD_FAILURE() << "no dataset " << name;
  return {};
}

// A double of the hot-start file, kept as three floats that add up to it.
std::vector<double> doubles(const hottest::FileData& d, const std::string& name) {
  const auto a = last_step(d, name + "_Part1"), b = last_step(d, name + "_Part2"), c = last_step(d, name + "_Part3");
  std::vector<double> v;
  for (size_t i = 0; i < a.size() && i < b.size() && i < c.size(); ++i)
    v.push_back(static_cast<double>(a[i]) + static_cast<double>(b[i]) + static_cast<double>(c[i]));
  return v;
}

// The water depth of a cell from the hot-start file's kinematic pressure and bed depth, as the
// program forms it: at least the drying depth of 0.05 m (the file's water level is not set in a
// cell that wet at the end of the flow step).
double water_depth(float pressure, float beddepth, float floor = 0.05f) {
  return std::max(pressure * (1.0f / 9.81f) + beddepth, floor);
}

bool has(const hottest::FileData& d, const std::string& name) {
  for (const auto& e : d)
    if (e.first.size() >= name.size() && e.first.compare(e.first.size() - name.size(), name.size(), name) == 0)
      return true;
  return false;
}

// The table's balance of every step and of the run against the eroded volume (the printed
// figures). Returns the eroded volume.
double expect_table_balanced(const std::string& out) {
  const auto cur = sedtest::balance_rows(out, " Current       ");
  const auto cum = sedtest::balance_rows(out, " Cumulative    ");
  const auto net = sedtest::balance_rows(out, " Net           ");
  EXPECT_FALSE(cur.empty());
  if (cur.empty() || cum.empty() || net.empty()) return 0.0;
  const double eroded = -cum.back().v[2];
  for (size_t k = 0; k < cur.size(); ++k) {
    const auto& v = cur[k].v;
    const double scale = std::fabs(v[0]) + std::fabs(v[1]) + v[3] - v[2];
    EXPECT_LE(std::fabs(v[4]), 1.0e-3 * scale + 1.0e-9 * eroded) << "step " << k + 1;
  }
  EXPECT_LE(std::fabs(cum.back().v[4]), 1.0e-4 * eroded);
  EXPECT_LE(std::fabs(net.back().v[4]), 1.0e-4 * eroded);
  return eroded;
}

// The explicit solver's hot-start file keeps its own state. Its cells keep their water and its
// sediment when they dry: the sediment in the water of every cell (concentration x depth x area,
// with the correction factor 1 in the run) against the table's storage as printed (three digits).
void expect_explicit_storage(const hottest::FileData& hot, const std::string& out, const std::vector<double>& area,
                             double eroded) {
  const auto net = sedtest::balance_rows(out, " Net           ");
  const auto c = last_step(hot, "/Concentration"), pres = last_step(hot, "/Water_Pressure");
  const auto depth = last_step(hot, "/Depth"), wet = last_step(hot, "/Wet");
  const size_t n = area.size();
  if (net.empty() || std::min({c.size(), pres.size(), depth.size(), wet.size()}) < n) {
    ADD_FAILURE() << "no storage to compare";
    return;
  }
  double stored = 0.0, dry = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double h = water_depth(pres[i], depth[i], -1.0e9f);  // the water it holds, dry or wet
    EXPECT_GE(h, 0.0) << "cell " << i + 1;
    const double m = static_cast<double>(c[i]) * h * area[i] / kRhos;
    stored += m;
    if (wet[i] == 0.0f) dry += m;
  }
  // The flat holds some of it in the water its dry cells kept.
  EXPECT_GT(dry, 0.0);
  EXPECT_NEAR(net.back().v[0], stored, 0.006 * stored + 1.0e-6 * eroded);
}

// What a modeller checks of a run of the closed basin that starts clear: the table's balance
// against the eroded volume, step by step and over the run; the sediment in the water that the
// hot-start file holds (concentration x depth / correction factor x area over the wet cells; a dry
// cell holds none) against the table's storage and, with the bed change between the bed the table
// started from and the bed now (both in the file, in double), against nothing lost. Returns the
// eroded volume.
double expect_sediment_kept(const fs::path& folder, const std::string& out, const std::vector<double>& area,
                            double porosity) {
  const double eroded = expect_table_balanced(out);
  const hottest::FileData hot = hottest::read_all(folder / "SingleHotStart.h5");
  if (!has(hot, "Sediment_Balance_Sums_Part1")) {
    expect_explicit_storage(hot, out, area, eroded);
    return eroded;
  }
  // The table's sums: a flag, then for all classes the start's storage and the run's storage,
  // bed change, erosion, deposition and efflux.
  const std::vector<double> sums = doubles(hot, "Sediment_Balance_Sums");
  EXPECT_GE(sums.size(), 7u);
  if (sums.size() < 7) return eroded;
  // On a mesh the file holds every packed field at the element ids of the cells that carry it, so
  // the sums stand in the program's cell order, which the file does not give: there the cell values
  // alone are checked (what the water and the bed hold against nothing lost).
  const bool listed = sums[0] == 1.0;
  const double store0 = sums[1], storage = sums[2], bedchange = sums[3], efflux = sums[6];
  if (listed) {
    EXPECT_EQ(store0, 0.0);
    EXPECT_EQ(efflux, 0.0);
    EXPECT_NEAR(-sums[4], eroded, 0.006 * eroded);
    EXPECT_LE(std::fabs(storage + bedchange), 1.0e-4 * eroded) << "storage " << storage << ", bed " << bedchange;
  }

  const auto c = last_step(hot, "/Concentration"), b = last_step(hot, "/Correction_Factor_01");
  const auto pres = last_step(hot, "/Water_Pressure"), depth = last_step(hot, "/Depth");
  const auto wet = last_step(hot, "/Wet");
  const auto zb = doubles(hot, "Bed_Elevation_Double"), zb0 = doubles(hot, "Sediment_Balance_Reference");
  const size_t n = area.size();
  for (size_t m : {c.size(), b.size(), pres.size(), depth.size(), wet.size(), zb.size(), zb0.size()})
    EXPECT_GE(m, n);
  if (std::min({c.size(), b.size(), pres.size(), depth.size(), wet.size(), zb.size(), zb0.size()}) < n) return eroded;
  double stored = 0.0, bed = 0.0;
  int dry = 0;
  for (size_t i = 0; i < n; ++i) {
    bed += (zb[i] - zb0[i]) * (1.0 - porosity) * area[i];
    if (wet[i] == 0.0f) {
      ++dry;
      EXPECT_EQ(c[i], 0.0f) << "dry cell " << i + 1;
      continue;
    }
    const double h = water_depth(pres[i], depth[i]);
    stored += static_cast<double>(c[i]) * h / b[i] * area[i] / kRhos;
  }
  EXPECT_GT(dry, 0) << "the flat is flooded at the end";
  if (listed) {
    EXPECT_NEAR(storage, stored, 1.0e-6 * eroded);
    EXPECT_NEAR(bedchange, bed, 1.0e-6 * eroded);
  } else {
    // The table's last cumulative storage, as printed (three figures).
    const auto net = sedtest::balance_rows(out, " Net           ");
    if (net.empty()) ADD_FAILURE() << "no balance table";
    else EXPECT_NEAR(net.back().v[0], stored, 0.006 * stored + 1.0e-6 * eroded);
  }
  EXPECT_NEAR(stored + bed, 0.0, 1.0e-4 * eroded) << "stored " << stored << ", bed " << bed;
  return eroded;
}

}  // namespace

// The basin 1 km x 2 km, 0.5 m deep, its north sixth a flat 0.4 m above datum; a wind of 30 m/s
// from the south floods the flat, from the north bares it, turning every half hour for 1.5 h.
// Sediment that stayed in a cell as it dried was lost and a cell that wet again took sediment
// from nothing, and the time term relied on the levels meeting the continuity where cells wet and
// dry: the balance lost 1e-3 to 1e-2 of the eroded volume and single steps several per cent.
TEST(SedDryingBalance, ReversingWindOverAFlatKeepsTheSediment) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh not installed";
  const Basin b{1000.0, 2000.0, 0.5, 0.4, 2000.0 / 24.0};
  struct Case {
    const char* name;
    bool mesh;
    const char* more;
  } cases[] = {{"gmsh triangles", true, ""},
               {"Cartesian", false, ""},
               {"Cartesian, explicit", false,
                "SOLUTION_SCHEME EXPLICIT\nHYDRO_TIMESTEP 2 sec\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    std::vector<double> area;
    const std::string more = std::string("HOT_START_TIME 1.5 hrs\n") + (*c.more ? c.more : "HYDRO_TIMESTEP 60 sec\n");
    const auto r = run(dir, "a", write_case(dir, "a", b, c.mesh, 1.5, 0.5, more, area));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const double eroded = expect_sediment_kept(dir.path() / "a", r.out, area, 0.4);
    EXPECT_GT(eroded, 10.0);
  }
}

namespace {

std::string two_digits(size_t k) { return (k < 10 ? "0" : "") + std::to_string(k); }

// The table of a run with size classes: the balance of all classes and of each class on its own,
// in every step and over the run, against the eroded volume of the run (the printed figures).
// The classes' rows add up to the total's. Returns the eroded volume of each class.
std::vector<double> expect_classes_balanced(const std::string& out, size_t nclass, double run_limit,
                                            double step_limit) {
  std::vector<double> eroded;
  const auto cur = sedtest::balance_rows(out, " Current       ");
  const auto cum = sedtest::balance_rows(out, " Cumulative    ");
  EXPECT_FALSE(cur.empty());
  if (cur.empty() || cum.size() != cur.size()) return eroded;
  const double total = -cum.back().v[2];
  EXPECT_LE(std::fabs(cum.back().v[4]), run_limit * total) << "all classes";
  double worst_step = 0.0;
  for (size_t s = 0; s < cur.size(); ++s) {
    EXPECT_LE(std::fabs(cur[s].v[4]), step_limit * total) << "all classes, step " << s + 1;
    worst_step = std::max(worst_step, std::fabs(cur[s].v[4]) / total);
  }
  std::printf("all classes: eroded %.4g m3, run %.3g, worst step %.3g of it\n", total,
              std::fabs(cum.back().v[4]) / total, worst_step);
  double storage = 0.0, erosion = 0.0, deposition = 0.0;
  for (size_t k = 1; k <= nclass; ++k) {
    SCOPED_TRACE("class " + std::to_string(k));
    const auto ck = sedtest::balance_rows(out, " Current_" + two_digits(k) + "    ");
    const auto mk = sedtest::balance_rows(out, " Cummulative_" + two_digits(k));
    EXPECT_EQ(ck.size(), cur.size());
    EXPECT_EQ(mk.size(), cur.size());
    if (mk.empty() || ck.empty()) continue;
    const double e = -mk.back().v[2];
    eroded.push_back(e);
    EXPECT_LE(std::fabs(mk.back().v[4]), run_limit * e);
    double worst = 0.0;
    for (size_t s = 0; s < ck.size(); ++s) {
      EXPECT_LE(std::fabs(ck[s].v[4]), step_limit * e) << "step " << s + 1;
      worst = std::max(worst, std::fabs(ck[s].v[4]) / e);
    }
    std::printf("class %zu: eroded %.4g m3, run %.3g, worst step %.3g of it\n", k, e, std::fabs(mk.back().v[4]) / e,
                worst);
    storage += mk.back().v[0];
    erosion += mk.back().v[2];
    deposition += mk.back().v[3];
  }
  // Three figures per class against the total's three.
  EXPECT_NEAR(storage, cum.back().v[0], 0.006 * std::fabs(cum.back().v[0]) + 1.0e-9 * total);
  EXPECT_NEAR(erosion, cum.back().v[2], 0.006 * total);
  EXPECT_NEAR(deposition, cum.back().v[3], 0.006 * total);
  return eroded;
}

}  // namespace

// The time scheme of a run: two or three time levels.
class SedClassBalance : public testing::TestWithParam<const char*> {
 protected:
  std::string scheme() const { return std::string("TEMPORAL_SCHEME ") + GetParam() + "\n"; }
};

// Two and three sand classes in the closed basin, with the flat and all wet, on a gmsh mesh and the
// Cartesian grid, with two and three time levels: every class keeps its own sediment, to a
// millionth of its eroded volume over the run. The bed change of a class was taken from the mixing
// layer's new composition while its concentration equation had exchanged with the bed at the
// composition of the iteration before, so the fine sand gained about 1e-4 of the eroded volume
// and the coarse lost about 4e-4; with three levels the bed took a clipped concentration's
// sediment at the old level's weight in the time derivative (up to 8e-6 per class).
TEST_P(SedClassBalance, SandClassesEachKeepTheirSediment) {
  const bool gmsh = meshgen::gmsh_available();
  struct Case {
    const char* name;
    bool mesh;
    double flat;  // height of the north sixth above datum; below it the basin is all wet
    std::vector<double> classes;
  } cases[] = {{"gmsh triangles, flat, two classes", true, 0.4, {0.15, 0.4}},
               {"gmsh triangles, all wet, two classes", true, -0.5, {0.15, 0.4}},
               {"Cartesian, flat, two classes", false, 0.4, {0.15, 0.4}},
               {"Cartesian, all wet, two classes", false, -0.5, {0.15, 0.4}},
               {"Cartesian, flat, three classes", false, 0.4, {0.1, 0.2, 0.4}},
               {"gmsh triangles, flat, three classes", true, 0.4, {0.1, 0.2, 0.4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::printf("%s\n", c.name);
    if (c.mesh && !gmsh) {
      std::printf("%s: gmsh not installed\n", c.name);
      continue;
    }
    const Basin b{1000.0, 2000.0, 0.5, c.flat, 2000.0 / 24.0};
    tqrtest::TempDir dir;
    std::vector<double> area;
    const auto r =
        run(dir, "a", write_case(dir, "a", b, c.mesh, 1.5, 0.5, "HYDRO_TIMESTEP 60 sec\n" + scheme(), area, c.classes));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const auto eroded = expect_classes_balanced(r.out, c.classes.size(), 1.0e-6, 1.0e-5);
    ASSERT_EQ(eroded.size(), c.classes.size());
    // Every class is stirred up, the finest more than the coarsest. Neighbouring classes of a
    // mixture erode alike (the hiding factor lowers the finer one's capacity): 0.1 and 0.2 mm
    // measured 283 / 278 m3 on the Cartesian flat and 300 / 304 m3 on the mesh's, three levels.
    for (size_t k = 0; k < eroded.size(); ++k) {
      EXPECT_GT(eroded[k], 0.1) << "class " << k + 1;
      if (k > 0) {
        EXPECT_GT(eroded[k - 1], 0.95 * eroded[k]) << "class " << k + 1;
      }
    }
    EXPECT_GT(eroded.front(), 1.05 * eroded.back());
    if (std::getenv("TQR_SED_CLASS_TABLE")) std::printf("%s\n%s\n", c.name, tail(r.out).c_str());
  }
}

namespace {

// ---- Tidal flats with a river -------------------------------------------------------------------
// An inlet lx by ly on gmsh triangles of size `cell`: the bed along its axis falls from 0.5 m below
// datum at the head (east) to 3 m at the mouth (west) and rises 2.5 m towards the sides, so that
// flats beside the channel dry at low water. A tide of 1 m and `period` hours through the mouth,
// a river of 20 m3/s through the head.
std::string write_flats(const tqrtest::TempDir& dir, const std::string& sub, double lx, double ly, double cell,
                        double period, double hours, const std::string& extra,
                        const std::vector<double>& classes = {}) {
  fs::create_directories(dir.path() / sub);
  const std::string geo = "lc = " + figure(cell) + ";\nPoint(1) = {0, 0, 0, lc};\nPoint(2) = {" + figure(lx) +
                          ", 0, 0, lc};\nPoint(3) = {" + figure(lx) + ", " + figure(ly) +
                          ", 0, lc};\nPoint(4) = {0, " + figure(ly) +
                          ", 0, lc};\nLine(1) = {1, 2};\nLine(2) = {2, 3};\nLine(3) = {3, 4};\nLine(4) = {4, 1};\n"
                          "Curve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\nPhysical Line(1) = {4};\n"
                          "Physical Line(2) = {2};\nPhysical Surface(1) = {1};\n";
  const meshgen::Mesh m = meshgen::gmsh_mesh(geo, (dir.path() / sub).string(), [lx, ly](double x, double y) {
    const double t = std::fabs(y - 0.5 * ly) / (0.5 * ly);
    return 3.0 - 2.5 * x / lx - 2.5 * t * t;
  });
  dir.write(sub + "/flats.2dm", meshgen::to_2dm(m));
  return "GRID_FILE \"flats.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " +
         figure(hours) + " hrs\nMANNINGS_N_CONSTANT 0.025\nTIME_LIST_1 1 0 " + figure(hours) + " " + figure(period / 2.0) +
         " hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\n" + sediment_cards(classes) +
         "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  NODESTRING \"flats.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC " +
         figure(360.0 / period) + " 1.0 0\n  HARMONIC_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n  NAME \"River\"\n"
         "  NODESTRING \"flats.2dm\" 2\n  FLUX_BEGIN\n    FLUX_VALUE 20 m^3/s\n  FLUX_END\nBOUNDARY_END\n" + extra;
}

tqrtest::RunResult run_flats(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/flats.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"flats.tqcards", "--non-interactive"});
}

// The rows of the table as printed (the lines themselves).
std::vector<std::string> table_lines(const std::string& out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind(" Current ", 0) == 0 || l.rfind(" Cumulative ", 0) == 0 || l.rfind(" Net ", 0) == 0) v.push_back(l);
  return v;
}

// Two tides over the flats: the sediment the sea and the river carry in and out, the bed's and
// the water's add up to 1e-4 of the eroded volume over the run and 1e-3 in every step (the flats
// lost about half their net bed change); the run stopped after the first tide and continued from
// its hot start writes the same outputs and the same table, bit for bit.
// The tidal flats over two tides, and again stopped after the first and continued from its hot
// start: the balance of the uninterrupted run, the outputs and table rows of both alike.
void expect_flats_kept_and_restarted(double lx, double ly, double cell, double period) {
  tqrtest::TempDir dir;
  const std::string cards = write_flats(dir, "a", lx, ly, cell, period, 2.0 * period, "");
  write_flats(dir, "b", lx, ly, cell, period, 2.0 * period, "");
  const auto a = run_flats(dir, "a", cards);
  ASSERT_EQ(a.status, 0) << tail(a.out);
  const double eroded = expect_table_balanced(a.out);
  EXPECT_GT(eroded, 1.0);
  const auto cum = sedtest::balance_rows(a.out, " Cumulative    ");
  ASSERT_FALSE(cum.empty());
  EXPECT_NE(cum.back().v[1], 0.0) << "sediment crosses the open boundaries";
  const auto rows = table_lines(a.out);
  if (rows.size() >= 2)
    std::printf("flats %g x %g m, cells %g m, two tides of %g h: eroded %.4g m3\n%s\n%s\n", lx, ly, cell, period, eroded,
                rows.end()[-2].c_str(), rows.back().c_str());

  const auto b1 =
      run_flats(dir, "b", write_flats(dir, "b", lx, ly, cell, period, period, "HOT_START_TIME " + figure(period) + " hrs\n"));
  ASSERT_EQ(b1.status, 0) << tail(b1.out);
  const auto b2 = run_flats(dir, "b", write_flats(dir, "b", lx, ly, cell, period, 2.0 * period,
                                                  "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"));
  ASSERT_EQ(b2.status, 0) << tail(b2.out);
  if (const char* where = std::getenv("TQR_SED_DRY_CASE"))
    fs::copy(dir.path(), fs::path(where), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  hottest::expect_same_file(dir.path() / "a" / "flats_sol.h5", dir.path() / "b" / "flats_sol.h5", 3);
  const auto ta = table_lines(a.out), t1 = table_lines(b1.out), t2 = table_lines(b2.out);
  ASSERT_EQ(t1.size() + t2.size(), ta.size());
  for (size_t k = 0; k < t2.size(); ++k) EXPECT_EQ(t2[k], ta[t1.size() + k]) << "row " << t1.size() + k + 1;
}

}  // namespace

// Two tides over the flats: the sediment the sea and the river carry in and out, the bed's and
// the water's add up to 1e-4 of the eroded volume over the run and 1e-3 in every step (the
// limits on solved concentrations made sediment, and the efflux left out what the boundary
// faces' mixing carried in); the run stopped after the first tide and continued from its hot
// start writes the same outputs and the same table, bit for bit (the bed gradients of meshes
// were evaluated afresh at a restart and drifted).
TEST(SedDryingBalance, TidalFlatsWithARiverKeepTheSedimentAndRestartExactly) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh not installed";
  expect_flats_kept_and_restarted(2000.0, 1000.0, 100.0, 1.5);
}

// Two sand classes over the tidal flats for two tides, with two and three time levels: with the
// sea and the river carrying each class in and out, every class keeps its own sediment to a
// millionth of its eroded volume in every step and over the run. The efflux took the boundary
// cells' concentrations after the bed change had rescaled them to the new depths, and after the
// limits 0 and cmax: the classes lost 2.5e-6 (two levels) and up to 1.4e-3 (three levels).
TEST_P(SedClassBalance, TidalFlatsWithSandClassesKeepEachClass) {
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh not installed";
  tqrtest::TempDir dir;
  const auto r = run_flats(dir, "a", write_flats(dir, "a", 2000.0, 1000.0, 100.0, 1.5, 3.0, scheme(), {0.15, 0.4}));
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto eroded = expect_classes_balanced(r.out, 2, 1.0e-6, 1.0e-6);
  ASSERT_EQ(eroded.size(), 2u);
  EXPECT_GT(eroded[1], 1.0);
  EXPECT_GT(eroded[0], eroded[1]);
  const auto cum = sedtest::balance_rows(r.out, " Cummulative_02");
  ASSERT_FALSE(cum.empty());
  EXPECT_NE(cum.back().v[1], 0.0) << "the coarse sand crosses the open boundaries";
  if (std::getenv("TQR_SED_CLASS_TABLE")) std::printf("%s\n", tail(r.out).c_str());
}

namespace {

// ---- An estuary with a weir and a tide gate ------------------------------------------------------
// The estuary 3 km x 1.5 km: a channel along its axis from 5 m deep at the sea (west) to 3 m at
// its head, flats rising 4.5 m towards both shores. A river 300 m wide and 3 m deep runs 3 km east
// from the head, a weir (crest 1 m below datum) across it 1.5 km upstream. A side channel 200 m
// wide and 2 m deep leaves the north shore for a lagoon of flats 1 km x 600 m (1.5 m deep at its
// centre, 0.5 m above datum at its edge), a tide gate (bottom 2 m below datum, open 1.5 m, never
// closed) across it, and a rubble mound (porosity 0.4) 100 m wide across the south flats from
// 100 m to 500 m off the shore. Cells of `cell` metres; the weir and the gate span their channels
// in one row.
struct Estuary {
  double cell;
  static constexpr double kWeirX = 4500.0, kGateY = 1800.0;
  static double depth(double x, double y) {
    if (x <= 3000.0 && y <= 1500.0) {
      const double t = std::fabs(y - 750.0) / 750.0;
      return 5.0 - 2.0 * x / 3000.0 - 4.5 * t * t;
    }
    if (x > 3000.0 && y >= 600.0 && y <= 900.0) return 3.0;
    if (x >= 1200.0 && x <= 1400.0 && y >= 1500.0 && y <= 2100.0) return 2.0;
    if (x >= 800.0 && x <= 1800.0 && y >= 2100.0 && y <= 2700.0)
      return 1.5 - 2.0 * std::max(std::fabs(x - 1300.0) / 500.0, std::fabs(y - 2400.0) / 300.0);
    return -999.0;
  }
  bool in_weir(double x, double y) const { return x > kWeirX && x < kWeirX + cell && y > 600.0 && y < 900.0; }
  bool in_gate(double x, double y) const { return x > 1200.0 && x < 1400.0 && y > kGateY && y < kGateY + cell; }
  static bool in_mound(double x, double y) { return x > 2000.0 && x < 2100.0 && y > 100.0 && y < 500.0; }
};

std::string id_list(const std::vector<int>& ids) {
  std::string s = std::to_string(ids.size());
  for (int i : ids) s += " " + std::to_string(i);
  return s;
}

// The estuary in dir/sub on gmsh triangles (each structure's row quadrilaterals across its
// channel) or on the Cartesian grid; a tide of 1.5 m and 12.42 h at the sea, 200 m3/s down the
// river, two sand classes, `hours` of steps of 60 s. Returns the cards.
std::string write_estuary(const tqrtest::TempDir& dir, const std::string& sub, const Estuary& e, bool mesh,
                          double hours, const std::string& extra) {
  fs::create_directories(dir.path() / sub);
  std::vector<int> weir, gate, mound;
  std::string grid, sea, river;
  if (mesh) {
    const std::string w = figure(Estuary::kWeirX), w2 = figure(Estuary::kWeirX + e.cell), gy = figure(Estuary::kGateY),
                      gy2 = figure(Estuary::kGateY + e.cell);
    const int across_river = static_cast<int>(std::lround(300.0 / e.cell)) + 1,
              across_side = static_cast<int>(std::lround(200.0 / e.cell)) + 1;
    const std::string geo =
        "lc = " + figure(e.cell) +
        ";\nPoint(1) = {0,0,0,lc}; Point(2) = {3000,0,0,lc}; Point(3) = {3000,600,0,lc}; Point(4) = {" + w +
        ",600,0,lc};\nPoint(5) = {" + w + ",900,0,lc}; Point(6) = {3000,900,0,lc}; Point(7) = {3000,1500,0,lc};\n"
        "Point(8) = {1400,1500,0,lc}; Point(9) = {1400," + gy + ",0,lc}; Point(10) = {1200," + gy +
        ",0,lc}; Point(11) = {1200,1500,0,lc};\nPoint(12) = {0,1500,0,lc}; Point(13) = {" + w2 +
        ",600,0,lc}; Point(14) = {" + w2 + ",900,0,lc}; Point(15) = {6000,600,0,lc};\n"
        "Point(16) = {6000,900,0,lc}; Point(17) = {1400," + gy2 + ",0,lc}; Point(18) = {1200," + gy2 +
        ",0,lc};\nPoint(19) = {1400,2100,0,lc}; Point(20) = {1800,2100,0,lc}; Point(21) = {1800,2700,0,lc};\n"
        "Point(22) = {800,2700,0,lc}; Point(23) = {800,2100,0,lc}; Point(24) = {1200,2100,0,lc};\n"
        "Line(1) = {1,2}; Line(2) = {2,3}; Line(3) = {3,4}; Line(4) = {4,5}; Line(5) = {5,6}; Line(6) = {6,7};\n"
        "Line(7) = {7,8}; Line(8) = {8,9}; Line(9) = {9,10}; Line(10) = {10,11}; Line(11) = {11,12};\n"
        "Line(12) = {12,1}; Line(13) = {4,13}; Line(14) = {13,14}; Line(15) = {14,5}; Line(16) = {13,15};\n"
        "Line(17) = {15,16}; Line(18) = {16,14}; Line(19) = {9,17}; Line(20) = {17,18}; Line(21) = {18,10};\n"
        "Line(22) = {17,19}; Line(23) = {19,20}; Line(24) = {20,21}; Line(25) = {21,22}; Line(26) = {22,23};\n"
        "Line(27) = {23,24}; Line(28) = {24,18};\n"
        "Curve Loop(1) = {1,2,3,4,5,6,7,8,9,10,11,12}; Plane Surface(1) = {1};\n"
        "Curve Loop(2) = {13,14,15,-4}; Plane Surface(2) = {2};\n"
        "Curve Loop(3) = {16,17,18,-14}; Plane Surface(3) = {3};\n"
        "Curve Loop(4) = {19,20,21,-9}; Plane Surface(4) = {4};\n"
        "Curve Loop(5) = {22,23,24,25,26,27,28,-20}; Plane Surface(5) = {5};\n"
        "Transfinite Line{13,15} = 2; Transfinite Line{4,14} = " + std::to_string(across_river) +
        ";\nTransfinite Line{19,21} = 2; Transfinite Line{9,20} = " + std::to_string(across_side) +
        ";\nTransfinite Surface{2}; Transfinite Surface{4}; Recombine Surface{2,4};\n"
        "Physical Line(1) = {12}; Physical Line(2) = {17}; Physical Surface(1) = {1,2,3,4,5};\n";
    const meshgen::Mesh m = meshgen::gmsh_mesh(geo, (dir.path() / sub).string(), Estuary::depth);
    for (size_t k = 0; k < m.elems.size(); ++k) {
      double x = 0.0, y = 0.0, a = 0.0;
      m.centroid(k, x, y, a);
      if (e.in_weir(x, y)) weir.push_back(static_cast<int>(k) + 1);
      if (e.in_gate(x, y)) gate.push_back(static_cast<int>(k) + 1);
      if (Estuary::in_mound(x, y)) mound.push_back(static_cast<int>(k) + 1);
    }
    dir.write(sub + "/estuary.2dm", meshgen::to_2dm(m));
    grid = "GRID_FILE \"estuary.2dm\"\n";
    sea = "  NODESTRING \"estuary.2dm\" 1\n";
    river = "  NODESTRING \"estuary.2dm\" 2\n";
  } else {
    const int nx = static_cast<int>(std::lround(6000.0 / e.cell)), ny = static_cast<int>(std::lround(2700.0 / e.cell));
    std::vector<float> d;
    std::vector<int> west, east;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const double x = (i + 0.5) * e.cell, y = (j + 0.5) * e.cell;
        d.push_back(static_cast<float>(Estuary::depth(x, y)));
        const int id = j * nx + i + 1;
        if (d.back() < -900.0f) continue;
        if (i == 0) west.push_back(id);
        if (i == nx - 1) east.push_back(id);
        if (e.in_weir(x, y)) weir.push_back(id);
        if (e.in_gate(x, y)) gate.push_back(id);
        if (Estuary::in_mound(x, y)) mound.push_back(id);
      }
    dir.write(sub + "/estuary_grid.cart",
              tqrtest::cart_grid_text(std::vector<float>(static_cast<size_t>(nx), static_cast<float>(e.cell)),
                                      std::vector<float>(static_cast<size_t>(ny), static_cast<float>(e.cell)), d));
    // Each string: its count, then its cells.
    auto cells = [](std::string s) { return s.replace(s.find(' '), 1, "\n"); };
    dir.write(sub + "/estuary.bid", "2\n" + cells(id_list(west)) + "\n" + cells(id_list(east)) + "\n");
    grid = "GRID_FILE \"estuary_grid.cart\"\n";
    sea = "  CELLSTRING estuary.bid 1\n";
    river = "  CELLSTRING estuary.bid 2\n";
  }
  EXPECT_GE(weir.size(), 2u);
  EXPECT_GE(gate.size(), 1u);
  EXPECT_GE(mound.size(), 4u);
  return grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " + figure(hours) +
         " hrs\nRAMP_DURATION 1 hrs\nMANNINGS_N_CONSTANT 0.025\n" + sediment_cards({0.15, 0.4}) +
         "BOUNDARY_BEGIN\n  NAME \"Sea\"\n" + sea +
         "  HARMONIC_BEGIN\n    HARMONIC 28.984 1.5 0\n  HARMONIC_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\n  NAME \"River\"\n" + river +
         "  FLUX_BEGIN\n    FLUX_VALUE 200 m^3/s\n  FLUX_END\nBOUNDARY_END\n"
         "WEIR_STRUCT_BEGIN\n  CELL_IDS " + id_list(weir) +
         "\n  ORIENTATION_SEA WEST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.5443\n  FLOW_COEFFICIENT_FROM_SEA 0.5443\n  CREST_ELEVATION -1.0\n"
         "  METHOD 1\nWEIR_STRUCT_END\nTIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + id_list(gate) +
         "\n  ORIENTATION_SEA SOUTH\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1.5\n  BOTTOM_ELEVATION -2\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\nRUBBLE_MOUND_BEGIN\n  NAME \"Mound\"\n"
         "  CELL_IDS " + id_list(mound) +
         "\n  ROCK_DIAMETER_CONSTANT 0.5\n  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_CONSTANT 5\n"
         "  FORCHHEIMER_COEFF_METHOD 3\nRUBBLE_MOUND_END\n" + extra;
}

tqrtest::RunResult run_estuary(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/estuary.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"estuary.tqcards", "--non-interactive"});
}

}  // namespace

// The estuary with its weir, tide gate and mound on gmsh triangles (1,489 elements) and on the
// Cartesian grid (612 cells of 100 m) over the first two hours of the tide, with two and three
// time levels: each class keeps its sediment to a few millionths of its eroded volume over the run
// and 1e-5 in every step. The sediment rows beside the weir and the gate took the water's change
// of depth from the continuity, which the levels and discharges meet only within the flow's
// tolerance, and their sending side took its own share implicitly while the receiving side took
// it from the iteration before; with three levels a clipped concentration's sediment went to the
// bed at the old level's weight; the balance booked a mound cell's bed change as if the sediment
// filled the whole cell. Without the mound the classes lost or gained up to 6e-3 of their eroded
// volume (single steps up to 5e-4) on the mesh and 4e-5 on the Cartesian grid; the mound alone
// made 1e-4 to 4e-4.
TEST_P(SedClassBalance, EstuaryWithAWeirAndATideGateKeepsEachClass) {
  const bool gmsh = meshgen::gmsh_available();
  const Estuary e{100.0};
  for (const bool mesh : {true, false}) {
    SCOPED_TRACE(mesh ? "gmsh triangles" : "Cartesian");
    if (mesh && !gmsh) {
      std::printf("gmsh not installed\n");
      continue;
    }
    tqrtest::TempDir dir;
    const auto r = run_estuary(dir, "a", write_estuary(dir, "a", e, mesh, 2.0, scheme()));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const auto eroded = expect_classes_balanced(r.out, 2, 3.0e-6, 1.0e-5);
    ASSERT_EQ(eroded.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE("class " + std::to_string(k + 1));
      EXPECT_GT(eroded[k], 100.0);
      const auto cum = sedtest::balance_rows(r.out, " Cummulative_" + two_digits(k + 1));
      ASSERT_FALSE(cum.empty());
      EXPECT_NE(cum.back().v[1], 0.0) << "the class crosses the open boundaries";
    }
    // The weir passes the river's water and more.
    const size_t at = r.out.rfind("Weir 1 Flow, ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::fabs(std::stod(r.out.substr(at + 13))), 50.0);
    if (std::getenv("TQR_SED_CLASS_TABLE")) std::printf("%s\n", tail(r.out).c_str());
  }
}

namespace {

// The estuary run by the test build of the program with the deliberate fault `fault` of
// tests/support/sed_faults.cpp ("" none).
tqrtest::RunResult run_estuary_fault(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards,
                                     const std::string& fault) {
  dir.write(sub + "/estuary.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  if (fault.empty()) unsetenv("TQR_SED_FAULT");
  else setenv("TQR_SED_FAULT", fault.c_str(), 1);
  auto r = tqrtest::run_tqr2d_test_build((dir.path() / sub).string(), {"estuary.tqcards", "--non-interactive"});
  unsetenv("TQR_SED_FAULT");
  return r;
}

// The run's last cumulative balance of the rows `label` over their eroded volume.
double run_balance(const std::string& out, const std::string& label) {
  const auto rows = sedtest::balance_rows(out, label);
  if (rows.empty() || !(rows.back().v[2] < 0.0)) return 1.0e30;
  return rows.back().v[4] / -rows.back().v[2];
}

}  // namespace

// The balance measures the class rows, it does not close them: the estuary on the Cartesian grid
// (sea, river, weir, tide gate, mound, flats) for two hours, run sound and with each deliberate
// fault of the test build. Sound, each class's and the total's cumulative balance stay within
// 1e-8 of their eroded volume (measured 1e-11 to 4e-9), the rounding booked to the beds (the
// table's last column) within 1e-6 of it (measured up to 1.1e-7), and no step warns of its
// rounding. A face that one of
// its cells counts 1 % larger (measured 6.8e-4 of the eroded volume), a structure that gives 1 %
// more than it takes (1.6e-3) and a bed that keeps only 99 % of class 1's deposition (5.6e-3 of
// all, 1e-2 of class 1, class 2 untouched) each move the cumulative balance of the total and of
// class 1. The program booked the difference of each class's rows to its bed: with the face or
// the structure fault every balance row closed to 1e-12 of the eroded volume.
TEST_P(SedClassBalance, FaultsInTheClassRowsShowInTheBalance) {
  const Estuary e{100.0};
  struct Case {
    const char* fault;
    double total, one, two;  // least |balance| / eroded volume of the total, class 1 and class 2 (0: sound)
  } cases[] = {{"", 0.0, 0.0, 0.0},
               {"face", 5.0e-4, 5.0e-4, 5.0e-4},
               {"structure", 1.0e-3, 1.0e-3, 1.0e-3},
               {"deposition", 3.0e-3, 7.0e-3, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.fault ? c.fault : "sound");
    tqrtest::TempDir dir;
    const auto r = run_estuary_fault(dir, "a", write_estuary(dir, "a", e, false, 2.0, scheme()), c.fault);
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const double total = run_balance(r.out, " Cumulative    ");
    const double one = run_balance(r.out, " Cummulative_01"), two = run_balance(r.out, " Cummulative_02");
    std::printf("%s: balance over eroded volume: all %.3g, class 1 %.3g, class 2 %.3g\n",
                *c.fault ? c.fault : "sound", total, one, two);
    // A row the fault leaves alone, and every row of the sound run, closes to its rounding.
    for (const auto& [label, least, got] : {std::tuple{" Cumulative    ", c.total, total},
                                            std::tuple{" Cummulative_01", c.one, one},
                                            std::tuple{" Cummulative_02", c.two, two}}) {
      SCOPED_TRACE(label);
      if (least > 0.0) {
        EXPECT_GT(std::fabs(got), least);
        EXPECT_LT(std::fabs(got), 0.1);
        continue;
      }
      const auto rows = sedtest::balance_rows(r.out, label);
      ASSERT_FALSE(rows.empty());
      const double eroded = -rows.back().v[2];
      EXPECT_GT(eroded, 100.0);
      EXPECT_LE(std::fabs(rows.back().v[4]), 1.0e-8 * eroded);
      if (!*c.fault) {
        EXPECT_LE(std::fabs(rows.back().v[6]), 1.0e-6 * eroded) << "rounding booked to the bed";
      }
    }
    if (!*c.fault) {
      EXPECT_EQ(r.out.find("of rounding to its bed"), std::string::npos) << tail(r.out);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TimeSchemes, SedClassBalance, testing::Values("TWO-LEVEL", "THREE-LEVEL"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "TWO-LEVEL" ? "TwoLevels" : "ThreeLevels";
                         });

namespace {

// The value of the last console line that starts with `label` (after the label), or -1 if none.
double last_value(const std::string& out, const std::string& label) {
  double v = -1.0;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind(label, 0) == 0) v = std::stod(l.substr(label.size()));
  return v;
}

// The closed basin's water balance lines (the two water-made lines and the totals below them).
std::vector<std::string> water_lines(const std::string& out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l))
    if (l.find("Water Made:") != std::string::npos || l.rfind(" Cumulative Water ", 0) == 0) v.push_back(l);
  return v;
}

}  // namespace

// Cells of the flat that dry with their level set at their bed (in kinematic pressure) miss it by
// the float rounding of the level: that is no water added to them (a 10-fold morphological
// factor, 1.5 h; the program added 1.7e-3 m3 to drying cells and counted it as made), and no bed
// rose under them, so none is displaced either; the same with the bed fixed. The run stopped at
// 0.75 h and continued from its hot start prints the same water lines.
TEST(SedDryingBalance, CellsDryingAtTheirBedAreGivenNoWater) {
  const Basin b{1000.0, 2000.0, 0.5, 0.4, 2000.0 / 24.0};
  const std::string common = "HYDRO_TIMESTEP 60 sec\nWATER_BALANCE ON\n";
  struct Case {
    const char* name;
    const char* more;
  } cases[] = {{"morphology, factor 10", "MORPH_ACCEL_FACTOR 10\n"}, {"bed fixed", "MORPH_ACCEL_FACTOR 0\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    std::vector<double> area;
    const auto r = run(dir, "a", write_case(dir, "a", b, false, 1.5, 0.5, common + c.more, area));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    EXPECT_EQ(r.out.find("Water Added to Drying Cells"), std::string::npos) << tail(r.out);
    EXPECT_EQ(last_value(r.out, " Cumulative Water Displaced by the Bed:"), -1.0);
    // The closed basin makes no more water than its round-off (5e-2 m3 of its 1e6 m3 with the bed
    // fixed).
    std::string m;
    for (const std::string& l : water_lines(r.out))
      if (l.find("Cumulative Water Percent Mass Error") != std::string::npos) m = l;
    ASSERT_NE(m.find("Water Made:"), std::string::npos) << tail(r.out);
    EXPECT_LT(std::fabs(std::stod(m.substr(m.find("Water Made:") + 11))), 0.1) << m;

    const auto b1 = run(dir, "b", write_case(dir, "b", b, false, 0.75, 0.5, common + c.more + "HOT_START_TIME 0.75 hrs\n", area));
    ASSERT_EQ(b1.status, 0) << tail(b1.out);
    const auto b2 = run(dir, "b", write_case(dir, "b", b, false, 1.5, 0.5,
                                             common + c.more + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n", area));
    ASSERT_EQ(b2.status, 0) << tail(b2.out);
    const auto wa = water_lines(r.out), w2 = water_lines(b2.out);
    ASSERT_FALSE(w2.empty());
    ASSERT_GE(wa.size(), w2.size());
    for (size_t k = 1; k <= w2.size(); ++k) EXPECT_EQ(w2[w2.size() - k], wa[wa.size() - k]);
  }
}

// Full-size runs for a modeller (not run by default): the basin 4 km x 2 km over 3 h (one grain
// size, then two sand classes with the flat and all wet) and the tidal flats 4 km x 2 km over two
// tides of 3 h, their runs kept in TQR_SED_DRY_CASE when that is set.
TEST(SedDryingBalance, DISABLED_FullSizeBasin) {
  const Basin b{4000.0, 2000.0, 0.5, 0.4, 2000.0 / 24.0};
  tqrtest::TempDir dir;
  for (bool mesh : {true, false}) {
    SCOPED_TRACE(mesh ? "mesh" : "Cartesian");
    const std::string sub = mesh ? "mesh" : "cart";
    std::vector<double> area;
    const auto r =
        run(dir, sub, write_case(dir, sub, b, mesh, 3.0, 1.0, "HOT_START_TIME 3 hrs\nHYDRO_TIMESTEP 60 sec\n", area));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const double eroded = expect_sediment_kept(dir.path() / sub, r.out, area, 0.4);
    std::printf("%s: eroded %.4g m3\n%s\n", sub.c_str(), eroded, tail(r.out).substr(2400).c_str());
    if (const char* where = std::getenv("TQR_SED_DRY_CASE"))
      fs::copy(dir.path() / sub, fs::path(where) / sub,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // Two sand classes, with the flat and all wet.
  for (bool mesh : {true, false})
    for (double flat : {0.4, -0.5}) {
      const std::string sub = std::string(mesh ? "mesh" : "cart") + (flat > 0.0 ? "-flat" : "-wet") + "-classes";
      SCOPED_TRACE(sub);
      std::printf("%s\n", sub.c_str());
      std::vector<double> area;
      const Basin c{b.lx, b.ly, b.depth, flat, b.cell};
      const auto r = run(dir, sub, write_case(dir, sub, c, mesh, 3.0, 1.0, "HYDRO_TIMESTEP 60 sec\n", area, {0.15, 0.4}));
      ASSERT_EQ(r.status, 0) << tail(r.out);
      expect_classes_balanced(r.out, 2, 1.0e-5, 1.0e-4);
    }
  // The tidal flats 4 km x 2 km over two tides of 3 h.
  expect_flats_kept_and_restarted(4000.0, 2000.0, 100.0, 3.0);
}
