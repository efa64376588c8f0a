// Sand beds of several classes stay physical in runs of the program where the flow scours hard:
// every bed layer's class fractions within [0, 1] and adding up to 1 at every step, the layers
// not thinner than nothing, the bed not below its hard bottom, the layers holding what the bed
// holds, each class's balance (storage, efflux and bed change) closing to 1e-5 of the eroded volume
// at every step and the net row to 1e-6; restarts continue bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "sediment/sed_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// n sand classes of 0.15, 0.4 (and 1.0) mm, and a bed layer 1 of `thick` metres holding them in
// equal shares (40/30/30 of three).
std::string classes_cards(int n, const std::string& thick) {
  static const char* const diam[] = {"0.15", "0.4", "1.0"};
  std::string s, f = "  FRACTIONS " + std::to_string(n);
  for (int k = 0; k < n; ++k) {
    s += std::string("SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER ") + diam[k] + " mm\nSEDIMENT_SIZE_CLASS_END\n";
    f += n == 3 ? (k == 0 ? " 0.4" : " 0.3") : " 0.5";
  }
  return s + "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS " + thick + "\n" + f + "\nBED_LAYER_END\n";
}

// A second bed layer (the bottom one) of `thick` metres with layer 1's composition.
std::string bottom_layer_card(int n, const std::string& thick) {
  std::string f = "  FRACTIONS " + std::to_string(n);
  for (int k = 0; k < n; ++k) f += n == 3 ? (k == 0 ? " 0.4" : " 0.3") : " 0.5";
  return "BED_LAYER_BEGIN\n  LAYER 2\n  THICKNESS " + thick + "\n" + f + "\nBED_LAYER_END\n";
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& cards) {
  dir.write("case.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
}

// Every class's balance of every step within 1e-5 of the run's eroded volume (and the run's), and
// some erosion (so that the limits were reached for). Returns the eroded volume.
double expect_classes_balanced(const std::string& out, int nclasses, size_t steps) {
  const auto cum = sedtest::balance_rows(out, " Cumulative    ");
  EXPECT_GE(cum.size(), steps) << tail(out);
  if (cum.empty()) return 0.0;
  const double eroded = -cum.back().v[2];
  EXPECT_GT(eroded, 0.0);
  for (int k = 1; k <= nclasses; ++k) {
    const std::string c = k < 10 ? "0" + std::to_string(k) : std::to_string(k);
    const auto cur = sedtest::balance_rows(out, " Current_" + c + "    ");
    const auto all = sedtest::balance_rows(out, " Cummulative_" + c);
    EXPECT_EQ(cur.size(), cum.size()) << "class " << k;
    for (size_t j = 0; j < cur.size(); ++j)
      EXPECT_LE(std::fabs(cur[j].v[4]), 1.0e-5 * eroded) << "class " << k << ", step " << j + 1;
    if (!all.empty()) {
      EXPECT_LE(std::fabs(all.back().v[4]), 1.0e-5 * eroded) << "class " << k;
    }
  }
  return eroded;
}

// The net row (the present state against the start) of every step within `tol` of the run's
// eroded volume. Returns the largest ratio seen.
double expect_net_row_closed(const std::string& out, double tol) {
  const auto cum = sedtest::balance_rows(out, " Cumulative    ");
  const auto net = sedtest::balance_rows(out, " Net           ");
  EXPECT_EQ(net.size(), cum.size());
  if (cum.empty()) return 0.0;
  const double eroded = -cum.back().v[2];
  double worst = 0.0;
  for (size_t j = 0; j < net.size(); ++j) worst = std::max(worst, std::fabs(net[j].v[4]) / eroded);
  EXPECT_LE(worst, tol) << "eroded " << eroded;
  return worst;
}

// The bed composition written at every step: every fraction within [0, 1] (round-off 1e-5), each
// layer's fractions of a cell adding up to 1, the thicknesses not negative. Returns the records
// seen.
// The datasets of every solution file of a run's folder.
hottest::FileData solutions(const fs::path& dir) {
  hottest::FileData all;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".h5" && e.path().filename().string().find("hot") == std::string::npos)
      for (auto& kv : hottest::read_all(e.path())) all.insert(kv);
  return all;
}

size_t expect_fractions_physical(const fs::path& dir, int nclasses) {
  const hottest::FileData d = solutions(dir);
  size_t records = 0;
  for (int lay = 1; lay <= 5; ++lay) {
    std::vector<const hottest::Stored*> frac;
    const hottest::Stored* thick = nullptr;
    for (const auto& [path, st] : d) {
      const std::string ls = " (" + std::to_string(lay) + ")";
      if (path.find(ls) == std::string::npos || path.size() < ls.size() ||
          path.compare(path.size() - ls.size(), ls.size(), ls) != 0)
        continue;
      if (path.find("Fraction") != std::string::npos) frac.push_back(&st);
      if (path.find("Thickness") != std::string::npos) thick = &st;
    }
    if (frac.empty()) continue;
    EXPECT_EQ(frac.size(), static_cast<size_t>(nclasses)) << "layer " << lay;
    const size_t nv = frac[0]->values.size();
    size_t bad = 0;
    std::string first;
    for (size_t v = 0; v < nv; ++v) {
      if (frac[0]->values[v] < -998.0f) continue;  // a land cell's no-value
      double sum = 0.0;
      bool ok = true;
      for (const auto* f : frac) {
        const float x = f->values[v];
        ok = ok && x >= -1.0e-5f && x <= 1.0f + 1.0e-5f;
        sum += x;
      }
      ok = ok && std::fabs(sum - 1.0) <= 1.0e-5 * nclasses && (!thick || thick->values[v] >= 0.0f);
      if (!ok && bad++ == 0) first = "value " + std::to_string(v) + ", sum " + std::to_string(sum);
    }
    EXPECT_EQ(bad, 0u) << "layer " << lay << ", first " << first;
    records = std::max(records, frac[0]->times.size());
  }
  return records;
}

// Per cell, the bed's thickness in all layers at each output (no-value cells give 0), from the
// datasets "Thickness (l)" of the run's solution files.
std::vector<std::vector<double>> column_thickness(const hottest::FileData& d) {
  std::vector<std::vector<double>> col;
  for (int l = 1; l <= 9; ++l) {
    const std::string name = "Thickness (" + std::to_string(l) + ")";
    for (const auto& [path, st] : d) {
      if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0) continue;
      const size_t nt = st.times.size(), nv = nt ? st.values.size() / nt : 0;
      col.resize(nt, std::vector<double>(nv, 0.0));
      for (size_t t = 0; t < nt && col[t].size() == nv; ++t)
        for (size_t v = 0; v < nv; ++v) col[t][v] += std::max(st.values[t * nv + v], 0.0f);
    }
  }
  return col;
}

// In every cell at every output, the bed layers' total thickness follows the bed: what the bed
// lost or gained since the start (Morphology_Change), the layers lost or gained, within `tol` m.
// Returns the number of outputs compared.
size_t expect_layers_follow_the_bed(const fs::path& dir, double tol) {
  const hottest::FileData d = solutions(dir);
  const auto col = column_thickness(d);
  const hottest::Stored* dz = nullptr;
  for (const auto& [path, st] : d)
    if (path.find("Morphology_Change") != std::string::npos) dz = &st;
  EXPECT_NE(dz, nullptr);
  if (!dz || col.empty()) return 0;
  const size_t nv = col[0].size();
  EXPECT_EQ(dz->values.size(), dz->times.size() * nv);
  EXPECT_EQ(dz->times.size(), col.size());
  if (dz->values.size() != col.size() * nv) return 0;
  size_t bad = 0;
  std::string first;
  for (size_t t = 1; t < col.size(); ++t)
    for (size_t v = 0; v < nv; ++v) {
      if (dz->values[v] < -998.0f) continue;  // a land cell's no-value
      const double bed = dz->values[t * nv + v] - dz->values[v], layers = col[t][v] - col[0][v];
      if (std::fabs(bed - layers) > tol && bad++ == 0)
        first = "output " + std::to_string(t) + ", value " + std::to_string(v + 1) + ": bed " + std::to_string(bed) +
                " m, layers " + std::to_string(layers) + " m";
    }
  EXPECT_EQ(bad, 0u) << first;
  return col.size();
}

// The least volume (m) any class holds in the column of any cell at any output.
double lowest_class_column(const fs::path& dir, int nclasses) {
  const hottest::FileData d = solutions(dir);
  auto find = [&d](const std::string& name) -> const hottest::Stored* {
    for (const auto& [path, st] : d)
      if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) return &st;
    return nullptr;
  };
  double least = 1.0e30;
  for (int k = 1; k <= nclasses; ++k) {
    std::vector<double> col;
    for (int l = 1; l <= 9; ++l) {
      const std::string ls = " (" + std::to_string(l) + ")";
      const hottest::Stored* th = find("Thickness" + ls);
      const hottest::Stored* p = find("Fraction_0" + std::to_string(k) + ls);
      if (!th || !p || th->values.size() != p->values.size()) break;
      col.resize(th->values.size(), 0.0);
      for (size_t v = 0; v < col.size(); ++v)
        col[v] += th->values[v] < -998.0f ? 1.0e30 : std::max(th->values[v], 0.0f) * static_cast<double>(p->values[v]);
    }
    for (double c : col) least = std::min(least, c);
  }
  return least;
}

// The run's outputs of the bed composition at every step of `dt` seconds for `hours`.
std::string every_step_outputs(double dt, double hours) {
  std::ostringstream s;
  s << "TIME_LIST_1 1 0 " << hours << " " << dt / 3600.0 << " hrs\nBEDCOMP_OUT_TIMES_LIST 1\n"
    << "MORPH_OUT_TIMES_LIST 1\nBED_FRAC_OUTPUT ON\nTHICKNESS_OUTPUT ON\nMORPH_OUTPUT ON\n";
  return s.str();
}

// ---------------------------------------------------------------------------------------------
// A scouring jet beside a gate: two basins of 6 x 3 cells of 10 m, 2 m deep, joined by a tide
// gate on the middle row of the wall between them; the west basin stands 1 m above the east. The
// jet scours the cells east of the gate through a thin mixing layer and bed layer of 5 cm, over
// a hard bottom 5 cm below the bed, which the scour reaches (morphological factor 100).
constexpr int kNx = 13, kNy = 3, kWall = 6;
constexpr float kDepth = 2.0f;

int cell(int i, int j) { return j * kNx + i + 1; }
bool shut(int i, int j) { return i == kWall && j != 1; }

std::string jet_grid() {
  std::vector<float> d;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) d.push_back(shut(i, j) ? -999.0f : kDepth);
  return tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f), std::vector<float>(kNy, 10.0f), d);
}

std::string jet_levels() {
  std::ostringstream d;
  const int n = (kNx - 1) * kNy + 1;
  d << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << n << "\nNC " << n << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i)
      if (!shut(i, j)) d << (i < kWall ? 1.0f : 0.0f) << "\n";
  d << "ENDDS\n";
  return d.str();
}

std::string jet_hard_bottom() {
  std::string s = std::to_string(kNx * kNy) + " 1\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) s += shut(i, j) ? "-999\n" : std::to_string(kDepth + 0.05f) + "\n";
  return s;
}

// The jet's card file: `scheme`, `bed` the sediment cards of the bed, `extra` further cards.
std::string jet_cards(const std::string& scheme, const std::string& bed, const std::string& extra) {
  return "GRID_FILE \"jet_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 20 sec\n"
         "SIMULATION_DURATION 0.25 hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\nTEMPORAL_SCHEME " +
         scheme +
         "\nCALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nGLOBAL_SEDIMENT_BALANCE ON\n"
         "MORPH_ACCEL_FACTOR 100\n" +
         bed + "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS 1 " + std::to_string(cell(kWall, 1)) +
         "\n  DISTRIBUTION_COEFFICIENT 1.0\n  ORIENTATION_SEA EAST\n  FLOW_COEFFICIENT_FROM_BAY 1.0\n"
         "  FLOW_COEFFICIENT_FROM_SEA 1.0\n  OPENING_HEIGHT 1.0\n  BOTTOM_ELEVATION -2.0\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n" +
         extra;
}

void write_jet(const tqrtest::TempDir& dir) {
  dir.write("jet_grid.cart", jet_grid());
  dir.write("ic_eta.dat", jet_levels());
  dir.write("ic.sup", "SUPER\nSCAT2D \"jet.xy\"\nDATA \"ic_eta.dat\"\n");
  dir.write("hb.txt", jet_hard_bottom());
}

// The lowest bed change any solution file holds (0 when none), and whether one was seen.
float lowest_bed_change(const fs::path& dir, bool& seen) {
  float lowest = 0.0f;
  seen = false;
  for (const auto& [path, st] : solutions(dir))
    if (path.find("Morphology_Change") != std::string::npos) {
      seen = true;
      for (float v : st.values)
        if (v > -998.0f) lowest = std::min(lowest, v);  // -999: no value
    }
  return lowest;
}

// The jet run through its whole column (outputs at every sediment output of `outputs`): the bed
// falls to the column's bottom and no further, the layers hold what the bed holds (a mixing layer
// the column cannot fill keeps what is left, and nothing is eroded from what it does not hold),
// fractions in range, every class balanced, the net row closed, and the run says where a column
// ran out. Returns 1 when a class ran out of its column.
int expect_jet_through_the_column(const tqrtest::RunResult& r, const fs::path& dir, int nc, size_t outputs) {
  EXPECT_EQ(r.out.find("out of range"), std::string::npos) << tail(r.out);
  expect_classes_balanced(r.out, nc, outputs);
  EXPECT_GE(expect_fractions_physical(dir, nc), outputs);
  bool seen = false;
  const float lowest = lowest_bed_change(dir, seen);
  EXPECT_TRUE(seen);
  EXPECT_GE(lowest, -0.1001f);  // the whole column, and no more
  EXPECT_LT(lowest, -0.085f);   // the jet reached through it
  EXPECT_GE(expect_layers_follow_the_bed(dir, 2.0e-5), outputs);
  expect_net_row_closed(r.out, 1.0e-6);
  const double least = lowest_class_column(dir, nc);
  const bool warned = r.out.find("WARNING: Bed column exhausted: cell ") != std::string::npos;
  const bool counted = r.out.find("  - Exhausted bed columns (cell and class): ") != std::string::npos;
  if (least < 1.0e-4) {
    EXPECT_TRUE(warned && counted) << least << "\n" << tail(r.out);
    return 1;
  }
  if (least > 1.0e-3) {
    EXPECT_FALSE(warned || counted) << least;
  }
  return 0;
}

}  // namespace

// A mixture's step gives the same results on any number of threads: the jet through its column with
// three classes under three time levels, on one thread and on three, writes the same bed,
// composition and concentrations bit for bit and the same balance tables.
TEST(SedBedPhysical, MixtureRunsAlikeOnOneAndThreeThreads) {
  std::vector<hottest::FileData> outs;
  std::vector<std::string> tables;
  for (const int threads : {1, 3}) {
    tqrtest::TempDir dir;
    write_jet(dir);
    const auto r = run(dir, jet_cards("THREE-LEVEL", classes_cards(3, "0.02") + bottom_layer_card(3, "0.02"),
                                      every_step_outputs(20.0, 0.1) + "CONCENTRATION_OUTPUT ON\nNUM_THREADS " +
                                          std::to_string(threads) + "\n"));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    outs.push_back(solutions(dir.path()));
    std::string t;
    for (size_t at = r.out.find(" Sediment Balance Volumes"); at != std::string::npos;
         at = r.out.find(" Sediment Balance Volumes", at + 1))
      t += r.out.substr(at, r.out.find(" Net ", at) - at);
    tables.push_back(t);
  }
  ASSERT_EQ(outs[0].size(), outs[1].size());
  EXPECT_GT(outs[0].size(), 10u);
  for (const auto& [path, st] : outs[0]) {
    const auto other = outs[1].find(path);
    ASSERT_NE(other, outs[1].end()) << path;
    EXPECT_EQ(st.times, other->second.times) << path;
    EXPECT_TRUE(st.values == other->second.values) << path;
  }
  EXPECT_GT(tables[0].size(), 1000u);
  EXPECT_EQ(tables[0], tables[1]);
}

TEST(SedBedPhysical, ScouringJetBesideAGateKeepsEveryClassWithinTheBed) {
  for (const char* scheme : {"TWO-LEVEL", "THREE-LEVEL"})
    for (int nc : {2, 3}) {
      SCOPED_TRACE(std::string(scheme) + ", " + std::to_string(nc) + " classes");
      tqrtest::TempDir dir;
      write_jet(dir);
      const double dt = 20.0, hours = 0.25;
      const auto r = run(dir, jet_cards(scheme, "HARDBOTTOM_DATASET \"hb.txt\"\n" + classes_cards(nc, "0.05"),
                                        every_step_outputs(dt, hours)));
      ASSERT_EQ(r.status, 0) << tail(r.out);
      EXPECT_EQ(r.out.find("out of range"), std::string::npos) << tail(r.out);
      const size_t steps = static_cast<size_t>(std::lround(hours * 3600.0 / dt));
      const double eroded = expect_classes_balanced(r.out, nc, steps);
      // The jet scours: a measurable volume, in the cell east of the gate most.
      EXPECT_GT(eroded, 0.5) << tail(r.out);
      EXPECT_GE(expect_fractions_physical(dir.path(), nc), steps);
      // Not below the hard bottom (a millimetre for the float bed).
      bool seen = false;
      const float lowest = lowest_bed_change(dir.path(), seen);
      EXPECT_TRUE(seen);
      EXPECT_GE(lowest, -0.051f);
      EXPECT_LT(lowest, -0.01f);
    }
}

// The jet without a hard bottom scours the cells east of the gate through their whole column (five
// layers of 2 cm: the cards' two and the layers beneath that repeat the last card's thickness).
// The column's bottom is a non-erodible bottom: the bed falls to it and no further, the layers
// hold what the bed holds, the run warns of the exhausted column and goes on to its end, every
// fraction stays in range and every class balances.
TEST(SedBedPhysical, JetErodesThroughTheColumnAndStopsAtItsBottom) {
  int ranout = 0;
  for (const char* scheme : {"TWO-LEVEL", "THREE-LEVEL"})
    for (int nc : {2, 3}) {
      SCOPED_TRACE(std::string(scheme) + ", " + std::to_string(nc) + " classes");
      tqrtest::TempDir dir;
      write_jet(dir);
      const double dt = 20.0, hours = 0.25;
      const auto r = run(dir, jet_cards(scheme, classes_cards(nc, "0.02") + bottom_layer_card(nc, "0.02"),
                                        every_step_outputs(dt, hours)));
      ASSERT_EQ(r.status, 0) << tail(r.out);
      ranout += expect_jet_through_the_column(r, dir.path(), nc, static_cast<size_t>(std::lround(hours * 3600.0 / dt)));
    }
  EXPECT_GE(ranout, 1);  // one case at least erodes a class out of its column
}

namespace {

// The jet's cards for the explicit solver, which takes no gates (the wall's open cell is a gap):
// time steps of 0.5 s and a sediment interval of 2 s, `bed` the sediment cards of the bed.
std::string explicit_jet_cards(const std::string& bed, double hours) {
  std::string c = jet_cards("TWO-LEVEL", bed, every_step_outputs(20.0, hours));
  c.replace(c.find("TEMPORAL_SCHEME TWO-LEVEL"), 25, "SOLUTION_SCHEME EXPLICIT");
  c.replace(c.find("HYDRO_TIMESTEP 20 sec"), 21, "HYDRO_TIMESTEP 0.5 sec\nSED_TRAN_CALC_INTERVAL 2");
  const size_t gate = c.find("TIDEGATE_STRUCT_BEGIN");
  c.erase(gate, c.find("TIDEGATE_STRUCT_END\n") + 20 - gate);
  return c;
}

}  // namespace

// The jet through the gap under the explicit solver scours the cells east of the wall through
// their whole column, as under the implicit one: the bed falls to the column's bottom and no
// further, the layers hold what the bed holds at every output, a class the column cannot give
// stops eroding there (warned of once, counted at the end), every fraction stays in range, every
// class balances and the net row closes.
TEST(SedBedPhysical, ExplicitJetErodesThroughTheColumnAndStopsAtItsBottom) {
  int ranout = 0;
  for (int nc : {2, 3}) {
    SCOPED_TRACE(std::to_string(nc) + " classes");
    tqrtest::TempDir dir;
    write_jet(dir);
    const double hours = 0.25;
    const auto r = run(dir, explicit_jet_cards(classes_cards(nc, "0.02") + bottom_layer_card(nc, "0.02"), hours));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    ranout += expect_jet_through_the_column(r, dir.path(), nc, static_cast<size_t>(std::lround(hours * 3600.0 / 20.0)));
  }
  EXPECT_GE(ranout, 1);  // one case at least erodes a class out of its column
}

// A pit 8 m deeper than the 2 m basin around it, walls steeper than the repose angle, under the
// explicit solver with two sand classes in layers of 0.5 and 5 m: avalanching moves the walls into
// the pit in the first sediment steps, and the class volumes it moves enter the bed layers in the
// same step: at every output the layers hold what the bed holds, every fraction is in range, every
// class balances and the net row closes.
TEST(SedBedPhysical, ExplicitAvalancheIntoAPitEntersTheBedLayers) {
  tqrtest::TempDir dir;
  std::vector<float> d(static_cast<size_t>(kNx * kNy), kDepth);
  d[static_cast<size_t>(cell(kWall, 1) - 1)] = kDepth + 8.0f;
  dir.write("pit.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f), std::vector<float>(kNy, 10.0f), d));
  const double hours = 0.05;
  const auto r = run(dir, "GRID_FILE \"pit.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 0.5 sec\n"
                          "SED_TRAN_CALC_INTERVAL 2\nSIMULATION_DURATION 0.05 hrs\nSOLUTION_SCHEME EXPLICIT\n"
                          "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nGLOBAL_SEDIMENT_BALANCE ON\n"
                          "USE_AVALANCHING ON\n" +
                              classes_cards(2, "0.5") + bottom_layer_card(2, "5.0") + every_step_outputs(20.0, hours));
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_NE(r.out.find("Avalanching:  Iteration"), std::string::npos) << tail(r.out);
  const size_t outputs = static_cast<size_t>(std::lround(hours * 3600.0 / 20.0));
  EXPECT_GE(expect_fractions_physical(dir.path(), 2), outputs);
  EXPECT_GE(expect_layers_follow_the_bed(dir.path(), 2.0e-5), outputs);
  bool seen = false;
  const float lowest = lowest_bed_change(dir.path(), seen);
  EXPECT_TRUE(seen);
  EXPECT_LT(lowest, -0.2f);  // the walls slid (0.35 m)
  EXPECT_GT(lowest, -1.0f);
  expect_classes_balanced(r.out, 2, outputs);
  expect_net_row_closed(r.out, 1.0e-6);
}

namespace {

// The pit's cards for either solver: fine sand (0.15 mm) in the pit's bed and coarse sand (1 mm)
// everywhere else, in a mixing layer and a layer of 5 m beneath, each cell's composition from a
// median-diameter dataset; outputs at every 20 s for `hours`.
std::string pit_cards(bool explicit_solver, double hours) {
  std::ostringstream c;
  c << "GRID_FILE \"pit.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSIMULATION_DURATION " << hours << " hrs\n"
    << (explicit_solver ? "SOLUTION_SCHEME EXPLICIT\nHYDRO_TIMESTEP 0.5 sec\nSED_TRAN_CALC_INTERVAL 2\n"
                        : "HYDRO_TIMESTEP 20 sec\n")
    << "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nGLOBAL_SEDIMENT_BALANCE ON\nUSE_AVALANCHING ON\n";
  for (const char* d : {"0.15", "1.0"})
    c << "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER " << d << " mm\nSEDIMENT_SIZE_CLASS_END\n";
  for (int l = 1; l <= 2; ++l)
    c << "BED_LAYER_BEGIN\n  LAYER " << l << "\n  THICKNESS " << (l == 1 ? "0.1" : "5.0")
      << "\n  COMPOSITION D50_SIGMA\n  SIGMA 1.1\n  D50_DATASET \"d50.txt\"\nBED_LAYER_END\n";
  return c.str() + every_step_outputs(20.0, hours);
}

// The value of dataset `name` (a full path's end) at output t in cell c of a run's folder.
float output_value(const hottest::FileData& d, const std::string& name, size_t t, int c) {
  for (const auto& [path, st] : d) {
    if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0) continue;
    const size_t nv = st.times.empty() ? 0 : st.values.size() / st.times.size();
    if (t < st.times.size() && static_cast<size_t>(c) <= nv) return st.values[t * nv + static_cast<size_t>(c - 1)];
  }
  ADD_FAILURE() << "no " << name << " at output " << t;
  return -1.0f;
}

}  // namespace

// Coarse sand avalanching onto fine: the pit's walls of coarse sand slide into a pit of fine sand
// (8 m deep, walls steeper than the repose angle) under either solver. The coarse fraction shows in
// the pit's mixing layer at the first output after the slide (it had none), the walls' mixing layers
// stay coarse, the layers hold what the bed holds, every fraction is in range, every class balances
// and the net row closes.
TEST(SedBedPhysical, CoarseSandAvalanchingOntoFineShowsInTheMixingLayer) {
  for (const bool explicit_solver : {false, true}) {
    SCOPED_TRACE(explicit_solver ? "explicit" : "implicit");
    tqrtest::TempDir dir;
    const int pit = cell(kWall, 1);
    std::vector<float> d(static_cast<size_t>(kNx * kNy), kDepth);
    d[static_cast<size_t>(pit - 1)] = kDepth + 8.0f;
    dir.write("pit.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f), std::vector<float>(kNy, 10.0f), d));
    std::string d50 = std::to_string(kNx * kNy) + " 1\n";  // medians, mm
    for (int c = 1; c <= kNx * kNy; ++c) d50 += c == pit ? "0.15\n" : "1.0\n";
    dir.write("d50.txt", d50);
    const double hours = 0.05;
    const auto r = run(dir, pit_cards(explicit_solver, hours));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    EXPECT_NE(r.out.find("Avalanching:  Iteration"), std::string::npos) << tail(r.out);
    const hottest::FileData out = solutions(dir.path());
    const size_t outputs = static_cast<size_t>(std::lround(hours * 3600.0 / 20.0));
    EXPECT_LT(output_value(out, "Fraction_02 (1)", 0, pit), 1.0e-3f);  // fine at the start
    EXPECT_GT(output_value(out, "Fraction_01 (1)", 0, pit), 0.999f);
    const float coarse = output_value(out, "Fraction_02 (1)", 1, pit);
    EXPECT_GT(coarse, 0.5f);
    EXPECT_LE(coarse, 1.0f);
    EXPECT_GT(output_value(out, "Fraction_02 (1)", 1, cell(kWall - 1, 1)), 0.99f);  // the wall it came from
    const float filled = output_value(out, "Morphology_Change", 1, pit);
    EXPECT_GT(filled, 0.2f);  // the pit filled, not above its rim
    EXPECT_LT(filled, 8.0f);
    EXPECT_GE(expect_fractions_physical(dir.path(), 2), outputs);
    EXPECT_GE(expect_layers_follow_the_bed(dir.path(), 2.0e-5), outputs);
    expect_classes_balanced(r.out, 2, outputs);
    expect_net_row_closed(r.out, 1.0e-6);
  }
}

namespace {

// The largest |balance| of the rows labelled `label` over the run's eroded volume, and the rows'
// count.
std::pair<double, size_t> worst_balance(const std::string& out, const std::string& label, double eroded) {
  double worst = 0.0;
  const auto rows = sedtest::balance_rows(out, label);
  for (const auto& r : rows) worst = std::max(worst, std::fabs(r.v[4]) / eroded);
  return {worst, rows.size()};
}

// The estuary: 4 by 3 km in cells of `dx`, the sea (12 m at the open south edge to 4 m) and a
// barrier 200 m wide whose 800 m entrance (3 m) holds a weir (crest +0.2 m, the west half) and a
// sluice gate (the east half) on its lagoon side; the lagoon, 2.5 m deep in the middle, has flats
// from 0.5 m above to 0.3 m below the datum over its west and east thirds. A 1.5 m M2 tide. `tel`
// writes the same cells as a telescoping grid.
struct Estuary {
  double dx;
  bool tel;
  int nx() const { return static_cast<int>(4000.0 / dx); }
  int ny() const { return static_cast<int>(3000.0 / dx); }
  int id(int i, int j) const { return j * nx() + i + 1; }
  static double depth(double x, double y) {
    if (y < 1000.0) return 12.0 - 8.0 * y / 1000.0;
    if (y < 1200.0) return x >= 1600.0 && x < 2400.0 ? 3.0 : -999.0;
    if (x < 1300.0 || x > 2700.0) return -0.5 + 0.8 * std::min(x, 4000.0 - x) / 1300.0;
    return 2.5;
  }
  double depth(int i, int j) const { return depth((i + 0.5) * dx, (j + 0.5) * dx); }

  std::string write(const tqrtest::TempDir& dir, int nclasses, const std::string& scheme, double hours) const {
    std::vector<float> d;
    for (int j = 0; j < ny(); ++j)
      for (int i = 0; i < nx(); ++i) d.push_back(static_cast<float>(depth(i, j)));
    std::string grid;
    if (tel) {
      std::ostringstream t;
      t << "telescoping estuary\n0 0 0 " << nx() * ny() << "\n";
      auto nb = [&](int i, int j) { return i >= 0 && i < nx() && j >= 0 && j < ny() ? id(i, j) : 0; };
      for (int j = 0; j < ny(); ++j)
        for (int i = 0; i < nx(); ++i)
          t << id(i, j) << " " << (i + 0.5) * dx << " " << (j + 0.5) * dx << " " << dx << " " << dx << " "
            << nb(i, j + 1) << " 0 " << nb(i + 1, j) << " 0 " << nb(i, j - 1) << " 0 " << nb(i - 1, j) << " 0 "
            << depth(i, j) << "\n";
      dir.write("est.tel", t.str());
      grid = "TELESCOPING_FILE \"est.tel\"\n";
    } else {
      dir.write("est.cart", tqrtest::cart_grid_text(std::vector<float>(nx(), static_cast<float>(dx)),
                                                    std::vector<float>(ny(), static_cast<float>(dx)), d));
      grid = "GRID_FILE \"est.cart\"\n";
    }
    std::string south;
    for (int i = 0; i < nx(); ++i) south += " " + std::to_string(id(i, 0));
    dir.write("est.bid", "1\n" + std::to_string(nx()) + "\n" + south + "\n");
    const int jw = static_cast<int>(1200.0 / dx) - 1;  // the barrier's lagoon-side row
    std::vector<int> ent;
    for (int i = 0; i < nx(); ++i)
      if ((i + 0.5) * dx >= 1600.0 && (i + 0.5) * dx < 2400.0) ent.push_back(id(i, jw));
    const size_t half = ent.size() / 2;
    std::string weir = std::to_string(half), gate = std::to_string(ent.size() - half);
    for (size_t k = 0; k < ent.size(); ++k) (k < half ? weir : gate) += " " + std::to_string(ent[k]);
    std::ostringstream c;
    c << grid << "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " << hours
      << " hrs\nRAMP_DURATION 1 hrs\nMANNINGS_N_CONSTANT 0.025\nTEMPORAL_SCHEME " << scheme
      << "\nCALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nGLOBAL_SEDIMENT_BALANCE ON\n"
      << classes_cards(nclasses, "0.5") << "WEIR_STRUCT_BEGIN\n  CELL_IDS " << weir
      << "\n  DISTRIBUTION_COEFFICIENT 1.0\n  ORIENTATION_SEA SOUTH\n  CREST_TYPE BROAD\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.5443\n  FLOW_COEFFICIENT_FROM_SEA 0.5443\n  CREST_ELEVATION 0.2\n"
         "  METHOD 1\nWEIR_STRUCT_END\nTIDEGATE_STRUCT_BEGIN\n  CELL_IDS "
      << gate
      << "\n  DISTRIBUTION_COEFFICIENT 1.0\n  ORIENTATION_SEA SOUTH\n  FLOW_COEFFICIENT_FROM_BAY 1.0\n"
         "  FLOW_COEFFICIENT_FROM_SEA 1.0\n  OPENING_HEIGHT 1.5\n  BOTTOM_ELEVATION -3.0\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\nBOUNDARY_BEGIN\n  NAME \"Sea\"\n"
         "  CELLSTRING \"est.bid\" 1\n  HARMONIC_BEGIN\n    HARMONIC 28.984 1.5 0.0\n  HARMONIC_END\n"
         "BOUNDARY_END\n";
    return c.str();
  }
};

}  // namespace

// The estuary with a weir and a sluice gate across the lagoon entrance over drying flats, two sand
// classes under THREE-LEVEL, on the Cartesian grid and its telescoping twin: the runs stopped at
// step 50 on a floating-point trap in the hiding factor, fed by mixing-layer fractions gone
// negative where the flood through the gate scoured one class out of the thin mixing layer. They
// now pass that step (1.2 h) with the bed composition in range, every class balanced and the net
// row (the state against the start, counted as the three-level scheme keeps it) closed.
TEST(SedBedPhysical, EstuaryWithWeirAndGateOverFlatsRunsPastTheOldStop) {
  for (bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    tqrtest::TempDir dir;
    const double hours = 1.2;
    const auto r = run(dir, Estuary{200.0, tel}.write(dir, 2, "THREE-LEVEL", hours) + every_step_outputs(60.0, hours));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    EXPECT_EQ(r.out.find("Floating-point"), std::string::npos);
    const size_t steps = static_cast<size_t>(std::lround(hours * 60.0));
    expect_classes_balanced(r.out, 2, steps);
    EXPECT_GE(expect_fractions_physical(dir.path(), 2), steps);
    expect_net_row_closed(r.out, 1.0e-6);
  }
}

namespace {

// The once-only bed warnings of a console output ("Bed column exhausted", "Large bed change")
// with the model time each names, and the end-of-run summary lines.
struct BedWarnings {
  std::vector<std::pair<double, std::string>> timed;
  std::vector<std::string> summary;
};

BedWarnings bed_warnings(const std::string& out) {
  BedWarnings w;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("Exhausted bed columns") != std::string::npos || line.find("Large bed change warnings") != std::string::npos) {
      w.summary.push_back(line);
      continue;
    }
    if (line.find("Bed column exhausted") == std::string::npos && line.find("Large bed change") == std::string::npos)
      continue;
    const size_t at = line.find("time ");
    if (at == std::string::npos) continue;
    w.timed.push_back({std::stod(line.substr(at + 5)), line});
  }
  return w;
}

}  // namespace

// The jet through the whole column restarted half-way: the continuation from the hot start (model
// data and ASCII) equals the uninterrupted run bit for bit in every output file, warns of exactly
// the exhausted columns and large bed changes the uninterrupted run warns of after that time (the
// flags and times the warnings remember travel in the hot start), and ends with the same counts.
TEST(SedBedPhysical, JetThroughTheColumnRestartsBitForBit) {
  struct Form {
    const char* name;
    const char* out;  // output form cards
    const char* hot;  // the continuation's initial-condition card
  };
  const Form forms[] = {{"model data", "", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
                        {"ASCII", "OUTPUT_FILE_TYPE BOTH\n", "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    tqrtest::TempDir a, b;
    write_jet(a);
    write_jet(b);
    const std::string bed = classes_cards(2, "0.02") + bottom_layer_card(2, "0.02");
    const std::string outs = std::string(form.out) + every_step_outputs(20.0, 0.25);
    const auto ra = run(a, jet_cards("TWO-LEVEL", bed, outs));
    ASSERT_EQ(ra.status, 0) << tail(ra.out);
    auto half = jet_cards("TWO-LEVEL", bed, outs + "HOT_START_TIME 0.125 hrs\n");
    half.replace(half.find("SIMULATION_DURATION 0.25"), 24, "SIMULATION_DURATION 0.125");
    ASSERT_EQ(run(b, half).status, 0);
    auto cont = jet_cards("TWO-LEVEL", bed, outs + form.hot);
    cont.replace(cont.find("INITIAL_CONDITION_FILE \"ic.sup\"\n"), 32, "");
    const auto rb = run(b, cont);
    ASSERT_EQ(rb.status, 0) << tail(rb.out);

    int files = 0;
    for (const auto& f : fs::directory_iterator(a.path())) {
      if (f.path().extension() != ".h5" || f.path().filename().string().find("Hot") != std::string::npos) continue;
      ++files;
      SCOPED_TRACE(f.path().filename().string());
      hottest::expect_same_file(f.path(), b.path() / f.path().filename(), 20);
    }
    EXPECT_GE(files, 1);

    const BedWarnings wa = bed_warnings(ra.out), wb = bed_warnings(rb.out);
    size_t early = 0;
    std::vector<std::string> later, cont_lines;
    for (const auto& [t, l] : wa.timed) {
      if (t > 0.125 + 1.0e-6) later.push_back(l);
      else if (l.find("Bed column exhausted") != std::string::npos) ++early;
    }
    for (const auto& tl : wb.timed) cont_lines.push_back(tl.second);
    EXPECT_GE(early, 1u) << "no column ran out before the restart";
    EXPECT_EQ(cont_lines, later);
    ASSERT_FALSE(wa.summary.empty()) << tail(ra.out);
    EXPECT_EQ(wb.summary, wa.summary);
  }
}


// The explicit jet through the whole column restarted half-way from the model-data hot start: the
// continuation equals the uninterrupted run bit for bit in every output file (the layers the next
// sediment step starts from travel in the hot start) and warns of exactly the exhausted columns
// the uninterrupted run warns of after that time.
TEST(SedBedPhysical, ExplicitJetThroughTheColumnRestartsBitForBit) {
  tqrtest::TempDir a, b;
  write_jet(a);
  write_jet(b);
  const std::string bed = classes_cards(2, "0.02") + bottom_layer_card(2, "0.02");
  const auto ra = run(a, explicit_jet_cards(bed, 0.25));
  ASSERT_EQ(ra.status, 0) << tail(ra.out);
  auto half = explicit_jet_cards(bed, 0.25) + "HOT_START_TIME 0.125 hrs\n";
  half.replace(half.find("SIMULATION_DURATION 0.25"), 24, "SIMULATION_DURATION 0.125");
  ASSERT_EQ(run(b, half).status, 0);
  auto cont = explicit_jet_cards(bed, 0.25) + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n";
  cont.replace(cont.find("INITIAL_CONDITION_FILE \"ic.sup\"\n"), 32, "");
  const auto rb = run(b, cont);
  ASSERT_EQ(rb.status, 0) << tail(rb.out);
  int files = 0;
  for (const auto& f : fs::directory_iterator(a.path())) {
    if (f.path().extension() != ".h5" || f.path().filename().string().find("Hot") != std::string::npos) continue;
    ++files;
    SCOPED_TRACE(f.path().filename().string());
    hottest::expect_same_file(f.path(), b.path() / f.path().filename(), 20);
  }
  EXPECT_GE(files, 1);
  const BedWarnings wa = bed_warnings(ra.out), wb = bed_warnings(rb.out);
  std::vector<std::string> later, cont_lines;
  size_t early = 0;
  for (const auto& [t, l] : wa.timed) {
    if (t > 0.125 + 1.0e-6) later.push_back(l);
    else if (l.find("Bed column exhausted") != std::string::npos) ++early;
  }
  for (const auto& tl : wb.timed) cont_lines.push_back(tl.second);
  EXPECT_GE(early, 1u) << "no column ran out before the restart";
  EXPECT_EQ(cont_lines, later);
  EXPECT_EQ(wb.summary, wa.summary);
}

// A dredge source cell in a channel whose current carries three sand classes, dredged at every
// hourly update for three days (5 cm of layers of 10, 20 and 30 cm over a bottom layer, which the
// current fills back in):
// the run goes to its end; at every hour every layer's fractions stay within [0, 1] adding up to
// 1, each class balances, and in every cell the bed layers' total thickness follows the bed (what
// the bed lost or gained since the start, the layers lost or gained), the dredged cell included.
TEST(SedBedPhysical, DredgeSourceCellDredgedHourlyForDaysKeepsItsLayers) {
  constexpr int nx = 20, ny = 3, src = nx + 10;  // the middle row's tenth cell
  tqrtest::TempDir dir;
  std::vector<float> depth(static_cast<size_t>(nx * ny), 2.0f);
  dir.write("chan_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, 10.0f), std::vector<float>(ny, 10.0f), depth));
  std::string w, e;
  for (int j = 0; j < ny; ++j) w += std::to_string(j * nx + 1) + " ", e += std::to_string(j * nx + nx) + " ";
  dir.write("chan.bid", "2\n3\n" + w + "\n3\n" + e + "\n");
  std::string cut = std::to_string(nx * ny) + " 1 cut\n";
  for (int c = 1; c <= nx * ny; ++c) cut += c == src ? "6\n" : "0\n";
  dir.write("cut.txt", cut);
  const double hours = 72.0;
  std::ostringstream cards;
  cards << "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 600 sec\n"
           "SIMULATION_DURATION "
        << hours
        << " hrs\nRAMP_DURATION 1 hrs\nCALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\n"
           "GLOBAL_SEDIMENT_BALANCE ON\nMORPH_ACCEL_FACTOR 5\nSEDIMENT_INFLOW_BC CAPACITY\n"
           "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.12 mm\nSEDIMENT_SIZE_CLASS_END\n"
           "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.25 mm\nSEDIMENT_SIZE_CLASS_END\n"
           "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5 mm\nSEDIMENT_SIZE_CLASS_END\n"
           "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.1\n  FRACTIONS 3 0.6 0.3 0.1\nBED_LAYER_END\n"
           "BED_LAYER_BEGIN\n  LAYER 2\n  THICKNESS 0.2\n  FRACTIONS 3 0.2 0.6 0.2\nBED_LAYER_END\n"
           "BED_LAYER_BEGIN\n  LAYER 3\n  THICKNESS 0.3\n  FRACTIONS 3 0.1 0.2 0.7\nBED_LAYER_END\n"
           "BED_LAYER_BEGIN\n  LAYER 4\n  THICKNESS 5.0\n  FRACTIONS 3 0.3 0.3 0.4\nBED_LAYER_END\n"
           "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.03\n  WSE_END\nBOUNDARY_END\n"
           "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n"
           "OUTPUT_DREDGE_DIAGNOSTICS ON\nDREDGE_UPDATE_INTERVAL 60 min\nDREDGE_OPERATION_BEGIN\n  DREDGE_BEGIN\n    DEPTH_DATASET \"cut.txt\" \"none\"\n"
           "    TRIGGER_METHOD DEPTH\n    TRIGGER_DEPTH 5.9\n    DREDGE_RATE 120\n  DREDGE_END\nDREDGE_OPERATION_END\n"
        << every_step_outputs(3600.0, hours);
  const auto r = run(dir, cards.str());
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_EQ(r.out.find("out of range"), std::string::npos) << tail(r.out);
  const size_t records = static_cast<size_t>(hours) + 1;
  expect_classes_balanced(r.out, 3, static_cast<size_t>(hours * 6.0));
  EXPECT_GE(expect_fractions_physical(dir.path(), 3), records);

  EXPECT_GE(expect_layers_follow_the_bed(dir.path(), 2.0e-4), records);
  // The cell was cut at every update, 5 m3 (5 cm of its bed) an hour; the current fills the pit
  // back in between.
  const std::vector<std::string> rows = tqrtest::read_lines(dir.path() / "DredgeDetailsOpNum_1.csv");
  ASSERT_EQ(rows.size(), static_cast<size_t>(hours) + 1);
  for (size_t j = 1; j < rows.size(); ++j) {
    std::istringstream in(rows[j]);
    std::string time, cut;
    std::getline(in, time, ',');
    std::getline(in, cut, ',');
    EXPECT_NEAR(std::stod(time), static_cast<double>(j), 1e-6);
    EXPECT_NEAR(std::stod(cut), 5.0, 1e-4) << "hour " << j;
  }
}

// Each class's balance closes on its own to the rounding of its rows: its bed takes, in double, its
// exchange and the rounding its float row leaves after the step's closing solve (its own terms
// counted in double, the one rounding where the transport, structures and boundaries join it, the
// solved values' rounding); each face is one coefficient in both rows, and nothing else is booked.
// The estuary (open sea boundary, weir and gate, drying flats) under both schemes and the jet
// through its column (morphological factor 100): every step's and the run's rows of each class, of
// the total and the net row stay within 1e-8 of the eroded volume (measured up to 2.6e-9; the
// program closed them to 1e-12 by booking each row's whole difference to its bed, whatever made
// it). With the factor ramped up over the first 0.1 h of the jet, the cumulative and net rows
// divide each step's bed change by that step's factor (they were off by a third of the eroded
// volume when the run's bed changes were divided by the last factor).
TEST(SedBedPhysical, EachClassBalancesToTheRoundingOfItsRows) {
  struct Case {
    const char* name;
    bool estuary;
    const char* scheme;
    const char* extra;  // further cards of the jet
    double eroded_lo, eroded_hi, limit;
  };
  const Case cases[] = {
      {"estuary, two levels", true, "TWO-LEVEL", "", 1.0e4, 1.0e5, 1.0e-8},
      {"estuary, three levels", true, "THREE-LEVEL", "", 1.0e4, 1.0e5, 1.0e-8},
      {"jet, three levels", false, "THREE-LEVEL", "", 2.0, 20.0, 1.0e-8},
      {"jet, factor ramped up over 0.1 h", false, "TWO-LEVEL", "MORPH_ACCEL_RAMP_DURATION 0.1 hrs\n", 5.0, 50.0, 1.0e-8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const double hours = c.estuary ? 1.2 : 0.25, dt = c.estuary ? 60.0 : 20.0;
    std::string cards;
    if (c.estuary) {
      cards = Estuary{200.0, false}.write(dir, 2, c.scheme, hours);
    } else {
      write_jet(dir);
      cards = jet_cards(c.scheme, classes_cards(2, "0.02") + bottom_layer_card(2, "0.02") + c.extra, "");
    }
    const auto r = run(dir, cards);
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const size_t steps = static_cast<size_t>(std::lround(hours * 3600.0 / dt));
    const auto cum = sedtest::balance_rows(r.out, " Cumulative    ");
    ASSERT_EQ(cum.size(), steps) << tail(r.out);
    const double eroded = -cum.back().v[2];
    EXPECT_GT(eroded, c.eroded_lo);
    EXPECT_LT(eroded, c.eroded_hi);
    for (const std::string label : {" Current       ", " Cumulative    ", " Net           ", " Current_01    ",
                                    " Current_02    ", " Cummulative_01", " Cummulative_02"}) {
      const auto [worst, n] = worst_balance(r.out, label, eroded);
      EXPECT_EQ(n, steps) << label;
      EXPECT_LE(worst, c.limit) << label;
    }
    // Both classes moved: each eroded a tenth of the total at least.
    for (const char* label : {" Cummulative_01", " Cummulative_02"}) {
      const auto rows = sedtest::balance_rows(r.out, label);
      ASSERT_FALSE(rows.empty());
      EXPECT_GT(-rows.back().v[2], 0.1 * eroded) << label;
    }
  }
}
