// Salinity and temperature on polygonal meshes, in runs of the program: the bay example with its
// tidal mouth and its river, each node string's series read beside the mesh file, and the stops
// when a series is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Elements of a .2dm file (triangles and quadrilaterals), in element order: the mean of the
// corners (x, y), the area and the bed elevation (the mean of the corners' beds, as the grid takes
// it; node depths are positive down).
struct Element {
  double x = 0, y = 0, area = 0, zb = 0;
};
std::vector<Element> elements(const fs::path& file) {
  struct Node {
    double x = 0, y = 0, depth = 0;
  };
  std::vector<Node> nodes;
  std::vector<std::vector<int>> elems;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string card;
    l >> card;
    if (card == "ND") {
      size_t id = 0;
      Node n;
      l >> id >> n.x >> n.y >> n.depth;
      if (nodes.size() < id) nodes.resize(id);
      nodes[id - 1] = n;
    } else if (card == "E3T" || card == "E4Q") {
      int id = 0;
      std::vector<int> c(card == "E3T" ? 3 : 4);
      l >> id;
      for (int& n : c) l >> n;
      elems.push_back(c);
    }
  }
  std::vector<Element> out;
  for (const std::vector<int>& c : elems) {
    Element e;
    for (size_t k = 0; k < c.size(); ++k) {
      const Node& p = nodes[size_t(c[k] - 1)];
      const Node& q = nodes[size_t(c[(k + 1) % c.size()] - 1)];
      e.x += p.x / double(c.size());
      e.y += p.y / double(c.size());
      e.zb -= p.depth / double(c.size());
      e.area += 0.5 * (p.x * q.y - q.x * p.y);
    }
    out.push_back(e);
  }
  return out;
}

// The last record of a dataset whose path ends in `name`, per cell.
std::vector<float> cell_values(const hottest::FileData& d, const std::string& name, size_t n) {
  for (const auto& [path, s] : d)
    if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
        s.values.size() >= n)
      return std::vector<float>(s.values.end() - static_cast<long>(n), s.values.end());
  ADD_FAILURE() << "no dataset " << name;
  return std::vector<float>(n, 0.0f);
}

// The bay example (mesh, tidal mouth along y = 0 as node string 1, a river at the head y = 4 km
// as node string 2, their salinity series bay_sal_1.xys and bay_sal_2.xys) copied into dir, run
// for four hours of flood with `extra_cards`, and a hot-start file end.h5 at its end.
void bay_case(const tqrtest::TempDir& dir, const std::string& extra_cards) {
  const fs::path src = fs::path(TQR_SOURCE_DIR) / "examples/mesh";
  for (const char* f : {"bay.2dm", "bay_sal_1.xys", "bay_sal_2.xys"}) fs::copy_file(src / f, dir.path() / f);
  std::string cards = tqrtest::read_file(src / "bay.tqcards");
  auto set = [&cards](const std::string& card, const std::string& value) {
    const size_t at = cards.find("\n" + card);
    ASSERT_NE(at, std::string::npos) << card;
    const size_t end = cards.find('\n', at + 1);
    cards.replace(at + 1, end - at - 1, card + " " + value);
  };
  set("SIMULATION_DURATION", "4.0 hrs");
  set("RAMP_DURATION", "1.0 hrs");
  // The tide starts at low water, so that the four hours are the flood.
  set("    HARMONIC", "28.984 0.5 180.0");
  set("OUTPUT_FILE_TYPE", "VOQA");
  const size_t end = cards.find("END_PARAMETERS");
  ASSERT_NE(end, std::string::npos);
  cards.insert(end, extra_cards + "HOT_START_TIME 4.0 hrs\nHOT_START_OUTPUT_FILE \"end.h5\"\n");
  dir.write("bay.tqcards", cards);
}

std::string xys(const std::vector<std::pair<float, float>>& pts) {
  std::ostringstream o;
  o << "XYS 1 " << pts.size() << " \"series\"\n";
  for (const auto& [t, v] : pts) o << t << " " << v << "\n";
  return o.str();
}

// Surface heat exchange that stays small over hours: air at the water's start temperature, no sun.
void heat_parameters(const tqrtest::TempDir& dir) {
  const std::string grp = "PROPERTIES/Model Params/TemperatureParameters";
  bndtest::write_h5(dir.str() + "/bay_mp.h5", {{grp, "AirTemp", {15}}, {grp, "CloudCover", {0.5f}},
                                               {grp, "DewPoint", {12}}, {grp, "SolarRadiation", {0}},
                                               {grp, "Times", {0}}});
}

// Starting at 20 ppt and 15 deg C, four hours of flood bring 35 ppt, 12 deg C sea water in
// through the mouth while the river brings 0 ppt, 25 deg C water in at the head. The sea string
// comes first in the card file, the river second: their series are the example's
// bay_sal_1/2.xys and bay_temp_1/2.xys beside bay.2dm.
TEST(SalMesh, SaltAndColdEnterThroughTheMouthTheRiverFreshensAndWarmsTheHead) {
  tqrtest::TempDir dir;
  bay_case(dir, "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20\nCALC_TEMPERATURE ON\nHEAT_IC 15\n");
  dir.write("bay_temp_1.xys", xys({{0, 12}, {24, 12}}));
  dir.write("bay_temp_2.xys", xys({{0, 25}, {24, 25}}));
  heat_parameters(dir);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"bay.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {tqrtest::summary_value_line("  Boundary String 1:", "bay_sal_1.xys, first value 35.000"),
              tqrtest::summary_value_line("  Boundary String 2:", "bay_sal_2.xys, first value 0.000"),
              tqrtest::summary_value_line("  Boundary String 1:", "bay_temp_1.xys, first value 12.000"),
              tqrtest::summary_value_line("  Boundary String 2:", "bay_temp_2.xys, first value 25.000")}))
      << r.out;

  const std::vector<Element> c = elements(dir.path() / "bay.2dm");
  const hottest::FileData d = hottest::read_all(dir.path() / "end.h5");
  const std::vector<float> sal = cell_values(d, "Salinity", c.size());
  const std::vector<float> heat = cell_values(d, "Temperature", c.size());
  const std::vector<float> eta = cell_values(d, "Water_Elevation", c.size());
  struct Zone {
    const char* name;
    double y0, y1;
    double sal_lo, sal_hi, heat_lo, heat_hi;  // bounds of the zone's mean
  };
  // Mouth: the band along the open sea; head: the band along the river; middle: beyond the reach
  // of either in four hours.
  const Zone zones[] = {{"mouth", 0, 300, 24, 33, 12, 14},
                        {"middle", 1800, 2200, 19.99, 20.01, 14.8, 15.1},
                        {"head", 3700, 4000, 10, 18.5, 15.5, 20}};
  for (const Zone& z : zones) {
    SCOPED_TRACE(z.name);
    double ms = 0, mh = 0;
    int n = 0;
    for (size_t e = 0; e < c.size(); ++e)
      if (c[e].y >= z.y0 && c[e].y <= z.y1) ms += sal[e], mh += heat[e], ++n;
    ASSERT_GT(n, 5);
    ms /= n, mh /= n;
    RecordProperty(std::string(z.name) + "_salinity", std::to_string(ms));
    RecordProperty(std::string(z.name) + "_temperature", std::to_string(mh));
    EXPECT_GE(ms, z.sal_lo);
    EXPECT_LE(ms, z.sal_hi);
    EXPECT_GE(mh, z.heat_lo);
    EXPECT_LE(mh, z.heat_hi);
  }
  // The fresh water held in the upper half, volume x (20 - s) / 20, is what the river brought:
  // its discharge 30 r(t) m^3/s at the ramped salinity (1 - r) 20 ppt gives 30 r^2 per second,
  // with the ramp r = (1 - cos(pi t / 1 h)) / 2: 30 (3 h + 3/8 h) 3600 s = 364500 m^3.
  double fresh = 0;
  for (size_t e = 0; e < c.size(); ++e)
    if (c[e].y > 2000) fresh += c[e].area * (eta[e] - c[e].zb) * (20.0 - sal[e]) / 20.0;
  RecordProperty("fresh_water", std::to_string(fresh));
  EXPECT_NEAR(fresh, 364500.0, 0.01 * 364500.0);
  // No value beyond those that enter (the heat exchange stays well inside 0.1 deg C).
  for (size_t e = 0; e < c.size(); ++e) {
    EXPECT_GE(sal[e], -1e-3f) << e + 1;
    EXPECT_LE(sal[e], 35.001f) << e + 1;
    EXPECT_GE(heat[e], 11.9f) << e + 1;
    EXPECT_LE(heat[e], 25.1f) << e + 1;
  }
}

// The bay's salinity over four hours of flood, with its flats and its river, is the same bit for
// bit on one thread and on four (the bounded corrections of polygonal faces and the drying return
// run in parallel loops).
TEST(SalMesh, OneAndFourThreadsGiveTheSameBits) {
  tqrtest::TempDir one, four;
  bay_case(one, "CALC_SALINITY ON\nNUM_THREADS 1\n");
  bay_case(four, "CALC_SALINITY ON\nNUM_THREADS 4\n");
  for (const tqrtest::TempDir* d : {&one, &four}) {
    const auto r = tqrtest::run_tqr2d(d->str(), {"bay.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  hottest::expect_same_file(one.path() / "end.h5", four.path() / "end.h5", 3);
  const std::vector<float> sal = cell_values(hottest::read_all(one.path() / "end.h5"), "Salinity",
                                             elements(one.path() / "bay.2dm").size());
  EXPECT_LT(*std::min_element(sal.begin(), sal.end()), 30.0f);  // the river and the sea moved it
}

// A missing series stops at start-up naming the file looked for, the string's card and the card
// that switched the transport on.
TEST(SalMesh, MissingSeriesStopsNamingFileStringAndCard) {
  struct Case {
    const char* what;
    std::string cards;
    std::string absent;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"salinity of the river",
       "CALC_SALINITY ON\n",
       "bay_sal_2.xys",
       {"Could not find file: ", "bay_sal_2.xys", "boundary string 2", "NODESTRING \"bay.2dm\" 2 (flux string)",
        "CALC_SALINITY on line "}},
      {"temperature of the sea",
       "CALC_TEMPERATURE ON\n",
       "bay_temp_1.xys",
       {"Could not find file: ", "bay_temp_1.xys", "boundary string 1", "NODESTRING \"bay.2dm\" 1 (tidal string)",
        "CALC_TEMPERATURE on line "}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tqrtest::TempDir dir;
    bay_case(dir, k.cards);
    heat_parameters(dir);
    for (const char* f : {"bay_temp_1.xys", "bay_temp_2.xys"}) dir.write(f, xys({{0, 20}}));
    fs::remove(dir.path() / k.absent);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"bay.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << r.out;
    // The switch card's line in the card file, and the file.
    const std::vector<std::string> lines = tqrtest::read_lines(dir.path() / "bay.tqcards");
    const std::string card = k.cards.substr(0, k.cards.size() - 1);
    const size_t at = size_t(std::find(lines.begin(), lines.end(), card) - lines.begin());
    ASSERT_LT(at, lines.size());
    std::vector<std::string> texts = k.texts;
    texts.back() += std::to_string(at + 1) + " of bay.tqcards";
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, texts)) << r.out;
    EXPECT_EQ(r.out.find("Temp_Times"), std::string::npos) << r.out;
  }
}

// A hot start named like a string's salinity or temperature series beside the mesh file is
// refused before anything is written: the series stays as it was.
TEST(SalMesh, HotStartNamedLikeASeriesBesideTheMeshIsRefused) {
  for (const char* name : {"bay_sal_2.xys", "bay_temp_1.xys"}) {
    SCOPED_TRACE(name);
    tqrtest::TempDir dir;
    bay_case(dir, "CALC_SALINITY ON\nCALC_TEMPERATURE ON\n");
    heat_parameters(dir);
    for (const char* f : {"bay_temp_1.xys", "bay_temp_2.xys"}) dir.write(f, xys({{0, 20}}));
    std::string cards = tqrtest::read_file(dir.path() / "bay.tqcards");
    cards.replace(cards.find("\"end.h5\""), 8, std::string("\"") + name + "\"");
    dir.write("bay.tqcards", cards);
    const std::string before = tqrtest::read_file(dir.path() / name);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"bay.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(
        r.out, {"Hot start output file would overwrite an input file: ", name, "HOT_START_OUTPUT_FILE on line "}))
        << r.out;
    EXPECT_EQ(tqrtest::read_file(dir.path() / name), before);
  }
}

}  // namespace
