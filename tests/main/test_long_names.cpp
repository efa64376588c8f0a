// Names, labels and units longer than any former field width, on small real runs: a wave
// simulation file whose extension is long (a file named like its first ten characters is never
// read), a 300-character dredge operation name, a 300-character save-point label and point name
// are used and printed whole; a units word is compared whole, so a word that only begins like a
// known unit stops naming the card line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

// A small plane beach of 30 x 8 cells of 5 m that serves as wave grid and flow grid: 2 m deep
// offshore, falling 0.1 m a cell.
constexpr int kNi = 30, kNj = 8;

float beach_depth(int i) { return 2.0f - 0.1f * static_cast<float>(i - 1); }

std::vector<std::pair<std::string, std::string>> beach_files(const std::string& simfile) {
  std::vector<float> wx(kNi, 5.0f), wy(kNj, 5.0f), d;
  std::ostringstream dep, spc, bid;
  dep << kNi << " " << kNj << " 5\n";
  for (int j = 1; j <= kNj; ++j)
    for (int i = 1; i <= kNi; ++i) {
      d.push_back(beach_depth(i));
      dep << beach_depth(i) << (i < kNi ? " " : "\n");
    }
  // Two records of a 10 s spectrum from the normal direction (5 frequencies x 35 directions).
  spc << "5 35\n0.08 0.09 0.10 0.11 0.12\n";
  for (int k = 1; k <= 2; ++k) {
    spc << k << " 0.0 0.0 0.10 0.0\n";
    for (int v = 0; v < 175; ++v) spc << (v == 87 ? "20.0" : "0.0") << ((v + 1) % 7 == 0 ? "\n" : " ");
  }
  bid << "1\n" << kNj << "\n";
  for (int j = 0; j < kNj; ++j) bid << 1 + j * kNi << (j + 1 < kNj ? " " : "\n");
  return {{"case_grid.cart", tqrtest::cart_grid_text(wx, wy, d)},
          {"beach.dep", dep.str()},
          {"beach.opt", "TQR_WAVE_STD 2\nEND_PARAMETERS\n"},
          {"beach.spc", spc.str()},
          {"beach.bid", bid.str()},
          {simfile, "TQR       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n"}};
}

// A text dataset over the 9 cells of the 3 x 3 basin.
std::string basin_dataset(const std::vector<float>& v) {
  std::ostringstream s;
  s << "9 1 area\n";
  for (float x : v) s << x << "\n";
  return s.str();
}

}  // namespace

TEST(LongNames, AreUsedWholeAndUnitsAreComparedWhole) {
  const std::string ext = "sim_with_an_extension_far_longer_than_ten_characters";
  const std::string opname(300, 'o'), label(300, 'L'), point(300, 'q');
  const std::string beach_cards =
      "WAVE_SIM_FILE \"beach." + ext + "\"\nSTEERING_INTERVAL 60 sec\nRAMP_DURATION 0.01 hrs\n"
      "MANNINGS_N_CONSTANT 0.025\nBOUNDARY_BEGIN\n  CELLSTRING \"beach.bid\" 1\n  WSE_BEGIN\n"
      "    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n";
  std::vector<std::pair<std::string, std::string>> beach = beach_files("beach." + ext);
  // Named like the extension's first ten characters: reading it would stop the run.
  beach.push_back({"beach." + ext.substr(0, 10), "not a simulation file\n"});
  const std::vector<std::pair<std::string, std::string>> basin = {
      {"case_grid.cart", tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f)},
      {"src.txt", basin_dataset({0, 2.5f, 0, 0, 0, 0, 0, 0, 0})},
      {"pa.txt", basin_dataset({0, 0, 0, 0, 0, 0, 1, 1, 1})}};

  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string cards;
    int status;
    std::vector<std::string> out;            // in this order in the console output
    std::pair<std::string, std::string> written;  // a written file and a text it holds
  };
  const std::vector<Case> cases = {
      {"wave simulation file with a long extension", beach, beach_cards, 0,
       {"TQR-Wave Sim File:", "beach." + ext + "\n"}, {}},
      {"dredge operation with a long name", basin,
       "DREDGE_OPERATION_BEGIN\n  NAME \"" + opname +
           "\"\n  DREDGE_BEGIN\n    DEPTH_DATASET \"src.txt\" \"none\"\n    START_METHOD SHALLOW\n"
           "    TRIGGER_METHOD DEPTH\n    TRIGGER_DEPTH 1.5 m\n    DREDGE_RATE 864\n  DREDGE_END\n"
           "  PLACEMENT_BEGIN\n    AREA \"pa.txt\" \"none\"\n  PLACEMENT_END\nDREDGE_OPERATION_END\n",
       0, {"Operation name:", opname + "\n"}, {}},
      {"save point with a long label and name at another cell", basin,
       "TIME_SERIES_INCREMENT 180\nSAVE_POINT_LABEL \"" + label +
           "\"\nHYDRO_OUTPUT_INTERVAL 0.05 hrs\nSAVE_POINT \"" + point + "\" 1 250.0 250.0 HYDRO\n",
       0,
       {"WARNING: Specific cell ID for Save Point may be incorrect", point,
        " Save point type names:  eta       uv        flux      totdep\n", "Calculated Cell ID:     9\n",
        point},
       {"case_eta.sp", "SAVE_POINT_LABEL    \"" + label + "\"\n"}},
      {"time list units that only begin like hours", basin,
       "TIME_LIST_1 1 0 1 0.05 \"hours     later\"\nWSE_OUT_TIMES_LIST 1\n", 1,
       {"Unknown \"from\" unit type: hours     later\n", "TIME_LIST_1 on line 6 of case.tqcards"}, {}},
      {"card value units that only begin like hours", basin, "RAMP_DURATION 0.01 \"hours     later\"\n", 1,
       {"Unknown \"from\" unit type: hours     later\n", "RAMP_DURATION on line 6 of case.tqcards"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tqrtest::TempDir dir;
    for (const auto& [name, text] : c.files) dir.write(name, text);
    dir.write("case.tqcards",
              "GRID_FILE \"case_grid.cart\"\n" + tqrtest::run_cards("0.05") + c.cards + "END_PARAMETERS\n");
    const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.out)) << r.out;
    if (!c.written.first.empty()) {
      EXPECT_NE(tqrtest::read_file(dir.path() / c.written.first).find(c.written.second), std::string::npos);
    }
  }
}
