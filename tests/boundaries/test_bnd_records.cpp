// Boundary records: the module defaults, record growth, and the flat cards that create records
// directly (one card per string, and the flat tidal and harmonic pairing).
#include "bnd_test_util.h"
#include "nesting/nesting.h"
#include "utilities/cardfile.h"

using namespace tqr;

namespace {

// Adds no members, so the tests here rest on what BndCase sets up. They work on the global g_bnd,
// and the exact record counts they assert hold only if it starts out with no records.
struct BndRecords : bndtest::BndCase {};

// Values are written between allocations, so a growth step that resized an array without carrying
// over the earlier records would show up as lost ids, nested arrays or file names.
TEST_F(BndRecords, GrowthKeepsEarlierRecordsWholeAndGivesTheNewOneItsDefaults) {
  BND_DEF& b = g_bnd;
  FLUX_ALLOC();
  b.q_str(1).idnum = 11;
  b.q_str(1).times.resize(3, 1.5f);
  FLUX_ALLOC();
  b.q_str(2).qcurv.resize(2, 7.0f);
  b.q_str(2).datafile = "two.h5";
  FLUX_ALLOC();
  ASSERT_EQ(b.nqstr, 3);
  ASSERT_EQ(b.q_str.size(), 3);
  EXPECT_EQ(b.q_str(1).idnum, 11);
  ASSERT_EQ(b.q_str(1).times.size(), 3);
  EXPECT_EQ(b.q_str(1).times(3), 1.5f);
  ASSERT_EQ(b.q_str(2).qcurv.size(), 2);
  EXPECT_EQ(b.q_str(2).qcurv(2), 7.0f);
  EXPECT_EQ(b.q_str(2).datafile, "two.h5");
  // Record 3 is untouched since its allocation, so these values are its defaults and not leftovers
  // of records 1 and 2, such as idnum 11 or the two-element qcurv.
  const Q_TYPE& q = b.q_str(3);
  EXPECT_EQ(q.ifluxmode, 2);
  EXPECT_EQ(q.inc, 1);
  EXPECT_FLOAT_EQ(q.convcoef, 0.667f);
  EXPECT_EQ(q.angle, -999.0f);
  EXPECT_EQ(q.order, 1);
  EXPECT_TRUE(q.times.empty());
  EXPECT_TRUE(q.datafile.empty());

  // Growth goes from three records to four with amp of record 1 filled in between; record 4 then
  // shows the defaults.
  for (int k = 0; k < 3; ++k) TIDAL_ALLOC();
  b.th_str(1).amp.resize(2, 0.5f);
  TIDAL_ALLOC();
  EXPECT_EQ(b.th_str(1).amp(2), 0.5f);
  const TH_TYPE& t = b.th_str(4);
  EXPECT_TRUE(t.istidal);
  EXPECT_TRUE(t.wsecorr);
  EXPECT_EQ(t.order, 2);
  EXPECT_EQ(t.inc, 1);
  EXPECT_EQ(t.incangle, -999.0f);
  EXPECT_EQ(t.offkind, 0);

  SINGLEWSE_ALLOC();
  EXPECT_EQ(b.h_str(1).order, 2);
  EXPECT_TRUE(b.h_str(1).wsecorr);
  MULTIWSE_ALLOC();
  EXPECT_EQ(b.mh_str(1).order, 2);
  MULTIWSEVEL_ALLOC();
  EXPECT_EQ(b.mhv_str(1).velinc, 1);
  EXPECT_EQ(b.mhv_str(1).order, 2);
  XSHORE_ALLOC();
  EXPECT_EQ(b.cs_str(1).idnum, 0);
  EXPECT_EQ(b.cs_str(1).istrtype, 0);
  EXPECT_TRUE(b.cs_str(1).xswse.empty());

  // The nested kinds follow the same pattern, but their interpolation orders start at 1, where the
  // tidal and water-level records above start at 2.
  NESTWSE_INIT();
  b.nh_str(1).wseoutfile = "one.tsd";
  NESTWSE_INIT();
  EXPECT_EQ(b.nh_str(1).wseoutfile, "one.tsd");
  EXPECT_EQ(b.nh_str(2).order, 1);
  EXPECT_FALSE(b.nh_str(2).wseout);
  NESTWSEVEL_INIT();
  EXPECT_EQ(b.nhv_str(1).velorder, 1);
  TIDALWSE_INIT();
  EXPECT_TRUE(b.nth_str(1).wsecorr);
  EXPECT_EQ(b.nth_str(1).tdbsmoothiter, 0);
  EXPECT_EQ(b.nth_str(1).tdbproj.hcoordsys, kProjLocal);
  TIDALWSEVEL_INIT();
  EXPECT_EQ(b.nthv_str(1).tdbproj.hunits, 2);
  PARSIM_INIT();
  b.parsim(1).pargridfile = "p.h5";
  PARSIM_INIT();
  EXPECT_EQ(b.parsim(1).pargridfile, "p.h5");
  EXPECT_EQ(b.parsim(2).parstart, -999.0f);
  EXPECT_EQ(b.parsim(2).parreltime, -999.0f);
  EXPECT_EQ(b.parsim(2).parwseorder, 1);
  EXPECT_EQ(b.parsim(2).parvelorder, 1);
  EXPECT_FALSE(b.parsim(2).needvel);
  EXPECT_EQ(b.nparsim, 2);
}

TEST_F(BndRecords, DefaultsEmptyTheCountersButKeepTheClosedFaces) {
  BND_DEF& b = g_bnd;
  FLUX_ALLOC();
  TIDAL_ALLOC();
  PARSIM_INIT();
  b.veldamp = 5.0f;
  // Each value set before BND_DEFAULT differs from its reset value, so a field that the reset
  // skipped would be noticed.
  b.tidalcardnew = b.tidalblockpending = true;
  b.nbndcf = 2;
  b.ibndcell.resize(2, 9);
  BND_DEFAULT();
  // One sum stands for five counters, so a failure gives the total but not which counter was left
  // over.
  EXPECT_EQ(b.nqstr + b.nthstr + b.nparsim + b.nbndstr + b.nnodestr, 0);
  EXPECT_EQ(b.veldamp, 0.0f);
  EXPECT_FALSE(b.tidalcardnew);
  EXPECT_FALSE(b.tidalblockpending);
  EXPECT_EQ(b.nbndcf, 2);
  EXPECT_EQ(b.ibndcell(2), 9);
  // A record added afterwards is the first again, with its defaults.
  FLUX_ALLOC();
  EXPECT_EQ(b.nqstr, 1);
  EXPECT_EQ(b.q_str.size(), 1);
}

TEST_F(BndRecords, FlatCardsCreateOneRecordEach) {
  const std::vector<std::string> unknown = cards(
      "QDRIVER_CELLSTRING bay.h5 \"Strings (2)\"\nHDRIVER_CELLSTRING bay.bid 3\n"
      "MULTI_HDRIVER_CELLSTRING bay.bid 4\nMULTI_VDRIVER_CELLSTRING bay.bid 5\n"
      "MULTI_HVDRIVER_CELLSTRING bay.bid 6\nCROSS_SHORE_CELLSTRING bay.bid 7\n"
      "CROSS-SHORE_CELLSTRING bay.bid 8\nBOUNDARY_STRING bay.bid 9\n");
  // Seven of the eight cards are recognised; only the unknown name comes back.
  EXPECT_EQ(unknown, std::vector<std::string>{"BOUNDARY_STRING"});
  const BND_DEF& b = g_bnd;
  ASSERT_EQ(b.nqstr, 1);
  // The id comes out of the quoted path: "Strings (2)" gives 2, while datapath keeps the whole
  // text.
  EXPECT_EQ(b.q_str(1).idnum, 2);
  EXPECT_EQ(b.q_str(1).istrtype, 1);
  EXPECT_EQ(b.q_str(1).ifluxmode, 2);
  EXPECT_EQ(b.q_str(1).datafile, folder + "bay.h5");
  EXPECT_EQ(b.q_str(1).datapath, "Strings (2)");
  ASSERT_EQ(b.nhstr, 1);
  EXPECT_EQ(b.h_str(1).idnum, 3);
  EXPECT_EQ(b.h_str(1).datafile, folder + "bay.bid");
  EXPECT_EQ(b.h_str(1).datapath, "3");
  ASSERT_EQ(b.nmhstr, 1);
  EXPECT_EQ(b.mh_str(1).idnum, 4);
  // The velocity card and the combined level and velocity card both add to mhv_str, so ids 5 and 6
  // become records 1 and 2.
  ASSERT_EQ(b.nmhvstr, 2);
  EXPECT_EQ(b.mhv_str(2).idnum, 6);
  EXPECT_EQ(b.mhv_str(2).veldatafile, folder + "bay.bid");
  EXPECT_EQ(b.mhv_str(2).veldatapath, "6");
  // The underscore and hyphen spellings fill the same array; id 8 in record 2 proves that the
  // hyphen form was read.
  ASSERT_EQ(b.ncsstr, 2);
  EXPECT_EQ(b.cs_str(2).idnum, 8);
  EXPECT_EQ(b.cs_str(2).istrtype, 1);
  EXPECT_EQ(b.cs_str(2).bidfile, folder + "bay.bid");
}

TEST_F(BndRecords, FlatTidalStringsPairWithTheirConstituentBlocks) {
  const std::string tidal =
      "TIDAL_CONSTITUENTS_BEGIN\n  xxxxxxxxxxxxxxxxxxM2 1.0 90\n"
      "TIDAL_CONSTITUENTS_END\n";
  const std::string harmonic =
      "HARMONIC_BEGIN\n  ! a comment\n  HARM 0.5 180 0.16\n"
      "HARMONIC_END\n";
  // A string card and its constituent block share one record in either order, and a string card
  // without a block still gets its own. The istidal and ids lists need one entry per expected
  // record, because the loop below indexes them up to records. TIDAL_CORRECTIONS OFF turns istidal
  // false on a tidal string, and a harmonic block without a string card keeps id 0.
  const struct {
    std::string text;
    int records;
    std::vector<bool> istidal;
    std::vector<int> ids;
  } cases[] = {
      {"TIDAL_CELLSTRING bay.bid 3\n" + tidal, 1, {true}, {3}},
      {tidal + "TIDAL_CELLSTRING bay.bid 3\n", 1, {true}, {3}},
      {"TIDAL_CELLSTRING bay.bid 3\nHARMONIC_CELLSTRING bay.bid 4\n", 2, {true, false}, {3, 4}},
      {harmonic + "HARMONIC_CELLSTRING bay.bid 5\n", 1, {false}, {5}},
      {"HARMONIC_CELLSTRING bay.bid 5\n" + harmonic + tidal + "TIDAL_CELLSTRING bay.bid 6\n",
       2,
       {false, true},
       {5, 6}},
      {"TIDAL_CELLSTRING bay.bid 3\n" + tidal + "TIDAL_CORRECTIONS OFF\n", 1, {false}, {3}},
      // a flat tidal block cut off by the end of the file stores nothing
      {"TIDAL_CONSTITUENTS_BEGIN\n  xxxxxxxxxxxxxxxxxxM2 1.0 90\n", 0, {}, {}},
      // a flat harmonic block cut off by the end of the file keeps what it read
      {"HARMONIC_BEGIN\n  HARM 0.5 180 0.16\n", 1, {false}, {0}},
  };
  for (const auto& c : cases) {
    // GoogleTest runs SetUp once per test, not per table row, so it is called by hand here;
    // otherwise records of earlier rows would add to nthstr.
    SetUp();
    EXPECT_TRUE(cards(c.text).empty()) << c.text;
    // A wrong count must end the test here, since the loop would otherwise read records that do
    // not exist.
    ASSERT_EQ(g_bnd.nthstr, c.records) << c.text;
    for (int k = 1; k <= c.records; ++k) {
      EXPECT_EQ(g_bnd.th_str(k).istidal, c.istidal[k - 1]) << c.text << k;
      EXPECT_EQ(g_bnd.th_str(k).idnum, c.ids[k - 1]) << c.text << k;
      EXPECT_EQ(g_bnd.th_str(k).offkind, 0);
    }
  }
}

}  // namespace

namespace {

struct ParentFiles : bndtest::BndCase {};

TEST_F(ParentFiles, BlankNameIsDerivedFromTheOther) {
  // The files are empty because only their presence matters. The control files x.tqcards, w.15 and
  // h.ctl are left out, and these are exactly the rows that expect a warning.
  for (const char* f : {"x_grid.h5", "y.14", "y.15", "w.grd", "w.ctl", "g.14", "g.15", "h.grd",
                        "m.h5", "m.tqcards"})
    dir.write(f, "");
  // For w.15 the first choice w.14 is absent, so the grid becomes w.grd. For h.grd neither h.15
  // nor h.ctl exists, yet the control name still ends as h.ctl, with a warning.
  const struct {
    std::string grid, ctl, grid_out, ctl_out;
    bool warns;
  } cases[] = {
      {"", "x.tqcards", "x_grid.h5", "x.tqcards", true},
      {"", "y.15", "y.14", "y.15", false},
      {"", "w.15", "w.grd", "w.15", true},  // no w.14
      {"", "w.ctl", "w.grd", "w.ctl", false},
      {"g.14", "", "g.14", "g.15", false},
      {"h.grd", "", "h.grd", "h.ctl", true},  // no h.15
      {"m.h5", "", "m.h5", "m.tqcards", false},
      {"m.h5", "y.15", "m.h5", "y.15", false},
  };
  for (const auto& c : cases) {
    // A blank name must stay blank; with the folder put in front it would no longer count as
    // missing and nothing would be derived.
    std::string grid = c.grid.empty() ? "" : folder + c.grid;
    std::string ctl = c.ctl.empty() ? "" : folder + c.ctl;
    const std::string out = tqrtest::capture_stdout([&] { CHECK_PARENT_FILES(grid, ctl); });
    EXPECT_EQ(grid, folder + c.grid_out) << c.grid << c.ctl;
    EXPECT_EQ(ctl, folder + c.ctl_out) << c.grid << c.ctl;
    // CHECK_PARENT_FILES changes ctl in place, so the expected warning is built from the name
    // after the call, derived or given.
    EXPECT_EQ(out, c.warns ? "\n WARNING: Could not find Parent Control File:\n " + ctl + "\n" : "")
        << c.grid << c.ctl;
  }
  // The file is written before the call, so its absence cannot be what stops the run.
  std::string grid = folder + "m.txt", ctl;
  dir.write("m.txt", "");
  card_unit(77).close();  // checked after the card pass: no card line to name
  EXPECT_EQ(tqrtest::stop_text([&] { CHECK_PARENT_FILES(grid, ctl); }),
            "\n ERROR: Invalid Parent Grid File Name\n " + folder + "m.txt\n");
}

}  // namespace
