// Debug dumps: the datasets of the debug file, one time step per dump, model fields untouched,
// the ASCII form on polygonal grids, and a diverging step of a real run leaving its dump.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../flow/wetdry_test_util.h"
#include "../main/tel_fixture.h"
#include "io/ascii_datasets.h"
#include "io/ascii_solutions.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

// Dumps the flow state with WRITE_DEBUG and WRITE_DEBUG_SUP and compares the files with the global
// arrays they came from. The DebugDump tests build a small state by hand, dump it, and read the
// last time step back through dumped, which returns a Steps record. The DivergingRun tests run the
// whole model instead, with a hook around FLOW_IMP that makes chosen steps diverge, and read the
// dump left behind. Both fixtures work on program-wide globals, so they keep copies and put them
// back after each test.
struct Steps {
  int status = -1, nsteps = 0;
  float last = -1.0f;
  Array1<float> x, y;
};

// The last time step of a debug dataset (vectors: both components).
Steps dumped(const std::string& file, const std::string& name, bool vector = false) {
  // Both arrays start as zeros, and a scalar read is handed only x, so y then stays zero. Zeros
  // look like data, which is why callers check status before they compare values.
  Steps s;
  s.x.resize(g_geo.ncellsD, 0.0f);
  s.y.resize(g_geo.ncellsD, 0.0f);
  double reftime = 0.0;
  // The group is the simulation label with _diag added, so this path fits only runs labelled
  // Simulation, the label SetUp gives the hand-built cases.
  const std::string path = "Simulation_diag/" + name;
  if (vector)
    READVECLASTH5(file, path, s.nsteps, s.x, s.y, reftime, s.last, s.status, DatasetLayout::grid);
  else
    READSCALLASTH5(file, path, s.nsteps, s.x, reftime, s.last, s.status, DatasetLayout::grid);
  return s;
}

struct DebugDump : wdtest::FlowStateTest {
  // These initializers run when the fixture is constructed, before SetUp, so they hold the globals
  // as they were before SetUp or a test body changed them.
  OUT_DEF saved_out = g_out;
  SED_DEF saved_sed = g_sed;
  MET_DEF saved_met = g_met;
  DIAG_DEF saved_diag = g_diag;
  std::string file;
  void SetUp() override {
    file = (dir.path() / "case_diag.h5").string();
    g_out.diagh5file = file;
    g_out.simlabel = "Simulation";
    g_out.asciiout = false;
  }
  void TearDown() override {
    // The flow path is set by ascii_folder and is not part of the saved copies, so it is cleared
    // by hand.
    g_run.flowpath.clear();
    g_out = saved_out;
    g_sed = saved_sed;
    g_met = saved_met;
    g_diag = saved_diag;
    FlowStateTest::TearDown();
  }
  // Every field of the dump holds values that differ from cell to cell; cell 2 is dry.
  void distinct_state() {
    uniform(4, 3, 10.0f, 2.0f);
    FLOW_DEF& f = g_flow;
    const long n = g_geo.ncellsD;
    float k = 1.0f;
    // The whole part of a value tells the field and the decimals tell the cell: eta at cell 3 is
    // 1.03 and p at cell 3 is 2.03. A dataset written from the wrong array or shifted by a cell
    // therefore cannot match. This holds while n stays below 100, since 0.01 * 100 would reach the
    // next field's range.
    for (Array1<float>* a : fields()) {
      // Only arrays that are too short are resized; the loop below needs cells 1 to n in each of
      // them.
      if (a->size() < n) a->resize(n, 0.0f);
      for (long i = 1; i <= n; ++i) (*a)(i) = k + 0.01f * static_cast<float>(i);
      k += 1.0f;
    }
    for (long i = 1; i <= n; ++i) f.iwet(i) = i == 2 ? 0 : 1;
  }
  // The ASCII solution folder with its super file; returns the file prefix.
  std::string ascii_folder() const {
    // The ASCII writers find their folder through these globals, so they are set before the folder
    // is used. The super file must exist under the same prefix, because the ASCII test later
    // checks that a dump leaves it as it was.
    g_run.flowpath = dir.str() + "/";
    g_run.casename = "case";
    fs::create_directory(dir.path() / "ASCII_Solutions");
    const std::string prefix = (dir.path() / "ASCII_Solutions" / "case").string();
    WRITE_SUP_FILE(prefix);
    return prefix;
  }
  static std::vector<Array1<float>*> fields() {
    // The pointers lead to the live globals, so calling this before and after a dump gives the
    // same arrays in the same order. The bed elevation comes last and gets the values 20.01, 20.02
    // and so on. The wet flags are integers and are compared separately.
    FLOW_DEF& f = g_flow;
    return {&f.eta, &f.p, &f.h, &f.u, &f.v, &f.uv, &f.vis, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.dpx,
            &f.dpy, &f.pp, &f.dppx, &f.dppy, &f.rsu, &f.rsv, &f.rsp, &g_geo.zb};
  }
};

// Two dumps at different times must give two steps in every dataset, with the later time last.
// Values are then checked cell by cell, including which datasets blank the dry cell and which keep
// its value.
TEST_F(DebugDump, FlowDatasetsOneStepPerDumpWithTheirCellChoices) {
  distinct_state();
  const FLOW_DEF& f = g_flow;
  g_time.timehrs = 0.5f;
  WRITE_DEBUG();
  g_time.timehrs = 0.75f;
  WRITE_DEBUG();

  struct Expect {
    const char* name;
    const Array1<float>* values;  // nullptr: checked below
    bool wet;                     // the dry cell holds -999
  };
  // These datasets hold the model array unchanged apart from the dry cell. Gradients of velocity,
  // the speed and the viscosity are blanked there; depth, pressure terms and residuals are not.
  const std::vector<Expect> plain = {
      {"Total_Depth_Debug", &f.h, false},     {"dux_Debug", &f.dux, true},
      {"duy_Debug", &f.duy, true},            {"dvx_Debug", &f.dvx, true},
      {"dvy_Debug", &f.dvy, true},            {"Current_Magnitude_Debug", &f.uv, true},
      {"Eddy_Viscosity_Debug", &f.vis, true}, {"Pressure_Debug", &f.p, false},
      {"dpx_Debug", &f.dpx, false},           {"dpy_Debug", &f.dpy, false},
      {"Pressure_Correction_Debug", &f.pp, false}, {"dppx_Debug", &f.dppx, false},
      {"dppy_Debug", &f.dppy, false},         {"Vx_Norm_Res", &f.rsu, false},
      {"Vy_Norm_Res", &f.rsv, false},         {"Pres_Norm_Res", &f.rsp, false}};
  // The state was filled up to ncellsD, but the comparison stops at ncells.
  const long n = g_geo.ncells;
  for (const Expect& e : plain) {
    const Steps s = dumped(file, e.name);
    ASSERT_EQ(s.status, 0) << e.name;
    EXPECT_EQ(s.nsteps, 2) << e.name;
    EXPECT_FLOAT_EQ(s.last, 0.75f) << e.name;
    for (long i = 1; i <= n; ++i)
      EXPECT_FLOAT_EQ(s.x(i), e.wet && i == 2 ? -999.0f : (*e.values)(i)) << e.name << " " << i;
  }
  // These four are derived rather than copied, so each needs a check of its own.
  const Steps depth = dumped(file, "Depth_Debug"), wet = dumped(file, "Wet_Debug"),
              level = dumped(file, "Water_Elevation_Debug"),
              vel = dumped(file, "Current_Velocity_Debug", true);
  for (const Steps* s : {&depth, &wet, &level, &vel}) {
    ASSERT_EQ(s->status, 0);
    EXPECT_EQ(s->nsteps, 2);
  }
  // Depth is the bed elevation with its sign turned and is kept at the dry cell, where it reads
  // -20.02. Water level is pressure times gravinv, and both it and the velocity are blanked at
  // cell 2.
  for (long i = 1; i <= n; ++i) {
    EXPECT_FLOAT_EQ(depth.x(i), -g_geo.zb(i)) << i;
    EXPECT_EQ(wet.x(i), i == 2 ? 0.0f : 1.0f) << i;
    EXPECT_FLOAT_EQ(level.x(i), i == 2 ? -999.0f : f.p(i) * f.gravinv) << i;
    EXPECT_FLOAT_EQ(vel.x(i), i == 2 ? -999.0f : f.u(i)) << i;
    EXPECT_FLOAT_EQ(vel.y(i), i == 2 ? -999.0f : f.v(i)) << i;
  }
  // The processes that are off leave no datasets.
  for (const char* name : {"Concentration_Debug", "Wave_Height_Debug", "Wind_Stress_Debug"})
    EXPECT_EQ(dumped(file, name).status, -2) << name;
}

TEST_F(DebugDump, SedimentWaveAndWindDatasetsWhenTheirProcessesAreOn) {
  distinct_state();
  const long n = g_geo.ncellsD;
  SED_DEF& sd = g_sed;
  sd.sedtrans = true;
  sd.singlesize = false;
  sd.Ct.resize(n, 0.3f);
  sd.Ctstar.resize(n, 0.4f);
  sd.qtx.resize(n, -0.05f);
  sd.qty.resize(n, 0.02f);
  sd.alphat.resize(n, 0.7f);
  sd.btk.resize(n, 2, 0.0f);
  sd.d50.resize(n, 0.0002f);
  // Only the first size class of btk is dumped: with 1.5 in column 1 and 9 in column 2, the
  // dataset must read 1.5.
  for (long i = 1; i <= n; ++i) sd.btk(i, 1) = 1.5f, sd.btk(i, 2) = 9.0f;
  g_run.waveon = true;
  WAVE_DEF& w = g_wave;
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.wunitx, &w.wunity, &w.wavestrx, &w.wavestry})
    a->resize(n, 0.0f);
  // The height vector is height times unit direction: 2 * 0.6 = 1.2 and 2 * 0.8 = 1.6. The
  // stresses 3 and -4 give the magnitude 5.
  w.Whgt.fill(2.0f), w.Wper.fill(8.0f), w.wunitx.fill(0.6f), w.wunity.fill(0.8f);
  w.wavestrx.fill(3.0f), w.wavestry.fill(-4.0f);
  g_met.windcurveon = true;
  g_met.tauwindconstx = 0.25f;
  g_met.tauwindconsty = -0.5f;
  g_time.timehrs = 1.0f;
  WRITE_DEBUG();

  struct Value {
    const char* name;
    float wet_value;  // every wet cell
    bool all;         // written at the dry cell too
  };
  // The inputs are uniform over the grid, so cell 1 can stand for the wet cells and cell 2 shows
  // the treatment of a dry one. Diameters come out multiplied by 1000, so 0.0002 is written as
  // 0.2, and they are kept at the dry cell.
  for (const Value& v : std::vector<Value>{{"Concentration_Debug", 0.3f, false},
                                           {"Capacity_Debug", 0.4f, false},
                                           {"alphat_Debug", 0.7f, false},
                                           {"Beta_t_Debug", 1.5f, false},
                                           {"D50", 0.2f, true},
                                           {"D35", 0.2f, true},  // one size class: d50
                                           {"D90", 0.2f, true},
                                           {"Wave_Height_Debug", 2.0f, false},
                                           {"Wave_Period_Debug", 8.0f, false},
                                           {"Wave_Rad_Str_Mag_Debug", 5.0f, false}}) {
    const Steps s = dumped(file, v.name);
    ASSERT_EQ(s.status, 0) << v.name;
    EXPECT_EQ(s.nsteps, 1);
    EXPECT_FLOAT_EQ(s.x(1), v.wet_value) << v.name;
    EXPECT_FLOAT_EQ(s.x(2), v.all ? v.wet_value : -999.0f) << v.name;
  }
  struct Vec {
    const char* name;
    float x, y;
  };
  for (const Vec& v : std::vector<Vec>{{"Total_Sediment_Transport_Debug", -0.05f, 0.02f},
                                       {"Wave_Height_Vecs", 1.2f, 1.6f},
                                       {"Wave_Rad_Stress_Debug", 3.0f, -4.0f},
                                       {"Wind_Stress_Debug", 0.25f, -0.5f}}) {
    const Steps s = dumped(file, v.name, true);
    ASSERT_EQ(s.status, 0) << v.name;
    EXPECT_FLOAT_EQ(s.x(1), v.x) << v.name;
    EXPECT_FLOAT_EQ(s.y(1), v.y) << v.name;
    EXPECT_FLOAT_EQ(s.x(2), -999.0f) << v.name;
  }
  // A single grain size: no diameters; the EXNER model: no capacity.
  fs::remove(file);
  // The file had to go first: datasets of the earlier dump would still be found in it and hide
  // that the new dump leaves them out.
  sd.singlesize = true;
  sd.sedmodel = 3;
  WRITE_DEBUG();
  for (const char* name : {"D50", "D35", "D90", "Capacity_Debug"}) EXPECT_EQ(dumped(file, name).status, -2) << name;
  // Beta_t_Debug is still there, so the missing datasets above are not due to the sediment part
  // being skipped as a whole.
  EXPECT_EQ(dumped(file, "Beta_t_Debug").status, 0);
}

// Fields are compared as raw bytes from before and after both kinds of dump, so a change undone
// only approximately would show as well.
TEST_F(DebugDump, ChangesNoModelField) {
  distinct_state();
  g_flow.p(3) = std::numeric_limits<float>::quiet_NaN();  // a diverged step's values
  g_sed.sedtrans = true;
  g_sed.singlesize = false;
  // Diameters are written in other units than they are stored in, so a conversion done in place
  // would show up in this array.
  g_sed.d50.resize(g_geo.ncellsD, 0.0003f);
  g_met.windcurveon = true;
  std::vector<std::vector<unsigned char>> before;
  // A NaN is unequal to itself, so comparing floats would report the unchanged cell 3 as
  // different; equal bytes are the right test. An empty array gives an empty vector without
  // calling memcpy.
  auto bytes = [](const Array1<float>& a) {
    std::vector<unsigned char> b(static_cast<size_t>(a.size()) * sizeof(float));
    if (!b.empty()) std::memcpy(b.data(), a.data(), b.size());
    return b;
  };
  for (Array1<float>* a : fields()) before.push_back(bytes(*a));
  before.push_back(bytes(g_sed.d50));
  const Array1<int> iwet = g_flow.iwet;
  ascii_folder();
  WRITE_DEBUG();
  WRITE_DEBUG_SUP();
  size_t k = 0;
  // The order matches the loop that filled before. The index has already moved on when a message
  // is printed, so the field number shown counts from 1.
  for (Array1<float>* a : fields()) EXPECT_EQ(bytes(*a), before[k++]) << "field " << k;
  // After the loop k points at the entry added last, the diameters.
  EXPECT_EQ(bytes(g_sed.d50), before[k]);
  for (long i = 1; i <= g_geo.ncellsD; ++i) ASSERT_EQ(g_flow.iwet(i), iwet(i));
}

TEST_F(DebugDump, AsciiFilesOnlyOnPolygonalGridsWithAsciiOutput) {
  distinct_state();
  const std::string prefix = ascii_folder();
  const fs::path folder = dir.path() / "ASCII_Solutions";
  g_out.asciiout = true;
  WRITE_DEBUG();  // Cartesian grid: model-data file only
  EXPECT_TRUE(fs::exists(file));
  // The single entry is the super file made by ascii_folder, so the dump added nothing here
  // although ASCII output is on.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);

  g_time.timehrs = 0.5f;
  // Called directly, since WRITE_DEBUG does not write ASCII files on this Cartesian grid.
  WRITE_DEBUG_SUP();
  const std::vector<std::string> labels = {"pres", "dpx", "dpy", "pp",  "depth", "totdepth",
                                           "vis",  "vel", "rsu", "rsv", "rsp"};
  // The dump has files and a super file of its own on the solution's scatter points; the
  // solution's super file and dataset files are left as they were.
  const std::string solsup = tqrtest::read_file(prefix + "_sol.sup");
  EXPECT_EQ(solsup.find("DATA"), std::string::npos) << solsup;
  const std::string sup = tqrtest::read_file(prefix + "_debug_sol.sup");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // super file begins with these two lines.
  EXPECT_EQ(sup.rfind("SUPER\nSCAT2D    \"" + prefix + ".xy\"\n", 0), 0u) << sup;
  for (const std::string& l : labels) {
    EXPECT_FALSE(fs::exists(folder / ("case_" + l + ".dat"))) << l;
    const std::string name = "case_debug_" + l + ".dat";
    EXPECT_TRUE(fs::exists(folder / name)) << name;
    // First and last occurrence being equal means the name is listed at most once. It also holds
    // when the name is absent, which the next check rules out.
    EXPECT_EQ(sup.find(name), sup.rfind(name)) << name;
    EXPECT_NE(sup.find(name), std::string::npos) << name;
  }
  // The bed depth and the total depth each have a file of their own, one step each.
  int ns = 0, nv = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT((folder / "case_debug_depth.dat").string(), ns, scal, nv, vec);
  // Stopping here on a wrong count keeps scal[0] from being read out of an empty vector.
  ASSERT_EQ(ns, 1);
  EXPECT_EQ(scal[0].name, "Depth_Debug");
  EXPECT_EQ(scal[0].nts, 1);
  EXPECT_FLOAT_EQ(scal[0].values(1, 1), -g_geo.zb(1));
  READ_DAT((folder / "case_debug_totdepth.dat").string(), ns, scal, nv, vec);
  ASSERT_EQ(ns, 1);
  EXPECT_EQ(scal[0].name, "Total_Depth_Debug");
  EXPECT_FLOAT_EQ(scal[0].values(1, 1), g_flow.h(1));
}

TEST_F(DebugDump, UnwritableDebugFileStopsNamingIt) {
  distinct_state();
  fs::create_directory(file);  // a folder where the file should go
  const std::string out = tqrtest::stop_text(WRITE_DEBUG);
  EXPECT_NE(out.find("Could not create scalar dataset:"), std::string::npos) << out;
  EXPECT_NE(out.find("case_diag.h5"), std::string::npos) << out;
}

// ---------------------------------------------------------------- a diverging run

struct DivergingRun : tqrtest::FlowRunTest {
  OUT_DEF saved_out = g_out;
  void TearDown() override {
    g_out = saved_out;
    FlowRunTest::TearDown();
  }
};

// Steps 3 and 10 start from a velocity that is not a number in one cell; the real step then
// runs (a repeated attempt starts again from the previous time level).
void provoke_divergence() {
  // The hook is taken out so that FLOW_IMP runs the real step instead of coming back here, and put
  // in again afterwards for the next step. If FLOW_IMP throws, it stays out.
  g_flow_imp_test_hook = nullptr;
  if (g_time.ntime == 3 || g_time.ntime == 10) g_flow.u(5) = std::numeric_limits<float>::quiet_NaN();
  FLOW_IMP();
  g_flow_imp_test_hook = provoke_divergence;
}

TEST_F(DivergingRun, DivergedStepLeavesItsFieldsInTheDebugFile) {
  // Plain text stands where the debug file goes, so the run must replace it rather than add a step
  // to it.
  dir.write("case_diag.h5", "an earlier run's dump\n");
  g_flow_imp_test_hook = provoke_divergence;
  // With a fixed time step the diverged step cannot be repeated with a shorter one, so the run
  // stops.
  EXPECT_THROW(run_case(tqrtest::run_cards("0.5") + "VARIABLE_TIMESTEP OFF\n"), StopRequest);
  const std::string diag = tqrtest::read_file("TQR_DIAG.txt");
  EXPECT_NE(diag.find("Model is divergent"), std::string::npos) << diag;
  const Steps level = dumped("case_diag.h5", "Water_Elevation_Debug");
  ASSERT_EQ(level.status, 0);
  EXPECT_EQ(level.nsteps, 1);
  EXPECT_FLOAT_EQ(level.last, 3.0f / 60.0f);  // the third one-minute step
  // The fields left in memory by the stop are the reference. EXPECT_FLOAT_EQ fails on NaN, so the
  // pressure must still be a number in the wet cells.
  for (long i = 1; i <= g_geo.ncells; ++i)
    EXPECT_FLOAT_EQ(level.x(i), g_flow.iwet(i) == 1 ? g_flow.p(i) * g_flow.gravinv : -999.0f) << i;
  const Steps vel = dumped("case_diag.h5", "Current_Velocity_Debug", true);
  ASSERT_EQ(vel.status, 0);
  EXPECT_EQ(vel.nsteps, 1);
}

}  // namespace

namespace {

// With the time step free to change, the run survives both provoked steps, and each leaves one
// dump.
TEST_F(DivergingRun, EveryRepeatedStepLeavesOneDumpInCallOrder) {
  g_flow_imp_test_hook = provoke_divergence;
  const std::string out = run_case(tqrtest::run_cards("0.5"));
  EXPECT_EQ(out.find("Model is divergent"), std::string::npos);
  const Steps level = dumped("case_diag.h5", "Water_Elevation_Debug");
  ASSERT_EQ(level.status, 0);
  EXPECT_EQ(level.nsteps, 2);
  Array1<float> v(g_geo.ncellsD, 0.0f);
  float first = -1.0f;
  int status = -1;
  READSCALSTEPH5("case_diag.h5", "Simulation_diag/Water_Elevation_Debug", 1, first, v, status, DatasetLayout::grid);
  EXPECT_FLOAT_EQ(first, 3.0f / 60.0f);
  EXPECT_GT(level.last, first);
  // Once a step has been halved, the step count runs ahead of the minutes, so the tenth step ends
  // before minute 10.
  EXPECT_LT(level.last, 10.0f / 60.0f);  // the tenth step, after a halved one
  EXPECT_DOUBLE_EQ(g_time.timesec8, 1800.0);  // the run went on to its end
}

}  // namespace
