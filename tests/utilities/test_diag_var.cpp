// The solver-failure dump: header per equation code and grid kind, the flow block over the
// cell's faces and neighbours, the sediment block (single and several size classes), the wave
// block only when waves act on the flow, and the same lines in console and diagnostic file.
#include <gtest/gtest.h>

#include <filesystem>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

using namespace tqr;
using tqrtest::capture_stdout;

namespace {

// Checks the text that DIAG_PRINT_VAR writes for one cell, both on the console and in the
// diagnostic file. The DumpTest fixture fills the global grid, flow, friction, sediment and run
// structures with numbers that encode their own indices, and each test adjusts them before
// dumping. The captured text is cut into lines, a label line is looked up, and the tokens of the
// line below it are compared. Because all of this state is global, the fixture copies it before a
// test and puts it back afterwards.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  size_t p = 0;
  // The loop ends once p passes the last newline, so that newline adds no empty entry, while a
  // leading one does: "\nA\n" gives "" and "A".
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    v.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return v;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> t;
  // Splitting at blanks keeps the checks independent of column widths; punctuation stays attached,
  // as in "3,".
  std::istringstream s(line);
  std::string w;
  while (s >> w) t.push_back(w);
  return t;
}

// Line after the label line `label` (labels are written after one blank).
std::vector<std::string> values_after(const std::vector<std::string>& lines, const std::string& label) {
  // Stops one short of the end because a label on the last line has no values below it. The whole
  // line must match, so labels have to be given exactly as printed, including their uneven
  // parentheses.
  for (size_t k = 0; k + 1 < lines.size(); ++k)
    if (lines[k] == " " + label) return tokens(lines[k + 1]);
  ADD_FAILURE() << "label not found: " << label;
  return {};
}

// Cell 2 of a Cartesian grid with 4 faces, neighbours 1, 3, 7 (dummy) and 5; 8 cells in all.
// Every field holds a value that tells field and cell apart.
struct DumpTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // These copies are made when the fixture is constructed, before SetUp overwrites the globals.
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  FRIC_DEF saved_fric = g_fric;
  SED_DEF saved_sed = g_sed;
  WAVE_DEF saved_wave = g_wave;
  RUN_DEF saved_run = g_run;
  DIAG_DEF saved_diag = g_diag;

  static void fill(Array1<float>& a, float base) {
    a.resize(8);
    for (int i = 1; i <= 8; ++i) a(i) = base + i;
  }
  // The first index counts tens and the second counts units. With base 1000, face 3 of cell 2
  // holds 1000 + 30 + 2 = 1032; where the cell comes first, cell 2 and class 3 give base + 23.
  static void fill(Array2<float>& a, long n1, long n2, float base) {
    a.resize(n1, n2);
    for (long j = 1; j <= n2; ++j)
      for (long i = 1; i <= n1; ++i) a(i, j) = base + 10.0f * static_cast<float>(i) + static_cast<float>(j);
  }

  void SetUp() override {
    // Sends the dump into the test's temporary folder; diag() reads the same path back.
    g_diag.dgfile = (dir.path() / "TQR_DIAG.txt").string();
    GEO_DEF& g = g_geo;
    g = GEO_DEF{};
    g.igridtype = 0;
    g.ncells = 6;
    // Cells 7 and 8 are dummies: the fields have room for them, but cell2full covers just the 6
    // real cells.
    g.ncellsD = 8;
    g.nfacemax = 4;
    g.cell2full.resize(6);
    for (int i = 1; i <= 6; ++i) g.cell2full(i) = 100 + i;
    g.ncface.resize(8, 4);
    g.cell2cell.resize(4, 8, 0);
    g.cell2cell(1, 2) = 1, g.cell2cell(2, 2) = 3, g.cell2cell(3, 2) = 7, g.cell2cell(4, 2) = 5;
    fill(g.x, 1000.0f);
    fill(g.y, 2000.0f);
    fill(g.lon, 3000.0f);
    fill(g.lat, 4000.0f);
    fill(g.zb, -5.0f);
    g.icol.resize(8, 0);
    g.jrow.resize(8, 0);
    g.icol(2) = 3, g.jrow(2) = 4;
    fill(g.dsxy, 4, 8, 0.5f);

    FLOW_DEF& f = g_flow;
    f = FLOW_DEF{};
    f.iter = 7;
    f.gravinv = 0.5f;
    f.iwet.resize(8, 1);
    f.iwet1.resize(8, 1);
    // One dry neighbour, on face 3 of cell 2, shows that the wet flags are read through cell2cell.
    f.iwet(7) = 0;
    for (auto* a : {&f.u, &f.v, &f.uv, &f.u1, &f.v1, &f.pp, &f.h, &f.h1, &f.su, &f.sp, &f.vis, &f.dpx,
                    &f.dpy, &f.dppx, &f.dppy, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.us, &f.vs})
      fill(*a, 0.0f);
    fill(f.p, 20.0f);  // p(2) = 22, level 11
    // These refills must follow the loops, which set h, pp and flux to base 0. Separate bases let
    // a printed number show which field it came from.
    fill(f.h, 30.0f);
    fill(f.pp, 40.0f);
    for (auto* a : {&f.flux, &f.acoef, &f.hk, &f.visk}) fill(*a, 4, 8, 0.0f);
    fill(f.flux, 4, 8, 1000.0f);
    fill(g_fric.cfrict, 0.0f);
    fill(g_fric.uelwc, 0.0f);
    // Mode 2 leaves the wave block out, so tests that keep it need no wave fields.
    g_run.couplingmode = 2;
    g_sed = SED_DEF{};
  }
  void TearDown() override {
    // Closed before the globals are restored and before the temporary folder, a member of the
    // fixture, is destroyed.
    diag_file().close();
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_fric = saved_fric;
    g_sed = saved_sed;
    g_wave = saved_wave;
    g_run = saved_run;
    g_diag = saved_diag;
  }
  std::string diag() const { return tqrtest::read_file(g_diag.dgfile); }
};

}  // namespace

TEST_F(DumpTest, EquationHeadersAndCartesianIdentity) {
  // Codes 7 and 0 have no header line, yet the rest of the dump must still be written.
  const std::vector<std::pair<int, const char*>> codes = {
      {1, "ERROR in solving the pressure equation"},
      {2, "ERROR in solving the U-momentum equation"},
      {3, "ERROR in solving the V-momentum equation"},
      {4, "ERROR in solving the sediment transport equation"},
      {5, "ERROR in solving the salinity transport equation"},
      {6, "ERROR in solving the temperature transfer equation"},
      {7, nullptr},
      {0, nullptr}};
  for (const auto& [code, header] : codes) {
    // Dumps append to the file, so without this the comparison with a single dump's output would
    // fail from the second code on.
    std::filesystem::remove(g_diag.dgfile);
    const std::string out = capture_stdout([&] { DIAG_PRINT_VAR(2, code, g_flow.iter); });
    const auto lines = split_lines(out);
    ASSERT_GE(lines.size(), 6u) << code;
    EXPECT_EQ(lines[0], "") << code;
    // A running index, because the optional header moves all later lines down by one.
    size_t k = 1;
    if (header) {
      EXPECT_EQ(lines[k++], std::string(" ") + header);
    }
    EXPECT_EQ(out.find("ERROR in solving") != std::string::npos, header != nullptr) << code;
    EXPECT_EQ(tokens(lines[k++]), (std::vector<std::string>{"Flow", "Iteration:", "7"}));
    EXPECT_EQ(tokens(lines[k++]), (std::vector<std::string>{"Cell", "ID:", "102"}));
    // The values are lon(2) and lat(2), from bases 3000 and 4000, not x and y.
    EXPECT_EQ(tokens(lines[k++]), (std::vector<std::string>{"Global", "Coordinates:", "3002.000", "4002.000"}));
    EXPECT_EQ(tokens(lines[k++]), (std::vector<std::string>{"i:", "3,", "j:", "4"}));
    EXPECT_EQ(lines[k], " iwet(i),iwet1(i)");
    // The file receives the same lines; the dump closes it again.
    EXPECT_EQ(diag(), out) << code;
    EXPECT_FALSE(diag_file().is_open());
  }
}

TEST_F(DumpTest, FlowBlockWalksFacesAndNeighbours) {
  const auto lines = split_lines(capture_stdout([] { DIAG_PRINT_VAR(2, 2, g_flow.iter); }));
  size_t labels = 0;
  // Counts lines with an opening parenthesis, which labels have and the header and value lines
  // here do not. Code 2 and coupling mode 2 keep the sediment and wave labels out of the count.
  for (const auto& l : lines) labels += l.find('(') != std::string::npos ? 1 : 0;
  EXPECT_EQ(labels, 19u);  // the nineteen label lines of the flow block, nothing else
  EXPECT_EQ(values_after(lines, "cell2cell(1:ncface(i),i)"), (std::vector<std::string>{"1", "3", "7", "5"}));
  EXPECT_EQ(values_after(lines, "iwet(cell2cell(1:ncface(i),i))"), (std::vector<std::string>{"1", "1", "0", "1"}));
  EXPECT_EQ(values_after(lines, "pp(cell2cell(1:ncface(i),i)"),
            (std::vector<std::string>{"41.00000", "43.00000", "47.00000", "45.00000"}));
  EXPECT_EQ(values_after(lines, "p(cell2cell(1:ncface(i),i)"),
            (std::vector<std::string>{"21.00000", "23.00000", "27.00000", "25.00000"}));
  // Face values of cell 2: base + 10 k + 2.
  EXPECT_EQ(values_after(lines, "(flux(k,i),k=1,ncface(i))"),
            (std::vector<std::string>{"1012.000", "1022.000", "1032.000", "1042.000"}));
  EXPECT_EQ(values_after(lines, "(dsxy(k,i),k=1,ncface(i))"),
            (std::vector<std::string>{"12.50000", "22.50000", "32.50000", "42.50000"}));
  // The water level is p times 1/g.
  const auto level = values_after(lines, "zb(i),p(i)*gravinv,pp(i),h(i),h1(i)");
  // Fatal on purpose: the lines below index into the vector, which is empty when the label is
  // missing.
  ASSERT_EQ(level.size(), 5u);
  EXPECT_EQ(level[0], "-3.000000");
  EXPECT_EQ(level[1], "11.00000");
  EXPECT_EQ(values_after(lines, "iwet(i),iwet1(i)"), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(values_after(lines, "dux(i),duy(i),dvx(i),dvy(i)").size(), 4u);
  // A field this run never allocated is marked, not read.
  g_fric.uelwc.clear();
  // The neighbouring value on the same line, vis(2) = 2, must still print beside the mark.
  const auto again = split_lines(capture_stdout([] { DIAG_PRINT_VAR(2, 2, g_flow.iter); }));
  EXPECT_EQ(values_after(again, "vis(i),uelwc(i)"), (std::vector<std::string>{"2.000000", "n/a"}));
}

TEST_F(DumpTest, SixFacesAndOtherGridWithoutFileNumbers) {
  g_geo.igridtype = 2;
  // Without this map the dump shows the cell's own number, 2, instead of 102.
  g_geo.cell2full.clear();
  g_geo.nfacemax = 6;
  g_geo.ncface(2) = 6;
  g_geo.cell2cell.resize(6, 8, 0);
  for (int k = 1; k <= 6; ++k) g_geo.cell2cell(k, 2) = k == 2 ? 1 : k + 1;
  // The face fields from SetUp have four rows; they need six before cell 2 can be dumped with six
  // faces.
  fill(g_flow.flux, 6, 8, 0.0f);
  fill(g_flow.acoef, 6, 8, 0.0f);
  fill(g_flow.hk, 6, 8, 0.0f);
  fill(g_flow.visk, 6, 8, 0.0f);
  fill(g_geo.dsxy, 6, 8, 0.0f);
  const std::string out = capture_stdout([] { DIAG_PRINT_VAR(2, 1, g_flow.iter); });
  const auto lines = split_lines(out);
  EXPECT_EQ(tokens(lines[3]), (std::vector<std::string>{"Cell", "ID:", "2"}));
  EXPECT_EQ(tokens(lines[4]), (std::vector<std::string>{"Global", "Coordinates:", "1002.000", "2002.000"}));
  EXPECT_EQ(lines[5], " iwet(i),iwet1(i)");  // no i/j line
  EXPECT_EQ(values_after(lines, "cell2cell(1:ncface(i),i)").size(), 6u);
  for (const char* l : {"(flux(k,i),k=1,ncface(i))", "(acoef(k,i),k=1,ncface(i))", "(hk(k,i),k=1,ncface(i))",
                        "(visk(k,i),k=1,ncface(i))", "h(cell2cell(1:ncface(i),i)"})
    EXPECT_EQ(values_after(lines, l).size(), 6u) << l;
}

TEST_F(DumpTest, SedimentBlockForSingleAndSeveralClasses) {
  SED_DEF& s = g_sed;
  s.singlesize = true;
  s.nsed = 1;
  fill(s.alphat, 0.0f);
  fill(s.dzb, 0.0f);
  s.wsfall.resize(3);
  s.wsfall(1) = 0.01f, s.wsfall(2) = 0.02f, s.wsfall(3) = 0.03f;
  for (auto* a : {&s.Sb, &s.varsigma, &s.CtstarP, &s.Ctkstar, &s.btk, &s.btk1, &s.Ctk, &s.Ctk1, &s.dzbk,
                  &s.rsk, &s.pbk1})
    fill(*a, 8, 3, 0.0f);
  // One array per layer, with bases 100 and 200, so a mixed-up layer shows in the hundreds digit.
  s.pbk.resize(2);
  fill(s.pbk(1), 8, 3, 100.0f);
  fill(s.pbk(2), 8, 3, 200.0f);
  fill(s.db, 8, 2, 0.0f);
  fill(s.db1, 8, 2, 0.0f);

  auto single = split_lines(capture_stdout([] { DIAG_PRINT_VAR(2, 4, g_flow.iter); }));
  // Counting from the end also fixes the block's length: ten lines follow this heading, and
  // nothing comes after them.
  EXPECT_EQ(tokens(single[single.size() - 11]), (std::vector<std::string>{"Sediment", "Iteration:", "7"}));
  EXPECT_EQ(values_after(single, "wsfall(1),varsigma(i,1),Sb(i,1)"),
            (std::vector<std::string>{"1.000000E-02", "21.00000", "21.00000"}));
  EXPECT_EQ(values_after(single, "Ctk(i,1),Ctk1(i,1)").size(), 2u);
  // Other codes write no sediment lines.
  EXPECT_EQ(capture_stdout([] { DIAG_PRINT_VAR(2, 5, g_flow.iter); }).find("Sediment"), std::string::npos);

  // The fields already hold three classes, so these two settings alone switch the dump to one
  // value per class.
  s.singlesize = false;
  s.nsed = 3;
  auto several = split_lines(capture_stdout([] { DIAG_PRINT_VAR(2, 4, g_flow.iter); }));
  for (const char* l : {"(wsfall(ks),ks=1,nsed)", "(Sb(i,ks),ks=1,nsed)", "(Ctk1(i,ks),ks=1,nsed)",
                        "(dzbk(i,ks),ks=1,nsed)", "(pbk1(i,ks),ks=1,nsed)", "(rsk(i,ks),ks=1,nsed)"})
    EXPECT_EQ(values_after(several, l).size(), 3u) << l;
  // Cell 2, classes 1..3 of each layer: base + 10*2 + ks.
  EXPECT_EQ(values_after(several, "(pbk(i,ks,1),ks=1,nsed)"),
            (std::vector<std::string>{"121.0000", "122.0000", "123.0000"}));
  EXPECT_EQ(values_after(several, "(pbk(i,ks,2),ks=1,nsed)"),
            (std::vector<std::string>{"221.0000", "222.0000", "223.0000"}));
  EXPECT_EQ(values_after(several, "db(i,2),db1(i,2)"), (std::vector<std::string>{"22.00000", "22.00000"}));
  EXPECT_EQ(values_after(several, "alphat(i)").size(), 1u);
}

TEST_F(DumpTest, WaveBlockOnlyWhenWavesActOnTheFlow) {
  WAVE_DEF& w = g_wave;
  for (auto* a : {&w.Whgt, &w.Wper, &w.Wlen, &w.wavestrx, &w.wavestry, &w.wunitx, &w.wunity, &w.Worb, &w.Worbrep})
    fill(*a, 0.0f);
  // Refilled after the loop so that the wave length, 52, differs from height and period, both 2.
  fill(w.Wlen, 50.0f);
  for (int mode : {2, 3, 4, 5}) {
    g_run.couplingmode = mode;
    const auto lines = split_lines(capture_stdout([] { DIAG_PRINT_VAR(2, 4, g_flow.iter); }));
    const bool waves = std::find(lines.begin(), lines.end(), " Whgt(i),Wper(i),Wlen(i)") != lines.end();
    EXPECT_EQ(waves, mode > 2) << mode;
    // Looking up the labels would itself report a failure when the block is rightly absent.
    if (!waves) continue;
    EXPECT_EQ(values_after(lines, "Whgt(i),Wper(i),Wlen(i)"), (std::vector<std::string>{"2.000000", "2.000000", "52.00000"}));
    EXPECT_EQ(values_after(lines, "us(i),vs(i)").size(), 2u);
    // The sediment block stands before the wave block.
    const auto sed = std::find(lines.begin(), lines.end(), " alphat(i),dzb(i)");
    const auto wav = std::find(lines.begin(), lines.end(), " Whgt(i),Wper(i),Wlen(i)");
    // If the sediment label were missing, find would return the end of the lines and this
    // comparison would fail as well.
    EXPECT_LT(sed - lines.begin(), wav - lines.begin());
  }
}

TEST_F(DumpTest, DumpsFollowOneAnotherAndAHeldFileStaysOpen) {
  capture_stdout([] {
    DIAG_PRINT_VAR(2, 1, g_flow.iter);
    DIAG_PRINT_VAR(3, 2, g_flow.iter);
  });
  // Both dumps must be in the file in call order, so the second one adds to the first instead of
  // replacing it.
  const std::string text = diag();
  EXPECT_TRUE(tqrtest::contains_in_order(text, {"pressure equation", "Cell ID:         102",
                                                "U-momentum equation", "Cell ID:         103"}));
  // A summary holding the file open keeps it open across the dump.
  ASSERT_TRUE(diag_file().open_append());
  capture_stdout([] { DIAG_PRINT_VAR(2, 3, g_flow.iter); });
  // The dump closes the file when it opened it itself, as the header test checks, but leaves it
  // open when the caller already had it open.
  EXPECT_TRUE(diag_file().is_open());
  diag_file().close();
  EXPECT_NE(diag().find("V-momentum equation"), std::string::npos);
}
