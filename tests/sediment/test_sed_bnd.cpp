// Sediment boundaries, hard bottom and the sediment balance on small hand-built states: the rate
// series read from model-data groups, the ghost-cell inflow values, the ghost bed copy, the hard
// bottom from a depth dataset and the balance table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "sediment/sediment.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

// Three boundary cells in a row, each with one open face (face 1) towards its ghost cell 3 + i,
// 100 m2 and 10 m of face each, 2 m deep at 0.5 m/s, all inflowing at 1 m3/s; one open string
// holds all three. Module records are put back afterwards.
struct SedBnd : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  fs::path old_cwd = fs::current_path();
  SED_DEF saved_sed = g_sed;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  BND_DEF saved_bnd = g_bnd;
  RUN_DEF saved_run = g_run;
  DIAG_DEF saved_diag = g_diag;

  void SetUp() override {
    fs::current_path(dir.path());
    g_diag.dgfile = "TQR_DIAG.txt";
    g_run.flowpath = "";
    GEO_DEF& g = g_geo;
    g.ncells = 3;
    g.ncellsD = 6;
    g.ncellsfull = 3;
    g.nfacemax = 1;
    g.ncface.resize(6, 1);
    g.cell2cell.resize(1, 6, 0);
    g.ds.resize(1, 6, 10.0f);
    g.areap.resize(6, 100.0f);
    g.zb.resize(6, -2.0f);
    g.cell2full.resize(3, 0);
    g.full2cell.resize(3, 0);
    for (int i = 1; i <= 3; ++i) {
      g.cell2cell(1, i) = 3 + i;
      g.cell2full(i) = g.full2cell(i) = i;
    }
    FLOW_DEF& f = g_flow;
    f.iwet.resize(6, 1);
    f.iwet1 = f.iwet;
    f.h.resize(6, 2.0f);
    f.h1 = f.h;
    f.h2 = f.h;
    f.uv.resize(6, 0.5f);
    f.flux.resize(1, 6, -1.0f);
    g_time.timehrs = 2.5f;
    g_time.ramp = 1.0f;
    g_time.dtime = 10.0f;
    g_time.ntsch = 1;
    BND_DEF& b = g_bnd;
    b.nqstr = b.nthstr = b.nhstr = b.nmhstr = 0;
    b.nbndstr = 1;
    b.bnd_str = Array1<BND_TYPE>(1);
    b.bnd_str(1).nbndcells = 3;
    b.bnd_str(1).cells.resize(3, 0);
    b.bnd_str(1).faces.resize(3, 1);
    for (int j = 1; j <= 3; ++j) b.bnd_str(1).cells(j) = j;
    SED_DEFAULT();
    classes(1);
  }
  void TearDown() override {
    diag_file().close();
    fs::current_path(old_cwd);
    g_sed = saved_sed;
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_time = saved_time;
    g_bnd = saved_bnd;
    g_run = saved_run;
    g_diag = saved_diag;
  }
  // n classes with equal mixing-layer fractions; capacities 2 kg/m3 per class in the cells.
  static void classes(int n) {
    SED_DEF& s = g_sed;
    s.nsed = n;
    s.singlesize = n == 1;
    s.pbk = Array1<Array2<float>>(1);
    s.pbk(1).resize(6, n, 1.0f / static_cast<float>(n));
    if (n > 1) s.pbk1 = s.pbk(1);
    s.CtstarP.resize(6, n, 2.0f);
    s.Ctkstar.resize(6, n, 2.0f / static_cast<float>(n));
    for (int i = 4; i <= 6; ++i)
      for (int k = 1; k <= n; ++k) s.CtstarP(i, k) = s.Ctkstar(i, k) = -7.0f;  // untouched mark
  }
  // A flux record over the three cells with the given series (a total series when `val` has one
  // column).
  static void record(const std::vector<float>& times, const std::vector<std::vector<float>>& val) {
    SED_DEF& s = g_sed;
    s.seddriver = Array1<SED_DRIVER>(1);
    SED_DRIVER& r = s.seddriver(1);
    r.nbndcells = 3;
    r.cells = g_bnd.bnd_str(1).cells;
    r.faces = g_bnd.bnd_str(1).faces;
    r.ntimes = static_cast<int>(times.size());
    r.times.resize(r.ntimes, 0.0f);
    r.val.resize(r.ntimes, s.nsed, 0.0f);
    r.itype = val.size() == 1 ? 1 : 2;
    for (int t = 1; t <= r.ntimes; ++t) {
      r.times(t) = times[size_t(t - 1)];
      for (size_t k = 0; k < val.size(); ++k) r.val(t, int(k) + 1) = val[k][size_t(t - 1)];
    }
    s.nseddriver = 1;
    s.nsedbnd = 1;
    s.sedflux.resize(1, s.nsed, 0.0f);
  }
  // The numbers after `label` in the last line that holds it.
  static std::vector<double> numbers_after(const std::string& text, const std::string& label) {
    const size_t at = text.rfind(label);
    std::vector<double> v;
    if (at == std::string::npos) return v;
    std::istringstream in(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
    for (double x; in >> x;) v.push_back(x);
    return v;
  }
};

// ---- Inflow condition on every open string ----

TEST_F(SedBnd, InflowConditionSetsOnlyInflowingGhosts) {
  struct Case {
    const char* what;
    int iinflowbc;
    float fac, qt;
    std::vector<float> flux;
    std::vector<float> ghost;  // expected CtstarP of ghosts 4..6 (-7 untouched)
  };
  const std::vector<Case> cases = {
      {"capacity, loading 0.5", 1, 0.5f, 0.0f, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}},
      {"clear water", 1, 0.0f, 0.0f, {-1.0f, -1.0f, -1.0f}, {0.0f, 0.0f, 0.0f}},
      {"zero and outflowing faces are no inflow", 1, 0.5f, 0.0f, {0.0f, 1.0f, -1.0f}, {-7.0f, -7.0f, 1.0f}},
      // 1 kg/s over 4 m3/s entering: 0.25 kg/m3 whatever the face.
      {"given rate", 2, 1.0f, 1.0f, {-1.0f, -1.0f, -2.0f}, {0.25f, 0.25f, 0.25f}},
      {"given rate, nothing enters", 2, 1.0f, 1.0f, {0.0f, 1.0f, 0.0f}, {-7.0f, -7.0f, -7.0f}},
  };
  for (const Case& c : cases) {
    SetUp();
    SED_DEF& s = g_sed;
    s.iinflowbc = c.iinflowbc;
    s.inflowfac = c.fac;
    s.qtinflow = c.qt;
    for (int i = 1; i <= 3; ++i) g_flow.flux(1, i) = c.flux[size_t(i - 1)];
    tqrtest::capture_stdout([] { SEDBND_EVAL(); });
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(s.CtstarP(3 + i, 1), c.ghost[size_t(i - 1)]) << c.what << ", ghost of cell " << i;
      EXPECT_FLOAT_EQ(s.CtstarP(i, 1), 2.0f) << c.what;
    }
  }
}

// A dry cell flowing in gets the given-rate concentration but carries no discharge into it.
TEST_F(SedBnd, GivenRateSpreadsOverTheWetInflow) {
  SED_DEF& s = g_sed;
  s.iinflowbc = 2;
  s.qtinflow = 3.0f;
  g_flow.iwet(2) = 0;
  tqrtest::capture_stdout([] { SEDBND_EVAL(); });
  for (int i = 4; i <= 6; ++i) EXPECT_FLOAT_EQ(s.CtstarP(i, 1), 1.5f) << i;
}

// ---- Rate series ----

TEST_F(SedBnd, TotalSeriesGivesTheInterpolatedRateAndCarriesIt) {
  SED_DEF& s = g_sed;
  record({1.0f, 3.0f}, {{10.0f, 30.0f}});
  const std::string out = tqrtest::capture_stdout([] { SEDBND_EVAL(); });
  const auto spec = numbers_after(out, "Specified Total Inflow Sediment Transport Rate: ");
  const auto calc = numbers_after(out, "Calculated Total Inflow Sediment Transport Rate: ");
  ASSERT_EQ(spec.size(), 1u) << out;
  ASSERT_EQ(calc.size(), 1u) << out;
  EXPECT_NEAR(spec[0], 25.0, 1e-4);
  EXPECT_NEAR(calc[0], 25.0, 1e-4);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Specified", " kg/sec\n", "Calculated", " kg/sec\n"})) << out;
  EXPECT_EQ(s.seddriver(1).inc, 1);
  // h uv L = 2 x 0.5 x 30 m3/s carries 25 kg/s.
  for (int i = 4; i <= 6; ++i) {
    EXPECT_NEAR(s.Ctkstar(i, 1), 25.0f / 30.0f, 1e-5f);
    EXPECT_NEAR(s.CtstarP(i, 1), 25.0f / 30.0f, 1e-5f);
  }
  EXPECT_NEAR(s.sedflux(1, 1), 25.0f, 1e-4f);
  // The diagnostic file has both lines too.
  diag_file().close();
  const std::string diag = tqrtest::read_file("TQR_DIAG.txt");
  EXPECT_TRUE(tqrtest::contains_in_order(diag, {"Specified Total Inflow", "Calculated Total Inflow"}));
}

TEST_F(SedBnd, SeriesTimesRampAndLoading) {
  struct Case {
    const char* what;
    float t, ramp, fac;
    std::vector<float> times, rates;
    float spec;
  };
  const std::vector<Case> cases = {
      {"on a series time", 3.0f, 1.0f, 1.0f, {1.0f, 3.0f, 5.0f}, {10.0f, 30.0f, 50.0f}, 30.0f},
      {"during the ramp", 2.5f, 0.25f, 1.0f, {1.0f, 3.0f}, {10.0f, 30.0f}, 6.25f},
      {"loading factor", 2.5f, 1.0f, 0.5f, {1.0f, 3.0f}, {10.0f, 30.0f}, 12.5f},
      {"clear water", 2.5f, 1.0f, 0.0f, {1.0f, 3.0f}, {10.0f, 30.0f}, 0.0f},
      {"before the first time", 0.5f, 1.0f, 1.0f, {1.0f, 3.0f}, {10.0f, 30.0f}, 10.0f},
      {"after the last time", 9.0f, 1.0f, 1.0f, {1.0f, 3.0f}, {10.0f, 30.0f}, 30.0f},
      {"one time", 2.0f, 1.0f, 1.0f, {1.0f}, {7.0f}, 7.0f},
      {"two equal times", 2.0f, 1.0f, 1.0f, {1.0f, 2.0f, 2.0f, 4.0f}, {10.0f, 20.0f, 40.0f, 60.0f}, 40.0f},
  };
  for (const Case& c : cases) {
    SetUp();
    g_time.timehrs = c.t;
    g_time.ramp = c.ramp;
    g_sed.inflowfac = c.fac;
    record(c.times, {c.rates});
    const std::string out = tqrtest::capture_stdout([] { SEDBND_EVAL(); });
    const auto spec = numbers_after(out, "Specified Total Inflow Sediment Transport Rate: ");
    const auto calc = numbers_after(out, "Calculated Total Inflow Sediment Transport Rate: ");
    ASSERT_EQ(spec.size(), 1u) << c.what << "\n" << out;
    ASSERT_EQ(calc.size(), 1u) << c.what << "\n" << out;
    EXPECT_NEAR(spec[0], c.spec, 1e-4 * (1.0 + c.spec)) << c.what;
    EXPECT_NEAR(calc[0], c.spec, 1e-4 * (1.0 + c.spec)) << c.what;
  }
}

// Class series: the calculated rate equals the specified one whether the string is wholly or
// partly wet and inflowing; an outflowing cell's ghost takes the cell's own capacities.
TEST_F(SedBnd, ClassSeriesOverPartlyInflowingStrings) {
  for (int variant = 0; variant < 3; ++variant) {
    SetUp();
    classes(2);
    SED_DEF& s = g_sed;
    record({0.0f, 10.0f}, {{4.0f, 4.0f}, {2.0f, 2.0f}});
    if (variant >= 1) g_flow.flux(1, 2) = 0.5f;  // cell 2 flows out
    if (variant == 2) g_flow.iwet(3) = 0;        // cell 3 dry
    const std::string out = tqrtest::capture_stdout([] { SEDBND_EVAL(); });
    const auto spec = numbers_after(out, "Specified Total Inflow Sediment Transport Rate: ");
    const auto calc = numbers_after(out, "Calculated Total Inflow Sediment Transport Rate: ");
    ASSERT_EQ(spec.size(), 1u);
    ASSERT_EQ(calc.size(), 1u);
    EXPECT_NEAR(spec[0], 6.0, 1e-5) << variant;
    EXPECT_NEAR(calc[0], 6.0, 1e-4) << variant;
    if (variant >= 1) {
      EXPECT_FLOAT_EQ(s.CtstarP(5, 1), 2.0f);
      EXPECT_FLOAT_EQ(s.Ctkstar(5, 2), 1.0f);
    }
    if (variant == 2) {
      EXPECT_FLOAT_EQ(s.Ctkstar(6, 1), -7.0f);  // a dry cell is left alone
    }
    // Fraction 0.5 in the cells: the ghost capacity gives the concentration back.
    EXPECT_NEAR(s.CtstarP(4, 1) * 0.5f, s.Ctkstar(4, 1), 1e-6f);
  }
}

// Standing water at the boundary: a positive rate gives the concentration limit, not a division
// by zero; a record whose cells are all outflowing carries nothing.
TEST_F(SedBnd, NoDischargeAndNoInflow) {
  SED_DEF& s = g_sed;
  record({1.0f, 3.0f}, {{10.0f, 30.0f}});
  g_flow.uv.fill(0.0f);
  std::string out = tqrtest::capture_stdout([] { SEDBND_EVAL(); });
  for (int i = 4; i <= 6; ++i) {
    EXPECT_EQ(s.Ctkstar(i, 1), s.cmax);
    EXPECT_TRUE(std::isfinite(s.CtstarP(i, 1)));
  }
  EXPECT_NEAR(numbers_after(out, "Calculated Total Inflow Sediment Transport Rate: ").at(0), 0.0, 1e-9);

  SetUp();
  record({1.0f, 3.0f}, {{10.0f, 30.0f}});
  g_flow.flux.fill(1.0f);
  out = tqrtest::capture_stdout([] { SEDBND_EVAL(); });
  EXPECT_NEAR(numbers_after(out, "Specified Total Inflow Sediment Transport Rate: ").at(0), 25.0, 1e-4);
  EXPECT_NEAR(numbers_after(out, "Calculated Total Inflow Sediment Transport Rate: ").at(0), 0.0, 1e-9);
}

TEST_F(SedBnd, GhostBedCopyTouchesOnlyGhosts) {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  s.dzb.resize(6, 0.0f);
  for (int i = 1; i <= 3; ++i) {
    s.dzb(i) = 0.01f * i;
    g.zb(i) = -1.0f - i;
  }
  // Cell 3 is not on the string: its ghost keeps its values.
  g_bnd.bnd_str(1).nbndcells = 2;
  BNDZB();
  EXPECT_EQ(s.dzb(4), 0.01f);
  EXPECT_EQ(s.dzb(5), 0.02f);
  EXPECT_EQ(s.dzb(6), 0.0f);
  EXPECT_EQ(g.zb(4), -2.0f);
  EXPECT_EQ(g.zb(5), -3.0f);
  EXPECT_EQ(g.zb(6), -2.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(g.zb(i), -1.0f - i);
}

// ---- Reading the series ----

struct SedBndRead : SedBnd {
  // A flux string of each of the four kinds, defined in groups of one model-data file.
  void strings(const std::string& file) {
    BND_DEF& b = g_bnd;
    auto fill = [&](auto& arr, int& count, const std::string& path) {
      arr = std::remove_reference_t<decltype(arr)>(1);
      count = 1;
      arr(1).bidfile = file;
      arr(1).bidpath = path;
      arr(1).nbndcells = 1;
      arr(1).cells.resize(1, 1);
      arr(1).faces.resize(1, 1);
    };
    fill(b.q_str, b.nqstr, "Flux");
    fill(b.th_str, b.nthstr, "Tide");
    fill(b.h_str, b.nhstr, "Level");
    fill(b.mh_str, b.nmhstr, "Multi");
  }
};

TEST_F(SedBndRead, RecordsInKindOrderWithTheirSeries) {
  classes(3);
  const std::string f = (dir.path() / "bnd.h5").string();
  bndtest::write_h5(f, {{"Tide", "Sed_Times", {0.0f, 1.0f}},
                        {"Tide", "Sediment", {5.0f, 6.0f}},
                        {"Flux", "Sed_Times", {0.0f, 2.0f, 4.0f}},
                        {"Flux", "Sediment_1", {1.0f, 2.0f, 3.0f}},
                        {"Flux", "Sediment_2", {4.0f, 5.0f, 6.0f}},
                        {"Flux", "Sediment_3", {7.0f, 8.0f, 9.0f}},
                        {"Level", "Cells", {}, {1}},  // no series: not a sediment boundary
                        {"Multi", "Sed_Times", {3.0f}},
                        {"Multi", "Sediment", {2.0f}}});
  strings(f);
  g_bnd.th_str(1).cells(1) = 2;
  SEDBND_INIT();
  const SED_DEF& s = g_sed;
  ASSERT_EQ(s.nseddriver, 3);
  EXPECT_EQ(s.nsedbnd, 3);
  EXPECT_EQ(s.sedflux.extent(1), 3);
  EXPECT_EQ(s.sedflux.extent(2), 3);
  const SED_DRIVER& q = s.seddriver(1);
  EXPECT_EQ(q.itype, 2);
  EXPECT_EQ(q.ntimes, 3);
  EXPECT_EQ(q.inc, 0);
  EXPECT_EQ(q.times(3), 4.0f);
  EXPECT_EQ(q.val(2, 1), 2.0f);
  EXPECT_EQ(q.val(3, 3), 9.0f);
  const SED_DRIVER& t = s.seddriver(2);
  EXPECT_EQ(t.itype, 1);
  EXPECT_EQ(t.val(2, 1), 6.0f);
  EXPECT_EQ(t.cells(1), 2);  // cells come from the boundary record
  EXPECT_EQ(s.seddriver(3).ntimes, 1);
}

TEST_F(SedBndRead, BadSeriesStopTheRun) {
  struct Case {
    const char* what;
    std::vector<bndtest::H5Set> sets;
  };
  const std::vector<Case> cases = {
      {"a class missing",
       {{"Flux", "Sed_Times", {0.0f, 1.0f}}, {"Flux", "Sediment_1", {1.0f, 1.0f}}, {"Flux", "Sediment_2", {1.0f, 1.0f}}}},
      {"total of another length, no classes",
       {{"Flux", "Sed_Times", {0.0f, 1.0f}}, {"Flux", "Sediment", {1.0f, 1.0f, 1.0f}}}},
      {"a class of another length",
       {{"Flux", "Sed_Times", {0.0f, 1.0f}},
        {"Flux", "Sediment_1", {1.0f, 1.0f}},
        {"Flux", "Sediment_2", {1.0f}},
        {"Flux", "Sediment_3", {1.0f, 1.0f}}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SetUp();
    classes(3);
    const std::string f = (dir.path() / ("bad" + std::to_string(++n) + ".h5")).string();
    bndtest::write_h5(f, c.sets);
    strings(f);
    const std::string out = tqrtest::stop_text([] { SEDBND_INIT(); });
    EXPECT_NE(out.find("Invalid input format for sediment boundary condition"), std::string::npos) << c.what << out;
  }
  // A total series of the right length makes the classes unnecessary.
  SetUp();
  classes(3);
  const std::string f = (dir.path() / "good.h5").string();
  bndtest::write_h5(f, {{"Flux", "Sed_Times", {0.0f, 1.0f}}, {"Flux", "Sediment", {1.0f, 2.0f}},
                        {"Flux", "Sediment_1", {1.0f}}});
  strings(f);
  tqrtest::capture_stdout([] { SEDBND_INIT(); });
  EXPECT_EQ(g_sed.nseddriver, 1);
  EXPECT_EQ(g_sed.seddriver(1).itype, 1);
}

// Identity files that are not model-data files, or missing, carry no sediment data silently.
TEST_F(SedBndRead, OtherIdentityFilesAreSilent) {
  dir.write("bnd.bid", "1\n1\n1\n");
  dir.write("fake.h5", "not a model-data file\n");
  for (const std::string f : {"bnd.bid", "fake.h5", "missing.h5"}) {
    SetUp();
    strings((dir.path() / f).string());
    const std::string out = tqrtest::capture_stdout([] { SEDBND_INIT(); });
    EXPECT_EQ(g_sed.nseddriver, 0) << f;
    EXPECT_EQ(g_sed.sedflux.extent(1), 0) << f;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << f << out;
  }
}

TEST_F(SedBndRead, ListedFilesMustExist) {
  SED_DEF& s = g_sed;
  s.nsedflux = 1;
  s.sedfluxname = "nothere.h5";
  s.sedfluxpath = {"River"};
  std::string out = tqrtest::stop_text([] { SEDBND_INIT(); });
  EXPECT_NE(out.find("Could not find sediment boundary flux file: nothere.h5"), std::string::npos) << out;

  SetUp();
  g_sed.nsedsrc = 1;
  g_sed.sedsrcname = "src.h5";
  g_sed.sedsrcpath = {"Source"};
  out = tqrtest::stop_text([] { SEDBND_INIT(); });
  EXPECT_NE(out.find("Could not find sediment source file: src.h5"), std::string::npos) << out;
}

// Source strings are read and checked but kept apart from the flux records.
TEST_F(SedBndRead, SourceStringsDoNotRenumberFluxRecords) {
  classes(2);
  const std::string f = (dir.path() / "bnd.h5").string();
  bndtest::write_h5(f, {{"Flux", "Sed_Times", {0.0f, 1.0f}},
                        {"Flux", "Sediment", {1.0f, 2.0f}},
                        {"Source", "Sed_Times", {0.0f, 1.0f}},
                        {"Source", "Sediment_1", {1.0f, 2.0f}},
                        {"Source", "Sediment_2", {1.0f, 2.0f}},
                        {"Source", "Cells", {}, {2}},
                        {"Bad", "Sed_Times", {0.0f, 1.0f}},
                        {"Bad", "Sediment_1", {1.0f, 2.0f}}});
  strings(f);
  g_bnd.nthstr = g_bnd.nhstr = g_bnd.nmhstr = 0;
  SED_DEF& s = g_sed;
  s.nsedsrc = 1;
  s.sedsrcname = f;
  s.sedsrcpath = {"Source"};
  tqrtest::capture_stdout([] { SEDBND_INIT(); });
  ASSERT_EQ(s.nseddriver, 1);
  EXPECT_EQ(s.seddriver(1).itype, 1);
  ASSERT_EQ(s.sedsource.size(), 1);
  EXPECT_EQ(s.sedsource(1).itype, 4);
  EXPECT_EQ(s.nsedbnd, 2);
  EXPECT_EQ(s.sedflux.extent(1), 2);

  SetUp();
  classes(2);
  strings(f);
  g_bnd.nqstr = g_bnd.nthstr = g_bnd.nhstr = g_bnd.nmhstr = 0;
  g_sed.nsedsrc = 1;
  g_sed.sedsrcname = f;
  g_sed.sedsrcpath = {"Bad"};
  const std::string out = tqrtest::stop_text([] { SEDBND_INIT(); });
  EXPECT_NE(out.find("Invalid input format for sediment source"), std::string::npos) << out;
}

// ---- Hard bottom ----

struct HardBottom : SedBnd {
  // n active cells, bed at -3 m, identity full-grid map; the dataset as a text file.
  void grid(int n) {
    GEO_DEF& g = g_geo;
    g.ncells = g.ncellsD = g.ncellsfull = n;
    g.zb.resize(n, -3.0f);
    g.cell2full.resize(n, 0);
    g.full2cell.resize(n, 0);
    for (int i = 1; i <= n; ++i) g.cell2full(i) = g.full2cell(i) = i;
    g_sed.hardzb.resize(n, -999.0f);
    g_sed.hardbottom = true;
    g_sed.nhardbottom = 0;
  }
  std::string read(const std::vector<float>& v) {
    std::string t = std::to_string(v.size()) + " 1\n";
    for (float x : v) t += std::to_string(x) + "\n";
    g_sed.hbfile = dir.write("hb.txt", t);
    return tqrtest::capture_stdout([] { HARDBOTTOM_READ(); });
  }
};

TEST_F(HardBottom, DepthsBecomeElevationsNoHigherThanTheBed) {
  struct Case {
    const char* what;
    float depth;
    float hardzb;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"below the bed", 5.0f, -5.0f, false},
      {"above the bed", 2.0f, -3.0f, true},
      {"half a millimetre above", 2.9995f, -3.0f, false},
  };
  for (const Case& c : cases) {
    SetUp();
    grid(4);
    fs::remove("hb_warning.txt");
    const std::string out = read({c.depth, c.depth, c.depth, -999.0f});
    const SED_DEF& s = g_sed;
    EXPECT_TRUE(s.hardbottom) << c.what;
    ASSERT_EQ(s.nhardbottom, 3) << c.what;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(s.hardzb(i), c.hardzb, 1e-6f) << c.what;
      EXPECT_EQ(s.idhardbottom(i), i) << c.what;
      EXPECT_NEAR(s.hardzbcell(i), c.hardzb, 1e-6f) << c.what;
    }
    EXPECT_EQ(s.hardzb(4), -999.0f) << c.what;
    EXPECT_EQ(out.find("Specified hard bottom above bed elevation") != std::string::npos, c.warned) << c.what;
    EXPECT_EQ(fs::exists("hb_warning.txt"), c.warned) << c.what;
    if (c.warned) {
      EXPECT_TRUE(tqrtest::contains_in_order(out, {"Specified hard bottom above bed elevation for 3 cells.",
                                                   "Cell IDs written to file: \"hb_warning.txt\""}))
          << out;
      EXPECT_EQ(tqrtest::read_file("hb_warning.txt"), "1 2 3 \n");
    }
  }
}

TEST_F(HardBottom, ElevationDatasetIsFlippedAfterTenMatches) {
  for (int matches : {10, 11}) {
    SetUp();
    grid(12);
    std::vector<float> v(12, 5.0f);
    for (int i = 0; i < matches; ++i) v[size_t(i)] = -3.0f;  // equal to the bed
    v[11] = -999.0f;
    const std::string out = read(v);
    const bool flip = matches > 10;
    EXPECT_EQ(out.find("There are more than 10 instances where the hardbottom value is exactly inverted from the depth value.") !=
                  std::string::npos,
              flip);
    EXPECT_EQ(out.find("Flipping the sign of the hard bottom dataset.") != std::string::npos, flip);
    const SED_DEF& s = g_sed;
    if (flip) {
      // Matching cells sit on the bed; the no-data cell became 999 and lies at -999.
      EXPECT_EQ(s.nhardbottom, 12);
      EXPECT_NEAR(s.hardzb(1), -3.0f, 1e-6f);
      EXPECT_NEAR(s.hardzb(12), -999.0f, 1e-3f);
      EXPECT_EQ(s.hardzbcell(12), -999.0f);
    } else {
      // The values read as depths put the bed-level cells 3 m above the bed: lowered and warned.
      EXPECT_EQ(s.nhardbottom, 11);
      EXPECT_NEAR(s.hardzb(1), -3.0f, 1e-6f);
      EXPECT_NE(out.find("Specified hard bottom above bed elevation for 10 cells."), std::string::npos);
    }
  }
}

TEST_F(HardBottom, WarningFileHoldsFifteenIdsPerLine) {
  grid(20);
  g_geo.cell2full.resize(20, 0);
  for (int i = 1; i <= 20; ++i) g_geo.cell2full(i) = 100 + i;
  read(std::vector<float>(20, 1.0f));
  const auto lines = tqrtest::read_lines("hb_warning.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 ");
  EXPECT_EQ(lines[1], "116 117 118 119 120 ");
}

TEST_F(HardBottom, UnusableDatasetsTurnItOff) {
  grid(4);
  g_sed.hbfile = "hb.xyz";
  std::string out = tqrtest::capture_stdout([] { HARDBOTTOM_READ(); });
  EXPECT_FALSE(g_sed.hardbottom);
  EXPECT_EQ(g_sed.nhardbottom, 0);
  EXPECT_EQ(out, "");

  SetUp();
  grid(4);
  g_sed.hbfile = "hb.h5";
  g_sed.hbpath = "Datasets/";
  out = tqrtest::capture_stdout([] { HARDBOTTOM_READ(); });
  EXPECT_FALSE(g_sed.hardbottom);
  EXPECT_NE(out.find("Hard Bottom dataset not specified - turning off hardbottom"), std::string::npos);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(g_sed.hardzb(i), -999.0f);

  // Only no-data values: no hard-bottom cell, switched off without a message.
  SetUp();
  grid(4);
  out = read({-999.0f, -999.00005f, -999.0f, -999.0f});
  EXPECT_FALSE(g_sed.hardbottom);
  EXPECT_EQ(g_sed.nhardbottom, 0);
  EXPECT_EQ(out.find("WARNING"), std::string::npos);
}

// A model-data dataset is read the same way; one that does not fit the grid stops the run with
// the file and the path.
TEST_F(HardBottom, ModelDataDataset) {
  grid(4);
  const std::string file = (dir.path() / "hb.h5").string();
  Array1<float> v(4, 5.0f);
  WRITESCALH5(file, "Datasets/", "Hard", v, "m", 0.0f, 1, DatasetLayout::grid);
  g_sed.hbfile = file;
  g_sed.hbpath = "Datasets/Hard";
  tqrtest::capture_stdout([] { HARDBOTTOM_READ(); });
  EXPECT_EQ(g_sed.nhardbottom, 4);
  EXPECT_NEAR(g_sed.hardzb(2), -5.0f, 1e-6f);

  SetUp();
  grid(6);
  g_sed.hbfile = file;
  g_sed.hbpath = "Datasets/Hard";
  const std::string out = tqrtest::stop_text([] { HARDBOTTOM_READ(); });
  // A dataset shorter than the grid: the reader names it with both lengths.
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Dataset length does not match the grid", "  File: " + file,
                                               "  Path: Datasets/Hard",
                                               "  Expected 6 values (the grid's cells), found 4"}))
      << out;
}

// ---- Balance ----

struct Balance : SedBnd {
  // One class; every cell 100 m2 and 2 m deep, clear water, no bed change, no flow through the
  // string; solid fraction 0.5.
  void SetUp() override {
    SedBnd::SetUp();
    SED_DEF& s = g_sed;
    s.solidfrac = 0.5f;
    s.rhosed = 2650.0f;
    s.sedbalance = true;
    s.sedbalref = false;
    s.sedbalcum = Array1<SEDBAL_TYPE>();
    s.zb1 = g_geo.zb;
    s.dzb.resize(6, 0.0f);
    s.Ctk.resize(6, 1, 0.0f);
    s.Ctk1 = s.Ctk;
    s.btk.resize(6, 1, 1.0f);
    s.btk1 = s.btk;
    g_flow.flux.fill(0.0f);
  }
  // As the implicit step does: the efflux after its last solve, then the table.
  std::string run() {
    SED_BALANCE_START();
    SED_BALANCE_EFFLUX();
    return tqrtest::capture_stdout([] { SED_BALANCE(); });
  }
};

TEST_F(Balance, BedLossMatchesWaterColumnGainWithTheFactor) {
  struct Case {
    float morfac;
    double balance;
  };
  for (const Case& c : {Case{10.0f, 0.0}, Case{0.5f, -9.0}}) {
    SetUp();
    SED_DEF& s = g_sed;
    s.morfac = c.morfac;
    for (int i = 1; i <= 3; ++i) {
      s.dzb(i) = -10.0f / 150.0f;                     // 10 m3 of solids in all
      g_geo.zb(i) = s.zb1(i) + s.dzb(i);
      s.Ctk(i, 1) = 2650.0f / 600.0f;                 // 1/3 m3 of solids per cell
    }
    const std::string out = run();
    const SEDBAL_TYPE& e = s.sedbalcur(0);
    EXPECT_NEAR(e.bedchange, -10.0, 1e-4);
    EXPECT_NEAR(e.storage, 1.0, 1e-5);
    EXPECT_NEAR(e.balance, c.balance, 1e-4) << c.morfac;
    EXPECT_NEAR(s.sedbalnet(0).balance, c.balance, 1e-4) << c.morfac;
    const auto cur = numbers_after(out, " Current       ");
    ASSERT_EQ(cur.size(), 7u) << out;  // the last is the rounding booked to the bed
    EXPECT_EQ(cur[6], 0.0);            // one grain size books none
    EXPECT_NEAR(cur[0], 1.0, 1e-9);
    EXPECT_NEAR(cur[2], -10.0, 1e-9);
    EXPECT_NEAR(cur[3], 0.0, 1e-9);
  }
}

TEST_F(Balance, InflowIsNegativeEfflux) {
  SED_DEF& s = g_sed;
  g_flow.flux(1, 1) = -1.0f;  // 1 m3/s in through the first cell's face for 10 s
  s.Ctk(4, 1) = 265.0f;       // 0.1 m3 of solids per m3
  s.Ctk(1, 1) = 3.0f;
  g_flow.flux(1, 2) = 2.0f;   // out through the second at the cell's own concentration
  s.Ctk(2, 1) = 26.5f;
  run();
  EXPECT_NEAR(s.sedbalcur(0).efflux, -1.0 + 0.2, 1e-6);
  EXPECT_NEAR(s.sedbalcum(0).efflux, -0.8, 1e-6);
  run();
  EXPECT_NEAR(s.sedbalcum(0).efflux, -1.6, 1e-6);
}

TEST_F(Balance, TableLayoutOnConsoleThenDiagnosticFile) {
  SED_DEF& s = g_sed;
  const std::string out = run();
  // One blank, then each number in 9 columns; the last is the rounding booked to the bed.
  const std::string zeros = "  0.00E+00  0.00E+00  0.00E+00  0.00E+00  0.00E+00  0.00E+00  0.00E+00\n";
  const std::string table = " Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)\n"
                            "                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error, Rounding\n"
                            " Current       " + zeros + " Cumulative    " + zeros + " Net           " + zeros;
  EXPECT_EQ(out, table);
  diag_file().close();
  EXPECT_NE(tqrtest::read_file("TQR_DIAG.txt").find(table), std::string::npos);

  // Three classes: a row per class after each total row; a value like 1.23E+02.
  SetUp();
  classes(3);
  s.Ctk.resize(6, 3, 0.0f);
  s.Ctk1 = s.Ctk;
  s.btk.resize(6, 3, 1.0f);
  s.btk1 = s.btk;
  s.dzbk.resize(6, 3, 0.0f);
  s.dzbk(1, 2) = 2.46f;  // 123 m3 of solids
  const std::string out3 = run();
  EXPECT_TRUE(tqrtest::contains_in_order(
      out3, {"\n Current         0.00E+00  0.00E+00  0.00E+00  1.23E+02", "\n Current_01      0.00E+00",
             "\n Current_02      0.00E+00  0.00E+00  0.00E+00  1.23E+02", "\n Current_03    ",
             "\n Cumulative    ", "\n Cummulative_01", "\n Cummulative_02", "\n Cummulative_03",
             "\n Net           "}))
      << out3;
}

}  // namespace
