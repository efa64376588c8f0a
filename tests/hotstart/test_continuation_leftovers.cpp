// Continuations that must leave an earlier run's files as they are, or clean up after a run that
// was stopped: a beach of 12 x 5 blocks of 100 m x 60 m (quadrilaterals and triangles, 78 nodes)
// whose bed rises from 2 m below the datum in the west to 2 m above it in the east, flooded and
// dried by a tide of 0.8 m at its west side.
//
// - A continuation that ends at its hot-start time runs no step and writes nothing: every file of
//   the folder keeps its bytes (the maximum level among them).
// - A copy of a continued output file stopped by a signal says so and leaves the file as it was;
//   the copies such a stop (or a run killed while it copied, or while it wrote its statistics)
//   leaves beside the files are removed or taken again by the next continuation, which then
//   writes the uninterrupted run's files.
// - An ASCII set written at or after the ramp's end by an earlier build, whose super file still
//   lists the ramp start values of an earlier set, is continued.
// - A continuation that stops at start-up (a folder where no copy can be made, a damaged output)
//   leaves every file as it was, text series and save points included.
// - A name a working copy or its marker would take, held by a folder or a link, is passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "output/own_copies.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string cards(bool ascii, const std::string& extra) {
  return std::string("GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
                     "RAMP_DURATION 0.25 hrs\nMANNINGS_N_CONSTANT 0.025\nTIME_LIST_1 1 0 5400 300 sec\n"
                     "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nMAXIMUM_WATER_LEVEL_OUTPUT ON\n"
                     "GLOBAL_STATISTICS 0 1.5 0.5 hrs\nTIME_SERIES_INCREMENT 300\n"
                     "ELEV_OBS_CELLS_BEGIN\n  3 sea\n  40 beach\nELEV_OBS_CELLS_END\n"
                     "BOUNDARY_BEGIN\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC 2 0.8 0\n"
                     "  HARMONIC_END\nBOUNDARY_END\n") +
         (ascii ? "OUTPUT_FILE_TYPE BOTH\n" : "") + extra + "END_PARAMETERS\n";
}

// `test_build`: the test build of the program (its switches end it at a chosen stage).
tqrtest::RunResult run(const fs::path& folder, bool ascii, const std::string& extra, bool test_build = false) {
  std::ofstream(folder / "case.tqcards") << cards(ascii, extra);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return test_build ? tqrtest::run_tqr2d_test_build(folder.string(), {"case.tqcards", "--non-interactive"})
                    : tqrtest::run_tqr2d(folder.string(), {"case.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

std::string hot_card(bool ascii, const std::string& set = "SingleHotStart") {
  return ascii ? "HOT_START_SIMULATION \"ASCII_HotStart/" + set + ".sup\"\n"
               : "HOT_START_SIMULATION " + set + ".h5 Datasets/\n";
}

// Every file under the folder (relative name -> bytes), the diagnostic log and the cards left out.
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

std::vector<std::string> names_with(const fs::path& folder, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path().filename().string());
  return out;
}

// The run as the user "nobody" when the tests run as root (for whom a folder's mode holds nothing
// back), else as it is.
tqrtest::RunResult run_unprivileged(const fs::path& folder, const std::string& extra) {
  std::ofstream(folder / "case.tqcards") << cards(true, extra);
  tqrtest::TempDir io;
  const std::string who = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string cmd = "cd '" + folder.string() + "' && OMP_WAIT_POLICY=PASSIVE " + who + "'" + TQR2D_EXE +
                          "' case.tqcards --non-interactive > '" + (io.path() / "out.txt").string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, tqrtest::read_file(io.path() / "out.txt")};
}

// Gives every folder under `top` (itself included) the mode `dirs` and every file the mode `files`.
void set_modes(const fs::path& top, fs::perms dirs, fs::perms files) {
  fs::permissions(top, dirs);
  for (const auto& e : fs::recursive_directory_iterator(top))
    fs::permissions(e.path(), e.is_directory() ? dirs : files);
}

}  // namespace

// A run of 1 h that wrote its hot start at its end, continued from it with the same duration:
// the console says no step is run, and no file of the folder changes by a byte (model-data and
// ASCII hot starts alike).
TEST(ContinuationLeftovers, RunWithoutAStepWritesNothing) {
  for (const bool ascii : {false, true}) {
    SCOPED_TRACE(ascii ? "ASCII" : "model-data");
    tqrtest::TempDir dir;
    const fs::path a = dir.path() / "a";
    hottest::write_sloping_mesh(a);
    const auto r1 = run(a, ascii, "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n");
    ASSERT_EQ(r1.status, 0) << tail(r1.out);
    const auto before = folder_bytes(a);
    ASSERT_TRUE(before.count("case_sol.h5"));
    const auto r2 = run(a, ascii, hot_card(ascii) + "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n");
    ASSERT_EQ(r2.status, 0) << tail(r2.out);
    EXPECT_NE(r2.out.find("No time step is run and no output is written"), std::string::npos) << tail(r2.out);
    // The end block's clock counts from the program's start (not from day 0), and a run without
    // a step has no speed.
    EXPECT_NE(r2.out.find("END OF SIMULATION"), std::string::npos) << tail(r2.out);
    EXPECT_EQ(r2.out.find("years"), std::string::npos) << tail(r2.out);
    EXPECT_EQ(r2.out.find("Computational Speed"), std::string::npos) << tail(r2.out);
    const auto after = folder_bytes(a);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
      const auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name;
      EXPECT_TRUE(it->second == bytes) << name << " changed";
    }
  }
}

// Run A goes to 1.5 h; run B to 1.5 h as well with a hot start at 1 h, then continues from it
// (its files hold times after the hot-start time, so each is kept in a copy and rebuilt). The
// first continuation's copying process is killed (SIGKILL, then SIGTERM), stopped (SIGSTOP) or
// hangs (the test build's limit of a copy without progress set to 1 s): the run stops saying
// what ended the copy, and every output file keeps its bytes. Stale copies of a run killed while
// it copied and a statistics copy of a run killed while it wrote (each with the program's marker)
// are left beside the files, and files of the user's with such names; the next continuation
// removes the program's copies, saying so, keeps the user's files as they are, takes the kept
// copies again (one of each file) and writes A's files.
TEST(ContinuationLeftovers, StoppedCopyIsNamedAndItsLeftoversDoNotPileUp) {
  tqrtest::TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  hottest::write_sloping_mesh(a);
  hottest::write_sloping_mesh(b);
  const std::string span = "SIMULATION_DURATION 1.5 hrs\n";
  ASSERT_EQ(run(a, false, span).status, 0);
  const auto r1 = run(b, false, span + "HOT_START_TIME 1 hrs\n");
  ASSERT_EQ(r1.status, 0) << tail(r1.out);
  const std::string sol = tqrtest::read_file(b / "case_sol.h5"), stat = tqrtest::read_file(b / "case_stat.h5");
  struct Stop {
    const char* sig;
    const char* said;
  };
  for (const Stop& s : {Stop{"9", "it was ended by SIGKILL"}, Stop{"15", "it was ended by SIGTERM"},
                        Stop{"19", "it was stopped by SIGSTOP and was ended"},
                        Stop{"hang", "it showed no progress for 1 s and was ended as hung"}}) {
    SCOPED_TRACE(s.sig);
    setenv("TQR_KILL_IN_REBUILD", s.sig, 1);
    setenv("TQR_REBUILD_QUIET_LIMIT", "1", 1);
    const auto r2 = run(b, false, hot_card(false) + span, true);
    unsetenv("TQR_KILL_IN_REBUILD");
    unsetenv("TQR_REBUILD_QUIET_LIMIT");
    EXPECT_NE(r2.status, 0);
    EXPECT_TRUE(tqrtest::contains_in_order(r2.out, {"The copy of the output file was stopped",
                                                    std::string("  The process copying it: ") + s.said}))
        << tail(r2.out);
    EXPECT_EQ(r2.out.find("Damaged record"), std::string::npos) << tail(r2.out);
    EXPECT_TRUE(tqrtest::read_file(b / "case_sol.h5") == sol);
    EXPECT_TRUE(tqrtest::read_file(b / "case_stat.h5") == stat);
    EXPECT_TRUE(names_with(b, ".rebuild").empty());
  }
  // What a run killed while it copied leaves: its own half copy, and one of an earlier build
  // (numbered); a statistics copy of a run killed while it wrote its records.
  for (const auto& [copy, of] : {std::pair{"case_sol.h5.rebuild", "case_sol.h5"},
                                 std::pair{"case_sol.h5.rebuild-2", "case_sol.h5"},
                                 std::pair{"case_stat.h5.part", "case_stat.h5"}}) {
    std::ofstream(b / copy) << "partial";
    std::ofstream(tqr::own_copy_marker((b / copy).string())) << tqr::own_copy_marker_text(copy, of);
  }
  // The user's files with such names, without the marker (one with a marker of another copy).
  const std::vector<std::string> user = {"case_sol.h5.rebuild-3", "case_stat.h5.part-1", "case_stat.h5.part-4"};
  for (const std::string& n : user) std::ofstream(b / n) << "a file of the user's";
  std::ofstream(tqr::own_copy_marker((b / "case_stat.h5.part-4").string()))
      << tqr::own_copy_marker_text("case_stat.h5.part", "case_stat.h5");
  const auto r3 = run(b, false, hot_card(false) + span);
  ASSERT_EQ(r3.status, 0) << tail(r3.out);
  for (const char* removed : {"case_sol.h5.rebuild", "case_sol.h5.rebuild-2", "case_stat.h5.part"})
    EXPECT_NE(r3.out.find(std::string("Removed the working copy an earlier run left when it was stopped: ") + removed),
              std::string::npos)
        << removed << "\n" << tail(r3.out);
  std::vector<std::string> left = names_with(b, ".rebuild"), parts = names_with(b, ".part");
  left.insert(left.end(), parts.begin(), parts.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"case_sol.h5.rebuild-3", "case_stat.h5.part-1", "case_stat.h5.part-4",
                                            "case_stat.h5.part-4.made-by-tqr2d"}));
  for (const std::string& n : user) EXPECT_EQ(tqrtest::read_file(b / n), "a file of the user's") << n;
  // One kept copy per file, whatever the number of attempts: the stopped ones' copies were taken again.
  EXPECT_EQ(names_with(b, "case_sol.h5.after-").size(), 1u);
  EXPECT_EQ(names_with(b, "case_stat.h5.after-").size(), 1u);
  EXPECT_TRUE(tqrtest::read_file(b / "case_sol.h5.after-1.0000h") == sol);
  hottest::expect_same_file(a / "case_sol.h5", b / "case_sol.h5", 3);
  hottest::expect_same_file(a / "case_stat.h5", b / "case_stat.h5", 3);
}

// A set written by an earlier build after the ramp: its super file lists, besides the set's own
// files, the ramp start values of a set written inside the ramp (at another time). The
// continuation passes over them and writes the uninterrupted run's files.
TEST(ContinuationLeftovers, EarlierBuildsSetAfterTheRampIsContinued) {
  tqrtest::TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  hottest::write_sloping_mesh(a);
  hottest::write_sloping_mesh(b);
  const std::string span = "SIMULATION_DURATION 1.5 hrs\n";
  ASSERT_EQ(run(a, true, span).status, 0);
  // Sets at 0.1 h (inside the ramp) and at 1 h.
  const auto r0 = run(b, true, "SIMULATION_DURATION 0.1 hrs\nHOT_START_TIME 0.1 hrs\n");
  ASSERT_EQ(r0.status, 0) << tail(r0.out);
  const fs::path set = b / "ASCII_HotStart";
  std::vector<std::string> ramp_files;
  for (const auto& e : fs::recursive_directory_iterator(set))
    if (e.path().filename().string().find("ramp-start") != std::string::npos) ramp_files.push_back(e.path().string());
  ASSERT_FALSE(ramp_files.empty());
  const fs::path keep = dir.path() / "ramp";
  fs::create_directories(keep);
  for (const std::string& f : ramp_files) fs::copy_file(f, keep / fs::path(f).filename());
  fs::remove_all(set);
  for (const char* f : {"case_sol.h5", "case_stat.h5"}) fs::remove(b / f);
  fs::remove_all(b / "ASCII_Solutions");
  const auto r1 = run(b, true, "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n");
  ASSERT_EQ(r1.status, 0) << tail(r1.out);
  // The earlier build's super file: the ramp files of the set at 0.1 h listed beside the set's.
  std::string sup = tqrtest::read_file(set / "SingleHotStart.sup");
  for (const auto& e : fs::directory_iterator(keep)) {
    fs::copy_file(e.path(), set / e.path().filename());
    sup += "DATA    \"ASCII_HotStart/" + e.path().filename().string() + "\"\n";
  }
  std::ofstream(set / "SingleHotStart.sup") << sup;
  const auto r2 = run(b, true, hot_card(true) + span);
  ASSERT_EQ(r2.status, 0) << tail(r2.out);
  hottest::expect_same_file(a / "case_sol.h5", b / "case_sol.h5", 3);
}

// Run A goes to 1.5 h; run B as well with a hot start at 1 h (model-data and ASCII outputs,
// observation cells, a save point), and its folder is then continued from 1 h. The continuation
// stops at start-up: in a folder whose files are writable but which is not itself (no copy can
// be made beside a file), and beside a damaged statistics file. Every file keeps its bytes, the
// text series and save points among them. Once the cause is gone the continuation writes A's files.
TEST(ContinuationLeftovers, StopAtStartUpCutsNothing) {
  tqrtest::TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  hottest::write_sloping_mesh(a);
  hottest::write_sloping_mesh(b);
  const std::string span = "SIMULATION_DURATION 1.5 hrs\nHYDRO_OUTPUT_INTERVAL 0.25 hrs\n"
                           "SAVE_POINT \"Point B\" 0 650.0 150.0 HYDRO\n";
  ASSERT_EQ(run(a, true, span).status, 0);
  const auto r1 = run(b, true, span + "HOT_START_TIME 1 hrs\n");
  ASSERT_EQ(r1.status, 0) << tail(r1.out);
  ASSERT_FALSE(names_with(b, ".sp").empty());
  const std::string stat = tqrtest::read_file(b / "case_stat.h5");
  struct Cause {
    const char* name;
    const char* said;
  };
  for (const Cause& c : {Cause{"folder not writable", ""}, Cause{"damaged statistics file", "Damaged output file found at hot start: "}}) {
    SCOPED_TRACE(c.name);
    const bool folder = std::string(c.name) == "folder not writable";
    if (folder) set_modes(b, fs::perms(0555), fs::perms(0666));
    else std::ofstream(b / "case_stat.h5", std::ios::binary) << "not a model-data file";
    const auto before = folder_bytes(b);
    const auto r2 = folder ? run_unprivileged(b, hot_card(true) + span) : run(b, true, hot_card(true) + span);
    const auto after = folder_bytes(b);
    if (folder) set_modes(b, fs::perms(0755), fs::perms(0644));
    else std::ofstream(b / "case_stat.h5", std::ios::binary) << stat;
    EXPECT_EQ(r2.status, 1) << tail(r2.out);
    EXPECT_NE(r2.out.find(c.said), std::string::npos) << tail(r2.out);
    EXPECT_EQ(r2.out.find("cut back to the hot-start time"), std::string::npos) << tail(r2.out);
    size_t changed = 0;
    for (const auto& [name, bytes] : before) {
      const auto it = after.find(name);
      const bool same = it != after.end() && it->second == bytes;
      changed += same ? 0 : 1;
      EXPECT_TRUE(same) << name << " changed";
    }
    EXPECT_EQ(changed, 0u);
  }
  const auto r3 = run(b, true, hot_card(true) + span);
  ASSERT_EQ(r3.status, 0) << tail(r3.out);
  hottest::expect_same_file(a / "case_sol.h5", b / "case_sol.h5", 3);
  for (const std::string& n : names_with(a, ".txt")) {
    if (n == "TQR_DIAG.txt") continue;
    EXPECT_EQ(tqrtest::read_file(b / n), tqrtest::read_file(a / n)) << n;
  }
}

// The names the statistics file's working copy and its marker would take, held by a folder or a
// link (one to nothing too): the copy takes the next free name, the run writes its statistics
// file and leaves the thing in the way as it was.
TEST(ContinuationLeftovers, NamesHeldByFoldersAndLinksAreNotTakenForCopies) {
  enum Kind { kFolder, kLink };
  struct InTheWay {
    const char* name;
    Kind kind;
  };
  for (const InTheWay& w : {InTheWay{"case_stat.h5.part.made-by-tqr2d", kFolder}, InTheWay{"case_stat.h5.part", kFolder},
                            InTheWay{"case_stat.h5.part", kLink}, InTheWay{"case_stat.h5.part.made-by-tqr2d", kLink}}) {
    SCOPED_TRACE(std::string(w.name) + (w.kind == kFolder ? " folder" : " link"));
    tqrtest::TempDir dir;
    const fs::path a = dir.path() / "a";
    hottest::write_sloping_mesh(a);
    if (w.kind == kFolder) fs::create_directory(a / w.name);
    else fs::create_symlink("nothing-here", a / w.name);
    const auto r = run(a, false, "SIMULATION_DURATION 1 hrs\n");
    EXPECT_EQ(r.status, 0) << tail(r.out);
    EXPECT_EQ(r.out.find("Could not write file"), std::string::npos) << tail(r.out);
    const hottest::FileData stat = hottest::read_all(a / "case_stat.h5");
    EXPECT_GE(stat.size(), 3u);
    const fs::file_status st = fs::symlink_status(a / w.name);
    EXPECT_EQ(st.type(), w.kind == kFolder ? fs::file_type::directory : fs::file_type::symlink);
    EXPECT_EQ(names_with(a, ".part"), std::vector<std::string>{w.name});
  }
}
