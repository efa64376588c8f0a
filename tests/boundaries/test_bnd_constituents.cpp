// Constituent input: tidal, harmonic and station sub-blocks, flat tidal and harmonic blocks, and
// the parent and database values that depend on the run's start.
#include <filesystem>
#include <string>
#include <vector>

#include "bnd_test_util.h"
#include "tides/tides.h"
#include "utilities/time_helpers.h"

using namespace tqr;
using bndtest::block;

namespace {

// Feeds constituent cards through the boundary reader and compares the stored names, amplitudes,
// phases and speeds with values worked out by hand or taken from the tidal table. The set-up adds
// a start date and a station file to the case folder, because tidal factors depend on the start
// year and station blocks read that file. A test that needs another start sets it after SetUp and
// before reading the cards. Stored angles are in radians and speeds in radians per hour, hence the
// factor 0.017453292 in the expected values.
struct BndConstituents : bndtest::BndCase {
  void SetUp() override {
    BndCase::SetUp();
    g_time.startdatetime = {2000, 1, 1, 0, 0, 0};
    g_time.startjul = CALENDAR2JULIAN(2000, 1, 1, 0, 0, 0);
    // SetUp runs several times within one test on the same folder, and copy_file would fail on the
    // second call without the overwrite option.
    std::filesystem::copy_file(
        std::filesystem::path(TQR_SOURCE_DIR) / "tests/boundaries/data/station_database.txt",
        dir.path() / "station_database.txt", std::filesystem::copy_options::overwrite_existing);
  }
  // Returns the newest tidal or harmonic record, so at least one has to exist. Call it again after
  // each SetUp, because that replaces the records behind an earlier reference.
  const TH_TYPE& th() const { return g_bnd.th_str(g_bnd.nthstr); }
  std::string station(const std::string& body) {
    return cards_output(block("  TIDAL_STATION_BEGIN\n" + body + "  TIDAL_STATION_END\n"));
  }
};

// The tidal table for one year, filled by the constructor. Tests use it to compare a record with
// the table itself instead of with a rounded constant.
struct Row {
  Array1<std::string> name;
  Array1<float> speed, f, vu;
  Array1<int> species;
  explicit Row(int year) { TIDAL_DATA(year, name, speed, species, f, vu); }
};

TEST_F(BndConstituents, TidalSubBlockConvertsUnitsAndTakesTheStartYear) {
  // M2 at 1.0 ft becomes 0.3048 m and K1 at 0.5 ft becomes 0.1524 m, so the units card acts on the
  // constituents that follow it. The rejected "m2" leaves no gap: K1 moves up to position 2.
  const std::string out = cards_output(
      block("  TIDAL_BEGIN\n    AMPLITUDE_UNITS ft\n    CONSTITUENT M2 1.0 90\n"
            "    CONSTITUENT m2 2.0 10\n    CONSTITUENT K1 0.5 45\n    DIRECTION 270\n"
            "  TIDAL_END\n"));
  ASSERT_EQ(g_bnd.nthstr, 1);
  const TH_TYPE& r = th();
  ASSERT_EQ(r.ntc, 2);
  EXPECT_TRUE(r.istidal);
  EXPECT_EQ(r.name(1), "M2");
  EXPECT_EQ(r.name(2), "K1");
  EXPECT_NEAR(r.amp(1), 0.3048f, 1e-6f);
  EXPECT_NEAR(r.amp(2), 0.1524f, 1e-6f);
  EXPECT_NEAR(r.phase(1), 1.5708f, 1e-4f);
  const Row y(2000);
  EXPECT_NEAR(r.speed(1), 28.9841042f * 0.017453292f, 1e-6f);
  // Exact equality is right here, since record and table row come from the same calculation for
  // the same year.
  EXPECT_EQ(r.f(1), y.f(1));
  EXPECT_NEAR(r.vu(1), 134.705f * 0.017453292f, 4e-4f);
  EXPECT_NEAR(r.vu(2), 2.060f * 0.017453292f, 4e-4f);
  EXPECT_TRUE(r.incangleset);
  // Direction 270 on an unrotated grid is stored as 180 degrees, that is pi.
  EXPECT_NEAR(r.incangle, 3.1416f, 1e-4f);
  // lower-case "m2" is not a table name: warned and left out
  EXPECT_NE(out.find("Tidal constituent not found in table: m2"), std::string::npos) << out;
  EXPECT_NE(out.find("Constituent ignored"), std::string::npos);

  // Another start year gives that year's values.
  SetUp();
  // Has to follow SetUp, which puts the start back to 2000. The expected factor and angle below
  // belong to 2025, which shows that nothing is kept from the first pass.
  g_time.startdatetime = {2025, 6, 1, 0, 0, 0};
  cards_output(block("  TIDAL_BEGIN\n    CONSTITUENT M2 1.0 0\n  TIDAL_END\n"));
  EXPECT_NEAR(th().f(1), 0.963f, 1e-3f);
  EXPECT_NEAR(th().vu(1), 324.556f * 0.017453292f, 4e-4f);
}

// The tidal block's constituent lines: one a line (CONSTITUENT) or several on one line
// (CONSTITUENTS name amplitude phase ...), and what each refuses, naming the line.
TEST_F(BndConstituents, TidalConstituentLinesInBothFormsAndTheirRefusals) {
  // The cases cover several triples on one line, a trailing "!" comment, commas as separators, and
  // the two forms mixed. In the mixed case the plural card adds to the list, so K1 stays first and
  // M2 and S2 follow.
  const struct {
    std::string body;
    std::vector<std::string> names;
    std::vector<float> amps, phases;  // m, degrees
  } reads[] = {
      {"    CONSTITUENTS M2 1.2 0.0 S2 0.4 30\n", {"M2", "S2"}, {1.2f, 0.4f}, {0.0f, 30.0f}},
      {"    CONSTITUENTS M2 1.2 10 ! the main one\n", {"M2"}, {1.2f}, {10.0f}},
      {"    CONSTITUENT K1 0.1 5\n    CONSTITUENTS M2, 1.2, 0.0, S2, 0.4, 30\n", {"K1", "M2", "S2"},
       {0.1f, 1.2f, 0.4f}, {5.0f, 0.0f, 30.0f}},
  };
  for (const auto& c : reads) {
    SetUp();
    const std::string out = cards_output(block("  TIDAL_BEGIN\n" + c.body + "  TIDAL_END\n"));
    ASSERT_EQ(g_bnd.nthstr, 1) << c.body << out;
    const TH_TYPE& r = th();
    ASSERT_EQ(r.ntc, static_cast<int>(c.names.size())) << c.body << out;
    for (int k = 1; k <= r.ntc; ++k) {
      // Records count from 1 and the expected vectors from 0.
      const size_t j = static_cast<size_t>(k - 1);
      EXPECT_EQ(r.name(k), c.names[j]) << c.body;
      EXPECT_FLOAT_EQ(r.amp(k), c.amps[j]) << c.body;
      EXPECT_NEAR(r.phase(k), c.phases[j] * 0.017453292f, 1e-6f) << c.body;
    }
  }

  // Each case lists pieces of the message that must appear in this order. In the second one "2"
  // falls in the place of a name and "M2" in that of an amplitude, which is no number, so the
  // value is refused.
  const struct {
    std::string body;
    std::vector<std::string> message;
  } stops[] = {
      // an amplitude without its phase
      {"    CONSTITUENTS M2 1.2 0.0 S2 0.4\n", {"Invalid Card Specification:", "CONSTITUENTS M2 1.2 0.0 S2 0.4",
                                              "Missing Card Value", "Line 4 of case.tqcards"}},
      // the database form (a count, then names) is not the tidal block's
      {"    CONSTITUENTS 2 M2 S2\n", {"Invalid Card Specification:", "Invalid Card Value", "Line 4 of case.tqcards"}},
      // no constituent, or none the table knows: the string would carry no tide
      {"", {"No constituents for the tidal boundary string 12 of", "bay.bid", "BOUNDARY_BEGIN on line 1 of case.tqcards"}},
      {"    CONSTITUENT m2 1.0 0\n", {"Tidal constituent not found in table: m2", "No constituents for the tidal"}},
      // a mistyped card is named with its line, and the block it leaves empty stops
      {"    CONSTITUENS M2 1.2 0.0\n", {"Unrecognized Card in a TIDAL_BEGIN block: CONSTITUENS",
                                      "CONSTITUENS on line 4 of case.tqcards", "No constituents for the tidal"}},
  };
  for (const auto& c : stops) {
    SetUp();
    const std::string out = stop(block("  TIDAL_BEGIN\n" + c.body + "  TIDAL_END\n"));
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.message)) << c.body << out;
  }
}

// Cards a sub-block does not know are warned with their line and the block's name.
TEST_F(BndConstituents, UnknownCardsInsideBlocksAreNamedWithTheirLine) {
  const struct {
    std::string body, message;
  } cases[] = {
      {"  TIDAL_BEGIN\n    CONSTITUENT M2 1.0 0\n    AMPLITUDE 3\n  TIDAL_END\n",
       "Unrecognized Card in a TIDAL_BEGIN block: AMPLITUDE"},
      {"  HARMONIC_BEGIN\n    HARMONIC 30 0.5 0\n    AMPLITUDE 3\n  HARMONIC_END\n",
       "Unrecognized Card in a HARMONIC_BEGIN block: AMPLITUDE"},
      {"  TIDAL_BEGIN\n    CONSTITUENT M2 1.0 0\n  TIDAL_END\n  AMPLITUDE 3\n",
       "Unrecognized Card in a BOUNDARY_BEGIN block: AMPLITUDE"},
  };
  // The third case puts the card after TIDAL_END, so the message has to name the enclosing
  // boundary block instead of the tidal one.
  for (const auto& c : cases) {
    SetUp();
    const std::string out = cards_output(block(c.body));
    EXPECT_TRUE(tqrtest::contains_in_order(out, {c.message, "AMPLITUDE on line", "of case.tqcards",
                                                 "The card is passed over"}))
        << c.body << out;
    // The unknown card neither adds a constituent nor removes the one already read.
    EXPECT_EQ(th().ntc, 1) << c.body;
  }
}

TEST_F(BndConstituents, HarmonicSubBlock) {
  // A harmonic is given by speed, amplitude and phase, under either card name. A speed of 30
  // degrees per hour is 0.5236 radians per hour, and 180 degrees is 3.1416.
  cards_output(block("  HARMONIC_BEGIN\n    HARMONIC 30 0.5 180\n    CONSTITUENT 15 0.25 90\n"
                     "  HARMONIC_END\n"));
  const TH_TYPE& r = th();
  ASSERT_EQ(r.ntc, 2);
  // Tells harmonic records from tidal ones, which share the same record type and counter.
  EXPECT_FALSE(r.istidal);
  EXPECT_NEAR(r.speed(1), 0.5236f, 1e-4f);
  EXPECT_FLOAT_EQ(r.amp(1), 0.5f);
  EXPECT_NEAR(r.phase(1), 3.1416f, 1e-4f);
  EXPECT_NEAR(r.speed(2), 0.2618f, 1e-4f);
}

TEST_F(BndConstituents, LimitsStopNamingTheCard) {
  std::string many;
  // The speeds run from 10 to 50, so the 41st card, the first over the limit, is "HARMONIC 50 0.1
  // 0". That is the card the message has to quote.
  for (int k = 0; k < 41; ++k) many += "    HARMONIC " + std::to_string(10 + k) + " 0.1 0\n";
  std::string out = stop(block("  HARMONIC_BEGIN\n" + many + "  HARMONIC_END\n"));
  EXPECT_NE(out.find("Too many harmonic constituents (at most 40)"), std::string::npos) << out;
  EXPECT_NE(out.find("HARMONIC 50 0.1 0"), std::string::npos) << out;

  SetUp();
  std::string tidal;
  // The same name 38 times is enough to pass the limit of 37: repeated constituents are counted
  // and not merged.
  for (int k = 0; k < 38; ++k) tidal += "    CONSTITUENT M2 0.1 0\n";
  out = stop(block("  TIDAL_BEGIN\n" + tidal + "  TIDAL_END\n"));
  EXPECT_NE(out.find("Too many tidal constituents (at most 37)"), std::string::npos) << out;
}

TEST_F(BndConstituents, StationSelection) {
  const struct {
    std::string body, name;
    float m2;
  } cases[] = {
      // the ID decides over the name, and gives the file's name
      {"    STATION_NAME \"Beta Point\"\n    STATION_ID 303\n", "Gamma Bay", 0.9f},
      // a name match ignores case and keeps the card's spelling
      {"    STATION_NAME \"ALPHA harbor\"\n", "ALPHA harbor", 0.5f},
      // the nearest position; of two at equal distance the first in the file
      {"    LATITUDE 39\n    LONGITUDE -71\n", "Delta Inlet", 1.1f},
      {"    LATITUDE 31.5\n    LONGITUDE -80\n", "Beta Point", 0.7f},
  };
  // The M2 amplitude differs between the four expected stations, so it proves that the data came
  // from the chosen station and not just its name.
  for (const auto& c : cases) {
    SetUp();
    station(c.body);
    ASSERT_EQ(g_bnd.nthstr, 1) << c.body;
    EXPECT_EQ(th().stationname, c.name) << c.body;
    EXPECT_NEAR(th().amp(1), c.m2, 1e-6f) << c.body;
    EXPECT_EQ(th().name(1), "M2") << c.body;
  }
}

TEST_F(BndConstituents, StationListFromAmplitudesOrFromTheCard) {
  // An ID alone selects the station. With no list on the card, constituents are taken in file
  // order when their amplitude is at least 0.001.
  station("    ID 101\n");
  const TH_TYPE& r = th();
  // M2 0.5, S2 0.001 (kept), N2 0.0009 (dropped), K1 0.1
  ASSERT_EQ(r.ntc, 3);
  EXPECT_EQ(r.name(1), "M2");
  EXPECT_EQ(r.name(2), "S2");
  EXPECT_EQ(r.name(3), "K1");
  EXPECT_NEAR(r.phase(1), 11.0f * 0.017453292f, 1e-5f);
  EXPECT_NEAR(r.phase(3), 41.0f * 0.017453292f, 1e-5f);
  EXPECT_NEAR(r.speed(3), 15.0410686f * 0.017453292f, 1e-6f);

  SetUp();
  // A list on the card overrides both the order of the file and the amplitude limit: N2 is kept at
  // 0.0009 and K1 comes first. The third name is read from the next line because the count is 3.
  station("    ID 101\n    CONSTITUENTS 3 K1 N2\n      M2\n");
  ASSERT_EQ(th().ntc, 3);
  EXPECT_EQ(th().name(1), "K1");
  EXPECT_EQ(th().name(2), "N2");
  EXPECT_NEAR(th().amp(2), 0.0009f, 1e-7f);
  EXPECT_EQ(th().name(3), "M2");

  // a file in a folder of its own, named by DATABASE_PATH and DATABASE_FILE
  SetUp();
  std::filesystem::create_directory(dir.path() / "st");
  // Moving the file, not copying it, leaves nothing at the default place, so the station can be
  // found just through the two cards.
  std::filesystem::rename(dir.path() / "station_database.txt", dir.path() / "st" / "s.txt");
  station("    DATABASE_PATH st\n    DATABASE_FILE s.txt\n    ID 404\n");
  EXPECT_EQ(th().stationname, "Delta Inlet");
}

TEST_F(BndConstituents, StationFailures) {
  // The first three cases select no station: nothing given, an unknown ID and an unknown name.
  // LAMBDA2 stops the run, whereas an unknown name in a tidal sub-block with other constituents is
  // passed over with a warning.
  const struct {
    std::string body, message;
  } cases[] = {
      {"", "Problem reading Station Constituents"},
      {"    ID 999\n", "Problem reading Station Constituents"},
      {"    STATION_NAME \"Nowhere\"\n", "Problem reading Station Constituents"},
      {"    ID 101\n    CONSTITUENTS 2 M2 LAMBDA2\n", "Station constituent not found in table: LAMBDA2"},
      {"    DATABASE_NAME missing.txt\n    ID 101\n", "missing.txt"},
  };
  for (const auto& c : cases) {
    SetUp();
    const std::string out =
        stop(block("  TIDAL_STATION_BEGIN\n" + c.body + "  TIDAL_STATION_END\n"));
    EXPECT_NE(out.find(c.message), std::string::npos) << c.body << out;
  }
}

TEST_F(BndConstituents, FlatBlocks) {
  // 18 characters of anything before the name; amplitudes in metres as written.
  std::string out = cards_output(
      "TIDAL_CELLSTRING bay.bid 12\nTIDAL_CONSTITUENTS_BEGIN\n"
      "xxxxxxxxxxxxxxxxxxM2 0.75 30\n! short\n, 1 2\nTIDAL_CONSTITUENT_K1 0.1 0\n"
      "xxxxxxxxxxxxxxxxxxQQ9 1 1\n"
      "TIDAL_CONSTITUENTS_END\n");
  ASSERT_EQ(g_bnd.nthstr, 1);
  ASSERT_EQ(th().ntc, 2);
  EXPECT_EQ(th().name(1), "M2");
  EXPECT_EQ(th().name(2), "K1");
  EXPECT_FLOAT_EQ(th().amp(1), 0.75f);
  EXPECT_NEAR(th().phase(1), 30.0f * 0.017453292f, 1e-6f);
  EXPECT_NE(out.find("Tidal Constituents read"), std::string::npos) << out;
  EXPECT_NE(out.find("Tidal constituent not found in table: QQ9"), std::string::npos) << out;

  SetUp();
  // The two line forms order their numbers differently. "HARM_1" has the amplitude first and the
  // speed last, scaled by 180: 0.16 * 180 = 28.8 degrees per hour. "H2" has the speed 30 first,
  // then the amplitude.
  out = cards_output(
      "HARMONIC_CELLSTRING bay.bid 12\nHARMONIC_BEGIN\n! a comment\nHARM_1 0.4 90 0.16\n"
      "H2 30 0.2 45\nHARMONIC_END\n");
  ASSERT_EQ(th().ntc, 2);
  EXPECT_FALSE(th().istidal);
  EXPECT_NEAR(th().speed(1), 28.8f * 0.017453292f, 1e-6f);
  EXPECT_FLOAT_EQ(th().amp(1), 0.4f);
  EXPECT_NEAR(th().speed(2), 30.0f * 0.017453292f, 1e-6f);
  EXPECT_NE(out.find("Harmonic components read"), std::string::npos) << out;

  // Ending with the card file: a tidal block stores nothing, a harmonic block what it read.
  SetUp();
  cards_output("TIDAL_CELLSTRING bay.bid 12\nTIDAL_CONSTITUENTS_BEGIN\n"
               "xxxxxxxxxxxxxxxxxxM2 0.75 30\n");
  // The string record already exists from the TIDAL_CELLSTRING card, so th() is valid here even
  // though no constituents were stored.
  EXPECT_EQ(th().ntc, 0);
  SetUp();
  cards_output("HARMONIC_CELLSTRING bay.bid 12\nHARMONIC_BEGIN\nH1 30 0.2 45\n");
  EXPECT_EQ(th().ntc, 1);
}

TEST_F(BndConstituents, ParentStartTimesAndDatabaseLists) {
  g_time.startdatetime = {2024, 7, 10, 6, 30, 0};
  g_time.startjul = CALENDAR2JULIAN(2024, 7, 10, 6, 30, 0);
  cards_output(block("  WSE_BEGIN\n    WSE_OUTPUT ON\n  WSE_END\n"
                     "  PARENT_BEGIN\n    GRID_FILE \"parent_grid.h5\"\n"
                     "    STARTING_DATE_TIME 2024-07-09 06:25:00\n  PARENT_END\n"));
  // one day and five minutes before the start, exactly
  EXPECT_NEAR(g_bnd.parsim(1).parreltime, -24.0f - 5.0f / 60.0f, 1e-5f);

  SetUp();
  cards_output(block("  WSE_BEGIN\n    WSE_OUTPUT ON\n  WSE_END\n"
                     "  PARENT_BEGIN\n    GRID_FILE \"parent_grid.h5\"\n"
                     "    RELATIVE_START_TIME -1 days\n  PARENT_END\n"));
  // The unit is applied on reading: -1 days becomes -24 hours, while the parent start stays in
  // days.
  EXPECT_FLOAT_EQ(g_bnd.parsim(1).parreltime, -24.0f);
  EXPECT_FLOAT_EQ(g_bnd.parsim(1).parstart, g_time.startjul - 1.0f);

  SetUp();
  // The second CONSTITUENTS card replaces the first, and its count of 0 clears the list of two
  // names.
  cards_output(block("  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL_DATABASE\n  WSE_END\n"
                     "  DATABASE_BEGIN\n    NAME ADCIRC\n    CONSTITUENTS 2 K1 M2\n"
                     "    CONSTITUENTS 0\n  DATABASE_END\n"));
  EXPECT_EQ(g_bnd.nth_str(1).ntcreq, 0);
  EXPECT_EQ(g_bnd.nth_str(1).tdbsmoothwidth, -999);
}

}  // namespace
