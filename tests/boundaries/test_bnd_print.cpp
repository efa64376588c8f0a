// The boundary section of the start-up summary: its line forms on records set directly, and the
// section of a real start-up with constituent strings.
#include <filesystem>

#include "bnd_h5_util.h"
#include "bnd_test_util.h"
#include "output/output.h"
#include "utilities/diag_lib.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

// Checks the text that BND_PRINT writes for the boundary records in g_bnd. The first two tests
// fill g_bnd by hand, print in this process and compare the captured text, so a line form can be
// tested without grid or input files. The last test runs the whole program on the example basin
// with added boundary cards and compares the section on the screen with the one in the diagnostics
// file. Expected value lines are built by L from the shared summary helper, so label and value
// columns follow that helper.
struct BndPrint : bndtest::BndCase {
  // The section as printed (the stand-in stop after it is part of the run with strings).
  std::string print() {
    return tqrtest::capture_stdout([] {
      // The stop is caught inside the captured call, so the text printed before it is still
      // returned.
      try {
        BND_PRINT();
      } catch (const StopRequest&) {
      }
    });
  }
  static std::string section(const std::string& out) {
    const size_t end = out.find("\n\n ERROR");
    // Cutting at end + 1 keeps the newline that closes the last line of the section and drops the
    // blank line and the error text. Without an error the output is returned whole.
    return end == std::string::npos ? out : out.substr(0, end + 1);
  }
};

// Builds one expected line. Trailing blanks are removed, so an empty value gives a line that ends
// at the colon of its label.
std::string L(const std::string& label, const std::string& value) {
  std::string l = tqrtest::summary_value_line(label, value);
  while (!l.empty() && l.back() == ' ') l.pop_back();
  return l + "\n";
}

TEST_F(BndPrint, EmptySectionAndDamping) {
  EXPECT_EQ(print(), "\n   Boundaries\n");
  g_bnd.veldamp = 50.0f;
  EXPECT_EQ(print(), "\n   Boundaries\n     Open WSE Boundary Velocity Damping:  0.500E+02\n");
  // A damping this small counts as none, so its line disappears again; the value 50 above shows
  // the line when it is printed.
  g_bnd.veldamp = 1e-6f;
  EXPECT_EQ(print(), "\n   Boundaries\n");
}

TEST_F(BndPrint, LineFormsOfTheParagraphs) {
  // The set-up functions work on the globals alone and capture nothing, which lets them be plain
  // function pointers. An entry of present may hold several lines; these must then follow each
  // other without a gap.
  struct Case {
    const char* what;
    void (*setup)();
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"flux per cell",
       [] {
         FLUX_ALLOC();
         Q_TYPE& q = g_bnd.q_str(1);
         q.nbndcells = 10;
         q.ifluxmode = 1;
         q.iunits = 0;
         // The record holds the total of the string while the per-cell unit prints the share of
         // one cell: 20 / 10 cells = 2, shown as 0.200E+01.
         q.qvalue = 20.0f;
         // The flux angle is held in degrees and printed as 90 minus the angle, so 0 gives 90.
         q.angle = 0.0f;
         q.angleset = true;
       },
       {L("    Flux Boundary:", "1") + L("      Cellstring File:", "") +
            L("      Cellstring Path:", "") + L("      Boundary Cells:", "10") +
            L("      Flux Value:", " 0.200E+01") + L("      Flux Input Units:", "m^3/s/cell") +
            L("      Direction (specified):", "90.000 deg") +
            L("      Conveyance Coefficient:", "0.667")},
       {"Flux Time Series"}},
      {"flux in cubic feet per cell restates the card value",
       [] {
         // No angle is given here, so the record keeps its unset value of -999: 90 + 999 = 1089,
         // less one turn of 360, gives the 729 expected below, and the label lacks "(specified)".
         FLUX_ALLOC();
         Q_TYPE& q = g_bnd.q_str(1);
         q.nbndcells = 4;
         q.ifluxmode = 1;
         q.iunits = 3;
         // Total in m^3/s for 4 cells at 5 ft^3/s each; dividing by the cell count and by 0.3048
         // cubed brings back 5.
         q.qvalue = 4.0f * 0.3048f * 0.3048f * 0.3048f * 5.0f;
       },
       {L("      Flux Value:", " 0.500E+01") + L("      Flux Input Units:", "ft^3/s/cell") +
        L("      Direction:", "729.000 deg")},
       {}},
      {"flux series",
       [] {
         FLUX_ALLOC();
         Q_TYPE& q = g_bnd.q_str(1);
         q.ifluxmode = 2;
         q.datafile = "flux.h5";
         q.datapath = "Q/curve";
         q.ntimes = 7;
       },
       {"       Flux Time Series:\n" + L("        Data File:", "flux.h5") +
        L("        Data Path:", "Q/curve") + L("        Number of Points:", "7")},
       {"Flux Value"}},
      {"gradients",
       [] {
         SINGLEWSE_ALLOC();
         // One gradient is enough for the line; the other is then printed as zero.
         g_bnd.h_str(1).wsegradx = 1e-4f;
       },
       {L("    Single Water Level Boundary:", "1") +
            L("      Cellstring File:", "") + L("      Cellstring Path:", "") +
            L("      Boundary Cells:", "0") + L("      Water Level Value:", "0.000 m") +
            L("      Water Level Gradients:", "  0.10E-03  0.00E+00") +
            L("      WSE Forcing Correction:", "ON")},
       {"Water Level Data File"}},
      {"tiny gradients",
       [] {
         SINGLEWSE_ALLOC();
         // Far below the 1e-4 of the case before, so the gradient line is left out while the level
         // is still printed.
         g_bnd.h_str(1).wsegradx = 1e-10f;
       },
       {"Water Level Value"},
       {"Gradients"}},
      {"smoothing off",
       [] {
         MULTIWSE_ALLOC();
         MH_TYPE& r = g_bnd.mh_str(1);
         // The data path stays empty, and its line must then be missing. The cell string's own
         // path line is still there but ends at its colon, so neither absent text can match it.
         r.datafile = "wse.h5";
         r.tsmoothiter = 0;
         r.ssmoothiter = 2;
         r.ssmoothwidth = 4;
       },
       {L("    Extracted WSE Boundary: ", "1") + L("      Cellstring File:", "") +
        L("      Cellstring Path:", "") + L("      Boundary Cells:", "0") + "       WSE Data:\n" +
        L("        File:", "wse.h5") + L("        Data Points:", "0") +
        L("        Temporal Smoothing:", "OFF") + "         Spatial Smoothing:\n" +
        L("          Iterations:", "2") + L("          Width:", "4")},
       {"Path:  ", "        Path:"}},
      {"tidal string without constituents",
       [] {
         TIDAL_ALLOC();
         // Unlike the flux angle this one is in radians: pi is 180 degrees, and 90 - 180 = -90
         // becomes 270 after adding a turn.
         g_bnd.th_str(1).incangle = 3.1415927f;
       },
       {L("    Tidal Boundary:", "1") + L("      Cellstring File:", "") + L("      Cellstring Path:", "") +
        L("      Boundary Cells:", "0") + L("      Incident Direction:", "270.000 deg") +
        L("      Number of Constituents:", "0") +
        "       ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.\n"
        "                 [deg/hr]      [m]     [deg]       [-]        [deg]\n" +
        L("      WSE Forcing Correction:", "ON")},
       {}},
      {"harmonic row and a field too wide",
       [] {
         TIDAL_ALLOC();
         TH_TYPE& r = g_bnd.th_str(1);
         // Switches to the harmonic form, whose table has no name, nodal factor or argument
         // columns.
         r.istidal = false;
         r.ntc = 2;
         // Speeds are held in radians per hour; 57.29578 degrees per radian turns this back into
         // 30 deg/hr.
         r.speed = Array1<float>(2, 30.0f / 57.29578f);
         r.amp = Array1<float>(2, 0.5f);
         // 12345.000 needs nine characters and the amplitude column has seven, so the field is
         // filled with asterisks.
         r.amp(2) = 12345.0f;
         r.phase = Array1<float>(2, 3.1415927f);
       },
       {L("      Number of Harmonics:", "2") + "       ID    Speed     Amplitude  Phase\n" +
        "            [deg/hr]      [m]     [deg]\n" +
        "        1   30.00000    0.500    180.00\n" + "        2   30.00000  *******    180.00\n"},
       {"Incident Direction"}},
      {"station name",
       [] {
         TIDAL_ALLOC();
         TH_TYPE& r = g_bnd.th_str(1);
         // A station name selects the station heading in place of the plain tidal one.
         r.stationname = "Beta Point";
         r.offkind = 1;
         r.wseoffset = 0.25f;
         r.wsecorr = false;
       },
       {L("    Tidal Station Boundary:", "1") + L("      Station Name:", "Beta Point"),
        L("      Water/Sea Level Change Offset:", "0.250 m"),
        L("      WSE Forcing Correction:", "OFF")},
       {}},
  };
  for (const Case& c : cases) {
    // The framework runs SetUp once per test, so it is called again for each case. The set-up
    // functions address record 1 after allocating, which holds only if no strings are left from
    // the case before.
    SetUp();
    c.setup();
    const std::string out = section(print());
    for (const std::string& p : c.present)
      EXPECT_NE(out.find(p), std::string::npos) << c.what << "\n--- wanted\n" << p << "--- got\n"
                                                << out;
    for (const std::string& a : c.absent)
      EXPECT_EQ(out.find(a), std::string::npos) << c.what << ": " << a << "\n" << out;
  }
}

const char* const kBlocks = R"(BOUNDARY_BEGIN
  CELLSTRING basin.bid 1
  TIDAL_BEGIN
    AMPLITUDE_UNITS ft
    CONSTITUENT M2 1.0 90
    CONSTITUENT K1 0.5 0
    DIRECTION 270
  TIDAL_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 2
  HARMONIC_BEGIN
    HARMONIC 30 0.5 180
  HARMONIC_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 3
  TIDAL_STATION_BEGIN
    STATION_ID 202
  TIDAL_STATION_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 4
  FLUX_BEGIN
    FLUX_VALUE 25.0
  FLUX_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 5
  WSE_BEGIN
    WSE_CONSTANT 0.4
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 6
  WSE_BEGIN
    WSE_DATASET wse.h5 "Wse/dataset"
  WSE_END
BOUNDARY_END
)";

TEST_F(BndPrint, SectionOfAStartUp) {
  for (const char* f : {"basic.tqcards", "basic_grid.cart", "basic_ic.sup", "basic_ic_eta.dat"})
    fs::copy_file(fs::path(TQR_SOURCE_DIR) / "examples/basic" / f, dir.path() / f);
  // The station block gives only the id 202; the database has to lie beside the cards for the name
  // Beta Point to be found.
  fs::copy_file(fs::path(TQR_SOURCE_DIR) / "tests/boundaries/data/station_database.txt",
                dir.path() / "station_database.txt");
  // Seven strings of three cells along the south edge of the basin, a cross-shore string on the
  // seventh; the run is cut to one step.
  dir.write("basin.bid",
            "7\n3\n7 8 9\n3\n13 14 15\n3\n19 20 21\n3\n25 26 27\n3\n31 32 33\n3\n37 38 39\n3\n43 44 45\n");
  // The extracted string's levels: three time levels for each of its cells.
  std::vector<bndtest::H5Set> sets;
  // The cell ids must be those of string 6 in basin.bid, the one the WSE_DATASET block names.
  bndtest::add_wse(sets, "Wse/dataset", "WSE_Times", {0, 1, 2}, {37, 38, 39}, [](int, int t) { return 0.1f * t; });
  bndtest::write_h5(folder + "wse.h5", sets);
  std::string cards = tqrtest::read_file(dir.path() / "basic.tqcards");
  const size_t end = cards.find("END_PARAMETERS");
  // Inserting at npos would throw, so a card file without the end card stops the test here.
  ASSERT_NE(end, std::string::npos);
  cards.insert(end, std::string(kBlocks) + "CROSS_SHORE_CELLSTRING basin.bid 7\n");
  const size_t d = cards.find("SIMULATION_DURATION");
  ASSERT_NE(d, std::string::npos);
  // Replaces the card up to its line end. The position was searched after the insertion, which may
  // have moved the card.
  cards.replace(d, cards.find('\n', d) - d, "SIMULATION_DURATION 0.01 'hrs'");
  dir.write("basic.tqcards", cards);

  const tqrtest::RunResult run =
      tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
  const std::string head = "\n   Boundaries\n";
  const size_t b = run.out.find(head);
  ASSERT_NE(b, std::string::npos) << run.out;
  const size_t e = run.out.find("\n\n", b + 1);  // the section ends at the first blank line
  ASSERT_NE(e, std::string::npos) << run.out;
  // The length takes in the first of the two newlines, so the last line of the section is
  // complete.
  const std::string section = run.out.substr(b, e + 1 - b);
  // Screen and diagnostics file must carry the same section, character for character.
  EXPECT_NE(tqrtest::read_file(dir.path() / "TQR_DIAG.txt").find(section), std::string::npos)
      << section;
  // The order is by kind of string and not by card: the flux block comes fourth in the cards but
  // is printed first. The M2 amplitude of 1 ft appears as 0.305 m.
  EXPECT_TRUE(tqrtest::contains_in_order(
      section, {"    Flux Boundary:", "    Tidal Boundary:", "Incident Direction:",
                "270.000 deg", "      Number of Constituents:", "        1  M2", "    0.305",
                "     90.00", "        2  K1", "    Harmonic Boundary:",
                "        1   30.00000    0.500    180.00", "    Tidal Station Boundary:",
                "      Station Name:", "Beta Point", "    Single Water Level Boundary:",
                "0.400 m", "    Extracted WSE Boundary: ", "    Cross-shore Boundary:"}))
      << section;
}

}  // namespace
