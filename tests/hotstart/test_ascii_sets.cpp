// ASCII hot-start sets of a run driven through a forcing ramp, and ASCII solutions as initial
// conditions. A basin of 20 x 4 cells of 100 m (bed from -5 m west to -2.15 m east, its grid
// turned by 360 degrees) is driven by a harmonic level on the west edge and a river on the east
// edge, ramped over 1 h, with salinity. The run writes a recurring ASCII set every 0.25 h.
//
// A run stopped after any set (at its end, killed at a rename or while writing, or by a full
// disk) continues from the newest whole set to 2 h: the last set and the ASCII solutions of the
// continued run equal those of the run made in one go, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNx = 20, kNy = 4;

void write_inputs(const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<float> depths;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) depths.push_back(5.0f - 0.15f * static_cast<float>(i));
  // "GRID_ANGLE 0" of this card version is a turn of 360 degrees: not exact in single precision.
  std::ofstream(folder / "basin_grid.cart")
      << tqrtest::cart_grid_text(std::vector<float>(kNx, 100.0f), std::vector<float>(kNy, 100.0f), depths);
  std::ofstream(folder / "west.bid") << "1\n4\n1 21 41 61\n";
  std::ofstream(folder / "east.bid") << "1\n4\n20 40 60 80\n";
  std::ofstream(folder / "west_sal_1.xys") << "XYS 1 2 \"s\"\n0 33\n10 33\n";
  std::ofstream(folder / "east_sal_2.xys") << "XYS 1 2 \"s\"\n0 20\n10 20\n";
  std::ostringstream sal;
  sal << kNx * kNy << " 1 salinity\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) sal << 30.0 + 5.0 * i / kNx << "\n";
  std::ofstream(folder / "sal0.txt") << sal.str();
}

const std::string kCards =
    "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 1\nHYDRO_TIMESTEP 60 sec\n"
    "RAMP_DURATION 1 hrs\nTIME_LIST_1 1 0 2 0.05 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
    "TRANS_OUT_TIMES_LIST 1\nCALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n"
    "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  HARMONIC_BEGIN\n    HARMONIC 30 0.8 0\n  HARMONIC_END\nBOUNDARY_END\n"
    "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  FLUX_BEGIN\n    FLUX_VALUE 2 m^3/s/boundary\n  FLUX_END\n"
    "BOUNDARY_END\nOUTPUT_FILE_TYPE BOTH\nAUTO_HOT_START_INTERVAL 0.25 hrs\n";

const std::string kContinue =
    "INITIAL_CONDITION_FILE \"ASCII_HotStart/AutoHotStart.sup\"\nSIMULATION_DURATION 2 hrs\n";

void write_cards(const fs::path& folder, const std::string& extra) {
  std::ofstream(folder / "basin.tqcards") << kCards << extra << "END_PARAMETERS\n";
}

tqrtest::RunResult run(const fs::path& folder, const std::string& extra) {
  write_cards(folder, extra);
  return tqrtest::run_tqr2d(folder.string(), {"basin.tqcards", "--non-interactive"});
}

// The files a super file lists, as written.
std::vector<std::string> members(const fs::path& sup) {
  std::vector<std::string> files;
  for (const std::string& l : tqrtest::read_lines(sup)) {
    const size_t q = l.find('"');
    if (l.rfind("DATA", 0) == 0 && q != std::string::npos) files.push_back(l.substr(q + 1, l.rfind('"') - q - 1));
  }
  return files;
}

// The last record's time of every file of the recurring set; the set lies in one folder.
std::set<std::string> set_times(const fs::path& folder) {
  std::set<std::string> times, folders;
  for (const std::string& m : members(folder / "ASCII_HotStart/AutoHotStart.sup")) {
    folders.insert(fs::path(m).parent_path().string());
    const std::string text = tqrtest::read_file(folder / m);
    const size_t ts = text.rfind("\nTS ");
    if (ts != std::string::npos) times.insert(text.substr(ts + 4, text.find('\n', ts + 1) - ts - 4));
  }
  EXPECT_LE(folders.size(), 1u);
  return times;
}

// The last set and the ASCII solutions of `b` equal `a`'s, bit for bit.
void expect_same_end(const fs::path& a, const fs::path& b) {
  const std::vector<std::string> ma = members(a / "ASCII_HotStart/AutoHotStart.sup");
  const std::vector<std::string> mb = members(b / "ASCII_HotStart/AutoHotStart.sup");
  ASSERT_GE(ma.size(), 40u);
  ASSERT_EQ(ma.size(), mb.size());
  for (size_t k = 0; k < ma.size(); ++k) {
    ASSERT_EQ(fs::path(ma[k]).filename(), fs::path(mb[k]).filename());
    EXPECT_EQ(tqrtest::read_file(a / ma[k]), tqrtest::read_file(b / mb[k])) << mb[k];
  }
  for (const char* f : {"basin_eta.dat", "basin_vel.dat", "basin_sal.dat"}) {
    const std::string sa = tqrtest::read_file(a / "ASCII_Solutions" / f);
    EXPECT_NE(sa.find("TS 0       2.0000"), std::string::npos) << f;
    EXPECT_EQ(sa, tqrtest::read_file(b / "ASCII_Solutions" / f)) << f;
  }
}

class AsciiSets : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new tqrtest::TempDir;
    write_inputs(whole());
    const auto r = run(whole(), "SIMULATION_DURATION 2 hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path whole() { return dir_->path() / "whole"; }
  static fs::path folder(const std::string& name) {
    const fs::path f = dir_->path() / name;
    fs::remove_all(f);
    write_inputs(f);
    return f;
  }
  static tqrtest::TempDir* dir_;
};
tqrtest::TempDir* AsciiSets::dir_ = nullptr;

// Runs that end inside the ramp and after it, each continued from its last set. The set after
// the ramp lists no ramp start values (those of the sets inside it are gone with their folder);
// a folder left half written and a torn super file beside the whole set are never read.
TEST_F(AsciiSets, EachSetInsideAndAfterTheRampContinuesBitForBit) {
  struct Case {
    const char* end;  // hours
    bool ramp_files;  // the set holds the ramp start values
  };
  for (const Case& c : {Case{"0.5", true}, Case{"1.25", false}, Case{"1.75", false}}) {
    SCOPED_TRACE(std::string("ended at ") + c.end);
    const fs::path b = folder(std::string("end") + c.end);
    auto r = run(b, std::string("SIMULATION_DURATION ") + c.end + " hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
    char want[32];
    std::snprintf(want, sizeof want, "0 %12.4f", std::stod(c.end));
    EXPECT_EQ(set_times(b), std::set<std::string>{want});
    bool ramp = false;
    for (const std::string& m : members(b / "ASCII_HotStart/AutoHotStart.sup"))
      ramp = ramp || m.find("ramp-start") != std::string::npos;
    EXPECT_EQ(ramp, c.ramp_files);
    // The other folder as a stop in the middle of the next write leaves it; a torn super file.
    const fs::path listed = b / fs::path(members(b / "ASCII_HotStart/AutoHotStart.sup").front()).parent_path();
    const fs::path other = listed.filename() == "AutoHotStart_1" ? b / "ASCII_HotStart/AutoHotStart_2"
                                                                : b / "ASCII_HotStart/AutoHotStart_1";
    fs::remove_all(other);
    fs::create_directories(other);
    std::ofstream(other / "AutoHotStart_eta.dat") << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND 80\n";
    std::ofstream(b / "ASCII_HotStart/AutoHotStart_writing.sup") << "SUPER\nSCAT2D  \"ASCII_Hot";
    r = run(b, kContinue);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(b / "ASCII_HotStart/AutoHotStart_writing.sup"));
    expect_same_end(whole(), b);
  }
}

// A set written in place by an earlier build (its files beside the super file) is read whole, and
// the first set the continued run writes takes its files' place.
TEST_F(AsciiSets, SetWrittenInPlaceByAnEarlierBuildIsContinued) {
  const fs::path b = folder("inplace");
  ASSERT_EQ(run(b, "SIMULATION_DURATION 1.25 hrs\n").status, 0);
  std::string sup;
  for (const std::string& l : tqrtest::read_lines(b / "ASCII_HotStart/AutoHotStart.sup")) {
    const size_t at = l.find("AutoHotStart_1/");
    const size_t at2 = l.find("AutoHotStart_2/");
    const size_t cut = at != std::string::npos ? at : at2;
    if (cut != std::string::npos) {
      const std::string from = l.substr(l.find('"') + 1, l.rfind('"') - l.find('"') - 1);
      const std::string to = "ASCII_HotStart/" + fs::path(from).filename().string();
      fs::rename(b / from, b / to);
      sup += "DATA    \"" + to + "\"\n";
    } else {
      sup += l + "\n";
    }
  }
  fs::remove_all(b / "ASCII_HotStart/AutoHotStart_1");
  fs::remove_all(b / "ASCII_HotStart/AutoHotStart_2");
  std::ofstream(b / "ASCII_HotStart/AutoHotStart.sup") << sup;
  const auto r = run(b, kContinue);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Read Initial Water Level:            ASCII_HotStart/AutoHotStart_eta.dat"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(b / "ASCII_HotStart/AutoHotStart_eta.dat"));
  expect_same_end(whole(), b);
}

// Kills (-9) at chosen moments, made by a tracer that sends the signal at the n-th call of a
// system function; skipped where no tracer is installed. Each run continues from the newest whole
// set it left.
TEST_F(AsciiSets, KillsContinueFromTheNewestWholeSet) {
  const char* const tracer = "/usr/bin/strace";
  if (!fs::exists(tracer)) GTEST_SKIP() << "no " << tracer;
  struct Case {
    const char* name;
    std::string inject;
    const char* set;  // the time of the set it leaves; empty: not fixed
  };
  const std::string renames = "-e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:signal=SIGKILL:when=";
  // The run renames once per set (its super file): the n-th rename would replace the set of n - 1.
  const std::vector<Case> cases = {
      {"killed at the rename of the set of 0.75 h", renames + "3", "0.5000"},
      {"killed at the rename of the set of 1.25 h", renames + "5", "1.0000"},
      {"killed at the 3000th file opened (after the ramp)", "-e trace=openat -e inject=openat:signal=SIGKILL:when=3000", ""},
      {"killed at the 950th write (inside the ramp)", "-e trace=write -e inject=write:signal=SIGKILL:when=950", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path b = folder("trial");
    write_cards(b, "SIMULATION_DURATION 2 hrs\n");
    const std::string cmd = "cd '" + b.string() + "' && " + tracer + " -f -o /dev/null " + c.inject + " '" +
                            TQR2D_EXE + "' basin.tqcards --non-interactive > first.txt 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    const std::string first = tqrtest::read_file(b / "first.txt");
    EXPECT_EQ(first.find("END OF SIMULATION"), std::string::npos) << first;
    const std::set<std::string> t = set_times(b);
    ASSERT_EQ(t.size(), 1u);
    if (*c.set) {
      EXPECT_EQ(*t.begin(), std::string("0       ") + c.set);
    }
    const auto r = run(b, kContinue);
    ASSERT_EQ(r.status, 0) << r.out;
    expect_same_end(whole(), b);
  }
}

// A disk that fills up: the run's folder on a small file system of its own (85 % of what the whole
// run writes), mounted in a namespace of the test; skipped where none can be made. The run stops
// with an error naming the file it could not write and continues elsewhere from the newest whole
// set it left.
TEST_F(AsciiSets, FullDiskContinuesFromTheNewestWholeSet) {
  if (std::system("unshare -rm true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace";
  std::uintmax_t kib = 0;
  for (const auto& e : fs::recursive_directory_iterator(whole()))
    if (e.is_regular_file()) kib += (e.file_size() + 4095) / 4096 * 4;
  const fs::path b = folder("full"), mnt = dir_->path() / "mnt";
  fs::create_directories(mnt);
  write_cards(b, "SIMULATION_DURATION 2 hrs\n");
  const std::string cmd = "unshare -rm sh -c \"mount -t tmpfs -o size=" + std::to_string(kib * 85 / 100) + "k tmpfs '" +
                          mnt.string() + "' && cp -r '" + b.string() + "'/. '" + mnt.string() + "' && cd '" +
                          mnt.string() + "' && '" + TQR2D_EXE + "' basin.tqcards --non-interactive > first.txt 2>&1; cp -r '" +
                          mnt.string() + "'/. '" + b.string() + "'\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string first = tqrtest::read_file(b / "first.txt");
  EXPECT_EQ(first.find("END OF SIMULATION"), std::string::npos) << first;
  EXPECT_NE(first.find("ERROR: Could not"), std::string::npos) << first;
  const std::set<std::string> t = set_times(b);
  ASSERT_EQ(t.size(), 1u);
  const auto r = run(b, kContinue);
  ASSERT_EQ(r.status, 0) << r.out;
  expect_same_end(whole(), b);
}

}  // namespace

namespace {

// The last record of an ASCII dataset file: the text after its time line up to its end keyword.
std::string last_record(const std::string& text) {
  const size_t ts = text.rfind("\nTS ");
  if (ts == std::string::npos) return "";
  const size_t from = text.find('\n', ts + 1) + 1;
  return text.substr(from, text.find("ENDDS", from) - from);
}

// A run started from the ASCII solution of another run (its last record, the time set to 0 so
// the run writes its first record from what it read) reads every field the solution holds:
// levels, currents, salinity, temperature, concentration and bed. Its first record of each equals
// the other run's last one; the fields the model derives (capacity, transport) are not read.
TEST(SolutionAsInitialCondition, FirstRecordEqualsTheLastOneItWasStartedFrom) {
  tqrtest::TempDir dir;
  const fs::path a = dir.path() / "a", c = dir.path() / "c";
  const std::string cards =
      "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nRAMP_DURATION 0.2 hrs\n"
      "TIME_LIST_1 1 0 2 0.1 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
      "SALT_OUT_TIMES_LIST 1\nHEAT_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\nCONCENTRATION_OUTPUT ON\nCAPACITY_OUTPUT ON\n"
      "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA LUND-VANT\nMORPH_ACCEL_FACTOR 20\n"
      "CALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\nCALC_HEAT ON\nHEAT_IC 10\nOUTPUT_FILE_TYPE ASCII\n";
  for (const fs::path& f : {a, c}) {
    write_inputs(f);
    // A grid without a turn: the velocities go through the files unchanged.
    std::ofstream(f / "basin_grid.cart") << tqrtest::cart_grid_text(kNx, kNy, 100.0f, 2.0f);
    const char* const params = "PROPERTIES/Model Params/TemperatureParameters";
    bndtest::write_h5((f / "basin_mp.h5").string(),
                      {{params, "AirTemp", {20.0f}}, {params, "CloudCover", {0.0f}}, {params, "DewPoint", {10.0f}},
                       {params, "SolarRadiation", {500.0f}}, {params, "Times", {0.0f}}});
  }
  // The first run starts from a seiche of 0.5 m in the closed basin: currents near 1 m/s.
  std::ostringstream dat;
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << kNx * kNy << "\nNC " << kNx * kNy
      << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) dat << 0.5 * std::cos(3.14159265 * (i + 0.5) / kNx) << "\n";
  std::ofstream(a / "seiche_eta.dat") << dat.str() << "ENDDS\n";
  std::ofstream(a / "seiche.sup") << "SUPER\nSCAT2D \"basin.xy\"\nDATA \"seiche_eta.dat\"\n";
  std::ofstream(a / "basin.tqcards") << cards << "INITIAL_CONDITION_FILE \"seiche.sup\"\nSIMULATION_DURATION 0.5 hrs\nEND_PARAMETERS\n";
  auto r = tqrtest::run_tqr2d(a.string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;

  // The solution's files, each cut to its last record at time 0.
  fs::create_directories(c / "ic");
  std::string sup = "SUPER\nSCAT2D \"basin.xy\"\n";
  std::vector<std::string> files;
  for (const std::string& m : members(a / "ASCII_Solutions/basin_sol.sup")) {
    const std::string text = tqrtest::read_file(a / m);
    const size_t first = text.find("\nTS "), last = text.rfind("\nTS ");
    ASSERT_NE(first, std::string::npos) << m;
    const std::string name = fs::path(m).filename().string();
    std::ofstream(c / "ic" / name) << text.substr(0, first) << "\nTS 0       0.0000"
                                   << text.substr(text.find('\n', last + 1));
    sup += "DATA \"ic/" + name + "\"\n";
    files.push_back(name);
  }
  for (const char* f : {"basin_eta.dat", "basin_vel.dat", "basin_sal.dat", "basin_temp.dat", "basin_Ct.dat",
                        "basin_Ctstar.dat", "basin_Qt.dat", "basin_dep.dat", "basin_dzb.dat"})
    EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << f;
  std::ofstream(c / "ic" / "ic.sup") << sup;
  std::ofstream(c / "basin.tqcards") << cards << "INITIAL_CONDITION_FILE \"ic/ic.sup\"\nSIMULATION_DURATION 0.05 hrs\nEND_PARAMETERS\n";
  r = tqrtest::run_tqr2d(c.string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"Read Initial Water Level:            ic/basin_eta.dat", "Read Initial Current Velocities:     ic/basin_vel.dat",
              "Read Initial Sediment Concentration: ic/basin_Ct.dat", "Read Initial Water Depths:           ic/basin_dep.dat",
              "Read Initial Salinity Concentration: ic/basin_sal.dat", "Read Initial Temperatures:           ic/basin_temp.dat"}))
      << r.out;
  EXPECT_EQ(r.out.find("passed over"), std::string::npos) << r.out;

  // The fields moved in the first run: their last records differ from their first.
  for (const char* f : {"basin_eta.dat", "basin_vel.dat", "basin_sal.dat", "basin_temp.dat", "basin_Ct.dat",
                        "basin_dep.dat", "basin_dzb.dat"}) {
    SCOPED_TRACE(f);
    const std::string ta = tqrtest::read_file(a / "ASCII_Solutions" / f);
    const std::string tc = tqrtest::read_file(c / "ASCII_Solutions" / f);
    const size_t second = ta.find("\nTS ", ta.find("\nTS ") + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(last_record(ta), last_record(ta.substr(0, second))) << "unchanged through the run";
    ASSERT_NE(tc.find("\nTS 0       0.0000\n"), std::string::npos) << tc.substr(0, 400);
    const size_t cut = tc.find("\nTS ", tc.find("\nTS ") + 1);
    EXPECT_EQ(last_record(tc.substr(0, cut == std::string::npos ? tc.size() : cut)), last_record(ta));
  }
}

}  // namespace
