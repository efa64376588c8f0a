// Salinity and temperature through a restart: a channel 2 km long and 400 m wide, a tide of 0.5 m
// at its west end bringing sea water (35 ppt, 12 deg C) and a river of 2 m3/s at its east end
// bringing fresh warm water (0 ppt, 25 deg C) into water that starts at 20 ppt and 15 deg C under
// the sun, the forcing ramped over the first hour. Run for 2 h in one go, and stopped and
// continued from a hot start written inside the ramp (0.5 h) and one written after it (1.5 h):
// every model-data output (levels, velocities, salinity, temperature, statistics), every
// observation-cell and save-point series of each continued run equals the uninterrupted run's
// bit for bit, on Cartesian, telescoping and mesh grids, with two and three time levels, with
// the channel's east end drying at low water and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "geospatial/mesh_families.h"
#include "geospatial/tel_test_util.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"
#include "support/text_outputs.h"

namespace fs = std::filesystem;

namespace {

enum class Grid { kCartesian, kTelescoping, kMesh };

struct ScalarCase {
  const char* name;
  Grid grid;
  bool three;   // three time levels
  bool drying;  // the east end dries at low water
  int threads = 1;
  bool ascii = false;  // the hot start in the ASCII form (both output forms)
  const char* extra = "";  // further cards
};

void PrintTo(const ScalarCase& c, std::ostream* os) { *os << c.name; }

// Bed depth (positive down) along the channel: 5 m to 2 m, or 3 m to 0.6 m above datum where the
// east end dries.
float depth_at(const ScalarCase& c, double x) {
  const double f = x / 2000.0;
  return static_cast<float>(c.drying ? 3.0 - 3.6 * f : 5.0 - 3.0 * f);
}

// The boundary series of the two strings, as model-data groups (Cartesian and telescoping grids)
// with the cells of each string.
void write_string_groups(const fs::path& file, const std::vector<int>& west, const std::vector<int>& east) {
  auto group = [](const std::string& g, const std::vector<int>& cells, float sal, float heat) {
    std::vector<bndtest::H5Set> s = {{g, "Cells", {}, std::vector<std::int32_t>(cells.begin(), cells.end())},
                                     {g, "Sal_Times", {0, 24}},
                                     {g, "Salinity", {sal, sal}},
                                     {g, "Temp_Times", {0, 24}},
                                     {g, "Temperature", {heat, heat}}};
    return s;
  };
  std::vector<bndtest::H5Set> sets = group("Strings/Sea", west, 35.0f, 12.0f);
  for (const bndtest::H5Set& s : group("Strings/River", east, 0.0f, 25.0f)) sets.push_back(s);
  bndtest::write_h5(file.string(), sets);
}

// The grid, its strings and their series in folder `sub`; returns the cards naming them.
std::string write_grid(const tqrtest::TempDir& dir, const std::string& sub, const ScalarCase& c) {
  const fs::path at = dir.path() / sub;
  const std::string strings_h5 =
      "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  CELLSTRING \"bnd.h5\" \"Strings/Sea\"\n  HARMONIC_BEGIN\n"
      "    HARMONIC 180 0.5 0\n  HARMONIC_END\nBOUNDARY_END\n"
      "BOUNDARY_BEGIN\n  NAME \"River\"\n  CELLSTRING \"bnd.h5\" \"Strings/River\"\n  FLUX_BEGIN\n"
      "    FLUX_VALUE 2 m^3/s/boundary\n  FLUX_END\nBOUNDARY_END\n";
  if (c.grid == Grid::kCartesian) {
    std::vector<float> depths;
    std::vector<int> west, east;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 20; ++i) depths.push_back(depth_at(c, 100.0 * i + 50.0));
    for (int j = 0; j < 4; ++j) west.push_back(20 * j + 1), east.push_back(20 * j + 20);
    dir.write(sub + "/case_grid.cart",
              tqrtest::cart_grid_text(std::vector<float>(20, 100.0f), std::vector<float>(4, 100.0f), depths));
    write_string_groups(at / "bnd.h5", west, east);
    return "GRID_FILE \"case_grid.cart\"\n" + strings_h5;
  }
  if (c.grid == Grid::kTelescoping) {
    // The middle of the channel refined 2:1.
    std::vector<teltest::TelRec> recs = teltest::refined_recs(
        20, 4, 100.0f, 0.0f, [](int ci, int) { return ci >= 8 && ci < 12; }, teltest::by_rows);
    std::vector<int> west, east;
    for (size_t k = 0; k < recs.size(); ++k) {
      recs[k].depth = depth_at(c, recs[k].x);
      if (recs[k].x < 100.0f) west.push_back(static_cast<int>(k + 1));
      if (recs[k].x > 1900.0f) east.push_back(static_cast<int>(k + 1));
    }
    dir.write(sub + "/case.tel", teltest::tel_text(recs));
    write_string_groups(at / "bnd.h5", west, east);
    return "TELESCOPING_FILE \"case.tel\"\n" + strings_h5;
  }
  meshgen::Options o;
  o.lx = 2000.0;
  o.ly = 400.0;
  o.spacing = 100.0;
  o.seed = 3;
  o.depth = [c](double x, double) { return static_cast<double>(depth_at(c, x)); };
  o.strings = {meshgen::Side::kWest, meshgen::Side::kEast};
  dir.write(sub + "/mesh.2dm", meshgen::to_2dm(meshgen::generate(meshgen::Family::kDelaunay, o)));
  const char* const series[4][2] = {{"mesh_sal_1.xys", "35"}, {"mesh_sal_2.xys", "0"},
                                    {"mesh_temp_1.xys", "12"}, {"mesh_temp_2.xys", "25"}};
  for (const auto& s : series)
    dir.write(sub + "/" + s[0], std::string("XYS 1 2 \"series\"\n0 ") + s[1] + "\n24 " + s[1] + "\n");
  return "GRID_FILE \"mesh.2dm\"\n"
         "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n"
         "    HARMONIC 180 0.5 0\n  HARMONIC_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\n  NAME \"River\"\n  NODESTRING \"mesh.2dm\" 2\n  FLUX_BEGIN\n"
         "    FLUX_VALUE 2 m^3/s/boundary\n  FLUX_END\nBOUNDARY_END\n";
}

std::string case_cards(const ScalarCase& c, const std::string& grid) {
  return grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " + std::to_string(c.threads) +
         "\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 1 hrs\nMANNINGS_N_CONSTANT 0.025\n" +
         (c.three ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "") +
         "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20\nCALC_TEMPERATURE ON\nHEAT_IC 15\n"
         "TIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nTRANS_OUT_TIMES_LIST 1\n"
         "MAXIMUM_WATER_LEVEL_OUTPUT ON\nGLOBAL_STATISTICS 0 0.6 0 hrs\nTIME_SERIES_INCREMENT 300\n"
         "ELEV_OBS_CELLS_BEGIN\n  3 west\nELEV_OBS_CELLS_END\nSAVE_POINT_LABEL \"Channel\"\n"
         "HYDRO_OUTPUT_INTERVAL 0.1 hrs\nSALINITY_OUTPUT_INTERVAL 0.1 hrs\n"
         "SAVE_POINT \"Mid\" 0 1050.0 150.0 HYDRO SALINITY\nSAVE_POINT \"East\" 0 1850.0 250.0 HYDRO SALINITY\n" +
         (c.ascii ? "OUTPUT_FILE_TYPE BOTH\n" : "") + c.extra;
}

std::string hot_card(const ScalarCase& c) {
  return c.ascii ? "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"
                 : "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n";
}

void write_case(const tqrtest::TempDir& dir, const std::string& sub, const ScalarCase& c, std::string& cards) {
  cards = case_cards(c, write_grid(dir, sub, c));
  // Sun on the water, air warmer than the water.
  const char* const params = "PROPERTIES/Model Params/TemperatureParameters";
  bndtest::write_h5((dir.path() / sub / "case_mp.h5").string(),
                    {{params, "AirTemp", {20.0f}}, {params, "CloudCover", {0.0f}}, {params, "DewPoint", {10.0f}},
                     {params, "SolarRadiation", {500.0f}}, {params, "Times", {0.0f}}});
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/case.tqcards", cards + "END_PARAMETERS\n");
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
}

// Active-cell counts of the step lines of a run's console.
std::vector<int> active_cells(const std::string& out) {
  std::vector<int> n;
  for (const std::string& l : tqrtest::split_lines(out)) {
    const size_t at = l.find("Active Cells=");
    if (at != std::string::npos) n.push_back(std::stoi(l.substr(at + 13)));
  }
  return n;
}

class ScalarRestart : public testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarRestart, ContinuedInsideAndAfterTheRampEqualsTheUninterruptedRun) {
  const ScalarCase& c = GetParam();
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  std::string cards;
  for (const char* sub : {"a", "in", "after"}) write_case(dir, sub, c, cards);
  const auto a = run(dir, "a", cards + "SIMULATION_DURATION 2 hrs\n");
  ASSERT_EQ(a.status, 0) << a.out;

  // The water moves the salt and the heat: both fields change by whole units over the run, and
  // stay within the range of the waters that meet (within half a unit: the bounded schemes
  // overshoot a little on triangles).
  const hottest::FileData sol = hottest::read_all(dir.path() / "a" / "case_sol.h5");
  for (const char* name : {"Simulation/Salinity", "Simulation/Temperature"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(sol.count(name), 1u);
    const hottest::Stored& s = sol.at(name);
    ASSERT_EQ(s.times.size(), 9u);
    const size_t n = s.values.size() / s.times.size();
    float change = 0.0f, lo = 1.0e9f, hi = -1.0e9f;
    for (size_t i = 0; i < n; ++i) {
      const float first = s.values[i], last = s.values[s.values.size() - n + i];
      if (first < -998.0f || last < -998.0f) continue;  // dry
      change = std::max(change, std::fabs(last - first));
      lo = std::min(lo, last);
      hi = std::max(hi, last);
    }
    const bool sal = std::string(name).find("Salinity") != std::string::npos;
    EXPECT_GT(change, 1.0f);
    // The sun warms the shallows a little above the river's temperature.
    EXPECT_GE(lo, sal ? -0.5f : 11.5f);
    EXPECT_LE(hi, sal ? 35.5f : 27.0f);
  }
  // Cells dry and wet again where the east end dries; all stay wet otherwise.
  const std::vector<int> wet = active_cells(a.out);
  ASSERT_GE(wet.size(), 120u) << a.out;
  const auto [lo, hi] = std::minmax_element(wet.begin(), wet.end());
  if (c.drying) EXPECT_LT(*lo + 4, *hi);
  else EXPECT_EQ(*lo, *hi);

  for (const char* at : {"in", "after"}) {
    SCOPED_TRACE(at);
    const std::string t = std::string(at) == "in" ? "0.5" : "1.5";
    const auto b1 = run(dir, at, cards + "SIMULATION_DURATION " + t + " hrs\nHOT_START_TIME " + t + " hrs\n");
    ASSERT_EQ(b1.status, 0) << b1.out;
    const auto b2 = run(dir, at, cards + hot_card(c) + "SIMULATION_DURATION 2 hrs\n");
    ASSERT_EQ(b2.status, 0) << b2.out;
    EXPECT_EQ(b2.out.find("WARNING"), std::string::npos) << b2.out;
    const fs::path pa = dir.path() / "a", pb = dir.path() / at;
    // Every model-data output: the solution (levels, velocities, maximum level, salinity,
    // temperature) and the statistics. (The debug dump of a step repeated at half its size, which
    // each start removes, is no result.)
    int files = 0;
    for (const auto& f : fs::directory_iterator(pa)) {
      const std::string name = f.path().filename().string();
      if (f.path().extension() != ".h5" || name.rfind("case_", 0) != 0 || name == "case_mp.h5" ||
          name == "case_diag.h5")
        continue;
      ++files;
      SCOPED_TRACE(name);
      hottest::expect_same_file(f.path(), pb / name, name == "case_sol.h5" ? 5 : 1);
    }
    EXPECT_GE(files, 2);
    tqrtest::expect_same_text_outputs(pa, pb, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HotStart, ScalarRestart,
    testing::Values(ScalarCase{"Cartesian", Grid::kCartesian, false, false},
                    ScalarCase{"CartesianDrying", Grid::kCartesian, false, true},
                    ScalarCase{"CartesianThreeLevels", Grid::kCartesian, true, false},
                    ScalarCase{"CartesianThreeLevelsDrying", Grid::kCartesian, true, true, 4},
                    ScalarCase{"Telescoping", Grid::kTelescoping, false, false},
                    ScalarCase{"TelescopingDrying", Grid::kTelescoping, false, true, 4},
                    ScalarCase{"TelescopingThreeLevels", Grid::kTelescoping, true, false},
                    ScalarCase{"TelescopingThreeLevelsDrying", Grid::kTelescoping, true, true},
                    ScalarCase{"Mesh", Grid::kMesh, false, false},
                    ScalarCase{"MeshDrying", Grid::kMesh, false, true},
                    ScalarCase{"MeshThreeLevels", Grid::kMesh, true, false, 4},
                    ScalarCase{"MeshThreeLevelsDrying", Grid::kMesh, true, true},
                    ScalarCase{"TelescopingDryingAscii", Grid::kTelescoping, false, true, 1, true},
                    ScalarCase{"MeshThreeLevelsAscii", Grid::kMesh, true, false, 1, true},
                    // Deferred corrections of higher-order advection schemes.
                    ScalarCase{"CartesianHlpaDrying", Grid::kCartesian, false, true, 1, false,
                               "ADVECTION_SCHEME HLPA\n"},
                    ScalarCase{"TelescopingCubistaThreeLevels", Grid::kTelescoping, true, false, 1, false,
                               "ADVECTION_SCHEME CUBISTA\n"},
                    ScalarCase{"MeshGammaDrying", Grid::kMesh, false, true, 1, false, "ADVECTION_SCHEME GAMMA\n"},
                    ScalarCase{"MeshHlpaThreeLevels", Grid::kMesh, true, false, 1, false, "ADVECTION_SCHEME HLPA\n"}),
    [](const testing::TestParamInfo<ScalarCase>& i) { return std::string(i.param.name); });

// A hot-start set written before the salinity and temperature ramp start values and gradients
// were kept (their files left out of the super file) still restarts inside the ramp: a note names
// each missing set, the ramp continues from the restored fields, and the continued run stays
// near the uninterrupted one without equalling it.
TEST(ScalarRestartOldFile, InsideTheRampWithoutTheStartValuesNotesItAndContinues) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const ScalarCase c{"MeshDryingAscii", Grid::kMesh, false, true, 1, true};
  tqrtest::TempDir dir;
  std::string cards;
  for (const char* sub : {"a", "b"}) write_case(dir, sub, c, cards);
  const auto a = run(dir, "a", cards + "SIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(a.status, 0) << a.out;
  const auto b1 = run(dir, "b", cards + "SIMULATION_DURATION 0.5 hrs\nHOT_START_TIME 0.5 hrs\n");
  ASSERT_EQ(b1.status, 0) << b1.out;
  const fs::path sup = dir.path() / "b" / "ASCII_HotStart" / "SingleHotStart.sup";
  std::string kept;
  int dropped = 0;
  for (const std::string& line : tqrtest::read_lines(sup)) {
    if (line.find("ramp-start-") != std::string::npos && line.find("sal") == std::string::npos &&
        line.find("heat") == std::string::npos)
      kept += line + "\n";  // the water-level strings' own
    else if (line.find("ramp-start-") != std::string::npos || line.find("-grad-") != std::string::npos)
      ++dropped;
    else
      kept += line + "\n";
  }
  EXPECT_EQ(dropped, 8);  // values and cells of each twin, x and y gradients of each twin
  dir.write("b/ASCII_HotStart/SingleHotStart.sup", kept);
  const auto b2 = run(dir, "b", cards + hot_card(c) + "SIMULATION_DURATION 1 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      b2.out, {"WARNING: Salinity ramp start values not found in initial condition: ASCII_HotStart",
               "The boundary ramp continues from the restored salinities at the initial condition time",
               "WARNING: Temperature ramp start values not found in initial condition: ASCII_HotStart",
               "The boundary ramp continues from the restored temperatures at the initial condition time"}))
      << b2.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      b2.out, {"WARNING: Salinity gradients not found in initial condition: ASCII_HotStart",
               "The first step after the restart evaluates them afresh",
               "WARNING: Temperature gradients not found in initial condition: ASCII_HotStart"}))
      << b2.out;
  const hottest::FileData da = hottest::read_all(dir.path() / "a" / "case_sol.h5");
  const hottest::FileData db = hottest::read_all(dir.path() / "b" / "case_sol.h5");
  for (const char* name : {"Simulation/Salinity", "Simulation/Temperature"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(da.count(name) && db.count(name));
    const std::vector<float>&va = da.at(name).values, &vb = db.at(name).values;
    ASSERT_EQ(va.size(), vb.size());
    float worst = 0.0f;
    for (size_t i = 0; i < va.size(); ++i) worst = std::max(worst, std::fabs(va[i] - vb[i]));
    EXPECT_GT(worst, 1.0e-4f);
    // Largest difference measured 2.14 (salinity) with the wet flags' hysteresis: the cells of the
    // drying margin wet and dry at other steps once their gradients are evaluated afresh.
    EXPECT_LT(worst, 2.5f);
  }
}

}  // namespace
