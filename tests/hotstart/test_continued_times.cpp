// The times of continued runs: a beach of 12 x 5 blocks of 100 m x 60 m (quadrilaterals and
// triangles) flooded and dried by a tide at its west side, run for 0.5 h with a hot start at
// 0.25 h, and continued from that hot start in the same folder.
//
// - A hot start whose time no run holds (negative, not a number) stops the continuation naming
//   the file and the time, in the model-data and the ASCII form, and every file of the folder
//   keeps its bytes.
// - Every dataset of every continued model-data output holds each time once, in order, and the
//   continuation's last time.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string cards(bool ascii, const std::string& extra) {
  return std::string("GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
                     "RAMP_DURATION 0.1 hrs\nMANNINGS_N_CONSTANT 0.025\nTIME_LIST_1 1 0 1800 180 sec\n"
                     "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n"
                     "GLOBAL_STATISTICS 0 0.5 0.1 hrs\nTIME_SERIES_INCREMENT 180\n"
                     "ELEV_OBS_CELLS_BEGIN\n  3 sea\n  40 beach\nELEV_OBS_CELLS_END\n"
                     "SIMULATION_DURATION 0.5 hrs\nSTARTING_DATE_TIME 2024-06-01 00:00:00\n"
                     "BOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC 2 0.8 0\n"
                     "  HARMONIC_END\nBOUNDARY_END\n") +
         (ascii ? "OUTPUT_FILE_TYPE BOTH\n" : "") + extra + "END_PARAMETERS\n";
}

tqrtest::RunResult run(const fs::path& folder, bool ascii, const std::string& extra) {
  std::ofstream(folder / "case.tqcards") << cards(ascii, extra);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d(folder.string(), {"case.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

std::string hot_card(bool ascii) {
  return ascii ? "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"
               : "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n";
}

std::map<std::string, std::string> folder_bytes(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    const std::string name = fs::relative(e.path(), folder).string();
    if (name == "TQR_DIAG.txt" || name == "case.tqcards") continue;
    out[name] = tqrtest::read_file(e.path());
  }
  return out;
}

struct TimesEdit {
  double t = 0.0;
  int count = 0;
};

// Every "Times" member of the model-data file set to the edit's time.
herr_t set_times(hid_t obj, const char* name, const H5O_info_t* info, void* data) {
  const std::string n(name);
  if (info->type != H5O_TYPE_DATASET || !(n == "Times" || (n.size() > 6 && n.substr(n.size() - 6) == "/Times")))
    return 0;
  TimesEdit& edit = *static_cast<TimesEdit*>(data);
  const hid_t d = H5Dopen2(obj, name, H5P_DEFAULT);
  const hid_t s = H5Dget_space(d);
  const hssize_t count = H5Sget_simple_extent_npoints(s);
  const std::vector<double> v(static_cast<size_t>(count), edit.t);
  if (H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) >= 0) ++edit.count;
  H5Sclose(s);
  H5Dclose(d);
  return 0;
}

// Sets every time of the model-data hot start to `t`; the number of datasets changed.
int set_h5_times(const fs::path& file, double t) {
  TimesEdit edit{t, 0};
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  EXPECT_GE(f, 0) << file;
  H5Ovisit2(f, H5_INDEX_NAME, H5_ITER_NATIVE, set_times, &edit, H5O_INFO_BASIC);
  H5Fclose(f);
  return edit.count;
}

// Sets the time of every "TS" line of the ASCII set's files (named relative to the case folder)
// to `t`; the number of lines changed.
int set_ascii_times(const fs::path& folder, const fs::path& sup, const std::string& t) {
  int changed = 0;
  for (const std::string& l : tqrtest::read_lines(folder / sup)) {
    const size_t q = l.find('"');
    if (l.rfind("DATA", 0) != 0 || q == std::string::npos) continue;
    const fs::path member = folder / l.substr(q + 1, l.rfind('"') - q - 1);
    std::string out;
    for (const std::string& line : tqrtest::read_lines(member)) {
      std::istringstream in(line);
      std::string card, flag;
      if (in >> card >> flag && card == "TS") {
        out += "TS " + flag + " " + t + "\n";
        ++changed;
      } else {
        out += line + "\n";
      }
    }
    std::ofstream(member, std::ios::binary) << out;
  }
  return changed;
}

// Every value of the model-data dataset `path` set to `v`; false when it is not there.
bool set_h5_values(const fs::path& file, const std::string& path, double v) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  if (f < 0) return false;
  const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
  bool done = false;
  if (d >= 0) {
    const hid_t sp = H5Dget_space(d);
    const std::vector<double> values(static_cast<size_t>(H5Sget_simple_extent_npoints(sp)), v);
    done = !values.empty() && H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
    H5Sclose(sp);
    H5Dclose(d);
  }
  H5Fclose(f);
  return done;
}

// Every value of the ASCII set's member whose name ends in `suffix` set to `v` (the lines between
// its TS line and ENDDS); the number of values changed.
int set_ascii_values(const fs::path& folder, const fs::path& sup, const std::string& suffix, const std::string& v) {
  int changed = 0;
  for (const std::string& l : tqrtest::read_lines(folder / sup)) {
    const size_t q = l.find('"');
    if (l.rfind("DATA", 0) != 0 || q == std::string::npos) continue;
    const std::string name = l.substr(q + 1, l.rfind('"') - q - 1);
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    std::string out;
    bool values = false;
    for (const std::string& line : tqrtest::read_lines(folder / name)) {
      if (line.rfind("ENDDS", 0) == 0) values = false;
      if (values) {
        out += v + "\n";
        ++changed;
      } else {
        out += line + "\n";
      }
      if (line.rfind("TS ", 0) == 0) values = true;
    }
    std::ofstream(folder / name, std::ios::binary) << out;
  }
  return changed;
}

// A folder holding a finished run of 0.5 h with its hot start of 0.25 h.
const fs::path& finished(bool ascii) {
  static tqrtest::TempDir dir;
  static std::map<bool, fs::path> made;
  if (!made.count(ascii)) {
    const fs::path p = dir.path() / (ascii ? "ascii" : "voqa");
    hottest::write_sloping_mesh(p);
    const auto r = run(p, ascii, "HOT_START_TIME 0.25 hrs\n");
    EXPECT_EQ(r.status, 0) << tail(r.out);
    made[ascii] = p;
  }
  return made[ascii];
}

}  // namespace

// Model-data and ASCII hot starts whose times are set to -0.5 h, -1 h, not a number or just past
// the 1000000 h limit (shown as given, not rounded to the limit): the
// continuation stops (exit 1) naming the hot-start file and the time, before any output is
// touched. Before, a negative time was continued from 0 h and every output held time 0 twice.
TEST(ContinuedTimes, ImpossibleHotStartTimeStopsNamingFileAndTimeLeavingEveryOutput) {
  tqrtest::TempDir dir;
  struct Case {
    const char* time;
    const char* shown;
  };
  for (const bool ascii : {false, true})
    for (const Case& c : {Case{"-0.5", "-0.5 hrs"}, Case{"-1", "-1 hrs"}, Case{"nan", "nan hrs"},
                          Case{"1000000.1", "1000000.1 hrs"}}) {
      SCOPED_TRACE(std::string(ascii ? "ASCII " : "model-data ") + c.time);
      // An ASCII time that is not a number stops the dataset reader itself.
      if (ascii && std::string(c.time) == "nan") continue;
      const fs::path trial = dir.path() / "trial";
      fs::remove_all(trial);
      fs::copy(finished(ascii), trial, fs::copy_options::recursive);
      if (ascii) {
        ASSERT_GE(set_ascii_times(trial, "ASCII_HotStart/SingleHotStart.sup", c.time), 3);
      } else {
        ASSERT_GE(set_h5_times(trial / "SingleHotStart.h5", std::strtod(c.time, nullptr)), 3);
      }
      const auto before = folder_bytes(trial);
      ASSERT_TRUE(before.count("case_sol.h5"));
      const auto r = run(trial, ascii, hot_card(ascii));
      EXPECT_EQ(r.status, 1) << tail(r.out);
      EXPECT_TRUE(tqrtest::contains_in_order(
          r.out, {"Initial condition time out of range: ", ascii ? "SingleHotStart" : "SingleHotStart.h5",
                  std::string("  Time: ") + c.shown, "  Times must be finite, not negative and at most 1000000 hrs"}))
          << tail(r.out);
      EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << tail(r.out);
      const auto after = folder_bytes(trial);
      EXPECT_EQ(after.size(), before.size());
      for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " changed";
      }
    }
}

// A hot start whose film of the cells that started dry is damaged in every cell (negative, beyond
// the drying depth, far beyond it): the continuation stops naming the file, the dataset, the
// first cell and its value, in the model-data and the ASCII form, before any step. A film of 0
// (no film) is continued. Before, each was taken without a word and changed the continued run.
TEST(ContinuedTimes, DamagedFilmDepthStopsNamingFileDatasetAndCell) {
  tqrtest::TempDir dir;
  for (const bool ascii : {false, true})
    for (const std::string v : {"-0.01", "-1000", "1000", "9e+29", "0.06", "0"}) {
      SCOPED_TRACE(std::string(ascii ? "ASCII " : "model-data ") + v);
      const fs::path trial = dir.path() / "trial";
      fs::remove_all(trial);
      fs::copy(finished(ascii), trial, fs::copy_options::recursive);
      if (ascii) {
        ASSERT_GE(set_ascii_values(trial, "ASCII_HotStart/SingleHotStart.sup", "_film-depth.dat", v), 10);
      } else {
        ASSERT_TRUE(set_h5_values(trial / "SingleHotStart.h5", "Datasets/Film_Depth/Values", std::stod(v)));
      }
      const auto r = run(trial, ascii, hot_card(ascii));
      if (v == "0") {
        EXPECT_EQ(r.status, 0) << tail(r.out);
        continue;
      }
      EXPECT_EQ(r.status, 1) << tail(r.out);
      EXPECT_TRUE(tqrtest::contains_in_order(
          r.out, {"Initial condition value out of range: ", ascii ? "_film-depth.dat" : "SingleHotStart.h5",
                  "Film_Depth", "  First cell: ", ", value " + v,
                  "  Film depths must lie between 0 and the drying depth, 0.05 m"}))
          << tail(r.out);
      EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << tail(r.out);
    }
}

// The finished run continued from its hot start of 0.25 h in its own folder (model-data and
// ASCII hot starts): every dataset of every model-data output holds its times strictly rising,
// from the start to 0.5 h, each time once; the summary gives the start's date.
TEST(ContinuedTimes, EveryContinuedOutputHoldsEachTimeOnce) {
  tqrtest::TempDir dir;
  for (const bool ascii : {false, true}) {
    SCOPED_TRACE(ascii ? "ASCII" : "model-data");
    const fs::path trial = dir.path() / (ascii ? "ascii" : "voqa");
    fs::copy(finished(ascii), trial, fs::copy_options::recursive);
    const auto r = run(trial, ascii, hot_card(ascii));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    // The start's date, from the set's reference date in the ASCII form too.
    EXPECT_NE(r.out.find("Initial Condition date/time:        06/01/2024 00:15:00 UTC"), std::string::npos)
        << tail(r.out);
    // A hot start of this version holds every field it writes.
    const size_t missing = r.out.find("Hot-start fields this version writes not found");
    EXPECT_EQ(missing, std::string::npos) << r.out.substr(missing == std::string::npos ? 0 : missing, 600);
    int files = 0;
    size_t datasets = 0;
    for (const auto& e : fs::directory_iterator(trial)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() != ".h5" || name.rfind("SingleHotStart", 0) == 0) continue;
      SCOPED_TRACE(name);
      ++files;
      for (const auto& [path, stored] : hottest::read_all(e.path())) {
        SCOPED_TRACE(path);
        ++datasets;
        ASSERT_FALSE(stored.times.empty());
        for (size_t k = 1; k < stored.times.size(); ++k)
          EXPECT_LT(stored.times[k - 1], stored.times[k]) << "step " << k + 1;
        EXPECT_NEAR(stored.times.back(), 0.5, 1.0e-4);
        EXPECT_GE(stored.times.front(), 0.0);
      }
    }
    EXPECT_GE(files, 2);
    EXPECT_GE(datasets, 4u);
  }
}

// Hot starts of earlier versions (fields removed from the file): one without the cells' eddy
// viscosities, and one of the last build, without the three bed-shear fields. Each continuation
// runs and warns naming every missing field once: in the warning of its own group (the bed
// shear) or in the list of the rest, saying the run is not the exact continuation.
TEST(ContinuedTimes, HotStartWithoutAFieldThisVersionWritesIsContinuedWithAWarning) {
  const struct {
    std::vector<std::string> removed;
    std::vector<std::string> said;
    bool listed;  // in the warning of the fields without one of their own
  } cases[] = {
      {{"Eddy_Viscosity"},
       {"WARNING: Hot-start fields this version writes not found in initial condition: SingleHotStart.h5",
        "  Missing: Eddy_Viscosity\n", "  The run continues without them: it is not the exact continuation"},
       true},
      {{"Bed_Shear_Stress", "Bed_Shear_Velocity", "Bed_Roughness_Length"},
       {"WARNING: Bed shear not found in initial condition: SingleHotStart.h5",
        "  Missing: Bed_Shear_Stress, Bed_Shear_Velocity, Bed_Roughness_Length\n",
        "  The first step after the restart derives it afresh"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed.front());
    tqrtest::TempDir dir;
    const fs::path trial = dir.path() / "trial";
    fs::copy(finished(false), trial, fs::copy_options::recursive);
    {
      const hid_t f = H5Fopen((trial / "SingleHotStart.h5").c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
      ASSERT_GE(f, 0);
      for (const std::string& name : c.removed) EXPECT_GE(H5Ldelete(f, ("Datasets/" + name).c_str(), H5P_DEFAULT), 0);
      H5Fclose(f);
    }
    const auto r = run(trial, false, hot_card(false));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.said)) << tail(r.out);
    EXPECT_EQ(r.out.find("Hot-start fields this version writes") != std::string::npos, c.listed) << tail(r.out);
    for (const std::string& name : c.removed) {
      size_t times = 0;
      for (size_t at = r.out.find(name); at != std::string::npos; at = r.out.find(name, at + 1)) ++times;
      EXPECT_EQ(times, 1u) << name << "\n" << tail(r.out);
    }
  }
}
