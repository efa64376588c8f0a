// Hot-start file writing: when files are due, which file each write goes to, what a file holds,
// and that it reads back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "hot_fixture.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "utilities/text.h"

using namespace tqr;
using hottest::HotCase;
namespace fs = std::filesystem;

namespace {

// The flow step of these runs is scripted: the level rises by 1 mm per minute everywhere.
void rising() {
  const float level = 0.001f * g_time.timesec / 60.0f;
  for (long i = 1; i <= g_flow.p.size(); ++i) {
    g_flow.eta(i) = level;
    g_flow.p(i) = g_flow.grav * level;
  }
}

// The names of the datasets under "Datasets" of a model-data file, and their step times.
struct Content {
  std::vector<std::string> names;
  std::vector<std::vector<double>> times;
};

Content content(const std::string& file) {
  Content c;
  VqStatus st = 0;
  VqId f = -1;
  VQ_OPEN_FILE(file, true, f, st);
  EXPECT_GE(st, 0) << file;
  if (st < 0) return c;
  for (const char* name : {"Water_Pressure", "Water_Elevation", "Current_Velocity", "Depth", "Salinity"}) {
    VqId g = -1;
    VQ_OPEN_GROUP(f, std::string("Datasets/") + name, g, st);
    if (st < 0) continue;
    int nt = 0;
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    std::vector<double> t(static_cast<size_t>(std::max(nt, 0)));
    if (nt > 0) VQ_GET_DATASET_TIMES(g, nt, t.data(), st);
    c.names.push_back(name);
    c.times.push_back(t);
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
  return c;
}

using tqrtest::count_of;

const std::vector<std::string> kFlowDatasets = {"Water_Pressure", "Water_Elevation", "Current_Velocity"};

TEST_F(HotCase, RecurringFilesAlternateAndHoldOneStepEach) {
  g_flow_imp_test_hook = rising;
  const std::string out =
      run("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 3 hrs\nAUTO_HOT_START_INTERVAL 1 hrs\n", nullptr, true);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"\n\n Writing AutoHotStart_1 File at:        1.0000 hrs\n",
            "\n\n Writing AutoHotStart_2 File at:        2.0000 hrs\n",
            "\n\n Writing AutoHotStart_1 File at:        3.0000 hrs\n"}))
      << out;
  EXPECT_EQ(count_of(out, "Writing "), 3u);
  const Content one = content("AutoHotStart_1.h5"), two = content("AutoHotStart_2.h5");
  EXPECT_EQ(one.names, kFlowDatasets);
  EXPECT_EQ(two.names, kFlowDatasets);
  for (const auto& t : one.times) EXPECT_EQ(t, std::vector<double>{3.0});
  for (const auto& t : two.times) EXPECT_EQ(t, std::vector<double>{2.0});
  // The level written is the one of that time (3 h: 180 mm).
  Array1<float> eta(g_geo.ncellsD, 0.0f);
  int nsteps = 0, status = 0;
  double reftime = 0.0;
  float time = 0.0f;
  READSCALLASTH5("AutoHotStart_1.h5", "Datasets/Water_Elevation", nsteps, eta, reftime, time, status, DatasetLayout::grid);
  EXPECT_NEAR(eta(5), 0.18f, 1e-5f);
  // Nothing is left under the temporary name.
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    EXPECT_EQ(e.path().string().find(".writing"), std::string::npos) << e.path();
}

// Recurring writes are due at every multiple of the interval on the run's clock, however the
// interval rounds in single precision.
TEST_F(HotCase, RecurringWritesMissNoMultipleOfTheInterval) {
  struct Case {
    const char* cards;
    size_t writes;
    const char* last;  // the last write's time
  };
  const Case cases[] = {
      {"HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 12 hrs\nAUTO_HOT_START_INTERVAL 10 min\n", 72, "12.0000 hrs"},
      {"HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 3 hrs\nAUTO_HOT_START_INTERVAL 0.1 hrs\n", 30, "3.0000 hrs"},
      {"HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 2 hrs\nAUTO_HOT_START_INTERVAL 7 min\n", 17, "1.9833 hrs"},
  };
  for (const Case& c : cases) {
    g_flow_imp_test_hook = rising;
    const std::string out = run(c.cards, nullptr, true);
    EXPECT_EQ(count_of(out, "Writing AutoHotStart_"), c.writes) << c.cards;
    const size_t at = out.rfind("Writing AutoHotStart_");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(out.find(c.last, at), std::string::npos) << out.substr(at, 80);
  }
}

// A run's defaults start the recurring files at the first: run twice in one process, a run whose
// writes ended on the second file writes alike the second time.
TEST_F(HotCase, EachRunStartsItsRecurringFilesAtTheFirst) {
  const char* cards = "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 3 hrs\nAUTO_HOT_START_INTERVAL 1 hrs\n";
  for (int pass = 1; pass <= 2; ++pass) {
    g_flow_imp_test_hook = rising;
    const std::string out = run(cards, nullptr, true);
    EXPECT_TRUE(tqrtest::contains_in_order(out, {" Writing AutoHotStart_1 File at:        1.0000 hrs\n",
                                                 " Writing AutoHotStart_2 File at:        2.0000 hrs\n",
                                                 " Writing AutoHotStart_1 File at:        3.0000 hrs\n"}))
        << "pass " << pass << "\n" << out;
    EXPECT_EQ(count_of(out, "Writing AutoHotStart_"), 3u) << "pass " << pass;
    EXPECT_EQ(content("AutoHotStart_1.h5").times[0], std::vector<double>{3.0}) << "pass " << pass;
    EXPECT_EQ(content("AutoHotStart_2.h5").times[0], std::vector<double>{2.0}) << "pass " << pass;
  }
}

TEST_F(HotCase, SingleWriteAdvancesTheAlternationAndOffStepTimesWriteAtTheNextStep) {
  g_flow_imp_test_hook = rising;
  std::string out = run(
      "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 3 hrs\nAUTO_HOT_START_INTERVAL 1 hrs\nHOT_START_TIME 2.5 hrs\n",
      nullptr, true);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" Writing AutoHotStart_1 File at:        1.0000 hrs\n",
                                               " Writing AutoHotStart_2 File at:        2.0000 hrs\n",
                                               " Writing Single Hotstart File at:           2.5000 hrs\n",
                                               " Writing AutoHotStart_2 File at:        3.0000 hrs\n"}))
      << out;
  EXPECT_EQ(content("AutoHotStart_2.h5").times[0], std::vector<double>{3.0});
  EXPECT_EQ(content("AutoHotStart_1.h5").times[0], std::vector<double>{1.0});
  EXPECT_EQ(content("SingleHotStart.h5").times[0], std::vector<double>{2.5});

  // A single time that no step hits (steps of 72 s around 0.51 h land on 0.50 and 0.52 h) is
  // written at the first step after it, once; a recurring interval of 0 writes nothing; the cold
  // start removed the earlier files.
  out = run("HYDRO_TIMESTEP 72 sec\nSIMULATION_DURATION 1 hrs\nAUTO_HOT_START_INTERVAL 0 hrs\nHOT_START_TIME 0.51 hrs\n",
            nullptr, true);
  EXPECT_EQ(count_of(out, "Writing "), 1u) << out;
  EXPECT_NE(out.find(" Writing Single Hotstart File at:           0.5200 hrs\n"), std::string::npos) << out;
  EXPECT_EQ(content("SingleHotStart.h5").times[0], std::vector<double>{static_cast<double>(0.52f)});
  EXPECT_FALSE(fs::exists("AutoHotStart_1.h5"));
  EXPECT_FALSE(fs::exists("AutoHotStart_2.h5"));
}

TEST_F(HotCase, AsciiFormWritesTheDatasetSetAndNoModelDataFile) {
  g_flow_imp_test_hook = rising;
  fs::create_directories("ASCII_HotStart");
  std::ofstream("ASCII_HotStart/InitialCondition.sup") << "SUPER\n";  // left by an earlier hot start
  const std::string out = run(
      "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 2 hrs\nOUTPUT_FILE_TYPE ASCII\nAUTO_HOT_START_INTERVAL 1 hrs\n"
      "HOT_START_TIME 1 hrs\n",
      nullptr, true);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" Writing Single Hotstart File at:           1.0000 hrs\n",
                                               " Writing Recurring Hotstart File at:        1.0000 hrs\n",
                                               " Writing Recurring Hotstart File at:        2.0000 hrs\n"}))
      << out;
  EXPECT_FALSE(fs::exists("SingleHotStart.h5"));
  EXPECT_FALSE(fs::exists("AutoHotStart_1.h5"));
  EXPECT_FALSE(fs::exists("AutoHotStart_2.h5"));
  EXPECT_FALSE(fs::exists("ASCII_HotStart/InitialCondition.sup"));  // a cold start drops it
  // Each super file lists its datasets once, after its two header lines: the primary fields
  // with the velocity's grid-axis components, then the step state (a flux and a face viscosity
  // per face slot, the cell viscosity, a face pressure and depth per face slot, the four velocity
  // and two pressure gradients, the bed drag and bed-stress velocity, the bed shear stress, shear
  // velocity and roughness length), then the kept
  // pressure-correction preconditioner (rule state with the first solve's steps after its build,
  // wet flags, diagonal, a coefficient per face
  // slot), then the step counter, the clock and step-size control (three parts of double values)
  // the water the dry cells keep and the film of the cells that started dry. The single set, written once, lies in the first of its
  // two folders.
  const std::vector<std::string> single = tqrtest::read_lines("ASCII_HotStart/SingleHotStart.sup");
  const int nf = g_geo.nfacemax;
  const std::string set = "DATA    \"ASCII_HotStart/SingleHotStart_1/SingleHotStart_";
  ASSERT_EQ(single.size(), 8u + 4u * nf + 1u + 11u + 7u + nf + 2u + 3u + 3u);  // + the dummy cells' viscosities
  EXPECT_EQ(std::vector<std::string>(single.begin(), single.begin() + 8),
            (std::vector<std::string>{"SUPER", "SCAT2D  \"ASCII_HotStart/SingleHotStart.xy\"", set + "p.dat\"",
                                      set + "eta.dat\"", set + "vel.dat\"", set + "vel-u.dat\"",
                                      set + "vel-v.dat\"", set + "wet.dat\""}));
  EXPECT_EQ(single[8], set + "Flux1.dat\"");
  EXPECT_EQ(single[8 + nf], set + "vis.dat\"");
  EXPECT_EQ(single[8 + 2 * nf], set + "visk" + std::to_string(nf) + ".dat\"");
  // The dummy cells' viscosities, in datasets of the active cells' length.
  EXPECT_EQ(single[9 + 2 * nf], set + "dummy-eddy_viscosity_1.dat\"");
  EXPECT_EQ(single[11 + 2 * nf], set + "face-p1.dat\"");
  EXPECT_EQ(single[10 + 4 * nf], set + "face-h" + std::to_string(nf) + ".dat\"");
  EXPECT_EQ(single[11 + 4 * nf], set + "grad-ux.dat\"");
  EXPECT_EQ(single[18 + 4 * nf], set + "fric-vel.dat\"");
  // The bed shear of the last friction evaluation.
  EXPECT_EQ(single[19 + 4 * nf], set + "fric-taub.dat\"");
  EXPECT_EQ(single[20 + 4 * nf], set + "fric-ustar.dat\"");
  EXPECT_EQ(single[21 + 4 * nf], set + "fric-rough.dat\"");
  EXPECT_EQ(single[22 + 4 * nf], set + "precond1-built.dat\"");
  EXPECT_EQ(single[single.size() - 7], set + "precond1-coef" + std::to_string(nf) + ".dat\"");
  EXPECT_EQ(single[single.size() - 6], set + "ntime.dat\"");
  for (int p = 1; p <= 3; ++p)
    EXPECT_EQ(single[single.size() - 6 + p], set + "time-step-state-part" + std::to_string(p) + ".dat\"");
  EXPECT_EQ(single[single.size() - 2], set + "held-depth.dat\"");
  EXPECT_EQ(single.back(), set + "film-depth.dat\"");
  EXPECT_FALSE(fs::exists("ASCII_HotStart/SingleHotStart_2"));
  EXPECT_TRUE(fs::exists("ASCII_HotStart/AutoHotStart.xy"));
  // The recurring sets of 1 h and 2 h went to the two folders in turn; the super file lists the
  // last one only, whose files hold that time only.
  const std::vector<std::string> recurring = tqrtest::read_lines("ASCII_HotStart/AutoHotStart.sup");
  ASSERT_EQ(recurring.size(), single.size());
  for (size_t k = 2; k < recurring.size(); ++k)
    EXPECT_EQ(recurring[k].rfind("DATA    \"ASCII_HotStart/AutoHotStart_2/AutoHotStart_", 0), 0u) << recurring[k];
  const std::string eta = tqrtest::read_file("ASCII_HotStart/AutoHotStart_2/AutoHotStart_eta.dat");
  EXPECT_EQ(count_of(eta, "\nTS "), 1u);
  EXPECT_NE(eta.find("TS 0       2.0000\n"), std::string::npos) << eta;
  EXPECT_NE(tqrtest::read_file("ASCII_HotStart/AutoHotStart_1/AutoHotStart_eta.dat").find("TS 0       1.0000\n"),
            std::string::npos);
  for (const auto& e : fs::directory_iterator("ASCII_HotStart"))
    EXPECT_EQ(e.path().string().find("_writing"), std::string::npos) << e.path();
}

// A model-data hot-start file reads back bit for bit.
TEST_F(HotCase, ModelDataHotStartFileReadsBackExactly) {
  run("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n", nullptr, true, false);
  FLOW_DEF& f = g_flow;
  const long n = g_geo.ncells;
  for (long i = 1; i <= g_geo.ncellsD; ++i) {
    f.p(i) = f.grav * (0.1f + 1.0e-3f * std::sin(static_cast<float>(i)));
    f.eta(i) = f.p(i) * f.gravinv + 1.0e-7f * i;  // not quite p/g: both must be kept as written
    f.u(i) = 0.3f * std::cos(1.7f * i);
    f.v(i) = -0.2f * std::sin(0.3f * i);
    for (int k = 1; k <= f.flux.extent(1); ++k) {
      f.flux(k, i) = 0.01f * std::sin(0.7f * i + k);
      f.visk(k, i) = 1.0e-3f * (1.0f + 0.1f * k) + 1.0e-6f * i;
    }
    f.vis(i) = 2.0e-3f + 1.0e-7f * i;
  }
  g_time.timehrs = 6.25f;
  const FLOW_DEF before = f;
  tqrtest::capture_stdout([] { HOT_WRITE_VOQA("x.h5", "Datasets/"); });
  for (long i = 1; i <= g_geo.ncellsD; ++i) f.p(i) = f.eta(i) = f.u(i) = f.v(i) = 0.0f;
  f.flux.fill(0.0f);
  f.visk.fill(0.0f);
  f.vis.fill(0.0f);
  g_hot.icfile = "x.h5";
  g_hot.icpath = "Datasets/";
  g_hot.ictime = -999.0f;
  const std::string out = tqrtest::capture_stdout(HOT_READ);
  for (long i = 1; i <= n; ++i) {
    ASSERT_EQ(f.p(i), before.p(i)) << i;
    ASSERT_EQ(f.eta(i), before.eta(i)) << i;
    ASSERT_EQ(f.u(i), before.u(i)) << i;
    ASSERT_EQ(f.v(i), before.v(i)) << i;
    for (int k = 1; k <= f.flux.extent(1); ++k) ASSERT_EQ(f.flux(k, i), before.flux(k, i)) << i;
  }
  // The viscosities are put back after the start-up has computed its own.
  EXPECT_TRUE(g_hot.icvisk);
  g_hot.coldstart = false;
  HOT_RESTORE_STEP_STATE();
  for (long i = 1; i <= n; ++i) {
    ASSERT_EQ(f.vis(i), before.vis(i)) << i;
    for (int k = 1; k <= f.visk.extent(1); ++k) ASSERT_EQ(f.visk(k, i), before.visk(k, i)) << i;
  }
  EXPECT_EQ(g_hot.ictime, 6.25f);
  EXPECT_TRUE(g_hot.icwse && g_hot.icpres && g_hot.icvel && g_hot.icflux);
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(HotCase, ModelDataHotStartFileHoldsTheSedimentOfEveryClassAndLayer) {
  run("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n", nullptr, true, false);
  const long nD = g_geo.ncellsD, n = g_geo.ncells;
  SED_DEF& s = g_sed;
  s.sedtrans = true;
  s.nsed = 2;
  s.nlay = 2;
  s.Ctk.resize(nD, 2, 0.0f);
  s.db.resize(nD, 2, 0.0f);
  s.pbk.resize(2);
  for (int l = 1; l <= 2; ++l) s.pbk(l).resize(nD, 2, 0.0f);
  for (long i = 1; i <= nD; ++i) {
    g_geo.zb(i) = -1.0f - 0.1f * i;
    for (int k = 1; k <= 2; ++k) {
      s.Ctk(i, k) = 0.001f * k * i;
      for (int l = 1; l <= 2; ++l) s.pbk(l)(i, k) = 0.1f * k + 0.01f * l;
    }
    for (int l = 1; l <= 2; ++l) s.db(i, l) = 0.2f * l + 0.001f * i;
  }
  g_time.timehrs = 2.0f;
  tqrtest::capture_stdout([] { HOT_WRITE_VOQA("sed.h5", "Datasets/"); });
  // Each dataset's cell 3, as written: depth, class columns, layer thicknesses, fractions.
  const struct {
    const char* name;
    float value;
  } cases[] = {{"Depth", 1.3f},
               {"Concentration_01", 0.003f},
               {"Concentration_02", 0.006f},
               {"Thickness (1)", 0.203f},
               {"Thickness (2)", 0.403f},
               {"Fraction_01 (1)", 0.11f},
               {"Fraction_02 (1)", 0.21f},
               {"Fraction_01 (2)", 0.12f},
               {"Fraction_02 (2)", 0.22f}};
  for (const auto& c : cases) {
    Array1<float> v(nD, -1.0f);
    int nsteps = 0, status = 0;
    double reftime = 0.0;
    float time = 0.0f;
    READSCALLASTH5("sed.h5", std::string("Datasets/") + c.name, nsteps, v, reftime, time, status, DatasetLayout::grid);
    ASSERT_GE(status, 0) << c.name;
    EXPECT_EQ(nsteps, 1) << c.name;
    EXPECT_FLOAT_EQ(time, 2.0f) << c.name;
    ASSERT_GE(n, 3);
    EXPECT_NEAR(v(3), c.value, 1e-6f) << c.name;
  }
}

}  // namespace
