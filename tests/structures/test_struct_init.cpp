// Structure initialisation in process: the run-time arrays built from the block records, the
// rubble-mound entries from blocks and datasets, the cell mapping and the bed under structures.
#include <algorithm>
#include <cmath>
#include <functional>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "structures/structures.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

using VI = std::vector<int>;
using VF = std::vector<float>;
using VS = std::vector<std::string>;

// Copies the 1-based Array1 into a plain vector so that a whole array is compared, and printed on
// failure, in one EXPECT_EQ. The copy also exposes a wrong length, which checks of single elements
// would miss.
template <class T>
std::vector<T> values(const Array1<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

// The tolerance is absolute below 1 and relative above it: a wanted 0.04 may be off by 1e-6, a
// wanted 20 by 2e-5. Without the floor of 1, a wanted 0 would leave no tolerance at all.
void expect_floats(const VF& got, const VF& want, const std::string& what) {
  // The assertion leaves this helper on a size mismatch, before the loop could read past the end
  // of the shorter vector. It does not end the calling test, which goes on with its next check.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], 1e-6f * std::max(1.0f, std::fabs(want[k]))) << what << " " << k;
}

// STRUCT_INIT works on global state, so the fixture copies the run, flow and boundary globals when
// it is constructed, before SetUp changes them, and puts them back afterwards. The grid and the
// structure records are not saved but reset, so a test must build what it needs of both.
struct StructInit : testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  RUN_DEF saved_run = g_run;
  FLOW_DEF saved_flow = g_flow;
  BND_DEF saved_bnd = g_bnd;

  void SetUp() override {
    STRUCT_DEFAULT();
    // The tests give dataset names without a directory; the trailing slash lets them be joined
    // straight onto this path, where text_dataset writes its files.
    g_run.flowpath = dir.str() + "/";
    grid(12, {}, -2.0f);
  }
  void TearDown() override {
    g_run = saved_run;
    g_flow = saved_flow;
    g_bnd = saved_bnd;
    g_geo = GEO_DEF{};
    STRUCT_DEFAULT();
  }
  // `nfull` full-grid cells of which those in `land` are inactive; every active bed at `zb`.
  static void grid(int nfull, const VI& land, float zb) {
    // Starts from an empty grid so that no mapping or bed of an earlier case survives. The cells
    // must be set up before the bed is sized, because the resize reads the active count, which is
    // smaller than nfull when there is land.
    g_geo = GEO_DEF{};
    tqrtest::active_cells(nfull, land);
    g_geo.zb.resize(g_geo.ncells, zb);
  }
  // The bed is stored by active id while the tests think in full-grid ids, so the id is mapped
  // first. It is meant for active cells; a land cell has no bed entry.
  static float bed(int full) { return g_geo.zb(g_geo.full2cell(full)); }
  // A text dataset over the full grid (one value per full-grid cell).
  std::string text_dataset(const std::string& name, const VF& v) const {
    // The first line holds the number of values, then follows one value per line. Land cells need
    // a value too, because position in the list is the full-grid id.
    std::string t = std::to_string(v.size()) + " 1\n";
    for (float x : v) t += std::to_string(x) + "\n";
    return dir.write(name, t);
  }
  // Appends one mound record and returns it for further settings. ncell is passed apart from the
  // list so that a mound can be given as 0 cells with an empty list, leaving its cells to an id
  // dataset. Callers finish with the reference before they add the next mound and go through
  // rm_str after that.
  static RM_TYPE& mound(int ncell, const VI& cells, float diam, float por, float base, int meth) {
    RUBBLE_MOUND_ALLOC();
    RM_TYPE& m = g_struct.rm_str(g_struct.nrmstr);
    m.numcells = ncell;
    m.cells.resize(static_cast<long>(cells.size()), 0);
    for (size_t k = 0; k < cells.size(); ++k) m.cells(static_cast<long>(k) + 1) = cells[k];
    m.rockdiam = diam;
    m.porosity = por;
    m.basedepth = base;
    m.method = meth;
    return m;
  }
};

TEST_F(StructInit, CulvertAndWeirRecordsBecomeRunTimeArraysOnActiveCells) {
  // Full-grid cell 1 is land, so every active id is one below the full-grid id.
  grid(12, {1}, -2.0f);
  STRUCT_DEF& s = g_struct;
  CULVERT_ALLOC();  // circle of radius 0.6, left at the record's defaults otherwise
  // Record cells are full-grid ids: 2 and 3 here must come out as active 1 and 2, since land cell
  // 1 has no active id.
  s.cv_str(1).cellids = Array1<int>(2, 0);
  s.cv_str(1).cellids(1) = 2;
  s.cv_str(1).cellids(2) = 3;
  s.cv_str(1).shape = 1;
  s.cv_str(1).radius = 0.6f;
  s.cv_str(1).length = 10.0f;
  CULVERT_ALLOC();  // box 2.0 x 1.5 with the values that are raised or converted
  CV_TYPE& b = s.cv_str(2);
  // The ends are given in descending order on purpose: the expected active pair is 4, 3, so the
  // order of the ends has to survive the mapping.
  b.cellids(1) = 5;
  b.cellids(2) = 4;
  b.shape = 2;
  b.width = 2.0f;
  b.height = 1.5f;
  b.length = 20.0f;
  // Both friction values lie below the 0.001 expected in darcycv and manncv: 0 and 0.0005 are each
  // raised to it.
  b.darcyf = 0.0f;
  b.manningn = 0.0005f;
  b.flapgate = true;
  // Index 1 is the bay end and 2 the sea end, as the separate bay and sea arrays show below. The
  // negative bay loss is expected as 0, while the sea loss of 0.4 passes unchanged.
  b.entryloss(1) = -0.3f;
  b.entryloss(2) = 0.4f;
  b.exitloss(1) = 1.0f;
  b.exitloss(2) = 0.9f;
  // Given in degrees and expected in radians: 45 becomes 0.7853982.
  b.outangle(1) = 45.0f;
  // n is both the cell count and the switch between two different weirs, so that a value taken
  // from the wrong record shows up in the checks.
  for (int n : {2, 3}) {
    WEIR_ALLOC();
    WR_TYPE& w = s.wr_str(s.nwrstr);
    w.numcells = n;
    w.cells.resize(n, 0);
    // Gives full-grid cells 6 and 7 for the first weir and, with the extra 2, cells 8 to 10 for
    // the second, so the weirs share no cell.
    for (int c = 1; c <= n; ++c) w.cells(c) = 5 + c + (n == 3 ? 2 : 0);
    w.distcoef = 0.25f * static_cast<float>(n);
    w.orient = n == 2 ? 1 : 2;
    w.cresttype = n == 2 ? 1 : 2;
    w.coefbay = 0.6f;
    w.coefsea = 0.7f;
    w.crestelev = -1.0f;
    w.method = 1;
  }
  STRUCT_INIT();

  ASSERT_EQ(s.ncv, 2);
  EXPECT_EQ((VI{s.cellcv(1, 1), s.cellcv(1, 2), s.cellcv(2, 1), s.cellcv(2, 2)}), (VI{1, 2, 4, 3}));
  EXPECT_EQ(values(s.typecv), (VI{1, 2}));
  EXPECT_EQ(values(s.typenamecv), (VS{"CIR", "BOX"}));
  EXPECT_EQ(values(s.flapcv), (VI{0, 1}));
  expect_floats(values(s.radcv), {0.6f, 1.0f}, "radcv");
  // A circle gets its diameter as width and height, 2 x 0.6 = 1.2, whereas the box keeps its own
  // 2.0 and 1.5.
  expect_floats(values(s.widthcv), {1.2f, 2.0f}, "widthcv");
  expect_floats(values(s.hgtcv), {1.2f, 1.5f}, "hgtcv");
  expect_floats(values(s.lengthcv), {10.0f, 20.0f}, "lengthcv");
  expect_floats(values(s.darcycv), {0.04f, 0.001f}, "darcycv");
  expect_floats(values(s.manncv), {0.025f, 0.001f}, "manncv");
  expect_floats(values(s.entrybaycv), {0.0f, 0.0f}, "entrybaycv");
  expect_floats(values(s.entryseacv), {0.0f, 0.4f}, "entryseacv");
  expect_floats(values(s.exitbaycv), {0.0f, 1.0f}, "exitbaycv");
  expect_floats(values(s.exitseacv), {0.0f, 0.9f}, "exitseacv");
  expect_floats(values(s.anglebaycv), {0.0f, 0.7853982f}, "anglebaycv");
  expect_floats(values(s.qcv), {0.0f, 0.0f}, "qcv");
  expect_floats(values(s.dqcv1), {0.0f, 0.0f}, "dqcv1");

  ASSERT_EQ(s.nwr, 2);
  // Running offsets with one entry more than there are weirs: weir i owns entries idwr(i) + 1 to
  // idwr(i + 1) of the per-cell arrays. For weir 2 that is 3 to 5, active cells 7, 8 and 9.
  EXPECT_EQ(values(s.idwr), (VI{0, 2, 5}));
  EXPECT_EQ(values(s.cellwr), (VI{5, 6, 7, 8, 9}));  // full-grid 6 7, 8 9 10
  // The record's single coefficient is repeated for each cell of the weir, 0.5 twice and 0.75
  // three times; the direction and name arrays hold one value per weir instead.
  expect_floats(values(s.distcoefwr), {0.5f, 0.5f, 0.75f, 0.75f, 0.75f}, "distcoefwr");
  EXPECT_EQ(values(s.dirseawr), (VI{1, 2}));
  // The bay side faces opposite the sea side: direction 1 gives 3 and 2 gives 4.
  EXPECT_EQ(values(s.dirbaywr), (VI{3, 4}));
  // Names are padded with blanks to a fixed width, so the blank in "EAST " is part of the expected
  // value.
  EXPECT_EQ(values(s.orientnamewr), (VS{"NORTH", "EAST "}));
  EXPECT_EQ(values(s.crestnamewr), (VS{"SHARP", "BROAD"}));
  expect_floats(values(s.dqwr2), VF(5, 0.0f), "dqwr2");
  EXPECT_EQ(s.nrm, 0);
  EXPECT_EQ(s.rmidcell.size(), 0);  // no mounds: no per-cell mound datasets
  EXPECT_EQ(s.rmcellflag.size(), 0);
}

TEST_F(StructInit, GateRecordsGiveCellsSchedulesAndNames) {
  struct Gate {
    int ncell, orient, schedtype, nsched;
    VI des;  // start, duration pairs
  };
  const struct {
    std::vector<Gate> gates;
    // Both are running offsets like idwr, one into the gate cells and one into the schedule
    // values. Gates of 1, 1 and 2 cells give 0, 1, 2, 4; a gate that adds no schedule value
    // repeats the offset before it, as in 0, 4, 4, 4.
    VI idtg, idsched;
    VF sched;
    VS orientnames, schednames;
    VI dirbay;
  } cases[] = {
      // Two regular gates with nsched 0 still get three schedule values each.
      {{{2, 1, 1, 0, {}}, {1, 3, 1, 0, {}}}, {0, 2, 3}, {0, 3, 6}, {10, 11, 12, 20, 21, 22},
       {"North", "South"}, {"Regular     ", "Regular     "}, {3, 1}},
      // Designated with four values, then the two kinds that add none.
      {{{1, 2, 2, 4, {1, 1, 2, 2}}, {1, 4, 3, 0, {}}, {2, 2, 4, 0, {}}}, {0, 1, 2, 4},
       {0, 4, 4, 4}, {1, 1, 2, 2}, {"East ", "West ", "East "},
       {"Designated  ", "Open on Ebb ", "Uncontrolled"}, {4, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schednames[0]);
    STRUCT_DEFAULT();
    // STRUCT_INIT can change the bed and STRUCT_DEFAULT is followed by no new grid here, so the
    // bed is put back before the next case.
    g_geo.zb.fill(-2.0f);
    int next = 1;
    for (const Gate& gt : c.gates) {
      TG_ALLOC();
      TG_TYPE& t = g_struct.tgstruct(g_struct.ntgstruct);
      t.ncell = gt.ncell;
      t.icell.resize(gt.ncell, 0);
      for (int k = 1; k <= gt.ncell; ++k) t.icell(k) = next++;
      t.orient = gt.orient;
      t.schedtype = gt.schedtype;
      t.nsched = gt.nsched;
      // Each gate gets its own numbers, 10 11 12 for the first and 20 21 22 for the second. They
      // are set for the other schedule types as well, so the second case also shows that they stay
      // out of schedtg there.
      t.regstart = 10 * g_struct.ntgstruct;
      t.regfreq = t.regstart + 1;
      t.regdur = t.regstart + 2;
      // nsched counts values, not pairs: 4 values make two starts and two durations.
      t.desstart.resize(gt.nsched / 2, 0);
      t.desdur.resize(gt.nsched / 2, 0);
      for (int j = 1; j <= gt.nsched / 2; ++j) {
        // Turns the 1-based pair number into 0-based positions: pair 2 takes des[2] as its start
        // and des[3] as its duration.
        t.desstart(j) = gt.des[static_cast<size_t>(2 * j - 2)];
        t.desdur(j) = gt.des[static_cast<size_t>(2 * j - 1)];
      }
      t.elevbot = -5.0f;
    }
    STRUCT_INIT();
    const STRUCT_DEF& s = g_struct;
    EXPECT_EQ(values(s.idtg), c.idtg);
    EXPECT_EQ(values(s.idschedtg), c.idsched);
    expect_floats(values(s.schedtg), c.sched, "schedtg");
    EXPECT_EQ(values(s.orientnametg), c.orientnames);
    EXPECT_EQ(values(s.schednametg), c.schednames);
    EXPECT_EQ(values(s.dirbaytg), c.dirbay);
    EXPECT_EQ(values(s.dirseatg), values(s.orienttg));
    // A gate bottom below the bed leaves the bed.
    EXPECT_FLOAT_EQ(g_geo.zb(1), -2.0f);
  }
}

// The bed is an elevation, so the gate and the weir raise it from -2 and the mound's base depth,
// positive downwards, sets it to -4. A culvert end can lower the bed to its invert but does not
// raise it.
TEST_F(StructInit, BedUnderEachKindOfStructure) {
  STRUCT_DEF& s = g_struct;
  // Gate on cells 1 2 (bottom -1.5), weir on 3 (crest -0.5), culvert ends 4 and 5 (inverts -3 and
  // -1), mound on 6 (base 4 m). Cell 5 lies below its culvert end's invert and keeps its bed; cell 7
  // has no structure.
  TG_ALLOC();
  s.tgstruct(1).ncell = 2;
  s.tgstruct(1).icell = Array1<int>(2, 0);
  for (int k = 1; k <= 2; ++k) s.tgstruct(1).icell(k) = k;
  s.tgstruct(1).elevbot = -1.5f;
  WEIR_ALLOC();
  s.wr_str(1).numcells = 1;
  s.wr_str(1).cells = Array1<int>(1, 0);
  s.wr_str(1).cells(1) = 3;
  s.wr_str(1).crestelev = -0.5f;
  CULVERT_ALLOC();
  s.cv_str(1).cellids(1) = 4;
  s.cv_str(1).cellids(2) = 5;
  s.cv_str(1).invelev(1) = -3.0f;
  s.cv_str(1).invelev(2) = -1.0f;
  // The rock diameter, porosity and method must be usable even though just the bed is checked,
  // because STRUCT_INIT stops on a mound with zero porosity.
  mound(1, {6}, 0.5f, 0.4f, 4.0f, 3);
  STRUCT_INIT();
  expect_floats({bed(1), bed(2), bed(3), bed(4), bed(5), bed(6), bed(7)},
                {-1.5f, -1.5f, -0.5f, -3.0f, -2.0f, -4.0f, -2.0f}, "zb");
}

// A culvert end on an open string is allowed (the string makes good what it takes); a gate, weir or
// mound cell there stops naming the structure and the string's id.
TEST_F(StructInit, StructuresOnAnOpenBoundary) {
  // The string's id 7 differs from its index 1, so the stop message below can only match if it
  // reports the id.
  auto boundary = [] {
    g_bnd = BND_DEF{};
    g_bnd.nbndstr = 1;
    g_bnd.bnd_str.resize(1);
    g_bnd.bnd_str(1).idnum = 7;
    g_bnd.bnd_str(1).nbndcells = 2;
    g_bnd.bnd_str(1).cells = Array1<int>(2, 0);
    g_bnd.bnd_str(1).cells(1) = 3;
    g_bnd.bnd_str(1).cells(2) = 4;
  };
  boundary();
  CULVERT_ALLOC();
  g_struct.cv_str(1).cellids(1) = 2;
  g_struct.cv_str(1).cellids(2) = 4;
  const std::string out = tqrtest::capture_stdout([] { STRUCT_INIT(); });
  EXPECT_EQ(out.find("Culvert 1"), std::string::npos) << out;

  // Removes the culvert, so that the weir is the one structure left that can cause the stop.
  STRUCT_DEFAULT();
  boundary();
  WEIR_ALLOC();
  g_struct.wr_str(1).numcells = 2;
  g_struct.wr_str(1).cells = Array1<int>(2, 0);
  g_struct.wr_str(1).cells(1) = 2;
  // Of the weir's two cells, 3 is on the string and 2 is not; the message has to pick out cell 3.
  g_struct.wr_str(1).cells(2) = 3;
  const std::string stop = tqrtest::stop_text([] { STRUCT_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(stop, {"Weir 1 has a cell on open boundary string 7", "Cell: 3"}))
      << stop;
}

TEST_F(StructInit, ForchheimerCoefficientsByMethod) {
  g_flow.grav = 9.81f;
  const struct {
    int method;
    // Rock diameter, porosity and viscosity, then the expected linear and quadratic coefficients.
    // The second row differs from the first in viscosity alone: the linear coefficient grows by
    // the same factor, 1.4679e-4 x 1.1812 = 1.7339e-4, and the quadratic one stays at 2.1284.
    float d, n, nu, a, b;
  } cases[] = {
      {3, 0.5f, 0.4f, 1.0e-6f, 1.4679e-4f, 2.1284f},
      {3, 0.5f, 0.4f, 1.1812e-6f, 1.7339e-4f, 2.1284f},
      {1, 0.5f, 0.4f, 1.0e-6f, 8.915e-3f, 1.3251f},
      {2, 0.5f, 0.4f, 1.0e-6f, 1.8512e-3f, 3.8226f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Must be set before STRUCT_INIT, which works out the coefficients from it once for the mound
    // entries.
    g_flow.viscos = c.nu;
    STRUCT_DEFAULT();
    mound(1, {7}, c.d, c.n, 1.0f, c.method);
    STRUCT_INIT();
    ASSERT_EQ(g_struct.nrm, 1);
    // A relative tolerance, because the expected values carry only four or five figures: 2.1284
    // may be off by about 0.001.
    EXPECT_NEAR(g_struct.forcharm(1), c.a, 5e-4f * c.a);
    EXPECT_NEAR(g_struct.forchbrm(1), c.b, 5e-4f * c.b);
  }
}

TEST_F(StructInit, MoundEntriesFromBlocksOrDatasets) {
  g_flow.grav = 9.81f;
  g_flow.viscos = 1.0e-6f;
  // Ids: mound 1 on full cells 3 4, mound 2 on 9 (cell 2 is land: active ids differ).
  grid(12, {2}, -2.0f);
  // With full-grid cell 2 inactive, cells 3, 4 and 9 become active 2, 3 and 8, the order in which
  // the packed entries are expected.
  const VF ids = {0, 0, 1, 1, 0, 0, 0, 0, 2, 0, 0, 0};
  text_dataset("ids.txt", ids);
  text_dataset("diam.txt", {0, 0, 0.5f, 0.6f, 0, 0, 0, 0, 0.7f, 0, 0, 0});
  text_dataset("por.txt", {0, 0, 0.3f, 0.3f, 0, 0, 0, 0, 0.35f, 0, 0, 0});
  text_dataset("base.txt", {0, 0, 3, 3, 0, 0, 0, 0, 5, 0, 0, 0});
  text_dataset("meth.txt", {0, 0, 1, 1, 0, 0, 0, 0, 2, 0, 0, 0});
  const struct {
    float version;
    std::string idfile;
    VI cells;  // active ids
    VF diam, por, base;
    VI meth;
  } cases[] = {
      // Separate datasets packed in cell order; mound 2's porosity constant overrides.
      {13.2f, "ids.txt", {2, 3, 8}, {0.5f, 0.6f, 0.7f}, {0.3f, 0.3f, 0.45f}, {3, 3, 5}, {1, 1, 2}},
      {-1.0f, "ids.txt", {2, 3, 8}, {0.5f, 0.6f, 0.7f}, {0.3f, 0.3f, 0.45f}, {3, 3, 5}, {1, 1, 2}},
      // From 13.3 the method comes from the blocks only: mound 1 keeps 0.
      {13.3f, "ids.txt", {2, 3, 8}, {0.5f, 0.6f, 0.7f}, {0.3f, 0.3f, 0.45f}, {3, 3, 5}, {0, 0, 3}},
      // No id file: the blocks' own cells and constants, one entry per cell.
      {13.3f, "none.txt", {10, 11, 1}, {0.8f, 0.8f, 0.9f}, {0.4f, 0.4f, 0.45f}, {2, 2, 6},
       {3, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.idfile);
    STRUCT_DEFAULT();
    g_flow.kwbversion = c.version;
    STRUCT_DEF& s = g_struct;
    s.rmidfile = c.idfile;
    s.rmidpath = "Empty";
    s.rmdiamfile = "diam.txt";
    s.rmporfile = "por.txt";
    s.rmbasefile = "base.txt";
    s.rmmethfile = "meth.txt";
    // The block lists other cells than the id dataset does, but the same number of them, as the
    // count check demands. When the dataset is present its cells win; zero constants leave the
    // values to the datasets.
    RM_TYPE& m1 = mound(2, {11, 12}, 0.0f, 0.0f, 0.0f, 0);
    m1.rockdiamfile = "diam.txt";
    m1.porosityfile = "por.txt";
    m1.basedepthfile = "base.txt";
    m1.methodfile = "meth.txt";
    // The porosity of 0.45 is positive and so replaces the dataset's 0.35 on this mound's cell.
    // Its diameter and base are 0 and come from the datasets named in g_struct, though the record
    // names none itself.
    mound(1, {1}, 0.0f, 0.45f, 0.0f, 0);
    // No such file was written, so positive constants are needed in both blocks; nothing else
    // supplies the diameter, base and method.
    if (c.idfile == "none.txt") {
      s.rm_str(1).rockdiam = 0.8f;
      s.rm_str(1).porosity = 0.4f;
      s.rm_str(1).basedepth = 2.0f;
      s.rm_str(2).rockdiam = 0.9f;
      s.rm_str(2).basedepth = 6.0f;
      s.rm_str(1).method = s.rm_str(2).method = 3;
    } else if (c.version >= 13.3f) {
      // Mound 1 is left at method 0 to show that meth.txt, which would give it 1, is not used from
      // this version on.
      s.rm_str(2).method = 3;
    }
    STRUCT_INIT();
    ASSERT_EQ(s.nrm, 3);
    // There is one entry per mound cell, not per block: two mounds with three cells give three
    // entries of one cell each.
    EXPECT_EQ(values(s.idrm), (VI{0, 1, 2, 3}));
    EXPECT_EQ(values(s.cellrm), c.cells);
    expect_floats(values(s.diamrm), c.diam, "diamrm");
    expect_floats(values(s.porrm), c.por, "porrm");
    expect_floats(values(s.baserm), c.base, "baserm");
    EXPECT_EQ(values(s.methrm), c.meth);
    // cellrm already holds active ids, so the bed is read without mapping. The base depth is
    // positive downwards, hence the minus sign: 3 m gives a bed of -3.
    for (int e = 1; e <= 3; ++e) {
      EXPECT_FLOAT_EQ(g_geo.zb(s.cellrm(e)), -c.base[static_cast<size_t>(e - 1)]) << e;
      // Coefficients for every entry with a method; none for method 0.
      EXPECT_EQ(s.forcharm(e) > 0.0f, s.methrm(e) > 0) << e;
      EXPECT_EQ(s.forchbrm(e) > 0.0f, s.methrm(e) > 0) << e;
    }
    if (c.idfile == "ids.txt") {
      EXPECT_EQ(s.rm_str(1).numcells, 2);
    }
  }
}

TEST_F(StructInit, DatasetsOfOneModelDataFileFromVersion13_3) {
  g_flow.kwbversion = 13.3f;
  // Active cells 1..12; mound 1 on cells 2 and 5, mound 2 on cell 9.
  auto field = [](const std::vector<std::pair<int, float>>& set) {
    Array1<float> a(12, 0.0f);
    for (const auto& [c, v] : set) a(c) = v;
    return a;
  };
  const std::string file = dir.str() + "/mounds.h5";
  WRITESCALH5(file, "Datasets/", "ID", field({{2, 1}, {5, 1}, {9, 2}}), "", 0.0f, 1, DatasetLayout::grid);
  WRITESCALH5(file, "Datasets/", "Diam", field({{2, 0.5f}, {5, 0.6f}, {9, 0.7f}}), "m", 0.0f, 1, DatasetLayout::grid);
  WRITESCALH5(file, "Datasets/", "Base", field({{2, 3}, {5, 3}, {9, 4}}), "m", 0.0f, 1, DatasetLayout::grid);
  STRUCT_DEF& s = g_struct;
  s.rmidfile = "mounds.h5";
  s.rmidpath = "Datasets/ID";
  // Only the path inside the file is given for diameter and base; they are read from the file
  // named for the ids.
  s.rmdiampath = "Datasets/Diam";
  s.rmbasepath = "Datasets/Base";
  // No cell count and no list: both are filled in from the id dataset, as the checks on record 1
  // show. The block's porosity and method are then repeated for both its cells.
  mound(0, {}, 0.0f, 0.4f, 0.0f, 3);
  mound(0, {}, 0.0f, 0.3f, 0.0f, 1);
  STRUCT_INIT();
  ASSERT_EQ(s.nrm, 3);
  EXPECT_EQ(values(s.cellrm), (VI{2, 5, 9}));
  expect_floats(values(s.diamrm), {0.5f, 0.6f, 0.7f}, "diamrm");
  expect_floats(values(s.porrm), {0.4f, 0.4f, 0.3f}, "porrm");
  expect_floats(values(s.baserm), {3.0f, 3.0f, 4.0f}, "baserm");
  EXPECT_EQ(values(s.methrm), (VI{3, 3, 1}));
  EXPECT_EQ(s.rm_str(1).numcells, 2);
  EXPECT_EQ(values(s.rm_str(1).cells), (VI{2, 5}));
  EXPECT_FLOAT_EQ(g_geo.zb(9), -4.0f);
}

TEST_F(StructInit, BadStructureDataStopsNamingIt) {
  g_flow.grav = 9.81f;
  text_dataset("ids.txt", {0, 1.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  text_dataset("ids3.txt", {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  text_dataset("ids2.txt", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  text_dataset("idsum.txt", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  text_dataset("big.txt", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Has the same contents as idsum.txt, so the name's ending is all that makes this one fail to
  // open.
  text_dataset("ids.dat", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const struct {
    // Held as a function because the records can be made only after the loop has reset the
    // structures and the grid.
    std::function<void()> setup;
    VS expected;
  } cases[] = {
      // A land cell (full-grid 5 after the grid set-up below).
      {[] {
         WEIR_ALLOC();
         g_struct.wr_str(1).numcells = 1;
         g_struct.wr_str(1).cells = Array1<int>(1, 5);
       },
       {"Problem mapping cell from full grid to active", "  Cell:", " 5\n",
        "  Check all cell references including cell strings and structures."}},
      // An id outside the grid.
      {[] {
         CULVERT_ALLOC();
         g_struct.cv_str(1).cellids(1) = 1;
         g_struct.cv_str(1).cellids(2) = 13;
       },
       {"Problem mapping cell from full grid to active", "  Cell:", " 13\n"}},
      {[] {
         g_struct.rmidfile = "ids.txt";
         mound(0, {}, 1, 0.4f, 1, 3);
       },
       {"Rubble mound id 1.5", "Mound ids must be whole numbers from 1 to 1", "ids.txt"}},
      {[] {
         g_struct.rmidfile = "ids3.txt";
         mound(0, {}, 1, 0.4f, 1, 3);
         mound(0, {}, 1, 0.4f, 1, 3);
       },
       {"Rubble mound id 3", "Mound ids must be whole numbers from 1 to 2"}},
      {[] {
         g_struct.rmidfile = "ids2.txt";
         mound(2, {7, 8}, 1, 0.4f, 1, 3).name = "North bank";
       },
       {"The id dataset gives Rubble mound 1: North bank 3 cells; its CELL_IDS list holds 2"}},
      {[] {
         // Mound 1 has no list and takes its 1 cell from the dataset; mound 2 lists 2 cells that
         // the dataset lacks. That makes 1 + 2 = 3 against 1, and the message names mound 2.
         g_struct.rmidfile = "idsum.txt";
         mound(0, {}, 1, 0.4f, 1, 3);
         mound(2, {7, 8}, 1, 0.4f, 1, 3);
       },
       {"The rubble-mound blocks list 3 cells; the id dataset gives 1", "Rubble mound 2"}},
      {[] {
         g_struct.rmidfile = "idsum.txt";
         g_struct.rmdiamfile = "big.txt";
         mound(0, {}, 0, 0.4f, 1, 3).rockdiamfile = "big.txt";
       },
       {"The rubble-mound rock diameter dataset has more positive values than the 1 mound cells",
        "big.txt"}},
      {[] {
         g_struct.rmidfile = "ids.dat";
         mound(0, {}, 1, 0.4f, 1, 3);
       },
       {"Cannot open Rubble Mound ID dataset", "ids.dat"}},
      {[] {
         g_flow.kwbversion = 13.3f;
         g_struct.rmidfile = "idsum.h5";
         mound(0, {}, 1, 0.4f, 1, 3);
       },
       {"Cannot open one of the Rubble Mound datasets", "idsum.h5"}},
      {[] { mound(1, {7}, 1, 0.0f, 1, 3).name = "Jetty"; },
       {"Rubble mound porosity 0", "Rubble mound 1: Jetty", "  Cell: 7"}},
      {[] { mound(1, {7}, 0, 0.4f, 1, 2); }, {"Rubble mound rock diameter 0", "Rubble mound 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected[0]);
    STRUCT_DEFAULT();
    // Set again for each case, before the setup runs, because the HDF5 case raises the version to
    // 13.3 and the cases after it need the text datasets' rules.
    g_flow.kwbversion = -1.0f;
    // With cell 5 inactive, full-grid cell 7 is active cell 6. The porosity message is expected to
    // say 7, so it must report the full-grid id.
    grid(12, {5}, -2.0f);
    c.setup();
    // The file exists but holds plain text, so the failure comes from opening it as a dataset file
    // and not from its absence.
    if (g_struct.rmidfile == "idsum.h5") dir.write("idsum.h5", "not a dataset file");
    const std::string out = tqrtest::stop_text([] { STRUCT_INIT(); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.expected)) << out;
  }
}

}  // namespace
