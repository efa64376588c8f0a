// Salinity and temperature in runs of the program: the summary blocks and the cards it knows.
#include <gtest/gtest.h>

#include <string>

#include "boundaries/bnd_h5_util.h"
#include "main/tel_fixture.h"
#include "support/test_support.h"

using tqrtest::summary_value_line;

namespace {

// Builds the whole run in dir before starting it: case.tqcards gets the grid card, the shared run
// cards and then the caller's cards, and case.tel gets the 3x3 grid. The program runs inside this
// call, so any further input, such as case_mp.h5, must already be in dir. Callers check the exit
// status first and then search the output.
tqrtest::RunResult run_case(const tqrtest::TempDir& dir, const std::string& cards) {
  dir.write("case.tqcards", "TELESCOPING_FILE \"case.tel\"\n" + tqrtest::run_cards("0.1") + cards);
  dir.write("case.tel", tqrtest::tel_grid_3x3());
  return tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
}

TEST(SalProgram, SummaryWithoutCardsShowsBothTransportsOff) {
  tqrtest::TempDir dir;
  const auto r = run_case(dir, "");
  ASSERT_EQ(r.status, 0) << r.out;
  // The newlines around each text tie the match to a whole line, so extra words after OFF would
  // fail.
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"\n" + summary_value_line("Salinity Transport:", "OFF") + "\n",
                                                 "\n" + summary_value_line("Temperature Transfer:", "OFF") + "\n"}))
      << r.out;
  // The summary must reach the diagnostic file as well as the captured output.
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_NE(diag.find(summary_value_line("Temperature Transfer:", "OFF")), std::string::npos);
}

TEST(SalProgram, TransportCardsAreKnownAndSummarised) {
  tqrtest::TempDir dir;
  // Temperature transport reads the surface heat-exchange series of the parameter file.
  const std::string grp = "PROPERTIES/Model Params/TemperatureParameters";
  // This has to precede run_case. Each series holds one value, at the single time 0.
  bndtest::write_h5(dir.str() + "/case_mp.h5", {{grp, "AirTemp", {18}}, {grp, "CloudCover", {0}},
                                                {grp, "DewPoint", {10}}, {grp, "SolarRadiation", {0}},
                                                {grp, "Times", {0}}});
  const auto r = run_case(dir, "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 31 ppt\nSALINITY_CALC_INTERVAL 600\n"
                               "SALINITY_SCHMIDT_NUMBER 0.7\nCALC_HEAT ON\nHEAT_IC 18\nHEAT_MAX_ITER 12\n"
                               "TEMPERATURE_CALC_INTERVAL 600\nHEAT_OUT_TIMES_LIST 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Unknown cards"), std::string::npos) << r.out;
  // No card sets the salinity iterations, so 30 is the value used without one, while HEAT_MAX_ITER
  // 12 shows as 12. The unit after 31 does not disturb the number, and CALC_HEAT alone turns the
  // temperature block on.
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {summary_value_line("Salinity Transport:", "ON"), summary_value_line("  Initial Salinity:", "31.000"),
              summary_value_line("  Salinity Max Iterations:", "30"), summary_value_line("Temperature Transfer:", "ON"),
              summary_value_line("  Initial Water Temperature:", "18.000"),
              summary_value_line("  Temperature Max Iterations:", "12")}))
      << r.out;
}

}  // namespace
