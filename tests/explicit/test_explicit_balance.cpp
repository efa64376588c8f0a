// The balance check of telescoping explicit runs, run by the real program: its console lines,
// the four logs with their headers, initial lines and line spacing in model time, the budgets of
// a closed basin and of a channel fed by a flux string on one and four threads, and the runs
// without the card or with a log that cannot be opened.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "explicit/explicit_fixture.h"

namespace fs = std::filesystem;

namespace {

// The values of a log line: E19.9 fields, each followed by a comma.
std::vector<double> fields(const std::string& line) {
  std::vector<double> v;
  EXPECT_EQ(line.size() % 20, 0u) << line;
  for (size_t p = 0; p + 20 <= line.size(); p += 20) {
    EXPECT_EQ(line[p + 19], ',') << line;
    v.push_back(std::stod(line.substr(p, 19)));
  }
  return v;
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& cards) {
  return tqrtest::run_case(dir, "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n" + cards);
}

const std::string kZero = "    0.000000000E+00,";

// A closed basin at rest, 3 x 3 cells of 10 m, 1 m deep, 20 ppt, salinity every 8000 s, steps
// of 0.7 s for 3 h: a line every 5143 steps.
TEST(ExplicitBalance, LogsOfAClosedBasin) {
  tqrtest::TempDir dir;
  dir.write("case.tel", tqrtest::uniform_tel(3, 3, 10.0f));
  const tqrtest::RunResult r =
      run(dir, "HYDRO_TIMESTEP 0.7 sec\nSIMULATION_DURATION 3 hrs\nBalanceCheck 3600\n"
               "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20\nSALINITY_CALC_INTERVAL 8000\n"
               "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\n");
  ASSERT_EQ(r.status, 0) << r.out;
  bool switch_line = false, interval_line = false;
  for (const std::string& l : tqrtest::split_lines(r.out)) {
    if (l.rfind(" Check mass/mom balance = ", 0) == 0 && l.back() == 'T') switch_line = true;
    if (l.rfind(" Check interval = ", 0) == 0 && l.find(" 3600.") != std::string::npos &&
        l.size() > 8 && l.substr(l.size() - 8) == " seconds")
      interval_line = true;
  }
  EXPECT_TRUE(switch_line) << r.out;
  EXPECT_TRUE(interval_line) << r.out;

  auto hours = [](int k) { return static_cast<double>(k) * 5143 * 0.7 / 3600.0; };

  const std::vector<std::string> mass = tqrtest::read_lines(dir.path() / "Check_MassBalance.csv");
  ASSERT_EQ(mass.size(), 5u);
  EXPECT_EQ(mass[0], " Time(hrs),FluxIn(m^3),Fluxout(m^3),TotMass(m^3),Erorr(m^3),%Error(%)");
  EXPECT_EQ(mass[1], kZero + kZero + kZero + "    0.900000000E+03," + kZero + kZero);
  for (size_t k = 2; k < 5; ++k) {
    const std::vector<double> v = fields(mass[k]), prev = fields(mass[k - 1]);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0], hours(static_cast<int>(k) - 1), 2e-6);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_NEAR(v[3], 900.0, 1e-3);
    // The error is the change of the total.
    EXPECT_NEAR(v[4], v[3] - prev[3], 1e-6);
  }

  const std::vector<std::string> mom = tqrtest::read_lines(dir.path() / "Check_MomentumBalance.csv");
  ASSERT_EQ(mom.size(), 5u);
  EXPECT_EQ(mom[0],
            "Time(hrs),Fluxin(m^4/s),Fluxout(m^4/s),TotMom(m^4/s),FricLoss(m^4/s),WindAdd(m^4/s),"
            "PressAdd(m^4/s),Erorr(m^4/s),%Error(%)");
  for (size_t k = 1; k < 5; ++k) {
    const std::vector<double> v = fields(mom[k]);
    ASSERT_EQ(v.size(), 9u);
    // Still water: every sum 0, and a percentage of 0 over 0 written as 0.
    for (size_t j = 1; j < 9; ++j) EXPECT_EQ(v[j], 0.0) << mom[k];
  }

  const std::vector<std::string> sal = tqrtest::read_lines(dir.path() / "Check_SalinityBalance.csv");
  ASSERT_EQ(sal.size(), 5u);
  EXPECT_EQ(sal[0], " Time(hrs),SalIn(mg),Salout(mg),TotSal(mg),Erorr(mg),%Error(m^3)");
  EXPECT_EQ(sal[1], kZero + kZero + kZero + "    0.180000000E+05," + kZero + kZero);
  // The total of the start until the first line; after it, TotSal 0 until a salinity update has
  // run (at 8000 s).
  EXPECT_NEAR(fields(sal[2])[3], 18000.0, 0.1);
  EXPECT_EQ(fields(sal[3])[3], 0.0);
  EXPECT_NEAR(fields(sal[4])[3], 18000.0, 0.1);

  const std::vector<std::string> sed = tqrtest::read_lines(dir.path() / "Check_SedimentBalance.csv");
  ASSERT_EQ(sed.size(), 2u);
  EXPECT_EQ(sed[0], " Time(hrs),SedIn(*),Sedout(*),TotSed(*),SedDep(*),SedEros(*),Erorr(*),%Error(%)");
  EXPECT_EQ(sed[1], kZero + kZero + kZero + kZero + kZero + kZero + kZero + kZero);
}

// A channel of 6 x 3 cells of 10 m, 1 m deep, fed with 0.3 m3/s of 30 ppt water through a flux
// string on its west side and open to a level string on its east side: the salt entering is that
// of the string, the water at least the string's, the mass error stays small, and the logs are the same for one
// and four threads (the boundary salt of each update is added once).
TEST(ExplicitBalance, InflowOfAFluxStringOnOneAndFourThreads) {
  std::vector<std::vector<std::string>> logs;
  for (const int threads : {1, 4}) {
    tqrtest::TempDir dir;
    dir.write("case.tel", tqrtest::uniform_tel(6, 3, 10.0f));
    dir.write("b.bid", "2\n3\n1 7 13\n3\n6 12 18\n");
    dir.write("b_sal_1.xys", "XYS 1 2 \"in\"\n0 30\n10 30\n");
    dir.write("b_sal_2.xys", "XYS 1 2 \"out\"\n0 0\n10 0\n");
    const tqrtest::RunResult r = run(
        dir, "NUM_THREADS " + std::to_string(threads) +
                 "\nHYDRO_TIMESTEP 0.5 sec\nSIMULATION_DURATION 0.05 hrs\nRAMP_DURATION 0.0001 hrs\n"
                 "BalanceCheck 60\nCALC_SALINITY ON\nSALINITY_IC_CONSTANT 0\n"
                 "BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 0.3 m^3/s\n"
                 "  FLUX_END\nBOUNDARY_END\n"
                 "BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0\n  WSE_END\n"
                 "BOUNDARY_END\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> mass = tqrtest::read_lines(dir.path() / "Check_MassBalance.csv");
    const std::vector<std::string> sal = tqrtest::read_lines(dir.path() / "Check_SalinityBalance.csv");
    ASSERT_EQ(mass.size(), 5u);
    ASSERT_EQ(sal.size(), 5u);
    for (size_t k = 2; k < 5; ++k) {
      const std::vector<double> m = fields(mass[k]), s = fields(sal[k]);
      // The strings inflow, and what the level string sends back.
      EXPECT_GE(m[1], 0.3 * 60.0 - 1e-3) << mass[k];
      EXPECT_LT(std::fabs(m[4]), 1e-3 * m[1]) << mass[k];
      EXPECT_NEAR(s[1], 30.0 * 0.3 * 60.0, 1e-2) << sal[k];
    }
    std::vector<std::string> both = mass;
    both.insert(both.end(), sal.begin(), sal.end());
    logs.push_back(both);
  }
  EXPECT_EQ(logs[0], logs[1]);
}

// Without the card nothing is printed or written; a log that cannot be opened stops the run
// naming it.
TEST(ExplicitBalance, NoCardNoLogsAndAnUnopenableLogStops) {
  tqrtest::TempDir dir;
  dir.write("case.tel", tqrtest::uniform_tel(3, 3, 10.0f));
  const std::string cards = "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 0.01 hrs\nCALC_SALINITY ON\n";
  tqrtest::RunResult r = run(dir, cards);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Check mass/mom balance"), std::string::npos);
  EXPECT_EQ(r.out.find("Check interval"), std::string::npos);
  for (const char* f : {"Check_MassBalance.csv", "Check_MomentumBalance.csv", "Check_SalinityBalance.csv"})
    EXPECT_FALSE(fs::exists(dir.path() / f)) << f;

  fs::create_directory(dir.path() / "Check_MassBalance.csv");
  r = run(dir, cards + "BalanceCheck 10\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Unable to open balance file: Check_MassBalance.csv"), std::string::npos) << r.out;
}

// A log never replaces an input of the run: a rain file named like the salinity log stops the run
// naming both, and the rain file keeps its records.
TEST(ExplicitBalance, LogNamedLikeAnInputStopsAndLeavesItAlone) {
  tqrtest::TempDir dir;
  dir.write("case.tel", tqrtest::uniform_tel(3, 3, 10.0f));
  const std::string rain = "0.01 0.002\n0.0 0.003\n";
  dir.write("Check_SalinityBalance.csv", rain);
  const tqrtest::RunResult r =
      run(dir, "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 0.01 hrs\nCALC_SALINITY ON\nBalanceCheck 10\n"
               "RF_FILENAME Check_SalinityBalance.csv\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Balance file would overwrite an input file: Check_SalinityBalance.csv"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("It is the rainfall file: "), std::string::npos) << r.out;
  const std::vector<std::string> kept = tqrtest::read_lines(dir.path() / "Check_SalinityBalance.csv");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], "0.01 0.002");
  EXPECT_EQ(kept[1], "0.0 0.003");
}

}  // namespace
