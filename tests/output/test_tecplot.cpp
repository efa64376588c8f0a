// Tecplot snapshot and history files: header lines, optional variable groups, zone lines and
// the data blocks read back value by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/mesh_gen.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "output/tecplot.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "temperature/temperature.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

using namespace tqr;

namespace {

// A file split into its header lines (up to and including "i = N") and the values after them.
struct Section {
  std::vector<std::string> header;
  // Values stay as text, so a check can tell the integer "1" from a real number such as "1.0".
  std::vector<std::string> values;
};

// Splits at each title line, so a history written three times gives three sections. The format
// checks in here do not end the parse; callers check the number of sections before indexing the
// result.
std::vector<Section> sections(const std::string& text) {
  std::vector<Section> out;
  std::istringstream in(text);
  std::string line;
  bool in_header = false;
  while (std::getline(in, line)) {
    EXPECT_TRUE(!line.empty() && line[0] == ' ') << line;
    if (line.rfind(" title=", 0) == 0) {
      out.emplace_back();
      in_header = true;
    }
    // Lines ahead of the first title are dropped, because out.back() on an empty vector is
    // undefined.
    if (out.empty()) continue;
    if (in_header) {
      out.back().header.push_back(line);
      // The " i =" line was pushed just above, so it is the last header line. Without optional
      // groups a header has five lines: title, two of variables, zone and count.
      if (line.rfind(" i =", 0) == 0) in_header = false;
      continue;
    }
    // Splitting on blanks makes the values independent of how many the writer puts on a line.
    std::istringstream s(line);
    std::string w;
    while (s >> w) out.back().values.push_back(w);
  }
  return out;
}

// The writers read global state, so the fixture copies it while it is constructed, before SetUp
// changes anything. TearDown puts the copies back, and the temporary directory goes only after
// that, with the other members.
struct TecplotTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  FRIC_DEF saved_fric = g_fric;
  SED_DEF saved_sed = g_sed;
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  WAVE_DEF saved_wave = g_wave;
  MET_DEF saved_met = g_met;
  RUN_DEF saved_run = g_run;
  OUT_DEF saved_out = g_out;
  static constexpr int n = 30;  // blocks run over several lines

  // Value of field number `f` in cell i: tells the block and the cell apart.
  static void fill(Array1<float>& a, int f) {
    a.resize(n);
    // Field 3 in cell 2 holds 3002.25. With n = 30 the cell part never reaches the next thousand,
    // and a quarter is exact in a float, so a swapped block or shifted cell shows up in the value.
    for (int i = 1; i <= n; ++i) a(i) = static_cast<float>(f * 1000 + i) + 0.25f;
  }

  void SetUp() override {
    g_geo.ncellsD = n;
    fill(g_geo.x, 1);
    fill(g_geo.y, 2);
    fill(g_flow.u, 3);
    fill(g_flow.v, 4);
    fill(g_flow.uv, 5);
    fill(g_flow.h, 6);
    fill(g_flow.p, 7);
    // A factor other than 1 tells the level from the raw pressure: cell 1 has p = 7001.25, so zs
    // must come out as 3500.625.
    g_flow.gravinv = 0.5f;
    fill(g_geo.zb, 8);
    fill(g_fric.taub, 9);
    fill(g_flow.vis, 10);
    g_flow.iwet.resize(n, 1);
    // One dry cell away from the ends shows that the flags are written per cell and in cell order.
    g_flow.iwet(3) = 0;
    // The optional fields from here on are filled for every test, so only the switches decide
    // whether their blocks appear, not a lack of data.
    fill(g_sed.Ct, 11);
    fill(g_sal.sal, 12);
    fill(g_heat.heat, 13);
    fill(g_wave.wavestrx, 14);
    fill(g_wave.wavestry, 15);
    fill(g_wave.Whgt, 16);
    fill(g_wave.Wper, 17);
    fill(g_wave.Worb, 18);
    fill(g_wave.waveangle, 19);
    fill(g_wave.wavediss, 20);
    fill(g_met.tauwindx, 21);
    fill(g_met.tauwindy, 22);
    fill(g_met.pressatm, 23);
    // The baseline is flow only. Each test switches on just the groups it expects in the file.
    g_sed.sedtrans = g_sal.saltrans = g_heat.heattrans = false;
    g_met.windcurveon = g_met.windfieldon = g_met.presfieldon = false;
    g_run.couplingmode = 2;
    g_out.tecplotdat = (dir.path() / "case_tecplot.dat").string();
    g_out.tecplothis = (dir.path() / "case_tecplot.his").string();
  }
  void TearDown() override {
    // This comes before g_out is restored and before the directory is removed, so no test leaves
    // its history open for the next one. It also runs after tests that closed the history
    // themselves or never opened it.
    CLOSE_TECPLOT_HIS();
    g_geo = saved_geo, g_flow = saved_flow, g_time = saved_time, g_fric = saved_fric;
    g_sed = saved_sed, g_sal = saved_sal, g_heat = saved_heat, g_wave = saved_wave;
    g_met = saved_met, g_run = saved_run, g_out = saved_out;
  }

  // Checks that the values are the blocks of the given field numbers in order.
  static void expect_blocks(const Section& s, const std::vector<int>& fields) {
    // Guards the indexing below. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(s.values.size(), fields.size() * n);
    for (size_t b = 0; b < fields.size(); ++b) {
      for (int i = 1; i <= n; ++i) {
        // Blocks follow one another, n values each, while cells count from 1. Block 2, cell 3 is
        // value 2 * 30 + 2 = 62, which is 3003.25 when field 3 is third in the list.
        const std::string& v = s.values[b * n + static_cast<size_t>(i - 1)];
        const int f = fields[b];
        if (f == 0) {  // iwet, as integers
          EXPECT_EQ(v, i == 3 ? "0" : "1");
        } else if (f == 7) {  // zs = p / g
          EXPECT_FLOAT_EQ(std::stof(v), (7000.0f + static_cast<float>(i) + 0.25f) * 0.5f);
        } else {
          // The comparison allows 4 units in the last place, so the text needs about seven
          // significant digits: 10001.25 rounded to six digits is off by 0.05 and fails.
          EXPECT_FLOAT_EQ(std::stof(v), static_cast<float>(f * 1000 + i) + 0.25f) << "block " << b;
        }
      }
    }
  }
};

// The header lines shared by the snapshot and the history. Tests append the optional groups, the
// zone line and the count line in file order, so the first appended line has index 3.
const std::vector<std::string> kFixedHeader = {" title= \"TQR2D Results\"", " variables = \"x\",\"y\",\"u\",\"v\",",
                                              " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\""};

}  // namespace

TEST_F(TecplotTest, FlowOnlySnapshotHasElevenBlocks) {
  WRITE_TECPLOT_DAT();
  auto s = sections(tqrtest::read_file(g_out.tecplotdat));
  ASSERT_EQ(s.size(), 1u);
  std::vector<std::string> header = kFixedHeader;
  header.push_back(" zone f=block,");
  header.push_back(" i = 30");
  EXPECT_EQ(s[0].header, header);
  // The numbers are those given to fill(); 7 stands for the level derived from p, and 0 for iwet.
  expect_blocks(s[0], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
  // The snapshot is replaced at every call.
  fill(g_flow.u, 99);
  WRITE_TECPLOT_DAT();
  s = sections(tqrtest::read_file(g_out.tecplotdat));
  ASSERT_EQ(s.size(), 1u);
  // Still one section, now with 99001.25 onwards in the third block: the second call neither
  // appended nor kept old values.
  expect_blocks(s[0], {1, 2, 99, 4, 5, 6, 7, 8, 9, 10, 0});
}

// Switches on every optional group and expects them in one fixed order in both files. Coupling
// mode 3 brings in the wave block, which mode 2 leaves out.
TEST_F(TecplotTest, OptionalGroupsInOrderAndWaveNamesPerFile) {
  g_sed.sedtrans = g_sal.saltrans = g_heat.heattrans = true;
  g_met.windfieldon = g_met.presfieldon = true;
  g_run.couplingmode = 3;
  WRITE_TECPLOT_DAT();
  OPEN_TECPLOT_HIS();
  // The zone title gives hours: 5400 s / 3600 = 1.5.
  g_time.timesec = 5400.0f;
  WRITE_TECPLOT_HIS();
  CLOSE_TECPLOT_HIS();
  const std::vector<std::string> groups = {
      " ,\"sed\"", " ,\"sal\"", " ,\"temperature\"",
      " ,\"wavestrx\",\"wavestry\",\"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"",
      " ,\"tauwindx\",\"tauwindy\"", " ,\"pressatm\""};
  auto dat = sections(tqrtest::read_file(g_out.tecplotdat));
  ASSERT_EQ(dat.size(), 1u);
  std::vector<std::string> header = kFixedHeader;
  header.insert(header.end(), groups.begin(), groups.end());
  header.push_back(" zone f=block,");
  header.push_back(" i = 30");
  EXPECT_EQ(dat[0].header, header);
  // 24 blocks of 30 values, 720 in all. The optional fields 11 to 23 follow iwet in the order of
  // the header groups.
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  expect_blocks(dat[0], all);

  auto his = sections(tqrtest::read_file(g_out.tecplothis));
  ASSERT_EQ(his.size(), 1u);
  header[6] = " ,\"wavestrx\",\"wavestry\",\"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"";
  header[9] = " zone t=\"1.5\",    f=block,";
  EXPECT_EQ(his[0].header, header);
  expect_blocks(his[0], all);
}

TEST_F(TecplotTest, WavesOnlyWhenCoupledAndWindFromACurve) {
  // The wind stress group was requested by windfieldon in the test above; here the curve switch
  // alone must bring it in, without the pressure group.
  g_met.windcurveon = true;
  // Modes 4 and 5 must leave out the wave block although the wave fields are filled.
  for (int mode : {4, 5}) {
    g_run.couplingmode = mode;
    WRITE_TECPLOT_DAT();
    auto s = sections(tqrtest::read_file(g_out.tecplotdat));
    ASSERT_EQ(s.size(), 1u);
    std::vector<std::string> header = kFixedHeader;
    header.push_back(" ,\"tauwindx\",\"tauwindy\"");
    header.push_back(" zone f=block,");
    header.push_back(" i = 30");
    EXPECT_EQ(s[0].header, header) << mode;
    expect_blocks(s[0], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 21, 22});
  }
}

// The file is opened once and written three times. Each write repeats the whole header, and the
// hours are printed without trailing zeros: 0, 1.5 and 2.
TEST_F(TecplotTest, HistoryGainsOneSectionPerCall) {
  OPEN_TECPLOT_HIS();
  for (float t : {0.0f, 5400.0f, 7200.0f}) {
    g_time.timesec = t;
    WRITE_TECPLOT_HIS();
  }
  CLOSE_TECPLOT_HIS();
  auto s = sections(tqrtest::read_file(g_out.tecplothis));
  ASSERT_EQ(s.size(), 3u);
  const std::vector<std::string> zones = {" zone t=\"0\",    f=block,", " zone t=\"1.5\",    f=block,",
                                          " zone t=\"2\",    f=block,"};
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(s[k].header.size(), 5u);
    EXPECT_EQ(s[k].header[3], zones[k]);
    EXPECT_EQ(s[k].header[4], " i = 30");
    expect_blocks(s[k], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
  }
  // A new run starts the history afresh.
  OPEN_TECPLOT_HIS();
  WRITE_TECPLOT_HIS();
  CLOSE_TECPLOT_HIS();
  // One section instead of four: opening empties the file, while writes between an open and a
  // close append.
  EXPECT_EQ(sections(tqrtest::read_file(g_out.tecplothis)).size(), 1u);
}

TEST_F(TecplotTest, MissingFieldOrUnwritableFileStopsNamingIt) {
  // An empty array stands for a field that was never set up; the writer has to stop and name it.
  g_fric.taub.clear();
  // The throw is caught inside the captured call, so the message printed before it can still be
  // examined.
  std::string out = tqrtest::capture_stdout([] { EXPECT_THROW(WRITE_TECPLOT_DAT(), StopRequest); });
  EXPECT_NE(out.find("taub"), std::string::npos);
  // Fills the field again, so that the second stop can only come from the path.
  fill(g_fric.taub, 9);
  g_out.tecplotdat = (dir.path() / "no_such_folder" / "x_tecplot.dat").string();
  out = tqrtest::capture_stdout([] { EXPECT_THROW(WRITE_TECPLOT_DAT(), StopRequest); });
  EXPECT_NE(out.find("x_tecplot.dat"), std::string::npos);
}

// ---- Meshes: one finite-element zone of the mesh's nodes and elements ------------------------

namespace {

// One zone of a Tecplot file as a reader takes it: the variable names of the file's header, the
// zone's node and element counts and type, the blocks of node values and the connectivity.
struct FeZone {
  std::vector<std::string> variables;
  long nodes = -1, elements = -1;
  std::string type;
  std::vector<std::vector<double>> values;  // per variable, one value per node
  // Corners are node numbers counted from 1, as in the file; subtract 1 before indexing the node
  // values.
  std::vector<std::vector<long>> corners;   // per element
};

// Reads every zone of `text`; a malformed header, a short block or a corner outside 1 … nodes
// fails the test.
std::vector<FeZone> read_fe_zones(const std::string& text) {
  std::vector<FeZone> zones;
  std::istringstream in(text);
  std::string line;
  // Kept outside the loop because the names stand once per title, and every zone up to the next
  // title shares them.
  std::vector<std::string> vars;
  bool in_vars = false;
  while (std::getline(in, line)) {
    if (line.rfind(" title=", 0) == 0) {
      // Without this, a second title in the same file would add its names to those of the first.
      vars.clear();
      continue;
    }
    if (line.rfind(" variables", 0) == 0) in_vars = true;
    // The list of names runs over several lines, and only the first starts with " variables"; the
    // flag keeps the others in the list until a zone line comes.
    if (in_vars && line.rfind(" zone", 0) != 0) {
      for (size_t p = line.find('"'); p != std::string::npos; p = line.find('"', p)) {
        const size_t q = line.find('"', p + 1);
        vars.push_back(line.substr(p + 1, q - p - 1));
        // Steps past the closing quote, so the next search finds an opening one. In "x","y" the
        // quotes at 0 and 2 give x, and the search resumes at 3 and finds the one at 4.
        p = q + 1;
      }
      continue;
    }
    // The counts alone decide where a zone ends, so surplus numbers on lines after the last
    // element end up here.
    if (line.rfind(" zone", 0) != 0) {
      ADD_FAILURE() << "line outside a zone: " << line;
      return zones;
    }
    in_vars = false;
    FeZone z;
    z.variables = vars;
    // Takes the text after "key=" up to a comma, a blank or the end of the line: "nodes=20,
    // elements=12" gives 20 for nodes. A missing key gives an empty string, on which std::stol
    // below throws and so fails the test.
    auto field = [&](const std::string& key) {
      const size_t p = line.find(key + "=");
      if (p == std::string::npos) return std::string();
      const size_t b = p + key.size() + 1, e = line.find_first_of(", ", b);
      return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    };
    if (field("datapacking") != "block") ADD_FAILURE() << line;
    z.type = field("zonetype");
    z.nodes = std::stol(field("nodes"));
    z.elements = std::stol(field("elements"));
    const size_t per = z.type == "fetriangle" ? 3 : z.type == "fequadrilateral" ? 4 : 0;
    EXPECT_GT(per, 0u) << line;
    z.values.assign(vars.size(), {});
    // Block packing: all nodes of one variable come before the next variable. The stream skips
    // line breaks, so the line length does not matter.
    for (auto& v : z.values)
      for (long k = 0; k < z.nodes; ++k) {
        double x = 0.0;
        if (!(in >> x)) {
          ADD_FAILURE() << "short block";
          return zones;
        }
        v.push_back(x);
      }
    for (long e = 0; e < z.elements; ++e) {
      std::vector<long> c(per);
      for (long& n : c) {
        if (!(in >> n) || n < 1 || n > z.nodes) {
          ADD_FAILURE() << "bad corner of element " << e + 1;
          return zones;
        }
      }
      z.corners.push_back(c);
    }
    // Reading numbers stops before the line break. Left there, it would be read next as an empty
    // line and reported as outside a zone.
    std::getline(in, line);  // the rest of the last connectivity line
    zones.push_back(z);
  }
  return zones;
}

// A closed basin at rest, 5 m deep, on quadrilaterals and triangles or on triangles only: the
// snapshot and every history zone are one finite-element zone of the mesh's nodes and elements in
// the mesh's own numbering (triangles repeating their last corner among quadrilaterals), node
// positions, bed, depth and level at the nodes; the summary counts elements.
TEST(TecplotMesh, OneFiniteElementZoneOfTheMeshNodesAndElements) {
  // The mixed mesh covers the padding of triangles to four corners; the mesh of triangles alone
  // covers the type with three.
  for (const meshgen::Cut cut : {meshgen::Cut::kMixed, meshgen::Cut::kTriangles}) {
    SCOPED_TRACE(cut == meshgen::Cut::kMixed ? "mixed" : "triangles");
    tqrtest::TempDir dir;
    const meshgen::Mesh m = meshgen::rectangle(400.0, 300.0, 4, 3, cut, [](double, double) { return 5.0; });
    dir.write("case.2dm", meshgen::to_2dm(m));
    dir.write("case.tqcards", "GRID_FILE \"case.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                              "SIMULATION_DURATION 1 hrs\nGLOBAL_TECPLOT_FILES ON\n");
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string ne = std::to_string(m.elems.size());
    // The summary line's count: the elements, no ghost cells behind the boundary edges.
    const size_t at = r.out.find("Total cells:");
    ASSERT_NE(at, std::string::npos) << r.out;
    // "Total cells:" has 12 characters. The rest of that line is cut out, and its first word is
    // the count.
    std::istringstream summary(r.out.substr(at + 12, r.out.find('\n', at) - at - 12));
    std::string count;
    summary >> count;
    EXPECT_EQ(count, ne);
    const bool quads = cut == meshgen::Cut::kMixed;
    for (const char* file : {"case_tecplot.dat", "case_tecplot.his"}) {
      SCOPED_TRACE(file);
      const std::vector<FeZone> zones = read_fe_zones(tqrtest::read_file(dir.path() / file));
      ASSERT_FALSE(zones.empty());
      // Only the snapshot has a fixed number of zones; the history must have at least one, and
      // each one is checked in full.
      if (std::string(file).find(".dat") != std::string::npos) {
        EXPECT_EQ(zones.size(), 1u);
      }
      for (const FeZone& z : zones) {
        // These are ASSERTs because the loops below index the zone by the mesh's own counts.
        ASSERT_EQ(z.nodes, static_cast<long>(m.nodes.size()));
        ASSERT_EQ(z.elements, static_cast<long>(m.elems.size()));
        EXPECT_EQ(z.type, quads ? "fequadrilateral" : "fetriangle");
        ASSERT_EQ(z.variables.size(), 11u);
        EXPECT_EQ(z.variables[0], "x");
        EXPECT_EQ(z.variables[10], "iwet");
        for (size_t n = 0; n < m.nodes.size(); ++n) {
          EXPECT_NEAR(z.values[0][n], m.nodes[n].x, 1e-3);
          EXPECT_NEAR(z.values[1][n], m.nodes[n].y, 1e-3);
          // Still water of depth 5 over a bed at -5 puts the level at 0, so the three values must
          // agree at every node, those on the boundary included.
          EXPECT_NEAR(z.values[5][n], 5.0, 1e-3);    // h
          EXPECT_NEAR(z.values[6][n], 0.0, 1e-3);    // zs
          EXPECT_NEAR(z.values[7][n], -5.0, 1e-4);   // zb
          EXPECT_EQ(z.values[10][n], 1.0);           // iwet
        }
        std::vector<int> used(m.nodes.size(), 0);
        for (size_t e = 0; e < m.elems.size(); ++e) {
          std::vector<long> expected(m.elems[e].begin(), m.elems[e].end());
          // Among quadrilaterals a triangle 3 7 8 is written as 3 7 8 8.
          if (quads && expected.size() == 3) expected.push_back(expected.back());
          EXPECT_EQ(z.corners[e], expected) << "element " << e + 1;
          // Counter-clockwise, as a reader fills it.
          double a = 0.0;
          // Shoelace sum, twice the signed area and positive when counter-clockwise; the modulo
          // closes the outline. Corners (0,0), (1,0), (0,1) give 1. A repeated last corner adds x
          // * y - x * y = 0, so padded triangles keep their sign.
          for (size_t k = 0; k < expected.size(); ++k) {
            const meshgen::Node& p = m.nodes[static_cast<size_t>(expected[k] - 1)];
            const meshgen::Node& q = m.nodes[static_cast<size_t>(expected[(k + 1) % expected.size()] - 1)];
            a += p.x * q.y - q.x * p.y;
          }
          EXPECT_GT(a, 0.0);
          for (long c : expected) used[static_cast<size_t>(c - 1)] = 1;
        }
        // Each node must belong to some element, so the zone has no loose points.
        EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0);
      }
    }
  }
}

}  // namespace
