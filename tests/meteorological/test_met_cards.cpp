// Meteorological cards and blocks read into the module's settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

// The cards write straight into the globals g_met and g_out, so the fixture copies what they can
// change when it is built, before the test body runs, and TearDown puts the copies back. A test
// that touches another global must save it here too, or its value reaches the tests that follow.
struct MetCards : tqrtest::CaseFolderTest {
  MET_DEF saved_met = g_met;
  int saved_list = g_out.outlist(kMET).listno;
  void TearDown() override {
    g_met = saved_met;
    g_out.outlist(kMET).listno = saved_list;
    // The override has to hand on to the base class itself, because gtest calls only the most
    // derived TearDown.
    tqrtest::CaseFolderTest::TearDown();
  }
  // Reads the card lines from defaults; returns the names not recognised.
  static std::vector<std::string> read(const std::vector<std::string>& lines) {
    // Starting from defaults on each call keeps one case's cards out of the next. A second call
    // therefore drops what the first one set in g_met.
    MET_DEFAULT();
    // A windformat other than 0 in a check must then come from that case's own cards.
    g_met.windformat = 0;
    // MET_CARDS reports through its second argument, so found starts false for every name, and a
    // name left false ends up in the returned list.
    return tqrtest::offer_cards(lines, [](const std::string& name) {
      bool found = false;
      MET_CARDS(name, found);
      return found;
    });
  }
};

// The lines of a case are read in order as one card file, so their order matters where two cards
// touch the same setting. The check sees g_met after the last line.
struct CardCase {
  std::vector<std::string> lines;
  std::function<void(const MET_DEF&)> check;
};

TEST_F(MetCards, CardsSetTheirSettings) {
  const CardCase cases[] = {
      {{}, [](const MET_DEF& m) {
         EXPECT_FALSE(m.windcurveon || m.windfieldon || m.presfieldon || m.metstawind || m.metstapres ||
                      m.prescurveon || m.rainevapon || m.metgridout || m.metxyon);
         // This default is the base of the scale factor cards: 1.5 gives 0.6 and 2 gives 0.8. The
         // 2 still gives 0.8 after a coefficient card has set 0.5, so the factor multiplies 0.4
         // and not the current value. A coefficient card replaces the value outright, so of the
         // two the later card wins.
         EXPECT_EQ(m.dragkappa, 0.4f);
         // The setting is in pascals. A card value without a unit is taken as millibars, so 1000
         // becomes 100000, while 100500 followed by Pa is kept as it is.
         EXPECT_EQ(m.presambient, 101325.0f);
         EXPECT_EQ(m.metgridfile, "wind_grid.xyz");
         EXPECT_EQ(m.pressmoothiter, 5);
       }},
      {{"WIND_DRAG_SCALE_FACTOR 1.5"}, [](const MET_DEF& m) { EXPECT_NEAR(m.dragkappa, 0.6f, 1e-6f); }},
      {{"WIND_DRAG_SCALE_FACTOR 1.5", "WIND_DRAG_COEFFICIENT 0.5"}, [](const MET_DEF& m) { EXPECT_EQ(m.dragkappa, 0.5f); }},
      {{"WIND_DRAG_COEFFICIENT 0.5", "WIND_DRAG_SCALE_FACTOR 2"}, [](const MET_DEF& m) { EXPECT_NEAR(m.dragkappa, 0.8f, 1e-6f); }},
      {{"WIND_REFERENCE_FRAME LAGRANGIAN"}, [](const MET_DEF& m) { EXPECT_EQ(m.windlagrangian, 1); }},
      {{"WIND_RELATIVE_VELOCITY LAG"}, [](const MET_DEF& m) { EXPECT_EQ(m.windlagrangian, 1); }},
      {{"WIND_REFERENCE_FRAME lagrangian"}, [](const MET_DEF& m) { EXPECT_EQ(m.windlagrangian, 0); }},
      {{"WIND_REFERENCE_FRAME LAG", "WIND_REFERENCE_FRAME EULERIAN"}, [](const MET_DEF& m) { EXPECT_EQ(m.windlagrangian, 0); }},
      {{"AMBIENT_ATM_PRESSURE 1000"}, [](const MET_DEF& m) { EXPECT_EQ(m.presambient, 100000.0f); }},
      {{"AMB_ATM_PRES 100500 Pa"}, [](const MET_DEF& m) { EXPECT_EQ(m.presambient, 100500.0f); }},
      {{"ANEMOMETER_HEIGHT 5", "WIND_FACTOR 1.2"}, [](const MET_DEF& m) {
         EXPECT_EQ(m.anemheight, 5.0f);
         EXPECT_EQ(m.windfactor, 1.2f);
       }},
      {{"WIND_TIME_INCREMENT 3600"}, [](const MET_DEF& m) { EXPECT_NEAR(m.metdt, 1.0f, 1e-6f); }},
      // The ends of the range 0 to 100 (a count outside it is refused naming the card line).
      {{"WIND_SPATIAL_SMOOTHING_ITERATIONS 0", "ATM_PRES_SPATIAL_SMOOTH_ITER 100"}, [](const MET_DEF& m) {
         EXPECT_EQ(m.wndsmoothiter, 0);
         EXPECT_EQ(m.pressmoothiter, 100);
       }},
      {{"WIND_PRESSURE_SINGLE_FILE wp.dat", "WIND_FLEET_FILE fleet.dat"}, [](const MET_DEF& m) {
         // Both cards name a wind file and the later one decides everything: its file, its format
         // 3, and no pressure field.
         EXPECT_TRUE(m.windfieldon);
         EXPECT_FALSE(m.presfieldon);
         EXPECT_EQ(m.windformat, 3);
         EXPECT_EQ(m.wndfile, "fleet.dat");
       }},
      {{"STRESS_PRESSURE_SINGLE_FILE sp.dat", "WIND_PRESSURE_GRID_PARAM 20 30 500.5 10 2.5 3.5"},
       [](const MET_DEF& m) {
         EXPECT_TRUE(m.windfieldon && m.presfieldon);
         EXPECT_EQ(m.windformat, 7);
         // The card's numbers are told apart by position alone: the first is nmetrow, the second
         // nmetcol, the third metytop and the sixth metdx. The six values differ so that a swap
         // would show.
         EXPECT_EQ(m.nmetrow, 20);
         EXPECT_EQ(m.nmetcol, 30);
         EXPECT_EQ(m.metytop, 500.5f);
         EXPECT_EQ(m.metdx, 3.5f);
       }},
      {{"WIND_SPEED_CURVE speed.xys", "WIND_DIRECTION_CURVE dir.xys"}, [](const MET_DEF& m) {
         EXPECT_TRUE(m.windcurveon);
         EXPECT_EQ(m.wndfile, "speed.xys");
         // With two curve files wndpath holds the direction file. With an HDF5 file, as in the
         // next case, it holds the quoted path inside that file.
         EXPECT_EQ(m.wndpath, "dir.xys");
       }},
      {{"WIND_SPEED_CURVE wind.h5 \"Wind/Curve\""}, [](const MET_DEF& m) {
         EXPECT_EQ(m.wndfile, "wind.h5");
         EXPECT_EQ(m.wndpath, "Wind/Curve");
       }},
      {{"RAIN_VALUE 0.01", "EVAPORATION_VALUE 0.002"}, [](const MET_DEF& m) {
         EXPECT_TRUE(m.rainevapon);
         EXPECT_EQ(m.rainrate, 0.01f);
         EXPECT_EQ(m.evaprate, 0.002f);
         // Constant rates switch rain and evaporation on without a file, so the empty name is part
         // of the result.
         EXPECT_TRUE(m.rainevapfile.empty());
       }},
      {{"RAIN_CURVE rain.xys"}, [](const MET_DEF& m) {
         EXPECT_TRUE(m.rainevapon);
         EXPECT_EQ(m.raincurvefile, "rain.xys");
         EXPECT_TRUE(m.rainevapfile.empty());
       }},
      {{"OUTPUT_WIND_PRESSURE_GRID ON"}, [](const MET_DEF& m) { EXPECT_TRUE(m.metgridout); }},
      // A horizontal projection inside a block, then an Oceanweather block without one: NAD83
      // geographic degrees.
      {{"WIND_PRESSURE_BEGIN", "  HORIZONTAL_PROJECTION_BEGIN", "    COORDINATE_SYSTEM UTM", "    ZONE 17",
        "    UNITS METERS", "  HORIZONTAL_PROJECTION_END", "  FILE wp.dat", "  GRID_PARAMETERS 2 3 1 2 3 4",
        "  TIME_INCREMENT 1800", "  XY_FILE wp_xy.dat", "  UNDEFINED_VELOCITY -99", "WIND_PRESSURE_END",
        "OCEANWEATHER_BEGIN", "  ! a comment", "  WIND_FILE C:\\met\\storm.win", "  PRESSURE_FILE storm.pre",
        "OCEANWEATHER_END"},
       [](const MET_DEF& m) {
         EXPECT_EQ(m.windformat, 0);
         // Settings of the first block that the second does not mention survive it: the 3 of
         // GRID_PARAMETERS, the 1800 seconds held as 0.5 hours, the XY file switch and the
         // undefined velocity.
         EXPECT_EQ(m.nmetcol, 3);
         EXPECT_NEAR(m.metdt, 0.5f, 1e-6f);
         EXPECT_TRUE(m.metxyon);
         EXPECT_EQ(m.velundef, -99.0f);
         EXPECT_EQ(m.wndfile, "C:\\met\\storm.win");
         // The folder is cut from the wind file's name, up to and including the last backslash.
         EXPECT_EQ(m.wndpath, "C:\\met\\");
         EXPECT_EQ(m.presfile, "storm.pre");
         EXPECT_EQ(m.projmet.hdatum, 1);
         EXPECT_EQ(m.projmet.hcoordsys, 0);
         // The zone goes back to 0, so the 17 of the first block's UTM projection does not leak
         // into the second block.
         EXPECT_EQ(m.projmet.hzone, 0);
         EXPECT_EQ(m.projmet.hunits, 4);
       }},
      {{"WIND_CURVE_BEGIN", "  STATION_NAME 42035h2021.txt", "  STATION_PATH C:\\met\\", "  WIND_DRAG_SCALE_FACTOR 2",
        "  AMB_ATM_PRES 900", "  ANEMOMETER_HEIGHT 20", "END"},
       [](const MET_DEF& m) {
         EXPECT_TRUE(m.windcurveon);
         EXPECT_EQ(m.wndfile, "42035h2021.txt");
         EXPECT_EQ(m.wndpath, "C:\\met\\");
         // The factor works inside the block as it does outside: 2 times the default 0.4.
         EXPECT_NEAR(m.dragkappa, 0.8f, 1e-6f);
         EXPECT_EQ(m.presambient, 101325.0f);  // not a spelling of the block
         EXPECT_EQ(m.anemheight, 20.0f);
       }},
      {{"MET_STATION_BEGIN", "  NAME \"North pier\"", "  FILE 42035", "  PATH \"met/\"", "  LONGITUDE 75.5",
        "  LATITUDE 35.2", "  SMOOTHING_WIDTH 4", "  POWER_PARAMETER 0.5", "  WIND_FACTOR 1.1", "MET_STATION_END",
        // Names and file names are kept whole, however long.
        "MET_STA_BEGIN", "  NAME \"" + std::string(150, 'n') + "\"", "  FILE \"far/" + std::string(240, 'f') + ".xys\"",
        "  LATITUDE_LONGITUDE 30 200", "  SMOOTHING_WIDTH 5", "  POWER_PARAMETER 9", "END"},
       [](const MET_DEF& m) {
         // This must be an ASSERT, since the lines below index both stations, counted from 1.
         ASSERT_EQ(m.nmetsta, 2);
         EXPECT_TRUE(m.metstawind);
         const METSTA_TYPE& a = m.metsta(1);
         EXPECT_EQ(a.staname, "North pier");
         EXPECT_EQ(a.stafile, "42035");
         EXPECT_EQ(a.stapath, "met/");
         // LONGITUDE counts degrees west as positive and is stored with its sign turned, whereas
         // LATITUDE_LONGITUDE below stores its 200 unchanged.
         EXPECT_EQ(a.lon, -75.5f);
         EXPECT_EQ(a.lat, 35.2f);
         // An even width is raised to the next odd one, so 4 becomes 5, while the 5 of the second
         // station stays.
         EXPECT_EQ(a.smoothwidth, 5);
         // The power is held within 1 to 5: 0.5 is raised to 1 here, and the second station's 9 is
         // lowered to 5.
         EXPECT_EQ(a.power, 1.0f);
         EXPECT_EQ(a.wfac, 1.1f);
         const METSTA_TYPE& b = m.metsta(2);
         EXPECT_EQ(b.staname, std::string(150, 'n'));
         EXPECT_EQ(b.stafile, "far/" + std::string(240, 'f') + ".xys");
         EXPECT_EQ(b.lon, 200.0f);
         EXPECT_EQ(b.lat, 30.0f);
         EXPECT_EQ(b.smoothwidth, 5);
         EXPECT_EQ(b.power, 5.0f);
         EXPECT_EQ(b.x, -999.0f);
         EXPECT_EQ(m.projmet.hcoordsys, 0);
         EXPECT_EQ(m.projmet.hunits, 4);
       }},
  };
  for (const CardCase& c : cases) {
    // The first line names the failing case. The case without cards needs its own text, because
    // front() on an empty vector is undefined.
    SCOPED_TRACE(c.lines.empty() ? std::string("no cards") : c.lines.front());
    const auto unknown = read(c.lines);
    // unknown.front() is evaluated only when the expectation fails, and then the list has an
    // entry.
    EXPECT_TRUE(unknown.empty()) << unknown.front();
    c.check(g_met);
  }
  // This card lands in g_out and not in g_met, so it cannot go through the table's check.
  read({"WIND_OUT_TIMES_LIST 3"});
  EXPECT_EQ(g_out.outlist(kMET).listno, 3);
  // An end card with no open block is refused like any unknown name. The names come back in card
  // order without their values.
  EXPECT_EQ(read({"WIND_CURVE_END", "NOT_A_MET_CARD 1"}), (std::vector<std::string>{"WIND_CURVE_END", "NOT_A_MET_CARD"}));
}

TEST_F(MetCards, NegativeLongitudeIsWarnedAbout) {
  const std::string out = tqrtest::capture_stdout([] { read({"MET_STATION_BEGIN", "  LONGITUDE -75.5", "END"}); });
  // The sign is turned here as well, so -75.5 ends up as 75.5 east; the value is kept and only
  // warned about.
  EXPECT_EQ(g_met.metsta(1).lon, 75.5f);
  EXPECT_NE(out.find("WARNING"), std::string::npos) << out;
  EXPECT_NE(out.find("75.5"), std::string::npos) << out;
}

TEST_F(MetCards, BlockWithoutEndCardStopsNamingIt) {
  std::vector<std::string> lines = {"TQR_VERSION 5.4", "WIND_PRESSURE_BEGIN", "  FILE wp.dat"};
  for (int i = 0; i < 120; ++i) lines.push_back("  ! filler");
  const std::string out = tqrtest::stop_text([&] { read(lines); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WIND_PRESSURE_BEGIN", "line 2 of case.tqcards"})) << out;
  // Here the file ends inside the block, with no long run of filler, and the stop still names the
  // opening card.
  const std::string eof = tqrtest::stop_text([&] { read({"MET_STATION_BEGIN", "  NAME A"}); });
  EXPECT_TRUE(tqrtest::contains_in_order(eof, {"MET_STATION_BEGIN", "line 1 of case.tqcards"})) << eof;
}

}  // namespace
