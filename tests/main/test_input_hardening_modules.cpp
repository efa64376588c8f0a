// Inputs of the boundary, tidal-database, salinity, temperature, sediment and wave modules, run
// through the real program on a small channel in a temporary folder: an output or hot-start file
// named like any of them is refused naming the card line and the input is kept; bad values stop
// naming the card line or the file and point; nonsense is refused; nothing hangs (each run is
// killed after a time limit and such a kill fails the case).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <hdf5.h>

#include "boundaries/bnd_h5_util.h"
#include "support/test_support.h"
#include "support/run_limited.h"

namespace fs = std::filesystem;

namespace {

tqrtest::RunResult run_limited(const std::string& cwd, const std::string& cards, int seconds = 20) {
  return tqrtest::run_limited(cwd, cards, seconds);
}

// A 3 by 3 channel of 100 m cells, 2 m deep: string 1 of chan.bid is the west column (full
// cells 1, 4, 7), string 2 the east column (3, 6, 9).
struct Channel {
  tqrtest::TempDir dir;
  std::map<std::string, std::string> inputs;  // file -> text, compared after each run

  Channel() {
    inputs["chan_grid.cart"] = tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f);
    inputs["chan.bid"] = "2\n3\n1 4 7\n3\n3 6 9\n";
    inputs["q.xys"] = "XYS 1 2 \"q\"\n0 1.0\n10 1.0\n";
  }
  tqrtest::RunResult run(const std::string& cards) {
    inputs["chan.tqcards"] = "GRID_FILE \"chan_grid.cart\"\n" + tqrtest::run_cards("0.05") + cards + "END_PARAMETERS\n";
    for (const auto& [file, text] : inputs) dir.write(file, text);
    return run_limited(dir.str(), "chan.tqcards");
  }
  std::string diag() const { return tqrtest::read_file(dir.path() / "TQR_DIAG.txt"); }
  void expect_inputs_kept() const {
    for (const auto& [file, text] : inputs) EXPECT_EQ(tqrtest::read_file(dir.path() / file), text) << file;
  }
};

// A boundary block on string `id` of chan.bid with the given sub-block.
std::string block(int id, const std::string& sub) {
  return "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" " + std::to_string(id) + "\n" + sub + "BOUNDARY_END\n";
}
const std::string kFluxCurve = "  FLUX_BEGIN\n    FLUX_CURVE \"q.xys\"\n  FLUX_END\n";
const std::string kLevel = "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n";
// Flux in on the west, level held on the east: the run lines start on line 6.
const std::string kRiver = block(1, kFluxCurve) + block(2, kLevel);

struct Case {
  std::string cards;                         // from line 6 of the card file
  std::map<std::string, std::string> files;  // input files replaced or added for the case
  int status;
  std::vector<std::string> expected;         // in order, on the console and in TQR_DIAG.txt
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    Channel ch;
    for (const auto& [file, text] : c.files) ch.inputs[file] = text;
    const auto r = ch.run(c.cards);
    EXPECT_NE(r.status, -2) << "no end within the time limit\n" << r.out;
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    if (c.status != 0) {
      EXPECT_TRUE(tqrtest::contains_in_order(ch.diag(), c.expected)) << ch.diag();
    }
    ch.expect_inputs_kept();
  }
}

std::string line_of(int n) { return " on line " + std::to_string(n) + " of chan.tqcards"; }

TEST(ModuleInputHardening, OutputsNamedLikeAModuleInputAreRefusedAndTheInputKept) {
  auto refused = [](const std::string& head, const std::string& what, const std::string& place) {
    return std::vector<std::string>{head, "  It is the " + what, place};
  };
  const std::string hot = "Hot start output file would overwrite an input file: ";
  const std::string hotat = "  HOT_START_FILE" + line_of(6);
  const std::string tdb = "  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n    PATH \"tides\"\n  TIDAL_DATABASE_END\n";
  const std::string junk = "not read before the refusal\n";
  const std::string bedlayer =
      "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nBED_LAYER_BEGIN\n  LAYER 1\n"
      "  THICKNESS_DATASET \"thick.h5\" \"Datasets/Thickness\"\nBED_LAYER_END\n";
  run_cases({
      {"HOT_START_FILE \"chan.bid\"\nHOT_START_TIME 0.05\n" + kRiver, {}, 1,
       refused(hot, "boundary identity file: ", hotat)},
      {"HOT_START_FILE \"q.xys\"\nHOT_START_TIME 0.05\n" + kRiver, {}, 1,
       refused(hot, "boundary forcing file: ", hotat)},
      // The tidal database's folder is taken from the card file's folder.
      {"HOT_START_FILE \"tides/ec2001.tdb\"\nHOT_START_TIME 0.05\n" + block(1, tdb) + block(2, kLevel),
       {{"tides/ec2001.tdb", junk}, {"tides/ec2001.grd", junk}},
       1,
       refused(hot, "tidal database file: ", hotat)},
      {"HOT_START_FILE \"tides/ec2012_v3d_otis3_fort.53\"\nHOT_START_TIME 0.05\n" +
           block(1, "  TIDAL_DATABASE_BEGIN\n    NAME EC2015\n    PATH tides\n  TIDAL_DATABASE_END\n") +
           block(2, kLevel),
       {{"tides/ec2012_v3d_otis3_fort.53", junk}},
       1,
       refused(hot, "tidal database file: ", hotat)},
      {"HOT_START_FILE \"sal.h5\"\nHOT_START_TIME 0.05\nCALC_SALINITY ON\nSALINITY_IC_DATASET \"sal.h5\" \"S/ic\"\n",
       {{"sal.h5", junk}},
       1,
       refused(hot, "salinity input file: ", hotat)},
      {"HOT_START_FILE \"heat.h5\"\nHOT_START_TIME 0.05\nCALC_HEAT ON\nHEAT_IC_DATASET \"heat.h5\" \"T/ic\"\n",
       {{"heat.h5", junk}},
       1,
       refused(hot, "temperature input file: ", hotat)},
      {"HOT_START_FILE \"thick.h5\"\nHOT_START_TIME 0.05\n" + bedlayer, {{"thick.h5", junk}}, 1,
       refused(hot, "sediment input file: ", hotat)},
      // A model-data output group named like the flux series: the same list, the output card named.
      {block(1, "  FLUX_BEGIN\n    FLUX_CURVE \"q.tsd\"\n  FLUX_END\n") + block(2, kLevel) +
           "WSE_OUT_FILE \"q.tsd\"\nTQR_VERSION 5.0\nTIME_LIST_1 1 0 1 0.05\nWSE_OUT_TIMES_LIST 1\n",
       {{"q.tsd", "TIME_SERIES\n\"q\" \"flow\" 2 2 \"01/01/2000 00:00:00\"\n0 1.0\n36000 1.0\n"}},
       1,
       {"Output file would overwrite an input file: ", "q.tsd", "  It is the boundary forcing file: ",
        "  WSE_OUT_FILE" + line_of(18)}},
      // Another name runs.
      {"HOT_START_FILE \"other.h5\"\nHOT_START_TIME 0.05\n" + kRiver, {}, 0, {}},
  });
}

TEST(ModuleInputHardening, BadCardValuesStopNamingTheCardLine) {
  auto invalid = [](const std::string& card, const std::string& rule) {
    return std::vector<std::string>{"Invalid Card Specification:", card, "  The value must be " + rule,
                                    "  Line 6 of chan.tqcards"};
  };
  run_cases({
      {"WATER_SALINITY -1\n", {}, 1, invalid("WATER_SALINITY -1", "from 0 to 100 ppt")},
      {"WATER_SALINITY 1e38\n", {}, 1, invalid("WATER_SALINITY 1e38", "from 0 to 100 ppt")},
      {"SALINITY_IC_CONSTANT -30\n", {}, 1, invalid("SALINITY_IC_CONSTANT -30", "from 0 to 100 ppt")},
      {"SALINITY_MAX_ITERATIONS -1\n", {}, 1, invalid("SALINITY_MAX_ITERATIONS -1", "from 0 to 10000")},
      {"HEAT_IC -400\n", {}, 1, invalid("HEAT_IC -400", "from -2 to 100 deg C")},
      {"WATER_TEMPERATURE -400\n", {}, 1, invalid("WATER_TEMPERATURE -400", "from -2 to 100 deg C")},
      {"SCHMIDT_NUMBER 3e-45\n", {}, 1, invalid("SCHMIDT_NUMBER 3e-45", "at least 0.001")},
      {"SEDIMENT_POROSITY 1.5\n", {}, 1, invalid("SEDIMENT_POROSITY 1.5", "from 0 to below 1")},
      {"ADAPTATION_LENGTH_TOTAL -5 m\n", {}, 1,
       invalid("ADAPTATION_LENGTH_TOTAL -5 m", "from 0 to 100000 m, or -1 or -2 to choose a method")},
      {"REPOSE_ANGLE 95\n", {}, 1, invalid("REPOSE_ANGLE 95", "from 0 to 90 deg")},
      {"MORPH_ACCEL_FACTOR 2147483647\n", {}, 1, invalid("MORPH_ACCEL_FACTOR 2147483647", "at most 10000")},
      {"BED_LAYER_BEGIN\n  LAYER 99999\nBED_LAYER_END\n", {}, 1,
       {"Bed layer number must be at most 99", "Line 7 of chan.tqcards"}},
      // A value that is there but no number is invalid, not missing.
      {"SEDIMENT_DENSITY 26O0 kg/m^3\n", {}, 1,
       {"Invalid Card Specification:", "SEDIMENT_DENSITY 26O0 kg/m^3", "  Invalid Card Value",
        "  Line 6 of chan.tqcards"}},
      // Units written with a slash are read whole, with a comment after them or not.
      {"SEDIMENT_DENSITY 2650 kg/m^3\n", {}, 0, {}},
      {"SEDIMENT_DENSITY 2650 kg/m^3 ! quartz\n", {}, 0, {}},
      {"SEDIMENT_DENSITY 165.4 lb/ft^3\n", {}, 0, {}},
      {"SEDIMENT_DENSITY 2650 kg/yd\n", {}, 1,
       {"Unit conversion error", "kg/yd", "  SEDIMENT_DENSITY" + line_of(6)}},
  });
}

TEST(ModuleInputHardening, BoundaryInputsThatMakeNoSenseAreRefused) {
  const std::string flux = [] {
    return block(1, "  FLUX_BEGIN\n    FLUX_VALUE 1\n    FLUX_UNITS furlongs\n  FLUX_END\n") + block(2, kLevel);
  }();
  run_cases({
      // Forcing series: times increase, one point at least, values within reach.
      {kRiver, {{"q.xys", "XYS 1 3 \"q\"\n0 1.0\n10 1.0\n5 1.0\n"}}, 1,
       {"Forcing series times must increase", "  File: ", "q.xys", "  Point 3, line 4: time 5 after 10"}},
      {kRiver, {{"q.xys", "XYS 1 0 \"q\"\n"}}, 1, {"Forcing series has no points", "q.xys"}},
      {kRiver, {{"q.xys", "XYS 1 -3 \"q\"\n"}}, 1, {"Forcing series has no points", "q.xys"}},
      {kRiver, {{"q.xys", "XYS 1 2 \"q\"\n0 1e38\n10 1.0\n"}}, 1,
       {"Forcing series value out of range: discharge", "q.xys", "  Point 1, line 2: value 1e+38"}},
      {kRiver, {{"q.xys", "XYS 1 2 \"q\"\n0 1.0\n10 -1e38\n"}}, 1,
       {"Forcing series value out of range: discharge", "  Point 2, line 3: value -1e+38"}},
      // Salinity series: within 0 to 100 ppt, times increasing.
      {kRiver + "CALC_SALINITY ON\nSALINITY_BOUNDARY_BEGIN\n  SALINITY_CURVE \"chan.bid\" 1\nSALINITY_BOUNDARY_END\n",
       {{"chan_sal_1.xys", "XYS 1 2 \"s\"\n0 -5\n10 -5\n"}},
       1,
       {"Forcing series value out of range: salinity", "chan_sal_1.xys", "  Point 1, line 2: value -5"}},
      {kRiver + "CALC_SALINITY ON\nSALINITY_BOUNDARY_BEGIN\n  SALINITY_CURVE \"chan.bid\" 1\nSALINITY_BOUNDARY_END\n",
       {{"chan_sal_1.xys", "XYS 1 2 \"s\"\n10 5\n0 5\n"}},
       1,
       {"Forcing series times must increase", "chan_sal_1.xys", "  Point 2, line 3: time 0 after 10"}},
      // Two strings on the same cells.
      {block(1, kFluxCurve) + block(1, kLevel), {}, 1,
       {"Two boundary strings share a cell: 1", "  The flux string 1 and the water level string 1 open the same face"}},
      // The same block twice is used once.
      {kRiver + block(2, kLevel), {}, 0,
       {"Boundary block given twice word for word: it is used once", "  BOUNDARY_BEGIN" + line_of(18)}},
      // Units: every accepted form is listed, the card line named.
      {flux, {}, 1,
       {"Unrecognized Flux Units: furlongs", "  FLUX_UNITS" + line_of(10), " Optional units are:", "m^3/s/cell",
        "CUBIC_METERS_PER_SECOND_PER_BOUNDARY", "ft^3/sec", "CUBIC_FEET_PER_SECOND_PER_CELL"}},
      {block(1, "  FLUX_BEGIN\n    FLUX_VALUE 1 m^3/s\n  FLUX_END\n") + block(2, kLevel), {}, 0, {}},
      // Identity files and database names.
      {kRiver, {{"chan.bid", "2\n3\n1 -5 7\n3\n3 6 9\n"}}, 1,
       {"Problem mapping cell from full grid to active", "  Cell: ", "-5", "  Boundary ID file: ", "chan.bid, string 1"}},
      {"BOUNDARY_BEGIN\n" + kLevel + "BOUNDARY_END\n", {}, 1,
       {"Missing Boundary ID file", "  BOUNDARY_BEGIN" + line_of(6)}},
      {block(1, "  TIDAL_DATABASE_BEGIN\n    NAME ZZ2001\n  TIDAL_DATABASE_END\n") + block(2, kLevel), {}, 1,
       {"Invalid Tidal Database Name", "  ZZ2001", "  Known names: ", "  String: "}},
      {block(1, "  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n  TIDAL_DATABASE_END\n") + block(2, kLevel), {}, 1,
       {"Cannot convert between different Horizontal Projections", "  Grid: ", "  Tidal database: ", "  String: "}},
  });
}

TEST(ModuleInputHardening, GridDepthsBeyondAnySeaStopNamingTheLine) {
  // The value as the stop shows it: with the digits that put it beyond the range (11500.01 is
  // not shown as the limit 11500).
  const std::map<std::string, std::string> shown = {
      {"1e38", "1e+38"}, {"99999", "99999"}, {"11501", "11501"}, {"11500.01", "11500.01"}, {"-100000.5", "-100000.5"}};
  for (const char* depth : {"1e38", "-1e38", "2147483648", "1e9", "99999", "11501", "11500.01", "-100000.5"}) {
    SCOPED_TRACE(depth);
    Channel ch;
    std::string grid = ch.inputs["chan_grid.cart"];
    // The first depth of the depth block is replaced.
    const size_t block = grid.find("DEPTH");
    ASSERT_NE(block, std::string::npos) << grid;
    const size_t first = grid.find('\n', block) + 1;
    const size_t end = grid.find_first_of(" \n", first);
    grid.replace(first, end - first, depth);
    ch.inputs["chan_grid.cart"] = grid;
    const auto r = ch.run("");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Water depth out of range: ", "at cell 1", "chan_grid.cart"}))
        << r.out;
    if (shown.count(depth)) {
      EXPECT_NE(r.out.find("Water depth out of range: " + shown.at(depth) + " at cell 1"), std::string::npos) << r.out;
    }
  }
}

}  // namespace

namespace {

// A tidal database folder is taken from the card file's folder, as every other input is: run
// from the folder above, the database files beside the card file are still known as inputs.
TEST(ModuleInputHardening, TidalDatabaseFolderIsTheCardFilesFolder) {
  Channel ch;
  for (const auto& [file, text] : ch.inputs) ch.dir.write("case/" + file, text);
  ch.dir.write("case/ec2001.tdb", "database\n");
  ch.dir.write("case/ec2001.grd", "grid\n");
  ch.dir.write("case/chan.tqcards",
               "GRID_FILE \"chan_grid.cart\"\n" + tqrtest::run_cards("0.05") +
                   "HOT_START_FILE \"ec2001.tdb\"\nHOT_START_TIME 0.05\n" +
                   block(1, "  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n    PATH .\n  TIDAL_DATABASE_END\n") +
                   block(2, kLevel) + "END_PARAMETERS\n");
  const auto r = run_limited(ch.dir.str(), "case/chan.tqcards");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Hot start output file would overwrite an input file: ",
                                                 "  It is the tidal database file: ", "case/./ec2001.tdb"}))
      << r.out;
  EXPECT_EQ(tqrtest::read_file(ch.dir.path() / "case/ec2001.tdb"), "database\n");
}

// A restart from a model-data hot-start file, its group named, with the ASCII export of the
// inputs on: the group is no dataset to export.
TEST(ModuleInputHardening, RestartWithAsciiInputExportRuns) {
  Channel ch;
  auto r = ch.run("HOT_START_FILE \"hs.h5\"\nHOT_START_TIME 0.05\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(fs::exists(ch.dir.path() / "hs.h5"));
  r = ch.run("INITIAL_CONDITION_FILE \"hs.h5\" \"Datasets/\"\nWRITE_ASCII_INPUT_FILES ON\nSIMULATION_DURATION 0.1 hrs\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Could not read dataset"), std::string::npos) << r.out;
}

}  // namespace

#include "tides/tdb_fixtures.h"

namespace {

// Wave coupling cards and wave files, output file cards given a switch word.
TEST(ModuleInputHardening, WaveFilesAndOutputCardsAreCheckedAtStartUp) {
  const std::string hot = "Hot start output file would overwrite an input file: ";
  const std::string sim = "TQR       0 0 0\nOPTS  bay.std\nDEP   bay.dep\nSPEC  bay.eng\n";
  run_cases({
      // The simulation file and the files it names are inputs.
      {"WAVE_SIM_FILE \"bay.sim\"\nHOT_START_FILE \"bay.sim\"\nHOT_START_TIME 0.05\n", {{"bay.sim", sim}}, 1,
       {hot, "bay.sim", "  It is the wave file: ", "  HOT_START_FILE" + line_of(7)}},
      {"WAVE_SIM_FILE \"bay.sim\"\nHOT_START_FILE \"bay.dep\"\nHOT_START_TIME 0.05\n",
       {{"bay.sim", sim}, {"bay.dep", "depths\n"}},
       1,
       {hot, "bay.dep", "  It is the wave file: ", "bay.dep", "  HOT_START_FILE" + line_of(7)}},
      // An empty simulation file is named as such, not by a default options file.
      {"WAVE_SIM_FILE \"bay.sim\"\n", {{"bay.sim", ""}}, 1,
       {"Wave simulation file is empty: ", "bay.sim", "  It has no entries"}},
      {"WAVE_SIM_FILE \"bay.sim\"\n", {{"bay.sim", "\n  \n"}}, 1, {"Wave simulation file is empty: ", "bay.sim"}},
      // Coupling turned on by the steering interval alone.
      {"STEERING_INTERVAL 1 hrs\n", {}, 1,
       {"Wave coupling is on but no wave simulation file (.sim) is given", "  STEERING_INTERVAL" + line_of(6),
        "WAVE_SIM_FILE"}},
      // Output file cards take a name, not a switch.
      {"GLOBAL_WAVE_OUTPUT ON\n", {}, 1,
       {"Card takes an output file name, not ON or OFF: GLOBAL_WAVE_OUTPUT ON", "  GLOBAL_WAVE_OUTPUT" + line_of(6)}},
      {"GLOBAL_WATER_LEVEL_OUTPUT off\n", {}, 1,
       {"Card takes an output file name, not ON or OFF: GLOBAL_WATER_LEVEL_OUTPUT off"}},
  });
}

TEST(ModuleInputHardening, SwitchWordAsOutputFileNameCreatesNoFile) {
  Channel ch;
  const auto r = ch.run("GLOBAL_WAVE_OUTPUT ON\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(fs::exists(ch.dir.path() / "ON"));
}

// A 10 x 4 grid of 1 km cells in UTM zone 17 with a code-9 string on its west column from the
// single-file test database in tides/.
struct TidalCase {
  tqrtest::TempDir dir;
  TidalCase(const std::string& tdbproj, const std::string& tdb, const std::string& extra = "") {
    const std::string bid = "sea.bid";
    dir.write("grid.cart", tqrtest::cart_grid_text(10, 4, 1000.0f, 10.0f));
    dir.write(bid, "1\n4\n1 11 21 31\n");
    fs::create_directories(dir.path() / "tides");
    dir.write("tides/ec2001.grd", tdbtest::grid_text());
    dir.write("tides/ec2001.tdb", tdb);
    dir.write("tdb.tqcards",
              "GRID_FILE \"grid.cart\"\nGRID_ORIGIN_X 519800\nGRID_ORIGIN_Y 3003000\n"
              "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 0.05 hrs\nSTARTING_DATE_TIME 2000-01-01 06:00:00\n"
              "HORIZONTAL_PROJECTION_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 17\n  UNITS METERS\n"
              "HORIZONTAL_PROJECTION_END\n" + extra +
              "BOUNDARY_BEGIN\n  CELLSTRING \"" + bid + "\" 1\n  TIDAL_DATABASE_BEGIN\n    NAME EC2001\n"
              "    PATH tides\n" + tdbproj + "  TIDAL_DATABASE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  }
  tqrtest::RunResult run() { return run_limited(dir.str(), "tdb.tqcards"); }
};

const std::string kGeographic =
    "    HORIZONTAL_PROJECTION_BEGIN\n      DATUM NAD83\n      SYSTEM GEOGRAPHIC\n      UNITS DEGREES\n"
    "    HORIZONTAL_PROJECTION_END\n";

TEST(ModuleInputHardening, TidalDatabaseReaderKeepsInputsAndChecksItsCounts) {
  const std::string tdb = tdbtest::tdb_text(tdbtest::three());
  {
    SCOPED_TRACE("the sub-mesh file is written");
    TidalCase c(kGeographic, tdb);
    const auto r = c.run();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(c.dir.path() / "subgrid.grd"));
  }
  {
    SCOPED_TRACE("the sub-mesh file would replace a forcing curve");
    const std::string curve = "XYS 1 2 \"r\"\n0 0.0\n10 0.0\n";
    TidalCase c(kGeographic, tdb, "RAIN_EVAP_INPUT_CURVE \"subgrid.grd\"\n");
    c.dir.write("subgrid.grd", curve);
    const auto r = c.run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(
        r.out, {"Tidal database sub-mesh file subgrid.grd would overwrite an input file",
                "  It is the meteorological file: ", "subgrid.grd", "  String: "}))
        << r.out;
    EXPECT_EQ(tqrtest::read_file(c.dir.path() / "subgrid.grd"), curve);
  }
  for (const char* count : {"31", "2147483647"}) {
    SCOPED_TRACE(std::string("node count ") + count);
    std::string t = tdb;
    const size_t at = t.find("\n30\n");
    ASSERT_NE(at, std::string::npos);
    t.replace(at + 1, 2, count);
    TidalCase c(kGeographic, t);
    const auto r = c.run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(
        r.out, {"Problem reading tidal database file", "  File: tides/", "ec2001.tdb",
                "  Line 5: the number of nodes is " + std::string(count) + " but the database grid holds 30 nodes"}))
        << r.out;
  }
  {
    SCOPED_TRACE("a conversion that cannot be done names what asked for it");
    TidalCase c("    HORIZONTAL_PROJECTION_BEGIN\n      DATUM NAD83\n      SYSTEM LOCAL\n      UNITS METERS\n"
                "    HORIZONTAL_PROJECTION_END\n",
                tdb);
    const auto r = c.run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Cannot convert from", "UTM", "LOCAL",
                                                   "  Asked for by: tidal database EC2001 of string ", "sea.bid"}))
        << r.out;
  }
}

// A telescoping grid whose depth is beyond any sea stops naming file, record and line.
TEST(ModuleInputHardening, TelescopingGridDepthsBeyondAnySeaStopNamingTheRecord) {
  for (const char* depth : {"1e38", "-2e5", "99999"}) {
    SCOPED_TRACE(depth);
    Channel ch;
    // Two cells side by side.
    ch.inputs["chan.tel"] = "tel\n0 0 0 2\n1 50 50 100 100 0 0 2 0 0 0 0 0 " + std::string(depth) +
                            "\n2 150 50 100 100 0 0 0 0 0 0 1 0 2.0\n";
    const auto r = ch.run("TELESCOPING_FILE \"chan.tel\"\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Problem reading telescoping file", "chan.tel",
                                                   "  Record 1 (line 3): water depth out of range: "}))
        << r.out;
  }
}

}  // namespace

#include "modeldata/voqa.h"

namespace {

// A model-data initial condition whose water pressure lies at an absurd time, alone or after a
// water level at a sound one; and one whose dataset path holds no level at all.
TEST(ModuleInputHardening, HotStartPressureTimeOutOfRangeStopsNamingFileAndDataset) {
  struct PressureCase {
    bool level;  // a water level at 0.05 h first
    double time;
  };
  for (const PressureCase& c : {PressureCase{false, -1.0e300}, PressureCase{false, 1.0e300},
                                PressureCase{false, 5.0e6}, PressureCase{true, -1.0e300},
                                PressureCase{true, 1.0e300}}) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.time));
    Channel ch;
    const std::string ic = (ch.dir.path() / "ic.h5").string();
    tqr::VqId file = -1, group = -1, ds = -1;
    ASSERT_GT(tqr::vqCreateFile(ic, true, file), 0);
    ASSERT_GE(tqr::vqCreateGenericGroup(file, "Datasets", group), 0);
    const std::vector<float> p(9, 0.0f);
    if (c.level) {
      ASSERT_GE(tqr::vqCreateScalarDataset(group, "Water_Elevation", "m", "Hours", -1, ds), 0);
      ASSERT_GE(tqr::vqWriteScalarTimestep(ds, 0.05, 9, p.data()), 0);
      tqr::vqCloseGroup(ds);
    }
    ASSERT_GE(tqr::vqCreateScalarDataset(group, "Water_Pressure", "m^2/s^2", "Hours", -1, ds), 0);
    ASSERT_GE(tqr::vqWriteScalarTimestep(ds, c.time, 9, p.data()), 0);
    tqr::vqCloseGroup(ds);
    tqr::vqCloseGroup(group);
    tqr::vqCloseFile(file);
    const auto before = tqrtest::read_file(ic);
    const auto r = ch.run("INITIAL_CONDITION_FILE \"ic.h5\" \"Datasets/\"\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    if (c.level)
      EXPECT_TRUE(tqrtest::contains_in_order(
          r.out, {"Dataset time out of range: ", "  File: ", "ic.h5", "  Path: Datasets/Water_Pressure"}))
          << r.out;
    else
      EXPECT_TRUE(tqrtest::contains_in_order(
          r.out, {"Initial condition time out of range: ", "ic.h5", "  Dataset: Datasets/Water_Pressure"}))
          << r.out;
    EXPECT_EQ(tqrtest::read_file(ic), before);
  }
}

// A hot start whose dataset path holds no water level (a mistyped path, an empty group) stops
// naming the file and the path instead of starting from rest as a "hot start".
TEST(ModuleInputHardening, HotStartPathWithoutLevelStopsNamingFileAndPath) {
  for (const char* path : {"Datasets/", "Nothing/"}) {
    SCOPED_TRACE(path);
    Channel ch;
    const std::string ic = (ch.dir.path() / "ic.h5").string();
    tqr::VqId file = -1, group = -1;
    ASSERT_GT(tqr::vqCreateFile(ic, true, file), 0);
    ASSERT_GE(tqr::vqCreateGenericGroup(file, "Datasets", group), 0);
    tqr::vqCloseGroup(group);
    tqr::vqCloseFile(file);
    const auto r = ch.run("INITIAL_CONDITION_FILE \"ic.h5\" \"" + std::string(path) + "\"\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Initial condition file holds no water level: ", "ic.h5",
                                                   "  Dataset path: " + std::string(path)}))
        << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(ch.diag(), {"Initial condition file holds no water level: "}));
  }
}

}  // namespace

namespace {

// Inputs the run finds by their names alone (series beside an identity file, a parent run's grid
// and solutions, what the dredging log would replace): an output named like one is refused and
// the input kept. Inputs that make no sense stop naming the file or card line.
TEST(ModuleInputHardening, DerivedInputsAreKeptAndNonsenseIsRefused) {
  const std::string hot = "Hot start output file would overwrite an input file: ";
  const std::string hotat = "  HOT_START_FILE" + line_of(6);
  const std::string series = "XYS 1 2 \"s\"\n0 5\n10 5\n";
  const std::string salinity =
      "CALC_SALINITY ON\nSALINITY_BOUNDARY_BEGIN\n  SALINITY_CURVE \"chan.bid\" 1\nSALINITY_BOUNDARY_END\n";
  const std::string nested = block(1, "  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n  PARENT_BEGIN\n"
                                      "    CONTROL_FILE \"parent.tqcards\"\n  PARENT_END\n") +
                             block(2, kLevel);
  const std::map<std::string, std::string> parent = {
      {"parent.tqcards", "GRID_FILE \"parent_grid.h5\"\nEND_PARAMETERS\n"}, {"parent_wse.h5", "solution\n"},
      {"parent_grid.h5", "grid\n"}};
  const std::string rough = "9 1\n0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02 0.02\n";
  const std::string dredge =
      "OUTPUT_DREDGE_DIAGNOSTICS ON\nDREDGE_OPERATION_BEGIN\n  NAME cut\n  DREDGE_BEGIN\n"
      "    DEPTH_DATASET \"src.txt\" \"none\"\n    START_METHOD SHALLOW\n    TRIGGER_METHOD DEPTH\n"
      "    TRIGGER_DEPTH 2.5 m\n    DREDGE_RATE 864\n  DREDGE_END\n  PLACEMENT_BEGIN\n"
      "    AREA \"pa.txt\" \"none\"\n    PLACEMENT_METHOD UNIFORM\n  PLACEMENT_END\nDREDGE_OPERATION_END\n";
  const std::map<std::string, std::string> areas = {
      {"src.txt", "9 1 area\n3\n3\n3\n0\n0\n0\n0\n0\n0\n"},
      {"pa.txt", "9 1 area\n0\n0\n0\n0\n0\n0\n1\n1\n1\n"}};
  auto with = [](std::map<std::string, std::string> a, const std::map<std::string, std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  run_cases({
      // A salinity series beside the identity file, numbered by the run's strings (2 here).
      {"HOT_START_FILE \"chan_sal_2.xys\"\nHOT_START_TIME 0.05\n" + kRiver + salinity,
       {{"chan_sal_1.xys", series}, {"chan_sal_2.xys", series}},
       1,
       {hot + "chan_sal_2.xys", "  It is the salinity input file: ", "chan_sal_2.xys", hotat}},
      // Without salinity blocks every boundary string reads its series beside its identity file.
      {"CALC_SALINITY ON\nHOT_START_TIME 0.04 hrs\nHOT_START_OUTPUT_FILE \"chan_sal_2.xys\"\n" + kRiver,
       {{"chan_sal_1.xys", series}, {"chan_sal_2.xys", "XYS 1 2 \"s\"\n0 30\n10 30\n"}},
       1,
       {hot + "chan_sal_2.xys", "  It is the salinity input file: ", "chan_sal_2.xys",
        "  HOT_START_OUTPUT_FILE" + line_of(8)}},
      {"CALC_SALINITY ON\nHOT_START_TIME 0.04 hrs\nHOT_START_OUTPUT_FILE \"chan_sal_3.xys\"\n" + kRiver,
       {{"chan_sal_1.xys", series}, {"chan_sal_2.xys", "XYS 1 2 \"s\"\n0 30\n10 30\n"}},
       0,
       {"Boundary String 2:", "chan_sal_2.xys, first value 30.000"}},
      {"HOT_START_FILE \"other.h5\"\nHOT_START_TIME 0.05\n" + kRiver + salinity,
       {{"chan_sal_1.xys", series}, {"chan_sal_2.xys", series}},
       0,
       {}},
      // The parent's solution under its default name, and its grid, as the parent card file gives them.
      {"HOT_START_FILE \"parent_wse.h5\"\nHOT_START_TIME 0.05\n" + nested, parent, 1,
       {hot + "parent_wse.h5", "  It is the parent simulation file: ", "parent_wse.h5", hotat}},
      {"HOT_START_FILE \"parent_grid.h5\"\nHOT_START_TIME 0.05\n" + nested, parent, 1,
       {hot + "parent_grid.h5", "  It is the parent simulation file: ", "parent_grid.h5", hotat}},
      // The dredging log would replace an input; a run without dredging leaves a file of that name alone.
      {"MANNINGS_N_DATASET \"dredge_module_diagnostics.txt\"\n" + dredge,
       with(areas, {{"dredge_module_diagnostics.txt", rough}}),
       1,
       {"Dredging output file would overwrite an input file: dredge_module_diagnostics.txt",
        "  It is the roughness dataset file: ", "dredge_module_diagnostics.txt"}},
      {"MANNINGS_N_DATASET \"dredge_module_diagnostics.txt\"\n", with({}, {{"dredge_module_diagnostics.txt", rough}}),
       0, {}},
      {dredge, areas, 0, {"  Dredging log file:", "dredge_module_diagnostics.txt"}},
      // A nested sub-block without its end card.
      {block(1, "  WSE_BEGIN\n    WSE_NEST\n  PARENT_BEGIN\n    CONTROL_FILE \"parent.tqcards\"\n  PARENT_END\n") +
           block(2, kLevel),
       parent,
       1,
       {"Boundary sub-block without its end card (WSE_END)", "  Block begun: WSE_BEGIN" + line_of(8),
        "  Block closed at line 13: BOUNDARY_END"}},
      // A nested level without its parent block.
      {block(1, "  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n") + block(2, kLevel), {}, 1,
       {"Nested boundary condition without its parent block (PARENT_BEGIN ... PARENT_END)",
        "  BOUNDARY_BEGIN" + line_of(6)}},
      // A string that lists a cell twice would open its faces twice.
      {kRiver, {{"chan.bid", "2\n3\n1 4 4\n3\n3 6 9\n"}}, 1,
       {"Boundary string lists a cell twice: 4", "  Boundary ID file: ", "chan.bid, string 1",
        "  Positions 2 and 3 of the string"}},
      // Fractions written as fractions add up to 1; weights of 1 or more are scaled.
      {"CALC_SEDIMENT_TRANSPORT ON\nMULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.4\nBED_LAYER_BEGIN\n  LAYER 1\n"
       "  THICKNESS 0.5\n  FRACTIONS 3 0.9 0.9 0.9\nBED_LAYER_END\n",
       {},
       1,
       {"Sediment size class fractions add up to 2.7, not 1", "Line 11 of ", "chan.tqcards"}},
      {"CALC_SEDIMENT_TRANSPORT ON\nMULTIPLE_GRAIN_SIZES 3 0.1 0.2 0.4\nBED_LAYER_BEGIN\n  LAYER 1\n"
       "  THICKNESS 0.5\n  FRACTIONS 3 30 40 30\nBED_LAYER_END\n",
       {},
       0,
       {}},
      // Values that used to trap the floating-point unit.
      {"CONSTANT_WAVE_PERIOD 2147483647\n", {}, 1,
       {"Invalid Card Specification:", "CONSTANT_WAVE_PERIOD 2147483647",
        "  The value must be a positive number of at most 1000 s", "  Line 6 of chan.tqcards"}},
      {"CULVERT_STRUCT_BEGIN\n  CELLS 4 5\n  TYPE CIRCLE\n  RADIUS 2147483647\n  LENGTH 20\nCULVERT_STRUCT_END\n", {},
       1,
       {"Invalid Card Specification:", "RADIUS 2147483647", "  The value must be above 0 and at most 1000 m",
        "  Line 9 of chan.tqcards"}},
  });
}

}  // namespace

namespace {

// A hot-start file taken as the initial condition is an input like any other: an output group
// named like it is refused and the file kept. (A run continuing its own solution group appends to
// it, tests/output.)
TEST(ModuleInputHardening, OutputNamedLikeTheHotStartItStartsFromIsRefused) {
  Channel ch;
  auto r = ch.run("HOT_START_FILE \"hs.h5\"\nHOT_START_TIME 0.05\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string before = tqrtest::read_file(ch.dir.path() / "hs.h5");
  ASSERT_FALSE(before.empty());
  r = ch.run("INITIAL_CONDITION_FILE \"hs.h5\" \"Datasets/\"\nSIMULATION_DURATION 0.1 hrs\nCALC_SALINITY ON\n"
             "TQR_VERSION 5.0\nGLOBAL_SALINITY_OUTPUT \"hs.h5\"\nTIME_LIST_1 1 0 1 0.05\nSALT_OUT_TIMES_LIST 1\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Output file would overwrite an input file: ", "hs.h5",
                                                 "  It is the initial condition file: ", "hs.h5",
                                                 "  GLOBAL_SALINITY_OUTPUT" + line_of(10)}))
      << r.out;
  EXPECT_EQ(tqrtest::read_file(ch.dir.path() / "hs.h5"), before);
}

}  // namespace

namespace {

// Boundary strings of the channel named by a word, a missing number or one beyond the file,
// flux directions the water cannot enter by, strings on the same cells: each stop names the card
// line; the edges still run.
TEST(ModuleInputHardening, StringNumbersDirectionsAndSharedCellsNameTheirCardLines) {
  const auto numbered = [](const std::string& number) {
    return "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\"" + number + "\n" + kFluxCurve + "BOUNDARY_END\n" + block(2, kLevel);
  };
  const auto wrong = [](const std::string& number) {
    return std::vector<std::string>{"Boundary string number must be a whole number from 1 up:", number,
                                    "  Line 7 of chan.tqcards:   CELLSTRING \"chan.bid\" " + number};
  };
  const auto directed = [](const std::string& deg) {
    return block(1, "  FLUX_BEGIN\n    FLUX_CURVE \"q.xys\"\n    INFLOW_DIRECTION " + deg + "\n  FLUX_END\n") +
           block(2, kLevel);
  };
  const auto off = [](const std::string& given) {
    return std::vector<std::string>{
        "Inflow direction is 90 degrees or more off the flux string's inflow: the water cannot enter",
        "  Given: " + given + " deg; the string's inflow (perpendicular to it, into the model): 90.0 deg",
        "  INFLOW_DIRECTION on line 10 of chan.tqcards"};
  };
  // A 4 by 3 grid whose top row is land at both ends: the river enters through cells 10 and 11
  // from the north, each of them with land on its outer side.
  std::string grid = "GRID_TYPE RECTILINEAR\nGRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n"
                     "100\n100\n100\n100\nGRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n100\n100\n100\n"
                     "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int c = 1; c <= 12; ++c) grid += c == 9 || c == 12 ? "-999\n" : "2\n";
  grid += "GRID_DEPTHS_END\n";
  const std::map<std::string, std::string> notch = {{"chan_grid.cart", grid}, {"chan.bid", "2\n2\n10 11\n4\n1 2 3 4\n"}};
  const std::string river = block(1, "  FLUX_BEGIN\n    FLUX_VALUE 5 m^3/s\n  FLUX_END\n") + block(2, kLevel);
  run_cases({
      {numbered(""), {}, 1,
       {"Boundary string number missing after the file name:", "chan.bid",
        "  Line 7 of chan.tqcards:   CELLSTRING \"chan.bid\""}},
      {numbered(" \"\""), {}, 1, {"Boundary string number missing after the file name:", "  Line 7 of chan.tqcards"}},
      {numbered(" abc"), {}, 1, wrong("abc")},
      {numbered(" 0x10"), {}, 1, wrong("0x10")},
      {numbered(" 0"), {}, 1,
       {"Boundary ID number must be 1 or more: 0", "  Line 7 of chan.tqcards:   CELLSTRING \"chan.bid\" 0"}},
      {numbered(" 1000"), {}, 1,
       {"Boundary ID number is larger than the number of strings in the Boundary ID File: ", "chan.bid",
        "  String 1000 asked for; the file holds 2", "  Line 7 of chan.tqcards:   CELLSTRING \"chan.bid\" 1000"}},
      // The west column's inflow is eastward (90 degrees): 0 and 270 cannot enter, 45 can.
      {directed("270"), {}, 1, off("270.0")},
      {directed("0"), {}, 1, off("0.0")},
      {directed("45"), {}, 0, {tqrtest::summary_value_line("      Direction (specified):", "45.000 deg")}},
      {kRiver, {}, 0, {tqrtest::summary_value_line("      Direction:", "90.000 deg")}},
      // Two cells each open to the north and to the land beside it enter southward and run.
      {river, notch, 0, {tqrtest::summary_value_line("      Direction:", "180.000 deg")}},
      // Strings on the same cells name both card lines.
      {block(1, kFluxCurve) + block(3, kLevel), {{"chan.bid", "3\n3\n1 4 7\n3\n3 6 9\n2\n1 4\n"}}, 1,
       {"Two boundary strings share a cell: 1", "  Line 7 of chan.tqcards:   CELLSTRING \"chan.bid\" 1",
        "  Line 13 of chan.tqcards:   CELLSTRING \"chan.bid\" 3"}},
      {block(1, kFluxCurve) + block(1, kLevel), {}, 1,
       {"Two boundary strings share a cell: 1", "  Line 7 of chan.tqcards:   CELLSTRING \"chan.bid\" 1",
        "  Line 13 of chan.tqcards:   CELLSTRING \"chan.bid\" 1"}},
      // Constituents no step can follow.
      {block(1, kFluxCurve) + block(2, "  HARMONIC_BEGIN\n    HARMONIC 2147483647 0.5 0.0\n  HARMONIC_END\n"), {}, 1,
       {"Invalid Card Specification:", "HARMONIC 2147483647 0.5 0.0", "  Invalid Card Value",
        "  Line 15 of chan.tqcards"}},
      {block(1, kFluxCurve) + block(2, "  HARMONIC_BEGIN\n    HARMONIC 28.984 0.5 0.0\n  HARMONIC_END\n"), {}, 0, {}},
      // A decimal comma reads as two values: refused with the line, whether a value follows or not;
      // values written with commas between them are read.
      {block(1, kFluxCurve) + block(2, "  HARMONIC_BEGIN\n    HARMONIC 28.984 0,5 30\n  HARMONIC_END\n"), {}, 1,
       {"Invalid Card Specification:", "HARMONIC 28.984 0,5 30", "  Invalid Card Value",
        "  The value must be three numbers: a speed, an amplitude and a phase (a decimal point, not a comma: 1.5)",
        "  Line 15 of chan.tqcards"}},
      {block(1, kFluxCurve) + block(2, "  HARMONIC_BEGIN\n    HARMONIC 28.984 1,5\n  HARMONIC_END\n"), {}, 1,
       {"Invalid Card Specification:", "HARMONIC 28.984 1,5", "  Line 15 of chan.tqcards"}},
      {block(1, kFluxCurve) + block(2, "  HARMONIC_BEGIN\n    HARMONIC 28.984,0.5,30\n  HARMONIC_END\n"), {}, 0, {}},
      // Observation cells on land name their line.
      {"ELEV_OBS_CELLS_BEGIN\n  5 mid\n  9 land\nELEV_OBS_CELLS_END\n", notch, 1,
       {"Observation cell is not an active cell: 9", "  Cell line: line 8 of chan.tqcards"}},
  });
}

// A strip mesh of nx by ny squares of 100 m, each cut into two triangles, 2 m deep; nodes are
// numbered row by row from the south-west corner, so the south edge is nodes 1 .. nx + 1 and the
// north edge the last nx + 1. `strings` holds its NS lines.
std::string strip_mesh(int nx, int ny, const std::string& strings) {
  std::string t = "MESH2D\n";
  int e = 0;
  const auto id = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      t += "E3T " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
           std::to_string(c) + " 1\n";
      t += "E3T " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(c) + " " +
           std::to_string(d) + " 1\n";
    }
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i)
      t += "ND " + std::to_string(id(i, j)) + " " + std::to_string(100 * i) + " " + std::to_string(100 * j) + " 2\n";
  return t + strings;
}

// Runs `cards` (from line 6) on mesh `mesh` written as `grid` (a path below the folder, which
// may hold folders) with `files` beside the card file.
struct MeshRun {
  tqrtest::TempDir dir;
  tqrtest::RunResult run(const std::string& grid, const std::string& mesh, const std::string& cards,
                         const std::map<std::string, std::string>& files = {}) {
    fs::create_directories((dir.path() / grid).parent_path());
    dir.write(grid, mesh);
    for (const auto& [f, text] : files) dir.write(f, text);
    dir.write("m.tqcards", "GRID_FILE \"" + grid + "\"\n" + tqrtest::run_cards("0.05") + cards + "END_PARAMETERS\n");
    return run_limited(dir.str(), "m.tqcards");
  }
};

// Node strings of a mesh as they are written: two strings on one NS line, more than ten ids on
// a line, lone CR line ends; their salinity series beside the mesh however long its folder's
// path; series with an empty field or no point; segments that are no element edge.
TEST(ModuleInputHardening, MeshStringsAndTheirSeriesAreReadAsWritten) {
  // The sea along the south edge (string 1), a river entering from the north (string 2).
  const auto strings = [](const std::string& grid) {
    return "BOUNDARY_BEGIN\n  NODESTRING \"" + grid + "\" 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n"
           "BOUNDARY_END\nBOUNDARY_BEGIN\n  NODESTRING \"" + grid + "\" 2\n  FLUX_BEGIN\n    FLUX_VALUE 5 m^3/s\n"
           "  FLUX_END\nBOUNDARY_END\n";
  };
  const std::string sea_river = strings("m.2dm");
  const std::string two = strip_mesh(3, 3, "NS 1 2 3 -4 13 14 15 -16\n");
  const std::string salt = "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20\n";
  const std::string sea35 = "XYS 1 2 \"sea\"\n0 35\n10 35\n", fresh = "XYS 1 2 \"river\"\n0 0\n10 0\n";
  struct Case {
    std::string grid, mesh, cards;
    std::map<std::string, std::string> files;
    int status;
    std::vector<std::string> expected;
  };
  // A folder of 200 characters.
  const std::string deep = std::string(200, 'd') + "/m.2dm";
  std::string crmesh = two;
  std::replace(crmesh.begin(), crmesh.end(), '\n', '\r');
  std::string twelve = "NS";
  for (int k = 1; k <= 12; ++k) twelve += " " + std::to_string(k);
  twelve += " -13 40 41 42 43 44 45 46 47 48 49 50 51 -52\n";
  const std::vector<Case> cases = {
      {"m.2dm", two, sea_river, {}, 0,
       {tqrtest::summary_value_line("      Direction:", "180.000 deg")}},
      {"m.2dm", strip_mesh(12, 3, twelve), sea_river, {}, 0,
       {tqrtest::summary_value_line("      Direction:", "180.000 deg")}},
      {"m.2dm", crmesh, sea_river, {}, 0, {tqrtest::summary_value_line("      Direction:", "180.000 deg")}},
      {deep, two, strings(deep) + salt,
       {{std::string(200, 'd') + "/m_sal_1.xys", sea35}, {std::string(200, 'd') + "/m_sal_2.xys", fresh}}, 0,
       {"m_sal_1.xys, first value 35.000", "m_sal_2.xys, first value 0.000"}},
      {"m.2dm", two, sea_river + salt, {{"m_sal_1.xys", "XYS 1 2 \"sea\"\n0.0,,35.0\n10 35\n"}, {"m_sal_2.xys", fresh}},
       1, {"Problem reading data in XYS file:", "m_sal_1.xys", "  Point 1 of 2, line 2: an empty field (two commas in a row)"}},
      {"m.2dm", two, sea_river + salt, {{"m_sal_1.xys", "XYS 1 0 \"sea\"\n"}, {"m_sal_2.xys", fresh}}, 1,
       {"Problem reading header of XYS file:", "m_sal_1.xys", "  Line 1: the series holds 0 points; at least one is needed"}},
      {"m.2dm", strip_mesh(3, 3, "NS 1 -3\n"), "", {}, 1,
       {"Node string segment is not an element edge", "  Node string 1, segment 1", "  Nodes: 1 3",
        "(line 36 of "}},
      {"m.2dm", two, "SPATIAL_DERIVATIVE_METHOD CBFD\n", {}, 1,
       {"Cannot use CBFD scheme for Telescoping or Unstructured Grids",
        "  The grid is a mesh of triangles and quadrilaterals", "  SPATIAL_DERIVATIVE_METHOD on line 6 of m.tqcards"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards + " " + c.grid.substr(0, 10));
    MeshRun m;
    const auto r = m.run(c.grid, c.mesh, c.cards, c.files);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
  }
}

}  // namespace

namespace {

// The temperature parameter file: missing, without the model-data markers, or without its group,
// the stop says what is missing and which card needs it; a complete one runs.
TEST(ModuleInputHardening, TemperatureParameterFileSaysWhatIsMissing) {
  const std::string grp = "PROPERTIES/Model Params/TemperatureParameters";
  const std::string need = "  CALC_TEMPERATURE on line 6 of chan.tqcards needs it";
  struct MpCase {
    std::string what;
    std::function<void(const std::string&)> write;
    int status;
    std::vector<std::string> expected;
  };
  const std::vector<MpCase> cases = {
      {"none", [](const std::string&) {}, 1,
       {"Temperature parameter file not found: ", "chan_mp.h5", need,
        "  PARAMS_FILE names it; without that card it is <case>_mp.h5 beside the card file"}},
      {"plain HDF5",
       [](const std::string& f) {
         const hid_t id = H5Fcreate(f.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
         ASSERT_GE(id, 0);
         H5Fclose(id);
       },
       1,
       {"Temperature parameter file without the model-data markers: ", "chan_mp.h5",
        "  Its root holds no dataset \"File Type\" with the text \"Voqa\"", need}},
      {"text", [](const std::string& f) { std::ofstream(f) << "AirTemp 15\n"; }, 1,
       {"Temperature parameter file is not an HDF5 file: ", "chan_mp.h5", need}},
      {"other group", [](const std::string& f) { bndtest::write_h5(f, {{"PROPERTIES/Other", "Times", {0}}}); }, 1,
       {"Temperature parameter file without the group " + grp + ": ", "chan_mp.h5", need}},
      // Cloud cover is a fraction of the sky: 5 and -0.1 stop naming the file and the dataset.
      {"cloud cover 5",
       [&grp](const std::string& f) {
         bndtest::write_h5(f, {{grp, "AirTemp", {15, 15}}, {grp, "CloudCover", {0.5f, 5}}, {grp, "DewPoint", {12, 12}},
                               {grp, "SolarRadiation", {0, 0}}, {grp, "Times", {0, 10}}});
       },
       1,
       {"Heat-exchange value out of range: 5 at entry 2", "chan_mp.h5", "property CloudCover",
        "Values must be finite and within 0 to 1"}},
      {"cloud cover below 0",
       [&grp](const std::string& f) {
         bndtest::write_h5(f, {{grp, "AirTemp", {15}}, {grp, "CloudCover", {-0.1f}}, {grp, "DewPoint", {12}},
                               {grp, "SolarRadiation", {0}}, {grp, "Times", {0}}});
       },
       1, {"Heat-exchange value out of range: -0.1 at entry 1", "chan_mp.h5", "property CloudCover"}},
      {"complete",
       [&grp](const std::string& f) {
         bndtest::write_h5(f, {{grp, "AirTemp", {15}}, {grp, "CloudCover", {0.5f}}, {grp, "DewPoint", {12}},
                               {grp, "SolarRadiation", {0}}, {grp, "Times", {0}}});
       },
       0, {}},
  };
  for (const MpCase& c : cases) {
    SCOPED_TRACE(c.what);
    Channel ch;
    c.write((ch.dir.path() / "chan_mp.h5").string());
    const auto r = ch.run("CALC_TEMPERATURE ON\nHEAT_IC 15\n");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    EXPECT_EQ(r.out.find("Unable to open file"), std::string::npos) << r.out;
  }
}

}  // namespace
