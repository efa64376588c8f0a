// The settings report of a wave-only run.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "waves/wave_only_print.h"

namespace fs = std::filesystem;
using tqrtest::read_file;
using tqrtest::summary_value_line;

namespace {

// Every option with its value; each case changes some.
struct Opts {
  // The path has Windows separators on purpose: the report is expected to show just "bay.sim", so
  // the folder part must be cut at a backslash as well as at a slash.
  std::string sim = "C:\\runs\\bay.sim";
  // Zero does not mean "off" throughout. The all-zero report shows iwet, imud and iwnd as ON, and
  // ibf or kout as OFF, so a changed default here shifts the base that diff compares against.
  int iprp = 0, icur = 0, ibk = 0, irs = 0, kout = 0, ibnd = 0, iwet = 0, ibf = 0, iark = 0, iarkr = 0;
  float akap = 0, bf = 0, ark = 0, arkr = 0;
  int iwvbk = 0, nonln = 0, igrav = 0, irunup = 0, imud = 0, iwnd = 0, isolv = 0, ivoqa = 0, iproc = 0,
      iview = 0, iroll = 0;
  // The arguments go by position, and long runs of them share one type. Two swapped names would
  // still compile and would show up only as wrong report lines, so keep the order equal to the
  // declaration of wave_only_report.
  std::vector<std::string> lines() const {
    return tqr::wave_only_report(sim, iprp, icur, ibk, irs, kout, ibnd, iwet, ibf, iark, iarkr, akap, bf, ark, arkr,
                                 iwvbk, nonln, igrav, irunup, imud, iwnd, isolv, ivoqa, iproc, iview, iroll);
  }
  // Passes the same values in the same order as lines(), which lets the last test use lines() as
  // the expected text of what is printed.
  void print() const {
    tqr::WAVE_ONLY_PRINT(sim, iprp, icur, ibk, irs, kout, ibnd, iwet, ibf, iark, iarkr, akap, bf, ark, arkr, iwvbk,
                         nonln, igrav, irunup, imud, iwnd, isolv, ivoqa, iproc, iview, iroll);
  }
};

// Short name for the helper that joins a label and its value into one report line. Expected lines
// take their padding from it, so a mistake in the padding itself has to be caught by a separate
// check on a fixed column.
auto V = summary_value_line;

TEST(WaveOnlyPrint, AllOptionsZero) {
  // The 25 lines are compared in order, including the last one, which holds a single space and is
  // not empty.
  const std::vector<std::string> expect = {
      V("TQR-Wave Sim File:", "bay.sim"),
      "   Mode: Waves Only",
      "   Half-Plane Spectral Forcing",
      V("Wave Propagation:", "Waves and Wind"),
      V("Wave modified by current:", "OFF"),
      V("Breaking/Dissipation output:", "OFF"),
      V("Radiation Stress Output:", "OFF"),
      V("Spectral and Parameter Output:", "OFF"),
      V("Nested Grid:", "OFF"),
      V("Wetting/Drying:", "ON"),
      V("Bottom Friction:", "OFF"),
      V("Forward Reflection:", "OFF"),
      V("Backward Reflection:", "OFF"),
      V("Nonlinear Wave-Wave Interaction:", "OFF"),
      V("Infragravity Waves:", "OFF"),
      V("Wave Runup Calculations:", "OFF"),
      V("Muddy Bottom Calculations:", "ON (read from 'mud.dat')"),
      V("Wind Forcing:", "ON (if 'wind.dat' exists)"),
      V("Matrix Solver:", "GSR"),
      V("Output:", "ASCII"),
      V("Number of Processors:", "1"),
      V("Wave Breaking Formula:", "Extended Goda"),
      V("Wave Roller effect:", "0 (min. 0, max. 4)"),
      V("Diffraction Intensity Factor:", "0.00 (min. 0, max. 4)"),
      " "};
  EXPECT_EQ(Opts{}.lines(), expect);
  // Pins the value column without relying on the helper: the value starts at offset 39, the 40th
  // character. As the vectors were just compared, this holds for the report too.
  EXPECT_EQ(expect[0].find("bay.sim"), 39u);
}

// The lines of a report that differ from the all-zero report, as (removed, added).
std::pair<std::vector<std::string>, std::vector<std::string>> diff(const Opts& o) {
  // Both reports are compared by content, not by position, so a line that merely moved or was
  // repeated is not noticed here. Order is covered by the all-zero test.
  const auto base = Opts{}.lines(), got = o.lines();
  std::vector<std::string> removed, added;
  for (const auto& l : base)
    if (std::find(got.begin(), got.end(), l) == got.end()) removed.push_back(l);
  for (const auto& l : got)
    if (std::find(base.begin(), base.end(), l) == base.end()) added.push_back(l);
  return {removed, added};
}

// Cases state just their difference from the all-zero report, in report order. An empty "added"
// list beside a removed line means that the code has no text and its line is dropped, as with iprp
// -2; ivoqa -1 changes nothing at all.
TEST(WaveOnlyPrint, CodesValuesAndNames) {
  struct Case {
    std::string name;
    Opts o;
    std::vector<std::string> removed, added;
  };
  // Starts from fresh defaults for each case and returns the changed copy, so no setting leaks
  // from one case into the next.
  auto with = [](auto set) {
    Opts o;
    set(o);
    return o;
  };
  const std::vector<Case> cases = {
      {"iprp -2", with([](Opts& o) { o.iprp = -2; }), {V("Wave Propagation:", "Waves and Wind")}, {}},
      {"iwet -1", with([](Opts& o) { o.iwet = -1; }), {V("Wetting/Drying:", "ON")}, {}},
      {"icur 3", with([](Opts& o) { o.icur = 3; }), {V("Wave modified by current:", "OFF")}, {}},
      {"iwvbk 7", with([](Opts& o) { o.iwvbk = 7; }), {V("Wave Breaking Formula:", "Extended Goda")}, {}},
      {"ivoqa -1", with([](Opts& o) { o.ivoqa = -1; }), {}, {}},
      {"ivoqa 2", with([](Opts& o) { o.ivoqa = 2; }), {V("Output:", "ASCII")}, {V("Input/Output:", "VOQA")}},
      {"kout -5",
       with([](Opts& o) { o.kout = -5; }),
       {V("Spectral and Parameter Output:", "OFF")},
       {V("Spectral and Parameter Output:", "ON"), V("  Output for ", "-5 cells")}},
      {"irs 2",
       with([](Opts& o) { o.irs = 2; }),
       {V("Radiation Stress Output:", "OFF")},
       {V("Radiation Stress and Wave Setup:", "Maximum water level written")}},
      {"iview 2", with([](Opts& o) { o.iview = 2; }), {"   Half-Plane Spectral Forcing"},
       {"   Full-Plane Spectral Forcing (read 'wave.spc')"}},
      {"akap 2.345 and bf 0.035",
       with([](Opts& o) {
         // Values are printed with two decimals: 2.345 is expected as "2.35", and the friction
         // value 0.035 as "0.04".
         o.akap = 2.345f;
         o.ibf = 1;
         o.bf = 0.035f;
       }),
       {V("Bottom Friction:", "OFF"), V("Diffraction Intensity Factor:", "0.00 (min. 0, max. 4)")},
       {V("Bottom Friction:", "ON, Constant Darcy-Weisbach"), V("  Value: ", "0.04"),
        V("Diffraction Intensity Factor:", "2.35 (min. 0, max. 4)")}},
      {"variable friction and reflection: no value lines",
       with([](Opts& o) {
         // Codes 4 for friction and 2 for forward reflection are the variable kinds and add no
         // value line. The constant backward reflection does, so exactly one "  Value: " line is
         // expected, with 0.50.
         o.ibf = 4;
         o.iark = 2;
         o.iarkr = 1;
         o.arkr = 0.5f;
       }),
       {V("Bottom Friction:", "OFF"), V("Forward Reflection:", "OFF"), V("Backward Reflection:", "OFF")},
       {V("Bottom Friction:", "ON, Variable Manning's"), V("Forward Reflection:", "ON, Variable"),
        V("Backward Reflection:", "ON, Constant"), V("  Value: ", "0.50")}},
      {"iproc 1, isolv 1",
       with([](Opts& o) {
         // One processor already matches the base report, so the processor line stays "1" without
         // the ADI remark and only the solver line differs.
         o.iproc = 1;
         o.isolv = 1;
       }),
       {V("Matrix Solver:", "GSR")},
       {V("Matrix Solver:", "ADI (no parallelization)")}},
      {"iproc 8, isolv 2",
       with([](Opts& o) {
         // Solver code 2 has no text of its own, so the solver line vanishes, yet the processor
         // line still treats it as ADI and reports 1 instead of the 8 asked for.
         o.iproc = 8;
         o.isolv = 2;
       }),
       {V("Matrix Solver:", "GSR"), V("Number of Processors:", "1")},
       {V("Number of Processors:", "1 (no parallelization with ADI)")}},
      {"iproc -4, isolv 0",
       with([](Opts& o) { o.iproc = -4; }),
       {V("Number of Processors:", "1")},
       {V("Number of Processors:", "-4"), "   Note: Processors should approximately equal Total Rows/300"}},
      {"name without a dot", with([](Opts& o) { o.sim = "/runs/bay"; }), {V("TQR-Wave Sim File:", "bay.sim")},
       {V("TQR-Wave Sim File:", "bay.")}},
      {"two dots", with([](Opts& o) { o.sim = "a.b.sim"; }), {V("TQR-Wave Sim File:", "bay.sim")},
       {V("TQR-Wave Sim File:", "a.b.sim")}},
      {"folder only", with([](Opts& o) { o.sim = "C:\\runs\\"; }), {V("TQR-Wave Sim File:", "bay.sim")},
       {V("TQR-Wave Sim File:", ".")}},
  };
  for (const Case& c : cases) {
    const auto [removed, added] = diff(c.o);
    EXPECT_EQ(removed, c.removed) << c.name;
    EXPECT_EQ(added, c.added) << c.name;
  }
}

TEST(WaveOnlyPrint, ConsoleThenDiagnosticFileWithTheStartLine) {
  tqrtest::StopGuard guard;
  // The file is compared as a whole below, so anything left by an earlier test has to go first.
  fs::remove(tqr::g_diag.dgfile);
  // The file is left open across the first print, which must write to the open file and then close
  // it; the second print covers the closed case.
  tqr::diag_file().open_append();
  tqr::diag_file().write_line("earlier line");
  Opts o;
  // A nonzero kout and a constant iark each add a second line, giving 25 + 2 = 27. The iview
  // change swaps a line's text without altering the count.
  o.kout = 3;
  o.iark = 1;
  o.ark = 0.5f;
  o.iview = 1;
  // The console gets the report alone; the start line is expected in the diagnostic file and must
  // not appear in this text.
  const std::string out = tqrtest::capture_stdout([&] { o.print(); });
  EXPECT_FALSE(tqr::diag_file().is_open());
  std::string report;
  for (const auto& l : o.lines()) report += l + "\n";
  EXPECT_EQ(out, report);
  EXPECT_EQ(o.lines().size(), 27u);  // 25 and the second lines of kout and iark
  EXPECT_EQ(read_file(tqr::g_diag.dgfile), "earlier line\n" + report + " *** Starting TQR-Wave Run ***\n");
  // A closed file is opened for appending and closed again.
  tqrtest::capture_stdout([&] { o.print(); });
  EXPECT_FALSE(tqr::diag_file().is_open());
  EXPECT_EQ(read_file(tqr::g_diag.dgfile),
            "earlier line\n" + report + " *** Starting TQR-Wave Run ***\n" + report + " *** Starting TQR-Wave Run ***\n");
}

}  // namespace
