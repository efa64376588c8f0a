// The example basin with one boundary block of every kind and every flat string card: the
// program takes all of them, then stops before the flow step on the kinds it does not serve yet
// (cross-shore, nested, tidal database); the records the cards make are dumped and compared.
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <sstream>

#include "flow/flow.h"
#include "output/output.h"
#include "../geospatial/geo_test_util.h"
#include "bnd_h5_util.h"
#include "bnd_test_util.h"
#include "modeldata/voqa_calls.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

const char* const kBoundaryCards = R"(VELOCITY_DAMPING 20
BOUNDARY_BEGIN
  NAME "River, constant"
  CELLSTRING basin.bid 1
  FLUX_BEGIN
    FLUX_VALUE 25.0 m^3/s
    INFLOW_DIRECTION 0
  FLUX_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 2
  FLUX_BEGIN
    FLUX_CURVE flux.h5 "Flux/curve"
    CONVEYANCE 0.9
  FLUX_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 3
  FLUX_BEGIN
    RATING_CURVE flux.h5 "Flux/rating"
    FLUX_UNITS ft^3/s
  FLUX_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 4
  WSE_BEGIN
    WSE_CONSTANT 0.5 ft
    WSE_GRADIENTS 1e-5 0
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 5
  WSE_BEGIN
    WSE_CURVE wse.h5 "Wse/curve"
    WSE_OFFSET 0.1
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 6
  WSE_BEGIN
    WSE_DATASET wse.h5 "Wse/dataset"
    SPACE_SMOOTH_WIDTH 3
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 7
  WSE_BEGIN
    WSE_DATASET wse.h5 "Wse/dataset"
  WSE_END
  VEL_BEGIN
    VEL_DATASET vel.h5 "Vel/dataset"
  VEL_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 8
  WSE_BEGIN
    WSE_OUTPUT ON
  WSE_END
  PARENT_BEGIN
    CONTROL_FILE parent.tqcards
    ORDER 3
  PARENT_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 9
  WSE_BEGIN
    WSE_CONSTITUENTS TIDAL_DATABASE
  WSE_END
  DATABASE_BEGIN
    NAME ADCIRC
    PATH tides
    CONSTITUENTS 2 M2 K1
  DATABASE_END
BOUNDARY_END
QDRIVER_CELLSTRING flux.h5 River
HDRIVER_CELLSTRING flat.h5 "Single"
MULTI_HDRIVER_CELLSTRING flat.h5 "Multi"
MULTI_VDRIVER_CELLSTRING flat.h5 "MultiVel"
CROSS_SHORE_CELLSTRING basin.bid 14
)";

const char* const kDump = R"(veldamp 20
Q 1 id 1 kind 1 mode 1 q 25 units 1 angle 90 set 1 conv 0.667 order 1 file '' ''
Q 2 id 2 kind 1 mode 2 q 0 units 0 angle -999 set 0 conv 0.9 order 1 file '<case>/flux.h5' 'Flux/curve'
Q 3 id 3 kind 1 mode 3 q 0 units 2 angle -999 set 0 conv 0.667 order 1 file '<case>/flux.h5' 'Flux/rating'
Q 4 id 1 kind 1 mode 2 q 0 units 0 angle -999 set 0 conv 0.667 order 1 file '<case>/flux.h5' 'River'
H 1 id 4 kind 1 const 0.1524 offset 0 offkind 0 grad 1e-05 0 order 0 file '' ''
H 2 id 5 kind 1 const 0 offset 0.1 offkind 1 grad 0 0 order 2 file '<case>/wse.h5' 'Wse/curve'
H 3 id 1 kind 1 const 0 offset 0 offkind 0 grad 0 0 order 2 file '<case>/flat.h5' 'Single'
MH 1 id 6 kind 1 order 2 swidth 4 file '<case>/wse.h5' 'Wse/dataset'
MH 2 id 1 kind 1 order 2 swidth 0 file '<case>/flat.h5' 'Multi'
MHV 1 id 7 kind 1 file '<case>/wse.h5' 'Wse/dataset' vel '<case>/vel.h5' 'Vel/dataset'
MHV 2 id 1 kind 1 file '<case>/flat.h5' 'MultiVel' vel '<case>/flat.h5' 'MultiVel'
CS 1 id 14 kind 1 bid '<case>/basin.bid' '14'
NH 1 id 8 kind 1 order 3 out 1 '<case>/Nest_bnd_wse8.tsd' parent 1
NTH 1 id 9 kind 1 name 'ADCIRC' path '<case>/tides/' req 2 M2 K1 smooth -999 -999
PARSIM 1 grid '<case>/parent_grid.h5' ctl '<case>/parent.tqcards' wseorder 3 needvel 0
)";

// Shortest general form (6 significant digits): 20, 0.667, 1e-05.
std::string num(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

std::string dump(const std::string& folder) {
  const BND_DEF& b = g_bnd;
  std::ostringstream o;
  auto q = [&](const std::string& s) {
    std::string t = s;
    if (t.rfind(folder, 0) == 0) t = "<case>/" + t.substr(folder.size());
    return "'" + t + "'";
  };
  o << "veldamp " << num(b.veldamp) << "\n";
  for (int k = 1; k <= b.nqstr; ++k) {
    const Q_TYPE& r = b.q_str(k);
    o << "Q " << k << " id " << r.idnum << " kind " << r.istrtype << " mode " << r.ifluxmode
      << " q " << num(r.qvalue) << " units " << r.iunits << " angle " << num(r.angle) << " set "
      << r.angleset << " conv " << num(r.convcoef) << " order " << r.order << " file "
      << q(r.datafile) << " " << q(r.datapath) << "\n";
  }
  for (int k = 1; k <= b.nhstr; ++k) {
    const H_TYPE& r = b.h_str(k);
    o << "H " << k << " id " << r.idnum << " kind " << r.istrtype << " const " << num(r.wseconst)
      << " offset " << num(r.wseoffset) << " offkind " << r.offkind << " grad " << num(r.wsegradx)
      << " " << num(r.wsegrady) << " order " << r.order << " file " << q(r.datafile) << " "
      << q(r.datapath) << "\n";
  }
  for (int k = 1; k <= b.nmhstr; ++k) {
    const MH_TYPE& r = b.mh_str(k);
    o << "MH " << k << " id " << r.idnum << " kind " << r.istrtype << " order " << r.order
      << " swidth " << r.ssmoothwidth << " file " << q(r.datafile) << " " << q(r.datapath) << "\n";
  }
  for (int k = 1; k <= b.nmhvstr; ++k) {
    const MHV_TYPE& r = b.mhv_str(k);
    o << "MHV " << k << " id " << r.idnum << " kind " << r.istrtype << " file " << q(r.datafile)
      << " " << q(r.datapath) << " vel " << q(r.veldatafile) << " " << q(r.veldatapath) << "\n";
  }
  for (int k = 1; k <= b.ncsstr; ++k) {
    const CS_TYPE& r = b.cs_str(k);
    o << "CS " << k << " id " << r.idnum << " kind " << r.istrtype << " bid " << q(r.bidfile) << " "
      << q(r.bidpath) << "\n";
  }
  for (int k = 1; k <= b.nnhstr; ++k) {
    const NH_TYPE& r = b.nh_str(k);
    o << "NH " << k << " id " << r.idnum << " kind " << r.istrtype << " order " << r.order
      << " out " << r.wseout << " " << q(r.wseoutfile) << " parent " << r.iparsim << "\n";
  }
  for (int k = 1; k <= b.nnthstr; ++k) {
    const NTH_TYPE& r = b.nth_str(k);
    o << "NTH " << k << " id " << r.idnum << " kind " << r.istrtype << " name " << q(r.tdbname)
      << " path " << q(r.tdbpath) << " req " << r.ntcreq;
    for (const std::string& n : r.tcreq) o << " " << n;
    o << " smooth " << r.tdbsmoothiter << " " << r.tdbsmoothwidth << "\n";
  }
  for (int k = 1; k <= b.nparsim; ++k) {
    const PARSIM_TYPE& r = b.parsim(k);
    o << "PARSIM " << k << " grid " << q(r.pargridfile) << " ctl " << q(r.parctlfile)
      << " wseorder " << r.parwseorder << " needvel " << r.needvel << "\n";
  }
  return o.str();
}

// The discharge series and rating curve of the flux strings, and a flat flux string with its
// cells and series in one group.
void write_flux_file(const std::string& file) {
  VqId f = 0, g = 0;
  VqStatus st = 0;
  VQ_CREATE_FILE(file, true, f, st);
  ASSERT_GE(st, 0);
  const float times[2] = {0.0f, 1.0f}, flow[2] = {1.0f, 2.0f};
  const std::int32_t cells[3] = {91, 92, 93};
  for (const char* group : {"Flux/curve", "Flux/rating", "River"}) {
    VQ_CREATE_GENERIC_GROUP(f, group, g, st);
    ASSERT_GE(st, 0) << group;
    VQ_OPEN_GROUP(f, group, g, st);
    ASSERT_GE(st, 0) << group;
    VQ_WRITE_PROPERTY_FLOAT(g, "Times", 2, times, 1, st);
    VQ_WRITE_PROPERTY_FLOAT(g, "Flow", 2, flow, 1, st);
    if (std::string(group) == "River") VQ_WRITE_PROPERTY_INT(g, "Cells", 3, cells, 1, st);
    ASSERT_GE(st, 0) << group;
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
}

struct BndProgram : bndtest::BndCase {
  void SetUp() override {
    BndCase::SetUp();
    for (const char* f : {"basic.tqcards", "basic_grid.cart", "basic_ic.sup", "basic_ic_eta.dat"})
      fs::copy_file(fs::path(TQR_SOURCE_DIR) / "examples/basic" / f, dir.path() / f);
    // A parent of this model: its card file and grid; its solution files are stand-ins that the
    // first step cannot read.
    geotest::make_grid_file(dir.str() + "/parent_grid.h5", geotest::GridContents{});
    dir.write("parent.tqcards", "GRID_FILE parent_grid.h5\nGRID_CELL_TYPES \"Grid/PROPERTIES/CellTypes\"\n"
                                "STARTING_DATE_TIME 2000-01-01 00:00:00\n");
    dir.write("parent_wse.h5", "");
    dir.write("parent_vel.h5", "");
    write_flux_file(dir.str() + "/flux.h5");
    // Fourteen strings of three cells along the south edge of the basin.
    dir.write("basin.bid", "14\n3\n7 8 9\n3\n13 14 15\n3\n19 20 21\n3\n25 26 27\n3\n31 32 33\n3\n37 38 39\n3\n43 44 45\n3\n49 50 51\n3\n55 56 57\n3\n61 62 63\n3\n67 68 69\n3\n73 74 75\n3\n79 80 81\n3\n85 86 87\n");
    // Forcing of the water-level strings: the curve and per-cell series of the blocks (strings
    // 5 to 7), and the flat cards' strings with their series in one group each.
    using bndtest::add_vel;
    using bndtest::add_wse;
    const auto level = [](int id, int t) { return 0.001f * static_cast<float>(id) + 0.1f * static_cast<float>(t); };
    const auto face = [](int side, int, int) { return 0.1f * static_cast<float>(side); };
    std::vector<bndtest::H5Set> wse = {{"Wse/curve", "Times", {0, 1}}, {"Wse/curve", "WaterLevel", {0.1f, 0.2f}}};
    add_wse(wse, "Wse/dataset", "WSE_Times", {0, 1}, {37, 38, 39, 43, 44, 45}, level);
    bndtest::write_h5(folder + "wse.h5", wse);
    std::vector<bndtest::H5Set> vel;
    add_vel(vel, "Vel/dataset", "Vel_Times", {0, 1}, {43, 44, 45}, face);
    bndtest::write_h5(folder + "vel.h5", vel);
    std::vector<bndtest::H5Set> flat = {{"Single", "Cells", {}, {67, 68, 69}},
                                        {"Single", "Times", {0, 1}},
                                        {"Single", "WaterLevel", {0.3f, 0.4f}},
                                        {"Multi", "Cells", {}, {73, 74, 75}},
                                        {"MultiVel", "Cells", {}, {79, 80, 81}}};
    add_wse(flat, "Multi", "WSE_Times", {0, 1}, {73, 74, 75}, level);
    add_wse(flat, "MultiVel", "WSE_Times", {0, 1}, {79, 80, 81}, level);
    add_vel(flat, "MultiVel", "", {0, 1}, {79, 80, 81}, face);  // velocity times: "WSE_Times"
    bndtest::write_h5(folder + "flat.h5", flat);
  }
};

TEST_F(BndProgram, EveryBoundaryCardIsTakenAndTheStartUpReachesTheParent) {
  std::string cards = tqrtest::read_file(dir.path() / "basic.tqcards");
  const size_t end = cards.find("END_PARAMETERS");
  ASSERT_NE(end, std::string::npos);
  // The run leaves out the tidal-database string: its set-up needs a georeferenced grid and
  // database files, which this basin has not. Its cards are taken in the in-process pass below.
  std::string run_cards = kBoundaryCards;
  const size_t tdb = run_cards.find("BOUNDARY_BEGIN\n  CELLSTRING basin.bid 9\n");
  ASSERT_NE(tdb, std::string::npos);
  run_cards.erase(tdb, run_cards.find("BOUNDARY_END\n", tdb) + 13 - tdb);
  cards.insert(end, run_cards);
  dir.write("basic.tqcards", cards);

  const tqrtest::RunResult run =
      tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out.find("Unknown cards found"), std::string::npos) << run.out;
  // Every string is served: the start-up reads the nested string's parent, and the first step
  // stops at its stand-in solution file.
  EXPECT_TRUE(tqrtest::contains_in_order(
      run.out, {"Reading Grid", "Reading parent TQR grid control file:", "ERROR: Cannot open parent file:"}))
      << run.out;
  EXPECT_EQ(tqrtest::count_of(run.out, "string(s)"), 0u) << run.out;
  // The set-up read the forcing of every water-level string: two time levels each.
  EXPECT_EQ(tqrtest::count_of(run.out, tqrtest::summary_value_line("      Water Level Data Points:", "2")), 2u)
      << run.out;
  EXPECT_EQ(tqrtest::count_of(run.out, tqrtest::summary_value_line("        Data Points:", "2")), 6u) << run.out;
  EXPECT_NE(tqrtest::read_file(dir.path() / "TQR_DIAG.txt").find("Cannot open parent file:"), std::string::npos);

  // The same cards read in this process: the records they make.
  EXPECT_TRUE(cards_output(kBoundaryCards).empty());
  EXPECT_EQ(dump(folder), kDump);
}

// The example basin (100 x 10 cells of 100 m, full id = (row - 1) * 100 + column) with a
// water-level string on each side: south a constant level, north a curve file, west per-cell
// levels of a model-data group, east per-cell levels and velocities.
const char* const kSideBlocks[] = {
    R"(BOUNDARY_BEGIN
  NAME "South, constant"
  CELLSTRING sides.bid 1
  WSE_BEGIN
    WSE_CONSTANT 0.25
  WSE_END
BOUNDARY_END
)",
    R"(BOUNDARY_BEGIN
  NAME "North, curve"
  CELLSTRING sides.bid 2
  WSE_BEGIN
    WSE_CURVE north.xys
    TIME_INTERP_ORDER 3
  WSE_END
BOUNDARY_END
)",
    R"(BOUNDARY_BEGIN
  NAME "West, extracted"
  CELLSTRING sides.bid 3
  WSE_BEGIN
    WSE_DATASET west.h5 "West"
  WSE_END
BOUNDARY_END
)",
    R"(BOUNDARY_BEGIN
  NAME "East, extracted with velocity"
  CELLSTRING sides.bid 4
  WSE_BEGIN
    WSE_DATASET east.h5 "East"
  WSE_END
  VEL_BEGIN
    VEL_DATASET east.h5 "East"
  VEL_END
BOUNDARY_END
)"};

std::string side_cards(std::initializer_list<int> sides) {
  std::string t;
  for (int k : sides) t += kSideBlocks[k - 1];
  return t;
}

const char kDir[] = "?NESW";  // direction codes 1 +y, 2 +x, 3 -y, 4 -x

struct BasinSides : BndProgram {
  RUN_DEF saved_run = g_run;
  TIME_DEF saved_time = g_time;

  void SetUp() override {
    BndProgram::SetUp();
    std::string south, north, west, east;
    std::vector<int> wids, eids;
    for (int c = 1; c <= 100; ++c) {
      south += " " + std::to_string(c);
      north += " " + std::to_string(900 + c);
    }
    for (int r = 0; r < 10; ++r) {
      wids.push_back(100 * r + 1);
      eids.push_back(100 * r + 100);
      west += " " + std::to_string(wids.back());
      east += " " + std::to_string(eids.back());
    }
    dir.write("sides.bid", "4\n100\n" + south + "\n100\n" + north + "\n10\n" + west + "\n10\n" + east + "\n");
    dir.write("north.xys", "XYS 1 3 \"north\"\n0 0\n1 1\n2 4\n");
    // West: level id / 1000 + t at the times 0, 1, 2 h.
    std::vector<bndtest::H5Set> w;
    bndtest::add_wse(w, "West", "WSE_Times", {0, 1, 2}, wids,
                     [](int id, int t) { return 0.001f * static_cast<float>(id) + static_cast<float>(t - 1); });
    bndtest::write_h5(folder + "west.h5", w);
    // East: level 1 m; face velocities Left 1 + t, Right -t, Top 0.2, Bottom 0.4 at 0, 0.5, 1 h.
    std::vector<bndtest::H5Set> e;
    bndtest::add_wse(e, "East", "WSE_Times", {0, 1}, eids, [](int, int) { return 1.0f; });
    bndtest::add_vel(e, "East", "Vel_Times", {0, 0.5f, 1}, eids, [](int side, int, int t) {
      const float v[4] = {1.0f + static_cast<float>(t), -static_cast<float>(t), 0.2f, 0.4f};
      return v[side];
    });
    bndtest::write_h5(folder + "east.h5", e);
  }
  void TearDown() override {
    g_run = saved_run;
    g_time = saved_time;
    g_geo = GEO_DEF{};
  }

  // The basin's grid and its geometry, then the boundary cards and the set-up.
  void set_up(const std::string& text) {
    g_geo = GEO_DEF{};
    GEO_DEFAULT();
    g_run.gridfile = folder + "basic_grid.cart";
    g_run.cardversion = 5.4f;
    READ_GRID_CART(g_flow.kwbversion);
    GEO_INIT(geo_run());
    g_bnd = BND_DEF{};
    BND_DEFAULT();
    EXPECT_TRUE(cards_output(text).empty());
    BND_INIT();
  }
  static std::string pair(int c, int k) {
    return std::to_string(g_geo.cell2full(c)) + kDir[g_geo.idirface(k, c)];
  }
  // Each string: type, id, pair count, its face directions, first and last cell.
  static std::string dump_strings() {
    std::ostringstream o;
    for (int s = 1; s <= g_bnd.nbndstr; ++s) {
      const BND_TYPE& b = g_bnd.bnd_str(s);
      std::string dirs;
      for (int j = 1; j <= b.nbndcells; ++j) {
        const char d = kDir[g_geo.idirface(b.faces(j), b.cells(j))];
        if (dirs.find(d) == std::string::npos) dirs += d;
      }
      o << "bnd " << s << " type " << b.idtype << " id " << b.idnum << " cells " << b.nbndcells << " faces "
        << dirs << " from " << g_geo.cell2full(b.cells(1)) << " to " << g_geo.cell2full(b.cells(b.nbndcells))
        << "\n";
    }
    return o.str();
  }
  static std::vector<std::string> closed_faces() {
    std::vector<std::string> v;
    for (int m = 1; m <= g_bnd.nbndcf; ++m) v.push_back(pair(g_bnd.ibndcell(m), g_bnd.ibndface(m)));
    return v;
  }
};

TEST_F(BasinSides, FourWaterLevelStringsAreSummarisedAndDriveTheRun) {
  std::string cards = tqrtest::read_file(dir.path() / "basic.tqcards");
  cards.insert(cards.find("END_PARAMETERS"), side_cards({1, 2, 3, 4}));
  dir.write("basic.tqcards", cards);
  const tqrtest::RunResult run = tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
  EXPECT_EQ(run.status, 0) << run.out;
  auto L = [](const std::string& label, const std::string& value) {
    return tqrtest::summary_value_line(label, value) + "\n";
  };
  EXPECT_TRUE(tqrtest::contains_in_order(
      run.out, {"\n   Boundaries\n", "    Single Water Level Boundary:", L("      Boundary Cells:", "100"),
                L("      Water Level Value:", "0.250 m"), "    Single Water Level Boundary:",
                L("      Boundary Cells:", "100"), L("      Water Level Data Points:", "3"),
                L("      Temporal Interp Order:", "2"), "    Extracted WSE Boundary: ",
                L("      Boundary Cells:", "10"), L("        Data Points:", "3"),
                "    Extracted WSE/Velocity Boundary: ", L("      Boundary Cells:", "10"),
                L("        Data Points:", "2"), L("        Data Points:", "3")}))
      << run.out;
  EXPECT_EQ(tqrtest::count_of(run.out, "      Boundary Cells:"), 4u) << run.out;
  // Water-level strings of every kind are served by the flow step: the run goes to its end.
  EXPECT_EQ(run.out.find("Open boundary strings are not yet supported"), std::string::npos) << run.out;
}

TEST_F(BasinSides, SetUpListsTheStringsReadsTheirForcingAndClosesNoFace) {
  set_up(side_cards({1, 2, 3, 4}));
  EXPECT_EQ(dump_strings(),
            "bnd 1 type 3 id 1 cells 100 faces S from 1 to 100\n"
            "bnd 2 type 3 id 2 cells 100 faces N from 901 to 1000\n"
            "bnd 3 type 4 id 3 cells 10 faces W from 1 to 901\n"
            "bnd 4 type 5 id 4 cells 10 faces E from 100 to 1000\n");
  EXPECT_EQ(g_bnd.nbndcf, 0);

  // Forcing read by the set-up: the curve keeps order 2 of its 3 points; the per-cell series
  // lie along the string in its order; velocities are face means at their own times.
  const H_TYPE& north = g_bnd.h_str(2);
  EXPECT_EQ(g_bnd.h_str(1).ntimes, 0);
  ASSERT_EQ(north.ntimes, 3);
  EXPECT_EQ(north.order, 2);
  const MH_TYPE& west = g_bnd.mh_str(1);
  ASSERT_EQ(west.ntimes, 3);
  EXPECT_NEAR(west.wsecurv2(3, 10), 0.901f + 2.0f, 1e-5f);
  EXPECT_NEAR(west.wsecurv2(1, 2), 0.101f, 1e-6f);
  const MHV_TYPE& east = g_bnd.mhv_str(1);
  ASSERT_EQ(east.ntimes, 2);
  ASSERT_EQ(east.nveltimes, 3);
  EXPECT_NEAR(east.ucurv2(2, 5), 0.5f, 1e-6f);
  EXPECT_NEAR(east.vcurv2(3, 10), 0.3f, 1e-6f);

  // One evaluation half an hour in, ramp over: t^2 through the curve's points (0, 0), (1, 1),
  // (2, 4), where a linear fit would give 0.5.
  g_time.timehrs = 0.5f;
  g_time.ramp = 1.0f;
  BND_EVAL();
  EXPECT_NEAR(g_bnd.h_str(1).wsebnd(50), 0.25f, 1e-6f);
  EXPECT_NEAR(north.wsebnd(1), 0.25f, 1e-5f);
  EXPECT_NEAR(west.wsebnd(1), 0.001f + 0.5f, 1e-5f);
  EXPECT_NEAR(east.wsebnd(10), 1.0f, 1e-6f);
  EXPECT_NEAR(east.ubnd(3), 0.5f, 1e-6f);
  EXPECT_NEAR(east.vbnd(3), 0.3f, 1e-6f);
}

TEST_F(BasinSides, WithOneStringEveryOtherGhostFaceIsClosedInCellThenFaceOrder) {
  // Ghost faces of each side, by direction code.
  auto side = [](int d) {
    std::vector<std::pair<int, int>> v;
    for (int n = 1; n <= (d == 1 || d == 3 ? 100 : 10); ++n) {
      const int full = d == 3 ? n : d == 1 ? 900 + n : d == 4 ? 100 * (n - 1) + 1 : 100 * n;
      const int c = g_geo.full2cell(full);
      for (int k = 1; k <= g_geo.ncface(c); ++k)
        if (g_geo.idirface(k, c) == d) v.emplace_back(c, k);
    }
    return v;
  };
  const int open[] = {0, 3, 1, 4, 2};  // direction of the side of string 1..4
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE("string " + std::to_string(s));
    set_up(side_cards({s}));
    ASSERT_EQ(g_bnd.nbndstr, 1);
    std::vector<std::pair<int, int>> want;
    for (int d = 1; d <= 4; ++d)
      if (d != open[s])
        for (const auto& p : side(d)) want.push_back(p);
    std::sort(want.begin(), want.end());
    std::vector<std::string> expect;
    for (const auto& p : want) expect.push_back(pair(p.first, p.second));
    EXPECT_EQ(closed_faces(), expect);
    EXPECT_EQ(g_bnd.nbndcf, 220 - g_bnd.bnd_str(1).nbndcells);
  }
  // The south string open: the west and east faces of rows 1 to 9, then the north row with
  // its corners' second faces.
  set_up(side_cards({1}));
  const std::vector<std::string> got = closed_faces();
  ASSERT_EQ(got.size(), 120u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
            (std::vector<std::string>{"1W", "100E", "101W", "200E"}));
  EXPECT_EQ(std::vector<std::string>(got.begin() + 18, got.begin() + 21),
            (std::vector<std::string>{"901N", "901W", "902N"}));
  EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()), (std::vector<std::string>{"1000N", "1000E"}));
}

}  // namespace
