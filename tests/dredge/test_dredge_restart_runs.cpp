// Restarts of runs that dredge while the water flows: a channel of 20 x 3 cells of 10 m, 3 m deep,
// with a sill 1 m deep across its middle, the level held 5 cm higher at the west end. The sill is
// dredged towards 3 m at 4,000 m^3/day, updated every 5 minutes, and the material placed 50 m
// downstream. The hot start falls on an update step, so the continued run starts from a bed the
// update has just moved.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

constexpr int kNx = 20, kNy = 3;

struct Case {
  const char* name;
  bool mesh;    // triangles (cells reconstruct their gradients) or the Cartesian grid
  int classes;  // 0 sediment off, 1 one grain size, 2 two sand classes in layers
  bool ascii = false;  // ASCII outputs and hot-start set instead of model-data files
};

std::string num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// x of the centre of each cell (grid) or element (mesh), in file order; writes the grid file.
std::vector<double> write_grid(const tqrtest::TempDir& dir, const std::string& sub, bool mesh) {
  std::vector<double> cx;
  if (!mesh) {
    std::vector<float> depth;
    for (int j = 0; j < kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        depth.push_back(i == 10 ? 1.0f : 3.0f);
        cx.push_back(10.0 * i - 5.0);
      }
    dir.write(sub + "/chan_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f),
                                                               std::vector<float>(kNy, 10.0f), depth));
    std::string w, e;
    for (int j = 0; j < kNy; ++j) w += std::to_string(j * kNx + 1) + " ", e += std::to_string(j * kNx + kNx) + " ";
    dir.write(sub + "/chan.bid", "2\n3\n" + w + "\n3\n" + e + "\n");
    return cx;
  }
  // Blocks of 10 m cut into triangles in alternating directions, inner nodes of odd rows moved
  // 1.3 m east so the elements are not all alike.
  auto id = [](int i, int j) { return j * (kNx + 1) + i + 1; };
  std::vector<double> x(static_cast<size_t>((kNx + 1) * (kNy + 1)));
  std::string nodes;
  for (int j = 0; j <= kNy; ++j)
    for (int i = 0; i <= kNx; ++i) {
      const double xi = 10.0 * i + (i > 0 && i < kNx && j % 2 == 1 ? 1.3 : 0.0);
      x[static_cast<size_t>(id(i, j) - 1)] = xi;
      nodes += "ND " + std::to_string(id(i, j)) + " " + num(xi) + " " + num(10.0 * j) + " " +
               (xi >= 90.0 && xi <= 100.0 ? "1" : "3") + "\n";
    }
  std::string t = "MESH2D\n";
  int e = 0;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      const std::vector<std::vector<int>> tri =
          (i + j) % 2 == 0 ? std::vector<std::vector<int>>{{a, b, c}, {a, c, d}}
                           : std::vector<std::vector<int>>{{a, b, d}, {b, c, d}};
      for (const auto& n : tri) {
        t += "E3T " + std::to_string(++e) + " " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " +
             std::to_string(n[2]) + " 1\n";
        cx.push_back((x[static_cast<size_t>(n[0] - 1)] + x[static_cast<size_t>(n[1] - 1)] +
                      x[static_cast<size_t>(n[2] - 1)]) / 3.0);
      }
    }
  t += nodes;
  for (int side = 0; side < 2; ++side) {
    const int i = side == 0 ? 0 : kNx;
    t += "NS";
    for (int j = 0; j <= kNy; ++j) t += " " + std::to_string(j == kNy ? -id(i, j) : id(i, j));
    t += "\n";
  }
  dir.write(sub + "/chan.2dm", t);
  return cx;
}

// Writes the case into `sub` with `extra` cards and a run of `hours`; runs it.
tqrtest::RunResult run_case(const tqrtest::TempDir& dir, const std::string& sub, const Case& c, const std::string& extra,
                            const std::string& hours) {
  const std::vector<double> cx = write_grid(dir, sub, c.mesh);
  std::string src = std::to_string(cx.size()) + " 1 sill\n", pl = std::to_string(cx.size()) + " 1 place\n";
  for (double x : cx) {
    src += x > 88.0 && x < 102.0 ? "3\n" : "0\n";
    pl += x > 140.0 && x < 160.0 ? "1\n" : "0\n";
  }
  dir.write(sub + "/sill.txt", src);
  dir.write(sub + "/place.txt", pl);
  const std::string string_card = c.mesh ? "NODESTRING \"chan.2dm\" " : "CELLSTRING \"chan.bid\" ";
  std::string cards = std::string("GRID_FILE \"") + (c.mesh ? "chan.2dm" : "chan_grid.cart") +
                      "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION " + hours +
                      " hrs\nRAMP_DURATION 0.1 hrs\nTIME_LIST_1 1 0 1.5 0.1 hrs\nVEL_OUT_TIMES_LIST 1\n"
                      "WSE_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\nBED_OUT_TIMES_LIST 1\n"
                      "BOUNDARY_BEGIN\n  " + string_card + "1\n  WSE_BEGIN\n    WSE_CONSTANT 0.05\n  WSE_END\nBOUNDARY_END\n"
                      "BOUNDARY_BEGIN\n  " + string_card + "2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n";
  if (c.classes > 0) cards += "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\n";
  if (c.classes == 1) cards += "SEDIMENT_GRAIN_SIZE 0.2 mm\n";
  if (c.classes == 2)
    cards +=
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
        "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.1\n  FRACTIONS 2 0.6 0.4\nBED_LAYER_END\n"
        "BED_LAYER_BEGIN\n  LAYER 2\n  THICKNESS 0.2\n  FRACTIONS 2 0.3 0.7\nBED_LAYER_END\n"
        "BED_LAYER_BEGIN\n  LAYER 3\n  THICKNESS 0.3\n  FRACTIONS 2 0.5 0.5\nBED_LAYER_END\n"
        "BED_LAYER_BEGIN\n  LAYER 4\n  THICKNESS 5.0\n  FRACTIONS 2 0.5 0.5\nBED_LAYER_END\n";
  if (c.ascii) cards += "OUTPUT_FILE_TYPE ASCII\n";
  cards += extra +
           "DREDGE_UPDATE_INTERVAL 5\nOUTPUT_DREDGE_DIAGNOSTICS ON\nDREDGE_OPERATION_BEGIN\n  DREDGE_BEGIN\n"
           "    DEPTH_DATASET \"sill.txt\" \"none\"\n    TRIGGER_METHOD DEPTH\n    TRIGGER_DEPTH 2\n"
           "    DREDGE_RATE 4000\n  DREDGE_END\n  PLACEMENT_BEGIN\n    AREA \"place.txt\" \"none\"\n"
           "    PLACEMENT_METHOD UNIFORM\n    THICKNESS_LIMIT 1 m\n  PLACEMENT_END\nDREDGE_OPERATION_END\nEND_PARAMETERS\n";
  dir.write(sub + "/chan.tqcards", cards);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"chan.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

std::string without_creation_date(const fs::path& file) {
  std::string out;
  for (const std::string& l : tqrtest::read_lines(file))
    if (l.rfind("CREATION_DATE", 0) != 0) out += l + "\n";
  return out;
}

}  // namespace

// Stopped at 0.75 h (the ninth update) and continued to 1.5 h, every dataset of the solution file
// (depths, currents, levels, concentrations, grain sizes, bed change) and every row of the dredging
// series equal the uninterrupted run's bit for bit; on the grid and on the mesh, with sediment off,
// one grain size and two classes, from model-data and from ASCII hot-start sets.
TEST(DredgeRestartRuns, ContinuedFromAnUpdateStepEqualsTheUninterruptedRun) {
  const Case cases[] = {{"grid, sediment off", false, 0}, {"grid, one grain size", false, 1},
                        {"grid, two classes", false, 2},  {"mesh, sediment off", true, 0},
                        {"mesh, one grain size", true, 1}, {"mesh, two classes", true, 2},
                        {"mesh, two classes, ASCII", true, 2, true}, {"mesh, sediment off, ASCII", true, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const auto ra = run_case(dir, "a", c, "", "1.5");
    ASSERT_EQ(ra.status, 0) << tail(ra.out);
    const auto r1 = run_case(dir, "b", c, "HOT_START_TIME 0.75 hrs\n", "0.75");
    ASSERT_EQ(r1.status, 0) << tail(r1.out);
    const std::string from = c.ascii ? "INITIAL_CONDITION_FILE \"ASCII_HotStart/SingleHotStart.sup\"\n"
                                     : "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n";
    const auto r2 = run_case(dir, "b", c, from, "1.5");
    ASSERT_EQ(r2.status, 0) << tail(r2.out);
    EXPECT_EQ(r2.out.find("WARNING: Dredging state"), std::string::npos) << tail(r2.out);
    const fs::path a = dir.path() / "a", b = dir.path() / "b";
    if (c.ascii) {
      // Every ASCII solution file of the continued run equals the uninterrupted run's.
      size_t compared = 0;
      for (const auto& e : fs::directory_iterator(a / "ASCII_Solutions")) {
        if (e.path().extension() != ".dat") continue;
        const fs::path other = b / "ASCII_Solutions" / e.path().filename();
        ASSERT_TRUE(fs::exists(other)) << other;
        EXPECT_EQ(without_creation_date(other), without_creation_date(e.path())) << e.path().filename();
        ++compared;
      }
      EXPECT_GE(compared, c.classes > 0 ? 4u : 2u);
    } else {
      hottest::expect_same_file(a / "chan_sol.h5", b / "chan_sol.h5", c.classes > 0 ? 8 : 4);
    }
    const auto series = tqrtest::read_lines(a / "DredgeDetailsOpNum_1.csv");
    EXPECT_EQ(tqrtest::read_lines(b / "DredgeDetailsOpNum_1.csv"), series);
    // 18 updates of at most 4000/288 m^3 each; the first update after the restart still dredged.
    ASSERT_EQ(series.size(), 19u);
    auto values = [](const std::string& row) {
      std::istringstream in(row);
      std::string item;
      std::vector<double> v;
      while (std::getline(in, item, ',')) v.push_back(std::stod(item));
      return v;
    };
    const std::vector<double> after = values(series[10]), end = values(series.back());
    ASSERT_GE(after.size(), 5u);
    ASSERT_GE(end.size(), 5u);
    EXPECT_NEAR(after[0], 0.8333, 1e-4);
    EXPECT_GT(after[1], 1.0);
    EXPECT_LE(after[1], 4000.0 / 288.0 + 1e-3);
    EXPECT_GT(end[4], 150.0);
    EXPECT_LE(end[4], 18 * 4000.0 / 288.0 + 1e-2);
  }
}
