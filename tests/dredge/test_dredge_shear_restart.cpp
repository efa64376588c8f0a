// A dredged estuary nested in a regional run, restarted where the dredging has moved the bed since
// the step's last friction evaluation: a mesh of 5141 triangles with two sand classes in four
// layers, Manning friction and a dredging operation that places its sand, updated every 30 min,
// nested in a telescoping regional grid forced by a tidal database (tests/dredge/cases/
// nested_estuary). Past the ramp the bed moves in every step and each update dredges, so a
// restart's own bed shear (derived from the restored depths) differs from the shear the running
// model holds: the continued run equals the uninterrupted one only if the hot start carries the
// shear, the shear velocity and the roughness length the last evaluation found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// Replaces the card line starting with `card` by `line`.
void set_card(std::string& cards, const std::string& card, const std::string& line) {
  const size_t at = cards.find("\n" + card + " ");
  ASSERT_NE(at, std::string::npos) << card;
  const size_t end = cards.find('\n', at + 1);
  cards.replace(at + 1, end - at - 1, line);
}

tqrtest::RunResult run(const fs::path& folder, const std::string& cards) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d(folder.string(), {cards, "--non-interactive"});
}

}  // namespace

// The estuary run for 2.5 h with its hot start at the end (REF), run for 2 h (A), and continued
// from A's hot start in a fresh folder to 2.5 h (B): B's hot start equals REF's bit for bit, every
// dataset of it (levels, velocities, beds, layers, concentrations, the shear fields themselves).
TEST(DredgeShearRestart, ContinuedDredgedEstuaryTakesItsBedShearFromTheHotStart) {
  tqrtest::TempDir dir;
  const fs::path cases = fs::path(TQR_SOURCE_DIR) / "tests/dredge/cases/nested_estuary";
  fs::copy(cases / "regional", dir.path() / "regional", fs::copy_options::recursive);
  const auto rr = run(dir.path() / "regional", "region.tqcards");
  ASSERT_EQ(rr.status, 0) << tail(rr.out);
  const std::string est = tqrtest::read_file(cases / "estuary/est.tqcards");
  for (const char* sub : {"REF", "A", "B"}) {
    fs::create_directory(dir.path() / sub);
    for (const char* f : {"est.2dm", "dredge_src.txt", "place.txt"})
      fs::copy_file(cases / "estuary" / f, dir.path() / sub / f);
  }
  std::string a = est, b = est;
  set_card(a, "SIMULATION_DURATION", "SIMULATION_DURATION 2 hrs");
  set_card(a, "HOT_START_TIME", "HOT_START_TIME 2 hrs");
  b.replace(b.find("END_PARAMETERS"), 14, "HOT_START_SIMULATION \"A2.h5\" \"Datasets/\"\nEND_PARAMETERS");
  dir.write("REF/est.tqcards", est);
  dir.write("A/est.tqcards", a);
  dir.write("B/est.tqcards", b);
  const auto rref = run(dir.path() / "REF", "est.tqcards");
  ASSERT_EQ(rref.status, 0) << tail(rref.out);
  const auto ra = run(dir.path() / "A", "est.tqcards");
  ASSERT_EQ(ra.status, 0) << tail(ra.out);
  fs::copy_file(dir.path() / "A/SingleHotStart.h5", dir.path() / "B/A2.h5");
  const auto rb = run(dir.path() / "B", "est.tqcards");
  ASSERT_EQ(rb.status, 0) << tail(rb.out);
  EXPECT_EQ(rb.out.find("WARNING"), std::string::npos) << tail(rb.out);
  // The dredging worked on at the restart's time: A's last update dredged.
  const auto log = tqrtest::read_lines(dir.path() / "A/DredgeDetailsOpNum_1.csv");
  ASSERT_GE(log.size(), 5u);
  const std::string last = log.back();
  EXPECT_NEAR(std::stod(last), 2.0, 1e-4) << last;
  EXPECT_GT(std::stod(last.substr(last.find(',') + 1)), 1000.0) << last;
  const hottest::FileData ref = hottest::read_all(dir.path() / "REF/SingleHotStart.h5");
  EXPECT_EQ(ref.count("Datasets/Bed_Shear_Stress"), 1u);
  hottest::expect_same_file(dir.path() / "REF/SingleHotStart.h5", dir.path() / "B/SingleHotStart.h5", 60);
}
