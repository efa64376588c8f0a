// The constituent table, its yearly values and the astronomical factors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/test_support.h"
#include "tides/tides.h"

namespace {

using tqr::Array1;

// Checks yearly tidal factors against fixed numbers and against each other. Building a Table fills
// the arrays for one year, and at() turns a constituent name into the 1-based index that the tests
// then use on speed, f and vu. Building a Fac runs TIDE_FAC for a chosen start and run length
// while its console text is captured, so one object holds both numbers and printout. Several
// expectations rest on a relation between two such objects, such as consecutive years or a run and
// its midpoint, instead of on a stored value.
struct Table {
  Array1<std::string> name;
  Array1<float> speed, f, vu;
  Array1<int> species;
  explicit Table(int year) { tqr::TIDAL_DATA(year, name, speed, species, f, vu); }
  int at(const std::string& n) const { return tqr::tidal_constituent_index(n); }
};

struct Expect {
  int year;
  const char* name;
  float f, vu;
};

// Published rows: the table matches within 0.001 and 0.02 degree.
TEST(TidalData, PublishedRowsOfTheYearlyTables) {
  const Expect cases[] = {
      {2000, "M2", 1.022f, 134.705f},  {2025, "M2", 0.963f, 324.556f},
      {2000, "K1", 0.944f, 2.060f},    {2025, "K1", 1.113f, 10.704f},
      {1850, "M2", 1.031f, 300.070f},  {2050, "M2", 1.020f, 178.968f},
      {1850, "K1", 0.907f, 4.660f},    {1850, "O1", 0.849f, 298.422f},
      {2050, "K1", 0.950f, 18.982f},   {2050, "O1", 0.918f, 155.952f},
      {2000, "OO1", 0.716f, 39.582f},  {2025, "OO1", 1.780f, 247.317f},
      {2000, "M8", 1.090f, 178.820f},  {2025, "2MK3", 1.032f, 278.408f},
      {2000, "M1", 1.000f, 214.117f},  {2025, "L2", 1.000f, 42.650f},
      {2000, "K2", 0.855f, 184.777f},  {2025, "MF", 1.452f, 236.693f},
      {2000, "T2", 1.000f, 2.967f},    {2025, "SSA", 1.000f, 201.808f},
      {2000, "LDA2", 1.022f, 49.806f}, {2025, "RHO1", 1.183f, 196.496f},
  };
  for (const Expect& c : cases) {
    const Table t(c.year);
    const int k = t.at(c.name);
    // Index 0 means the name is not listed; stopping here keeps it from being used on arrays that
    // start at 1.
    ASSERT_GT(k, 0) << c.name;
    EXPECT_NEAR(t.f(k), c.f, 0.0011f) << c.year << " " << c.name;
    EXPECT_NEAR(t.vu(k), c.vu, 0.02f) << c.year << " " << c.name;
  }
}

TEST(TidalData, NamesSpeedsSpeciesAndFixedValuesInEveryYear) {
  const Table t(2000);
  ASSERT_EQ(t.name.size(), 37);
  // Stored names are padded with blanks to ten characters, while at() finds them from the unpadded
  // form.
  EXPECT_EQ(t.name(16), "LDA2      ");
  EXPECT_EQ(t.name(25), "RHO1      ");
  EXPECT_EQ(t.name(1), "M2        ");
  EXPECT_EQ(t.name(37), "MS4       ");
  EXPECT_FLOAT_EQ(t.speed(36), 115.9364166f);
  EXPECT_EQ(t.species(36), 8);
  EXPECT_EQ(t.species(20), 0);
  EXPECT_EQ(t.species(32), 3);
  // The lookup is exact in spelling and case: the table lists LDA2, so LAMBDA2, the spelling
  // TIDE_FAC takes, gives 0.
  EXPECT_EQ(t.at("LAMBDA2"), 0);
  EXPECT_EQ(t.at("m2"), 0);
  for (int year = 1850; year <= 2050; ++year) {
    const Table y(year);
    for (const char* n : {"S2", "S4", "S6"}) EXPECT_EQ(y.vu(y.at(n)), 0.0f) << year << n;
    EXPECT_EQ(y.vu(y.at("S1")), 180.0f) << year;
    for (const char* n : {"S2", "S4", "S6", "S1", "T2", "R2", "P1", "SA", "SSA", "M1", "L2"})
      EXPECT_EQ(y.f(y.at(n)), 1.0f) << year << n;
    // The phase range is half open, so an angle that rounds up to 360 in single precision fails.
    for (int k = 1; k <= 37; ++k) {
      EXPECT_GE(y.vu(k), 0.0f);
      EXPECT_LT(y.vu(k), 360.0f);
      EXPECT_GE(y.f(k), 0.4f);
      EXPECT_LE(y.f(k), 1.8f);
    }
  }
}

TEST(TidalData, RepeatedCallsGiveIdenticalArrays) {
  const Table a(1999), b(1999);
  for (int k = 1; k <= 37; ++k) {
    EXPECT_EQ(a.name(k), b.name(k));
    EXPECT_EQ(a.f(k), b.f(k));
    EXPECT_EQ(a.vu(k), b.vu(k));
    EXPECT_EQ(a.speed(k), b.speed(k));
  }
}

// The mean M2 argument moves 2(h - s) = -24.381 degrees a day, so the step from one year's row to
// the next follows that year's length (365 or 366 days by the calendar), give or take the yearly
// change of the nodal part. Catches a day count that is one day off in some years.
TEST(TidalData, YearlyStepOfM2FollowsTheCalendar) {
  // Ends at 2049 because each pass also reads year + 1, and 2050 is the last year the tables
  // cover.
  for (int year = 1850; year < 2050; ++year) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const double days = leap ? 366.0 : 365.0;
    // fmod keeps the sign of its first argument, so 720 is added before the outer fmod. For 365
    // days, -8899.138 becomes -259.138 and then 100.862; for 366 days the result is 76.481.
    const double expect = std::fmod(std::fmod(-24.3812 * days, 360.0) + 720.0, 360.0);
    const Table a(year), b(year + 1);
    double step = std::fmod(static_cast<double>(b.vu(1)) - a.vu(1) + 720.0, 360.0);
    double diff = std::fabs(step - expect);
    // Takes the shorter way round the circle: steps of 359 and 1 degrees differ by 2, not 358.
    if (diff > 180.0) diff = 360.0 - diff;
    // One day too many or too few shifts the step by about 24.4 degrees, far beyond this limit.
    EXPECT_LT(diff, 4.0) << year;
  }
}

TEST(TidalData, YearsOutsideTheTablesComeFromTheFormulasWithOneWarning) {
  tqrtest::StopGuard guard;
  // One year lies above the tables and one below. Both are built inside one capture, so the count
  // of the shared message prefix shows that the second adds no warning.
  std::string out = tqrtest::capture_stdout([] {
    const Table t(2051);
    EXPECT_NEAR(t.f(1), 1.029f, 0.0011f);
    EXPECT_NEAR(t.vu(1), 279.24f, 0.02f);
    EXPECT_EQ(t.name(1), "M2        ");
    EXPECT_EQ(t.f(33), 1.0f);
    const Table again(1849);
    EXPECT_GT(std::fabs(again.vu(1)), 0.0f);
  });
  const std::string warn = "Tidal factors for year 2051 computed from the astronomical formulas "
                           "(tables cover 1850-2050)";
  EXPECT_EQ(tqrtest::count_of(out, warn), 1u) << out;
  EXPECT_EQ(tqrtest::count_of(out, "Tidal factors for year"), 1u) << out;
}

// The result arrays go into TIDE_FAC unsized, so the call has to size them; the results follow the
// order of req, counted from 1.
struct Fac {
  Array1<std::string> names;
  Array1<float> speed, f, vu;
  std::string out;
  Fac(int y, int m, int d, float h, float days, std::initializer_list<const char*> req) {
    names.resize(static_cast<long>(req.size()));
    long i = 0;
    for (const char* r : req) names(++i) = r;
    out = tqrtest::capture_stdout([&] {
      tqr::TIDE_FAC(y, m, d, h, days, static_cast<int>(req.size()), names, speed, f, vu);
    });
  }
};

TEST(TideFac, ConsoleLinesAndAgreementWithTheTable) {
  const Fac r(2000, 1, 1, 0.0f, 0.0f, {"M2", "K1", "LAMBDA2", "M1", "L2", "M8"});
  EXPECT_NE(r.out.find(" TIDAL FACTORS STARTING:  HR- 0.00,  DAY-  1,  MONTH-  1  YEAR- 2000\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" FOR A RUN LASTING     0.00 DAYS\n\n\n"), std::string::npos) << r.out;
  const Table t(2000);
  // Same order as the request above, with the table's own spelling for the third name.
  const char* tabnames[] = {"M2", "K1", "LDA2", "M1", "L2", "M8"};
  for (int i = 1; i <= 6; ++i) {
    const int k = t.at(tabnames[i - 1]);
    EXPECT_NEAR(r.f(i), t.f(k), 0.0011f) << tabnames[i - 1];
    EXPECT_NEAR(r.vu(i), t.vu(k), 0.02f) << tabnames[i - 1];
    EXPECT_EQ(r.speed(i), t.speed(k));
  }
  EXPECT_EQ(r.names(3), "LAMBDA2");
}

TEST(TideFac, HourAndRunLengthPlaceV0AndTheNodalPart) {
  const Fac six(2000, 1, 1, 6.0f, 0.0f, {"S2", "S4", "S1"});
  // From midnight, six hours add 30 x 6 = 180 degrees to S2, 60 x 6 = 360 to S4, which wraps to 0,
  // and 15 x 6 = 90 to S1, which starts at 180.
  EXPECT_NEAR(six.vu(1), 180.0f, 1e-3f);
  EXPECT_NEAR(six.vu(2), 0.0f, 1e-3f);
  EXPECT_NEAR(six.vu(3), 270.0f, 1e-3f);
  // A 2-day run: f and u of the middle (start + 24 h), V0 of the start.
  const Fac two(2000, 1, 1, 0.0f, 2.0f, {"M2", "K1", "O1"});
  // A run of zero length has its middle at its start, so this call gives f at exactly 24 h into
  // the 2-day run.
  const Fac mid(2000, 1, 2, 0.0f, 0.0f, {"M2", "K1", "O1"});
  const Fac start(2000, 1, 1, 0.0f, 0.0f, {"M2", "K1", "O1"});
  EXPECT_NE(two.out.find(" FOR A RUN LASTING     2.00 DAYS"), std::string::npos);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(two.f(i), mid.f(i));
    // Proves that f really changes within a day; otherwise the equality above would also hold for
    // a run evaluated at its start.
    EXPECT_NE(two.f(i), start.f(i));
  }
  // M2's V0 of the start is unchanged, its u moves by the node's one-day motion (< 0.1 degree).
  EXPECT_NEAR(two.vu(1), start.vu(1), 0.1f);
  EXPECT_NE(two.vu(1), start.vu(1));
}

TEST(TideFac, UnknownNameStops) {
  tqrtest::StopGuard guard;
  // Names compare whole: one that only begins like a listed name (blanks included) is unknown.
  for (const char* name : {"LDA2", "M2      X", "LAMBDA2_NORTH"}) {
    SCOPED_TRACE(name);
    Array1<std::string> names(1, std::string(name));
    Array1<float> s, f, vu;
    const std::string out =
        tqrtest::stop_text([&] { tqr::TIDE_FAC(2000, 1, 1, 0.0f, 0.0f, 1, names, s, f, vu); });
    EXPECT_NE(out.find("Constituent not found\n   " + std::string(name) + "\n"), std::string::npos) << out;
  }
}

}  // namespace
