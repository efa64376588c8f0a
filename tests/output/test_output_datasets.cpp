// The model-data writer's branches for processes whose modules are not running yet (sediment,
// bed composition, waves and roller, wind and pressure): records filled by hand on a small grid,
// one write, datasets read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dredge/dredge.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/model_grid.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "output/dataset_reader.h"
#include "output/output.h"
#include "roller/roller.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

using namespace tqr;
using tqrtest::read_dataset;

namespace {

// Active cells 1..8 of the 3 x 3 grid (full cell 5 inactive), two dummy cells; active cell 2
// (full cell 2) is dry. Full-grid index of active cell i:
constexpr int kFull[9] = {0, 0, 1, 2, 3, 5, 6, 7, 8};

// Keeps copies of the global records from construction until TearDown. Tests call SetUp again to
// start a new case, which is sound because the copies are made by the member initialisers and not
// by SetUp, so the original state is still the one restored at the end.
struct WriterTest : ::testing::Test {
  tqrtest::TempDir dir;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  OUT_DEF saved_out = g_out;
  TIME_DEF saved_time = g_time;
  SED_DEF saved_sed = g_sed;
  SAL_DEF saved_sal = g_sal;
  MET_DEF saved_met = g_met;
  WAVE_DEF saved_wave = g_wave;
  STEER_DEF saved_steer = g_steer;
  ROL_DEF saved_rol = g_rol;
  DIAG_DEF saved_diag = g_diag;
  DREDGE_DEF saved_dredge = g_dredge;

  void SetUp() override {
    use_model_grid_3x3();
    // Set after the grid helper has run, since it changes one cell of the flow state on the 3 x 3
    // grid.
    g_flow.iwet(2) = 0;
    g_flow.nfsch = 0;
    g_out = OUT_DEF{};
    g_out.reftime = 2460376.75;
    g_sed = SED_DEF{};
    g_sal = SAL_DEF{};
    g_met = MET_DEF{};
    g_wave = WAVE_DEF{};
    g_rol = ROL_DEF{};
    g_diag.dgfile = (dir.path() / "TQR_DIAG.txt").string();
    g_time.timehrs = 0.0f;
    g_time.timesec8 = 0.0;
    g_time.dtime = 60.0f;
    INIT_CF_VAR_LIST();
  }
  void TearDown() override {
    // The diagnostics file lies in the temporary folder, so it is closed before its record is
    // replaced and before the folder goes away with the fixture.
    diag_file().close();
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_out = saved_out;
    g_time = saved_time;
    g_sed = saved_sed;
    g_sal = saved_sal;
    g_met = saved_met;
    g_wave = saved_wave;
    g_steer = saved_steer;
    g_rol = saved_rol;
    g_diag = saved_diag;
    g_dredge = saved_dredge;
  }
  // Group g due now (one list time, 0 h), written into out.h5.
  void schedule(int g) {
    // Works with the clock that SetUp puts at 0 h. SetUp also clears the output record, so a group
    // has to be scheduled after it, never before.
    OUTPUT_TIME_LIST& l = g_out.outlist(g);
    l.on = true;
    l.listno = 1;
    l.ntimes = 1;
    l.times = Array1<double>(1, 0.0);
    l.itime = 1;
    l.file = file();
  }
  std::string file() const { return (dir.path() / "out.h5").string(); }
  // Console text of one write.
  static std::string write() {
    // The flag starts as false for each write, so every call decides anew whether the console
    // header is printed.
    bool flag = false;
    return tqrtest::capture_stdout([&] { WRITE_OUTPUT_VOQA(flag); });
  }
  bool has(const std::string& name, int ncomp = 1) const {
    // A dataset counts as present when it can be read with the given number of components, so
    // vector datasets have to be asked for with 2.
    return read_dataset(file(), "Simulation/" + name, ncomp).status == 0;
  }
  // Value of active cell i in the first step.
  float value(const std::string& name, int i, int ncomp = 1, int comp = 0) const {
    const tqrtest::Dataset d = read_dataset(file(), "Simulation/" + name, ncomp);
    EXPECT_EQ(d.status, 0) << name;
    // The file holds the full grid with the components of a cell side by side. For the second
    // component of active cell 4, kFull gives 3 and the index is 3 * 2 + 1 = 7.
    const size_t k = static_cast<size_t>(kFull[i] * ncomp + comp);
    // NaN equals nothing, so a dataset that is too short fails the caller's comparison instead of
    // being read past its end.
    return k < d.first_step.size() ? d.first_step[k] : NAN;
  }
  // Gives each of the ten cells, eight active and two dummy, its own value, so that a value
  // written to the wrong cell shows. For example, field(1.5) holds 4.5 in cell 3.
  static Array1<float> field(float base) {
    Array1<float> a(10);
    for (int i = 1; i <= 10; ++i) a(i) = base + static_cast<float>(i);
    return a;
  }
};

// Fills the sediment record for two size classes. The fields start from different bases, so a
// dataset taken from the wrong array would show in its values.
void two_classes() {
  SED_DEF& s = g_sed;
  s.sedtrans = true;
  s.singlesize = false;
  s.nsed = 2;
  s.nlay = 1;
  s.Ct = WriterTest::field(0.5f);
  s.Ctstar = WriterTest::field(1.5f);
  s.qtx = WriterTest::field(10.0f);
  s.qty = WriterTest::field(20.0f);
  s.rs = WriterTest::field(0.0f);
  s.rsct = WriterTest::field(30.0f);
  s.alphat = WriterTest::field(40.0f);
  s.Ctk.resize(10, 2, 0.25f);
  s.Ctkstar.resize(10, 2, 0.75f);
  s.Qws.resize(10, 2, 0.0f);
  // The classes carry 1 and 2, so their sum of 3 differs from either one alone. The wave direction
  // below, (0.6, 0.8), has length 1 and splits that sum without changing its size.
  for (int i = 1; i <= 10; ++i) s.Qws(i, 1) = 1.0f, s.Qws(i, 2) = 2.0f;
  g_wave.wunitx.resize(10, 0.6f);
  g_wave.wunity.resize(10, 0.8f);
}

// Runs the writer once per combination of switches and checks which datasets exist, then writes
// once more to check values and units.
TEST_F(WriterTest, SedimentDatasetsFollowTheSwitchesAndTheTransportModel) {
  struct Case {
    std::string what;
    std::function<void()> set;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"defaults, NET model", [] {},
       {"Concentration", "Capacity", "Total_Sediment_Transport"},
       {"Concentration_01", "Fraction_Suspended", "Conc_Res", "alphat", "Wave_Sed_Trans_Onshore"}},
      {"every switch",
       [] {
         g_out.concfracout = g_out.concout[3] = g_out.adapttotout = true;
         g_diag.debugmode = true;
         g_sed.wavesedtrans = true;
       },
       {"Concentration", "Capacity", "Concentration_01", "Capacity_01", "Concentration_02", "Capacity_02",
        "Total_Sediment_Transport", "Fraction_Suspended", "Conc_Res", "alphat", "Wave_Sed_Trans_Onshore",
        "Wave_Sed_Trans"},
       {"Concentration_03"}},
      {"EXNER computes no capacity",
       [] {
         // Changes the model while the capacity arrays stay filled, so the absence of the capacity
         // datasets must come from the choice of model and not from missing data.
         g_sed.sedmodel = 3;
         g_out.concfracout = true;
       },
       {"Concentration", "Concentration_01", "Concentration_02", "Total_Sediment_Transport"},
       {"Capacity", "Capacity_01", "Capacity_02"}},
      {"capacity switched off", [] { g_out.concout[2] = false; }, {"Concentration"}, {"Capacity"}},
  };
  for (const Case& c : cases) {
    // The order matters: SetUp clears the records, the two calls after it fill them, and the
    // case's own settings come last so that they can override the defaults.
    SetUp();
    two_classes();
    schedule(kSED);
    c.set();
    // Datasets from the previous case would otherwise remain in the file and spoil the checks for
    // absent names.
    std::filesystem::remove(file());
    write();
    for (const std::string& n : c.present) {
      // These two are the vectors in the lists and are read with two components.
      const bool vec = n == "Total_Sediment_Transport" || n == "Wave_Sed_Trans";
      EXPECT_TRUE(has(n, vec ? 2 : 1)) << c.what << ": " << n;
    }
    for (const std::string& n : c.absent) EXPECT_FALSE(has(n)) << c.what << ": " << n;
  }
  // Values of the last case with every switch on.
  SetUp();
  two_classes();
  schedule(kSED);
  g_sed.wavesedtrans = true;
  std::filesystem::remove(file());
  write();
  // The capacity field starts at 1.5, so cell 3 holds 1.5 + 3.
  EXPECT_FLOAT_EQ(value("Capacity", 3), 4.5f);
  EXPECT_FLOAT_EQ(value("Capacity", 2), -999.0f);  // dry
  // Cell 4 of the two flux fields: 10 + 4 in x and 20 + 4 in y.
  EXPECT_FLOAT_EQ(value("Total_Sediment_Transport", 4, 2, 0), 14.0f);
  EXPECT_FLOAT_EQ(value("Total_Sediment_Transport", 4, 2, 1), 24.0f);
  EXPECT_FLOAT_EQ(value("Wave_Sed_Trans_Onshore", 1), 3.0f);  // summed over the classes
  // The summed transport of 3 along the wave direction: 3 * 0.6 = 1.8 and 3 * 0.8 = 2.4.
  EXPECT_FLOAT_EQ(value("Wave_Sed_Trans", 1, 2, 0), 1.8f);
  EXPECT_FLOAT_EQ(value("Wave_Sed_Trans", 1, 2, 1), 2.4f);
  EXPECT_EQ(read_dataset(file(), "Simulation/Wave_Sed_Trans_Onshore").units, "m^2/s");
}

TEST_F(WriterTest, BedCompositionPercentilesAndLayers) {
  SED_DEF& s = g_sed;
  two_classes();
  // Replaces the single layer set by two_classes. Ten layers make the layer number in the dataset
  // names reach two digits.
  s.nlay = 10;
  s.diam = Array1<float>(2);
  s.diam(1) = 1.0e-4f;
  s.diam(2) = 1.0e-3f;
  s.diamlim = Array1<float>(3);
  s.logdiamlim = Array1<float>(3);
  // The limits are 10^-4.5, 10^-3.5 and 10^-2.5 m, so each class spans one decade and the expected
  // percentiles can be worked out by hand.
  const float lim[3] = {3.1623e-5f, 3.1623e-4f, 3.1623e-3f};
  for (int k = 1; k <= 3; ++k) s.diamlim(k) = lim[k - 1], s.logdiamlim(k) = std::log(lim[k - 1]);
  s.pbk = Array1<Array2<float>>(10);
  // Both classes hold half of the bed in each layer, so the cumulative share is 50 % at the middle
  // limit.
  for (int j = 1; j <= 10; ++j) s.pbk(j).resize(10, 2, 0.5f);
  s.db.resize(10, 10, 0.1f);
  s.d50.resize(10, 3.1623e-4f);
  // Agrees with the class shares: 90 % lies (90 - 50) / 50 = 0.8 into the second class, at
  // 10^(-3.5 + 0.8) = 10^-2.7 m.
  s.d90.resize(10, 1.9953e-3f);
  s.perflag[1] = s.perflag[3] = s.perflag[12] = true;  // D5, D16, D90
  g_out.thickout = g_out.bedfracout = true;
  schedule(kBEDCOMP);
  const std::string out = write();
  EXPECT_EQ(out.find("WRITING GLOBAL OUTPUT"), std::string::npos) << out;  // no header
  // Dry cells carry their value: the bed composition is written at every active cell.
  EXPECT_NEAR(value("D50", 2), 0.31623f, 1e-5f);
  EXPECT_NEAR(value("D90", 3), 1.9953f, 1e-4f);
  // Interpolated in the logarithm of the diameter between the class limits.
  EXPECT_NEAR(value("D 5", 1), 1000.0f * std::pow(10.0f, -4.4f), 1e-4f);
  EXPECT_NEAR(value("D16", 8), 1000.0f * std::pow(10.0f, -4.18f), 1e-4f);
  // Percentiles that were not flagged must not appear, even though the data to compute them is
  // there.
  EXPECT_FALSE(has("D10"));
  EXPECT_FALSE(has("D95"));
  EXPECT_FLOAT_EQ(value("Thickness (1)", 1), 0.1f);
  EXPECT_FLOAT_EQ(value("Thickness (10)", 5), 0.1f);
  EXPECT_FLOAT_EQ(value("Fraction_02 (10)", 2), 0.5f);
  EXPECT_TRUE(has("Fraction_01 (1)"));
  EXPECT_FALSE(has("Fraction_03 (1)"));
  EXPECT_EQ(read_dataset(file(), "Simulation/D 5").units, "mm");
}

// Takes the wind from stations, from a gridded stress file and from a curve in turn, with the
// pressure field on, and then checks the pressure without any wind source.
TEST_F(WriterTest, WindBranchesAndPressure) {
  // Fills the arrays and turns on the output switches but picks no wind source. Each case picks
  // its own afterwards.
  auto fields = [] {
    MET_DEF& m = g_met;
    m.wndx.resize(10, 3.0f);
    m.wndy.resize(10, 4.0f);
    m.tauwindx.resize(10, 0.3f);
    m.tauwindy.resize(10, 0.4f);
    m.pressatm.resize(10, 101325.0f);
    m.pressgradx = field(0.0f);
    m.pressgrady = field(100.0f);
    g_out.windmagout = g_out.windstressout = g_out.windstressmagout = true;
    g_out.atmpresout = g_out.atmpresgradout = true;
    m.presfieldon = true;
  };
  struct Case {
    std::string what;
    std::function<void()> set;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"stations", [] { g_met.metstawind = true; },
       {"Wind_Velocity", "Wind_Magnitude", "Wind_Stress", "Wind_Stress_Magnitude", "Atm_Pressure",
        "Atm_Pressure_GradX", "Atm_Pressure_GradY"},
       {}},
      {"gridded wind-stress file",
       [] {
         g_met.windfieldon = true;
         // With this format the file supplies stress and no velocity, so the two wind velocity
         // datasets must be missing although their arrays are filled and the magnitude switch is
         // on.
         g_met.windformat = 7;
       },
       {"Wind_Stress", "Wind_Stress_Magnitude"}, {"Wind_Velocity", "Wind_Magnitude"}},
      {"wind curve, magnitude switched off",
       [] {
         g_met.windcurveon = true;
         // Chosen for round magnitudes: (-6, 8) gives 10 and (-0.0006, 0.0008) gives 0.001. The
         // signs and sizes also differ from the arrays, so reading the wrong source would show.
         g_met.wndconstx = -6.0f;
         g_met.wndconsty = 8.0f;
         g_met.tauwindconstx = -0.0006f;
         g_met.tauwindconsty = 0.0008f;
         // The magnitude is still expected in this case: with a wind curve it is written along
         // with the velocity, whatever this switch says.
         g_out.windmagout = false;
       },
       {"Wind_Velocity", "Wind_Magnitude", "Wind_Stress", "Wind_Stress_Magnitude"}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    fields();
    c.set();
    schedule(kMET);
    std::filesystem::remove(file());
    const std::string out = write();
    EXPECT_NE(out.find("\n WRITING GLOBAL OUTPUT - "), std::string::npos) << c.what << out;
    for (const std::string& n : c.present) {
      const bool vec = n == "Wind_Velocity" || n == "Wind_Stress";
      EXPECT_TRUE(has(n, vec ? 2 : 1)) << c.what << ": " << n;
    }
    for (const std::string& n : c.absent) EXPECT_FALSE(has(n)) << c.what << ": " << n;
    // The stress in N/m^2: the water density times the kinematic stress.
    if (c.what == "stations") {
      EXPECT_FLOAT_EQ(value("Wind_Stress", 2, 2, 1), g_flow.rhow * 0.4f);
    }
  }
  // The last case: the curve's wind in every cell, dry cells included.
  EXPECT_FLOAT_EQ(value("Wind_Velocity", 2, 2, 0), -6.0f);
  EXPECT_FLOAT_EQ(value("Wind_Velocity", 7, 2, 1), 8.0f);
  EXPECT_FLOAT_EQ(value("Wind_Magnitude", 2), 10.0f);
  EXPECT_FLOAT_EQ(value("Wind_Stress", 7, 2, 0), g_flow.rhow * -0.0006f);
  EXPECT_NEAR(value("Wind_Stress_Magnitude", 7), g_flow.rhow * 0.001f, 1e-5f);
  // The gradient field starts at 100, so cell 2 holds 102. That cell is dry, which shows that the
  // pressure data is not masked.
  EXPECT_FLOAT_EQ(value("Atm_Pressure_GradY", 2), 102.0f);
  EXPECT_EQ(read_dataset(file(), "Simulation/Atm_Pressure_GradX").units, "Pa/m");

  // Pressure alone: the pressure datasets without wind; a pressure curve's ramped value in every
  // cell and no gradient.
  SetUp();
  fields();
  schedule(kMET);
  std::filesystem::remove(file());
  std::string out = write();
  // Pressure on its own is enough for the group to print the console header.
  EXPECT_NE(out.find("WRITING GLOBAL OUTPUT"), std::string::npos) << out;
  EXPECT_TRUE(has("Atm_Pressure"));
  EXPECT_FALSE(has("Wind_Velocity", 2));
  EXPECT_FALSE(has("Wind_Stress", 2));
  SetUp();
  fields();
  // The arrays from fields() stay filled with 101325 Pa and non-zero gradients. The values read
  // back must therefore come from the curve: 100325 Pa, and a gradient of 0 where the array holds
  // 105.
  g_met.presfieldon = false;
  g_met.prescurveon = true;
  g_met.presconst = 100325.0f;
  schedule(kMET);
  std::filesystem::remove(file());
  out = write();
  EXPECT_FLOAT_EQ(value("Atm_Pressure", 5), 100325.0f);
  EXPECT_FLOAT_EQ(value("Atm_Pressure_GradY", 5), 0.0f);
}

// A wave grid of one row of npts points whose point c lies on flow cell c (c <= 10), and a field
// on it with the values of field(base) on those points.
static void wave_row(int npts) {
  STEER_DEF& s = g_steer;
  s.niwav = npts;
  s.njwav = 1;
  s.wavmask.resize(npts, 1, 1);
  g_wave.intpwavfl.resize(2, 10, 0);
  g_wave.coefwavfl.resize(4, 10, 0.0f);
  // Each flow cell puts its full weight on the first of four interpolation points, wave point (c,
  // 1), and none on the others, so mapping copies the value of point c unchanged. With npts above
  // 10, the points beyond the tenth feed no flow cell.
  for (int c = 1; c <= 10; ++c) {
    g_wave.intpwavfl(1, c) = c;
    g_wave.intpwavfl(2, c) = 1;
    g_wave.coefwavfl(1, c) = 1.0f;
  }
}
static Array2<float> row_field(int npts, float base) {
  Array2<float> a(npts, 1, 0.0f);
  // Points past the tenth keep zero, in line with the ten cells that wave_row connects.
  for (int i = 1; i <= std::min(npts, 10); ++i) a(i, 1) = base + static_cast<float>(i);
  return a;
}

TEST_F(WriterTest, WaveGroupWithRoller) {
  // Stays valid across the second SetUp below, which assigns a new value to the same global
  // object.
  WAVE_DEF& w = g_wave;
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.wunitx, &w.wunity, &w.wavediss, &w.wavestrx, &w.wavestry,
                           &w.Worb, &w.Wlen})
    a->resize(10, 1.0f);
  w.rolenergy = field(0.0f);
  g_rol.rolflag = true;
  wave_row(10);
  g_rol.rolstrxwav = row_field(10, 10.0f);
  g_rol.rolstrywav = row_field(10, 20.0f);
  g_rol.roldisswav = row_field(10, 30.0f);
  g_out.rolenergyout = g_out.rolstressout = g_out.roldissout = true;
  schedule(kWAVE);
  const std::string out = write();
  EXPECT_NE(out.find("\n WRITING GLOBAL OUTPUT - "), std::string::npos) << out;
  EXPECT_TRUE(has("Wave_Height"));
  EXPECT_FLOAT_EQ(value("Roller_Energy", 4), 2.0f);  // half the roller energy
  EXPECT_FLOAT_EQ(value("Roller_Energy", 2), -999.0f);
  // The y component at cell 3 is 20 + 3, mapped from the wave grid; the dissipation at cell 8 is
  // likewise 30 + 8.
  EXPECT_FLOAT_EQ(value("Roller_Stress", 3, 2, 1), 23.0f);
  EXPECT_FLOAT_EQ(value("Roller_Dissipation", 8), 38.0f);

  // A roller field that cannot be brought to the flow cells stops the run: its only positive
  // value lies on a wave point that no flow cell takes.
  SetUp();
  wave_row(11);
  g_rol.roldisswav = Array2<float>(11, 1, 0.0f);
  g_rol.roldisswav(11, 1) = 3.0f;
  g_out.roldissout = true;
  schedule(kWAVE);
  // SetUp emptied the wave record, so the basic wave fields are sized again before the write.
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.wunitx, &w.wunity}) a->resize(10, 1.0f);
  tqrtest::StopGuard guard;
  const std::string stop = tqrtest::stop_text([] {
    bool flag = false;
    WRITE_OUTPUT_VOQA(flag);
  });
  EXPECT_NE(stop.find("Issue when mapping wave information to flow grid"), std::string::npos) << stop;
}

// Salinity alone leaves the console silent, yet its dataset is written, with the dry cell masked.
TEST_F(WriterTest, OnlySalinityDuePrintsNoHeader) {
  g_sal.sal = field(30.0f);
  schedule(kSALT);
  const std::string out = write();
  EXPECT_EQ(out, "");
  EXPECT_FLOAT_EQ(value("Salinity", 1), 31.0f);
  EXPECT_FLOAT_EQ(value("Salinity", 2), -999.0f);
}

// Checks how the velocity is split when the wave mass flux is on, then checks that dredging has
// the bed written even though morphology output is not scheduled.
TEST_F(WriterTest, WaveMassFluxSplitsTheVelocityAndDredgingWritesTheBed) {
  FLOW_DEF& f = g_flow;
  f.u = field(0.0f);
  f.v = field(10.0f);
  f.us.resize(10, 0.5f);
  f.vs.resize(10, 0.25f);
  // The plain speed is 1 in cell 1, unlike the total magnitude expected there, so the two cannot
  // be mixed up unnoticed.
  f.uv = field(0.0f);
  f.wavemassflux = true;
  g_out.totvelout = g_out.totvelmagout = true;
  schedule(kVEL);
  write();
  // In cell 3, u is 3 and v is 13. Taking off the mass flux of 0.5 and 0.25 leaves 2.5 and 12.75,
  // while the total flux velocity keeps the full 3.
  EXPECT_FLOAT_EQ(value("Current_Velocity", 3, 2, 0), 2.5f);  // current without the mass flux
  EXPECT_FLOAT_EQ(value("Current_Velocity", 3, 2, 1), 12.75f);
  EXPECT_FLOAT_EQ(value("Total_Flux_Velocity", 3, 2, 0), 3.0f);
  // Cell 1 has u = 1 and v = 11, so the magnitude comes from the full velocity, before the mass
  // flux is taken off.
  EXPECT_FLOAT_EQ(value("Total_Flux_Velocity_Magnitude", 1, 1), std::sqrt(1.0f + 121.0f));

  // Dredging with the morphology group off: the bed goes into the morphology file at the
  // water-level times.
  SetUp();
  // The level is 2 in cell 2, so a depth measured from the water surface would be 5 there, while
  // the depth expected below is 3.
  g_flow.eta = field(0.0f);
  g_geo.zb = field(-5.0f);
  g_geo.zb0 = field(-4.0f);
  g_dredge.dredgeon = true;
  schedule(kWSE);
  const std::string morph = (dir.path() / "morph.h5").string();
  // The morphology group receives a file name but no times; the water-level list decides when the
  // bed is written.
  g_out.outlist(kMORPH).file = morph;
  std::filesystem::remove(file());
  write();
  EXPECT_TRUE(has("Water_Elevation"));
  EXPECT_FALSE(has("Depth"));
  const tqrtest::Dataset depth = read_dataset(morph, "Simulation/Depth");
  ASSERT_EQ(depth.status, 0);
  // The bed of cell 2 is -5 + 2 = -3, a depth of 3 below the datum.
  EXPECT_FLOAT_EQ(depth.first_step[kFull[2]], 3.0f);  // dry cell too: every active cell
  const tqrtest::Dataset change = read_dataset(morph, "Simulation/Morphology_Change");
  ASSERT_EQ(change.status, 0);
  // The change is the present bed minus the initial one: in cell 4, -1 - 0 = -1, so lowering
  // counts as negative.
  EXPECT_FLOAT_EQ(change.first_step[kFull[4]], -1.0f);
}

}  // namespace
