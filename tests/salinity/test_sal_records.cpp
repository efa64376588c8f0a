// Boundary records of salinity and temperature: one per open-boundary string, with the series
// read beside the string's boundary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../boundaries/bnd_h5_util.h"
#include "sal_test_util.h"

using namespace tqr;

namespace {

// Fixture that builds open-boundary strings by hand in the global g_bnd, without a card file or a
// grid. Each helper adds one string of its kind and fills it; the test then calls SAL_BC_INIT or
// HEAT_BC_INIT, which turns the strings present at that moment into records in g_sal or g_heat and
// reads their series. Strings and series files must therefore exist before the init call.
struct Records : saltest::ScalarTest {
  // A string of `n` cells (ids first, first + 1, ...) with open face 4 on each.
  template <class R>
  static void fill(R& s, const std::string& file, const std::string& path, int n, int first) {
    s.bidfile = file;
    s.bidpath = path;
    s.nbndcells = n;
    s.cells.resize(n, 0);
    s.faces.resize(n, 4);
    for (int j = 1; j <= n; ++j) s.cells(j) = first + j - 1;
  }
  void flux(const std::string& file, const std::string& path, int n, int first) {
    // Allocation comes first because it advances nqstr, which then indexes the string just added;
    // filling before it would overwrite the previous one.
    FLUX_ALLOC();
    fill(g_bnd.q_str(g_bnd.nqstr), file, path, n, first);
  }
  void tidal(const std::string& file, const std::string& path, int n, int first) {
    TIDAL_ALLOC();
    fill(g_bnd.th_str(g_bnd.nthstr), file, path, n, first);
  }
  void single(const std::string& file, const std::string& path, int n, int first) {
    SINGLEWSE_ALLOC();
    fill(g_bnd.h_str(g_bnd.nhstr), file, path, n, first);
  }
  static std::vector<float> series(const Array1<float>& a) { return std::vector<float>(a.begin(), a.end()); }
};

TEST_F(Records, FluxAndTidalStringsReadNumberedSeriesBesideTheirFiles) {
  std::filesystem::create_directories(dir.path() / "tide");
  dir.write("bay.bid", "");
  dir.write("tide/mouth.bid", "");
  dir.write("bay_sal_1.xys", saltest::xys({{0, 30}, {10, 31}}));
  dir.write("bay_sal_2.xys", saltest::xys({{0, 5}, {5, 6}, {10, 7}}));
  dir.write("tide/mouth_sal_3.xys", saltest::xys({{0, 34}, {24, 35}}));
  // If the series were looked for in the wrong folder under the bay stem, record 3 would hold -1
  // instead of 34 and 35.
  dir.write("bay_sal_3.xys", saltest::xys({{0, -1}, {1, -1}}));  // not beside the tidal string
  flux(folder + "bay.bid", "", 2, 10);
  flux(folder + "bay.bid", "", 1, 20);
  tidal(folder + "tide/mouth.bid", "", 3, 30);
  g_sal.saltrans = true;
  SAL_BC_INIT();
  ASSERT_EQ(g_sal.nsalstr, 3);
  EXPECT_EQ(series(g_sal.salstr(1).salcurv), (std::vector<float>{30, 31}));
  EXPECT_EQ(series(g_sal.salstr(2).times), (std::vector<float>{0, 5, 10}));
  EXPECT_EQ(series(g_sal.salstr(2).salcurv), (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(series(g_sal.salstr(3).salcurv), (std::vector<float>{34, 35}));
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(g_sal.salstr(r).inc, 1);
    // With several points init leaves the boundary value at 0; only a single-point series is put
    // into salbnd at once.
    EXPECT_EQ(g_sal.salstr(r).salbnd, 0.0f);
  }
  EXPECT_EQ(g_sal.salstr(2).ntimes, 3);
  EXPECT_EQ(g_sal.salstr(3).nbndcells, 3);
  // Ids start at 30 and indices at 1, so the third cell is 30 + 3 - 1 = 32.
  EXPECT_EQ(g_sal.salstr(3).cells(3), 32);
  EXPECT_EQ(g_sal.salstr(3).faces(2), 4);
}

// Strings noted in card order (a tidal string, then a flux string, then a level string) take
// the records and the series numbers in that order; a string the card pass did not note follows
// in kind order. Each record keeps its entry in the kind-ordered list of every string.
TEST_F(Records, NotedStringsTakeTheirRecordsInCardOrder) {
  dir.write("bay.bid", "");
  dir.write("bay_sal_1.xys", saltest::xys({{0, 35}}));
  dir.write("bay_sal_2.xys", saltest::xys({{0, 0}}));
  dir.write("bay_sal_3.xys", saltest::xys({{0, 20}}));
  dir.write("bay_sal_4.xys", saltest::xys({{0, 10}}));
  tidal(folder + "bay.bid", "", 1, 30);
  // Called after each new string, since the order of these calls is what preserves the card order
  // across kinds.
  SAL_NOTE_BND_STRINGS();
  flux(folder + "bay.bid", "", 1, 10);
  SAL_NOTE_BND_STRINGS();
  SAL_NOTE_BND_STRINGS();  // nothing new: nothing noted twice
  single(folder + "bay.bid", "", 1, 40);
  SAL_NOTE_BND_STRINGS();
  flux(folder + "bay.bid", "", 1, 20);  // not noted
  // The fourth string is missing from the list, yet it still gets a record below.
  ASSERT_EQ(g_sal.bndorder.size(), 3u);
  SAL_BC_INIT();
  ASSERT_EQ(g_sal.nsalstr, 4);
  // The kind-ordered list is flux 10, flux 20, tidal 30, level 40, as entries 1 to 4. Records
  // follow the notes instead: tidal 30 (entry 3), flux 10 (entry 1), level 40 (entry 4), then the
  // unnoted flux 20 (entry 2).
  const int first_cell[] = {30, 10, 40, 20}, entry[] = {3, 1, 4, 2};
  const float value[] = {35, 0, 20, 10};
  for (int r = 1; r <= 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(g_sal.salstr(r).cells(1), first_cell[r - 1]);
    EXPECT_EQ(g_sal.salstr(r).salbnd, value[r - 1]);
    EXPECT_EQ(g_sal.salstr(r).ibndstr, entry[r - 1]);
    // The lookup takes the entry in kind order, not the record number: entry 3 leads to record 1.
    EXPECT_EQ(SAL_RECORD_OF_STRING(entry[r - 1]), &g_sal.salstr(r));
  }
  // Only four strings exist, so entry 5 has no record and the lookup returns null.
  EXPECT_EQ(SAL_RECORD_OF_STRING(5), nullptr);
}

TEST_F(Records, ModelDataStringTakesARecordNumberToo) {
  dir.write("bay.bid", "");
  bndtest::write_h5(folder + "bay.h5", {{"Boundaries/River", "Sal_Times", {0, 12}},
                                        {"Boundaries/River", "Salinity", {1, 2}},
                                        {"Boundaries/River", "Temp_Times", {0, 6, 12}},
                                        {"Boundaries/River", "Temperature", {14, 15, 16}}});
  // Numbered 2 although it is the only .xys file here: the string before it reads its series from
  // the .h5 group but still uses up number 1.
  dir.write("bay_sal_2.xys", saltest::xys({{0, 33}, {6, 34}}));
  flux(folder + "bay.h5", "Boundaries/River", 2, 1);
  single(folder + "bay.bid", "", 2, 7);
  SAL_BC_INIT();
  ASSERT_EQ(g_sal.nsalstr, 2);
  EXPECT_EQ(series(g_sal.salstr(1).times), (std::vector<float>{0, 12}));
  EXPECT_EQ(series(g_sal.salstr(1).salcurv), (std::vector<float>{1, 2}));
  EXPECT_EQ(series(g_sal.salstr(2).salcurv), (std::vector<float>{33, 34}));

  // Temperature reads model-data groups only: with only the first string it builds its record.
  g_bnd.nhstr = 0;
  HEAT_BC_INIT();
  ASSERT_EQ(g_heat.nheatstr, 1);
  EXPECT_EQ(series(g_heat.heatstr(1).heatcurv), (std::vector<float>{14, 15, 16}));
  EXPECT_EQ(g_heat.heatstr(1).nbndcells, 2);
}

// A single point becomes a constant whatever its time: ntimes is 0 and salbnd takes the value
// during init, for the point at time 3 just as for the one at 0.
TEST_F(Records, ShortSeriesAreConstants) {
  dir.write("bay.bid", "");
  dir.write("bay_sal_1.xys", saltest::xys({{0, 31.0f}}));
  dir.write("bay_sal_2.xys", saltest::xys({{3, 28.5f}}));
  flux(folder + "bay.bid", "", 1, 1);
  flux(folder + "bay.bid", "", 1, 2);
  SAL_BC_INIT();
  ASSERT_EQ(g_sal.nsalstr, 2);
  EXPECT_EQ(g_sal.salstr(1).ntimes, 0);
  EXPECT_EQ(g_sal.salstr(1).salbnd, 31.0f);
  EXPECT_EQ(g_sal.salstr(2).ntimes, 0);
  EXPECT_EQ(g_sal.salstr(2).salbnd, 28.5f);
  // Evaluating far past both points must leave the constants untouched.
  g_time.timehrs = 50.0f;
  BNDSALEVAL();
  EXPECT_EQ(g_sal.salstr(1).salbnd, 31.0f);
  EXPECT_EQ(g_sal.salstr(2).salbnd, 28.5f);
  // A series file without a point gives no value: it stops, rather than holding 0.
  dir.write("bay_sal_1.xys", saltest::xys({}));
  // Both strings are still in g_bnd, so a second init reads the rewritten file for record 1.
  const std::string out = tqrtest::stop_text([] { SAL_BC_INIT(); });
  EXPECT_NE(out.find("bay_sal_1.xys"), std::string::npos) << out;
  EXPECT_NE(out.find("  Line 1: the series holds 0 points; at least one is needed"), std::string::npos) << out;
}

TEST_F(Records, NoOpenBoundaryNoRecordAndBlockRecordsAreDropped) {
  SAL_BC_INIT();
  EXPECT_EQ(g_sal.nsalstr, 0);
  EXPECT_EQ(g_sal.salstr.size(), 0);

  // Reading the block creates a record at once; with no open-boundary string in g_bnd, init then
  // drops it and warns exactly once.
  cards("SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT 20\nEND\n");
  ASSERT_EQ(g_sal.nsalstr, 1);
  const std::string out = tqrtest::capture_stdout([] { SAL_BC_INIT(); });
  EXPECT_EQ(g_sal.nsalstr, 0);
  EXPECT_EQ(tqrtest::count_of(out, "WARNING"), 1u) << out;
  EXPECT_NE(out.find("Salinity boundary blocks of the card file have no effect"), std::string::npos) << out;
}

TEST_F(Records, StringsWhoseSeriesCannotBeFoundStop) {
  struct Case {
    const char* what;
    // Takes the fixture as an argument so that the string is added when the case runs, after g_bnd
    // has been reset, and not while the table is built.
    std::function<void(Records&)> strings;
    // Selects HEAT_BC_INIT instead of SAL_BC_INIT.
    bool heat;
    // Must appear in the stop message in this order.
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"extension in capitals (BID)", [](Records& t) { t.flux(t.folder + "bay.BID", "", 1, 1); }, false,
       {"Problem determining the salinity boundary conditions", "Boundary string 1, CELLSTRING \"bay.BID\" (flux string)",
        "bay.BID"}},
      {"extension in capitals (H5)", [](Records& t) { t.tidal(t.folder + "bay.H5", "Boundaries/River", 1, 1); },
       false,
       {"Problem determining the salinity boundary conditions",
        "Boundary string 1, CELLSTRING \"bay.H5\" Boundaries/River (tidal string)"}},
      {"group without Sal_Times", [](Records& t) { t.flux(t.folder + "bay.h5", "Boundaries/Sea", 1, 1); }, false,
       {"Salinity must be specified at multi-wse boundary conditions", "Boundaries/Sea", "Sal_Times"}},
      {"Salinity shorter than Sal_Times", [](Records& t) { t.flux(t.folder + "bay.h5", "Boundaries/Short", 1, 1); },
       false, {"Salinity must be specified at multi-wse boundary conditions", "Boundaries/Short", "property Salinity"}},
      {"missing group", [](Records& t) { t.flux(t.folder + "bay.h5", "Boundaries/None", 1, 1); }, false,
       {"Salinity must be specified at multi-wse boundary conditions", "Boundaries/None"}},
      {"missing series file", [](Records& t) { t.flux(t.folder + "bay.bid", "", 1, 1); }, false,
       {"Could not find file", "bay_sal_1.xys"}},
      {"temperature on a .bid string", [](Records& t) { t.flux(t.folder + "bay.bid", "", 1, 1); }, true,
       {"Heat must be specified at multi-wse boundary conditions", "bay.bid"}},
      {"temperature on a group without Temp_Times",
       [](Records& t) { t.flux(t.folder + "bay.h5", "Boundaries/Sea", 1, 1); }, true,
       {"Heat must be specified at multi-wse boundary conditions", "Temp_Times"}},
  };
  dir.write("bay.bid", "");
  // The file exists under this name, so the stop comes from the capital extension and not from a
  // missing file.
  dir.write("bay.BID", "");
  // River is complete for salinity. Sea has only Times, which serves both the salinity and the
  // temperature case, and Short has three times but two values. Boundaries/None is left out on
  // purpose for the missing group.
  bndtest::write_h5(folder + "bay.h5", {{"Boundaries/River", "Sal_Times", {0, 12}},
                                        {"Boundaries/River", "Salinity", {1, 2}},
                                        {"Boundaries/Sea", "Times", {0, 12}},
                                        {"Boundaries/Short", "Sal_Times", {0, 12, 24}},
                                        {"Boundaries/Short", "Salinity", {1, 2}}});
  // The copy holds a valid River group, which leaves the spelling of the extension as the only
  // reason to stop.
  std::filesystem::copy_file(dir.path() / "bay.h5", dir.path() / "bay.H5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the strings of the previous case, so each case's string is number 1, as the expected
    // texts and bay_sal_1.xys require.
    g_bnd = BND_DEF{};
    c.strings(*this);
    const std::string out = tqrtest::stop_text([&] { c.heat ? HEAT_BC_INIT() : SAL_BC_INIT(); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.texts)) << out;
  }
}

}  // namespace
