// Element and node ids on a mesh numbered in reverse of its row order. The program orders the
// cells by position and the nodes as the cells use them, so a basin of squares numbered row by row
// gives cells and nodes in the file's order, and the same basin with its elements and nodes
// numbered backwards gives the same results on the same cells: every id a console line or an
// output names must then be N + 1 minus the first run's id, and every node dataset must come out
// reversed. A run that leaked the program's own numbers would print the same ids in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// 24 x 16 squares of 50 m, 2 m deep: 384 elements, row by row from the south-west corner.
constexpr int kNx = 24, kNy = 16, kN = kNx * kNy;
constexpr double kSize = 50.0;

// Node strings along the west side (inflow) and the east side (a constant level).
meshgen::Mesh basin() {
  meshgen::Mesh m =
      meshgen::rectangle(kNx * kSize, kNy * kSize, kNx, kNy, meshgen::Cut::kQuads, [](double, double) { return 2.0; });
  m.strings.push_back(meshgen::west_side(kNx, kNy));
  std::vector<int> east;
  for (int j = 0; j <= kNy; ++j) east.push_back(j * (kNx + 1) + kNx + 1);
  m.strings.push_back(east);
  return m;
}

// Element e (1-based) of the row-ordered mesh has id e there and id rev(e) in the reversed one;
// node n has id rev_node(n).
constexpr int kNodes = (kNx + 1) * (kNy + 1);
int rev(int e) { return kN + 1 - e; }
int rev_node(int n) { return kNodes + 1 - n; }

meshgen::Mesh reversed(const meshgen::Mesh& m) {
  meshgen::Mesh r = m;
  for (int n = 1; n <= kNodes; ++n) r.nodes[static_cast<size_t>(rev_node(n) - 1)] = m.nodes[static_cast<size_t>(n - 1)];
  for (int e = 1; e <= kN; ++e) {
    std::vector<int>& c = r.elems[static_cast<size_t>(rev(e) - 1)];
    c.clear();
    for (int n : m.elems[static_cast<size_t>(e - 1)]) c.push_back(rev_node(n));
  }
  for (std::vector<int>& s : r.strings)
    for (int& n : s) n = rev_node(n);
  return r;
}

// One value per element in the file's order: `value(e)` of row-order element e.
template <class F>
std::string element_dataset(bool back, F&& value) {
  std::vector<float> v(kN);
  for (int e = 1; e <= kN; ++e) v[static_cast<size_t>((back ? rev(e) : e) - 1)] = value(e);
  std::ostringstream s;
  s << kN << " 1 area\n";
  for (float x : v) s << x << "\n";
  return s.str();
}

// One value per node of mesh m in its node order: `value(x, y)`.
template <class F>
std::string node_dataset(const meshgen::Mesh& m, const char* name, F&& value) {
  std::ostringstream s;
  s << m.nodes.size() << " 1 " << name << "\n";
  for (const meshgen::Node& n : m.nodes) s << value(n.x, n.y) << "\n";
  return s.str();
}

// Row-order element of the square whose lower-left corner is block (i, j), from 0.
int block(int i, int j) { return j * kNx + i + 1; }

constexpr int kDredgeStart = 3, kPlaceStart = 80;          // row-order ids
const std::vector<int> kObserved = {1, 30, 200, 384};      // row-order ids

std::string cards(bool back) {
  auto id = [&](int e) { return std::to_string(back ? rev(e) : e); };
  std::string c =
      "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n"
      "RAMP_DURATION 0.25 hrs\nNUM_THREADS 2\nHOT_START_TIME 1 hrs\n"
      "BOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 1300 m^3/s\n  FLUX_END\nBOUNDARY_END\n"
      "BOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n"
      "WIND_PRESSURE_SINGLE_FILE \"met.txt\"\nWIND_GRID_PARAMETERS 2 2 900.0 -100.0 1000.0 750.0\n"
      "WIND_TIME_INCREMENT 3600.0\n"
      "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 10\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.12 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.25 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.3 0.4 0.3\nBED_LAYER_END\n"
      "CALC_SALINITY ON\nSALINITY_IC_DATASET \"sal.txt\"\nCALC_TEMPERATURE ON\nHEAT_IC_DATASET \"heat.txt\"\n"
      "GLOBAL_TECPLOT_FILES ON\nTIME_LIST_1 1 0 1 0.5 hrs\nWSE_OUT_TIMES_LIST 1\n"
      "TIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n";
  for (int e : kObserved) c += "  " + id(e) + " c" + std::to_string(e) + "\n";
  c += "ELEV_OBS_CELLS_END\n";
  // A save point at the centre of block (5, 7) given the id of the element beside it.
  c += "SAVE_POINT \"P\" " + id(block(6, 7)) + " 275.0 375.0 HYDRO\nHYDRO_OUTPUT_INTERVAL 0.25 hrs\n";
  c += "DREDGE_UPDATE_INTERVAL 0.25 hr\nDREDGE_OPERATION_BEGIN\n  NAME channel\n  DREDGE_BEGIN\n"
       "    DEPTH_DATASET \"source.txt\" \"none\"\n    START_METHOD CELL\n    START_CELL " + id(kDredgeStart) +
       "\n    TRIGGER_METHOD DEPTH\n    TRIGGER_DEPTH 1.5 m\n    DREDGE_RATE 864\n  DREDGE_END\n"
       "  PLACEMENT_BEGIN\n    AREA \"placement.txt\" \"none\"\n    PLACEMENT_METHOD CELL\n    START_CELL " +
       id(kPlaceStart) + "\n    THICKNESS_LIMIT 1 m\n  PLACEMENT_END\nDREDGE_OPERATION_END\n";
  return c + "END_PARAMETERS\n";
}

struct CaseRun {
  tqrtest::RunResult r;
  fs::path dir;
};

CaseRun run(const tqrtest::TempDir& dir, bool back) {
  const std::string sub = back ? "reversed" : "rows";
  const meshgen::Mesh m = back ? reversed(basin()) : basin();
  dir.write(sub + "/mesh.2dm", meshgen::to_2dm(m));
  std::string met;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) met += "15.0 5.0 101325.0\n";
  dir.write(sub + "/met.txt", met);
  for (const auto& [file, value] : {std::pair<std::string, std::string>{"mesh_sal_1.xys", "20"}, {"mesh_sal_2.xys", "30"},
                                    {"mesh_temp_1.xys", "22"}, {"mesh_temp_2.xys", "20"}})
    dir.write(sub + "/" + file, "XYS 1 2 \"series\"\n0 " + value + "\n24 " + value + "\n");
  dir.write(sub + "/sal.txt", node_dataset(m, "sal", [](double x, double y) { return 20.0 + x / 100.0 + y / 1000.0; }));
  dir.write(sub + "/heat.txt", node_dataset(m, "heat", [](double x, double y) { return 25.0 - x / 200.0 + y / 500.0; }));
  // Dredge the south row towards 3 m, place on the fourth row.
  dir.write(sub + "/source.txt", element_dataset(back, [](int e) { return e <= kNx ? 3.0f : 0.0f; }));
  dir.write(sub + "/placement.txt", element_dataset(back, [](int e) { return e > 3 * kNx && e <= 4 * kNx ? 1.0f : 0.0f; }));
  dir.write(sub + "/case.tqcards", cards(back));
  const char* const params = "PROPERTIES/Model Params/TemperatureParameters";
  bndtest::write_h5((dir.path() / sub / "case_mp.h5").string(),
                    {{params, "AirTemp", {20.0f}}, {params, "CloudCover", {0.0f}}, {params, "DewPoint", {10.0f}},
                     {params, "SolarRadiation", {500.0f}}, {params, "Times", {0.0f}}});
  return {tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"}), dir.path() / sub};
}

// The ids of the step lines' "name( id)=" fields, by name, in order.
std::map<std::string, std::vector<int>> step_ids(const std::string& out) {
  std::map<std::string, std::vector<int>> ids;
  static const std::regex field(R"(([A-Za-z][A-Za-z ]*)\(\s*(\d+)\)\s*=)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), field); it != std::sregex_iterator(); ++it)
    ids[(*it)[1].str()].push_back(std::stoi((*it)[2].str()));
  return ids;
}

// The whole number after `label` on the first line holding it; -1 without one.
int number_after(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  return std::atoi(out.c_str() + at + label.size());
}

}  // namespace

TEST(MeshIds, EveryIdOfAMeshNumberedInReverseIsTheFilesId) {
  tqrtest::TempDir dir;
  const CaseRun a = run(dir, false), b = run(dir, true);
  ASSERT_EQ(a.r.status, 0) << a.r.out;
  ASSERT_EQ(b.r.status, 0) << b.r.out;

  // Step lines of flow, sediment, salinity and temperature.
  const auto ia = step_ids(a.r.out), ib = step_ids(b.r.out);
  for (const char* name : {"WSE", "U", "V", "Ct", "dzb", "dpbk", "salmax", "salmin", "Max Temp", "Min Temp"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ia.count(name)) << a.r.out;
    ASSERT_TRUE(ib.count(name)) << b.r.out;
    const std::vector<int>& va = ia.at(name);
    std::vector<int> expected;
    for (int id : va) expected.push_back(rev(id));
    EXPECT_GE(*std::min_element(va.begin(), va.end()), 1);
    EXPECT_LE(*std::max_element(va.begin(), va.end()), kN);
    EXPECT_EQ(ib.at(name), expected);
  }
  // Salinity rises to the east and north, temperature falls to the east and rises to the north:
  // at the start their extremes lie in the corner elements.
  EXPECT_EQ(ia.at("salmax").front(), kN);
  EXPECT_EQ(ia.at("salmin").front(), 1);
  EXPECT_EQ(ia.at("Max Temp").front(), block(0, kNy - 1));
  EXPECT_EQ(ia.at("Min Temp").front(), block(kNx - 1, 0));

  // The met grid ends at x = 650 m: the first element outside it is the 14th of the south row.
  const std::string first = "First: element ";
  EXPECT_EQ(number_after(a.r.out, first), block(13, 0)) << a.r.out;
  EXPECT_EQ(number_after(b.r.out, first), rev(block(13, 0))) << b.r.out;

  // The dredging summary names the start elements as the cards gave them.
  for (const auto& [label, e] : {std::pair<std::string, int>{"Starting cell number:", kDredgeStart},
                                 {"Starting cell:", kPlaceStart}}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(number_after(a.r.out, label), e) << a.r.out;
    EXPECT_EQ(number_after(b.r.out, label), rev(e)) << b.r.out;
  }

  // The save point's warning names the element that holds it.
  const std::string calculated = "Calculated Cell ID:";
  EXPECT_EQ(number_after(a.r.out, calculated), block(5, 7)) << a.r.out;
  EXPECT_EQ(number_after(b.r.out, calculated), rev(block(5, 7))) << b.r.out;

  // Observation file: the ids as given, the same values.
  const auto la = tqrtest::read_lines(a.dir / "case_eta.txt"), lb = tqrtest::read_lines(b.dir / "case_eta.txt");
  ASSERT_EQ(la.size(), lb.size());
  ASSERT_GT(la.size(), kObserved.size() + 3);
  for (size_t k = 0; k < kObserved.size(); ++k) {
    EXPECT_EQ(number_after(la[k], "% cell"), kObserved[k]) << la[k];
    EXPECT_EQ(number_after(lb[k], "% cell"), rev(kObserved[k])) << lb[k];
  }
  for (size_t k = kObserved.size() + 1; k < la.size(); ++k) EXPECT_EQ(la[k], lb[k]);

  // Tecplot element list: element e's corners on line e, in each file's numbering.
  const meshgen::Mesh m = basin();
  std::string rows, back;
  for (int e = 1; e <= kN; ++e) {
    for (int n : m.elems[static_cast<size_t>(e - 1)]) rows += " " + std::to_string(n);
    for (int n : m.elems[static_cast<size_t>(rev(e) - 1)]) back += " " + std::to_string(rev_node(n));
    rows += "\n";
    back += "\n";
  }
  const std::string ta = tqrtest::read_file(a.dir / "case_tecplot.dat"), tb = tqrtest::read_file(b.dir / "case_tecplot.dat");
  const size_t zones = tqrtest::count_of(ta, rows);
  EXPECT_GE(zones, 1u);
  EXPECT_EQ(tqrtest::count_of(tb, back), zones);
  EXPECT_EQ(tqrtest::count_of(tb, rows), 0u);

  // Node datasets of the solution file: node n of one file is node rev_node(n) of the other.
  const hottest::FileData sa = hottest::read_all(a.dir / "case_sol.h5"), sb = hottest::read_all(b.dir / "case_sol.h5");
  int compared = 0;
  for (const auto& [path, da] : sa) {
    if (path.find("Water_Elevation") == std::string::npos) continue;
    ASSERT_TRUE(sb.count(path)) << path;
    const std::vector<float>& va = da.values;
    const std::vector<float>& vb = sb.at(path).values;
    ASSERT_EQ(va.size(), vb.size()) << path;
    ASSERT_EQ(va.size() % kNodes, 0u) << path;
    for (size_t s = 0; s < va.size(); s += kNodes)
      for (int n = 1; n <= kNodes; ++n)
        ASSERT_EQ(vb[s + static_cast<size_t>(rev_node(n) - 1)], va[s + static_cast<size_t>(n - 1)]) << path << " node " << n;
    ++compared;
  }
  EXPECT_GE(compared, 1);

  // Hot start: element values in element id order, each element's first corner by its node id.
  const hottest::FileData ha = hottest::read_all(a.dir / "SingleHotStart.h5"), hb = hottest::read_all(b.dir / "SingleHotStart.h5");
  compared = 0;
  for (const auto& [path, da] : ha) {
    const bool corner = path.find("Face_Start_Node") != std::string::npos;
    if (!corner && path.find("Water_Elevation") == std::string::npos) continue;
    ASSERT_TRUE(hb.count(path)) << path;
    const std::vector<float>& va = da.values;
    const std::vector<float>& vb = hb.at(path).values;
    ASSERT_EQ(va.size(), static_cast<size_t>(kN)) << path;
    ASSERT_EQ(vb.size(), va.size()) << path;
    for (int e = 1; e <= kN; ++e) {
      const float want = va[static_cast<size_t>(rev(e) - 1)];
      ASSERT_EQ(vb[static_cast<size_t>(e - 1)], corner ? static_cast<float>(rev_node(static_cast<int>(want))) : want)
          << path << " element " << e;
    }
    ++compared;
  }
  EXPECT_EQ(compared, 2);
}
