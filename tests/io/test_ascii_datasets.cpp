// Reading ASCII dataset files: datasets, steps, keywords and the errors of a dataset cut short.
#include <gtest/gtest.h>

#include <filesystem>

#include "io/ascii_datasets.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"

using namespace tqr;

namespace {

struct AsciiRead : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;

  // Runs a read that must end the run; returns what it printed.
  template <class F>
  std::string expect_stop(F&& f) {
    return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
  }
};

// Two scalar datasets and a vector dataset, with the lines a reader passes over, values spread
// over lines and several to a line.
const char* kThreeDatasets =
    "DATASET\n"
    "OBJTYPE \"scat2d\"\n"
    "BEGSCL\n"
    "OBJID 17255\n"
    "ND      3\n"
    "NC      4\n"
    "NAME \"Water Elevation\"\n"
    "RT_JULIAN     2458849.500\n"
    "TIMEUNITS hours\n"
    "SOMETHING else 1 2\n"
    "TS 0       0.0000\n"
    "  1.00000E+00\n"
    "  2.00000E+00\n"
    " -3.00000E+00\n"
    "TS 0       1.5000\n"
    "4.0, 5.0\n"
    "6.0 7.0 8.0\n"
    "ENDDS\n"
    "\n"
    "BEGSCL\n"
    "ND 2\n"
    "NAME second\n"
    "TS 0 3600.0\n"
    "0.5 0.25\n"
    "ENDDS\n"
    "BEGVEC\n"
    "VECTYPE 0\n"
    "OBJID 17255\n"
    "ND 2\n"
    "NC 2\n"
    "NAME \"Current\"\n"
    "TIMEUNITS hours\n"
    "TS 0 2.0\n"
    " 1.0 -1.0\n"
    " 2.0 -2.0\n"
    "ENDDS\n";

}  // namespace

TEST_F(AsciiRead, DatasetsInFileOrderAndASecondReadReplacesTheLists) {
  const std::string file = dir.write("three.dat", kThreeDatasets);
  int nscal = -1, nvec = -1;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  for (int pass = 0; pass < 2; ++pass) {
    READ_DAT(file, nscal, scal, nvec, vec);
    ASSERT_EQ(nscal, 2);
    ASSERT_EQ(nvec, 1);
    ASSERT_EQ(scal.size(), 2u);
    ASSERT_EQ(vec.size(), 1u);
  }

  const SCALDATTYPE& a = scal[0];
  EXPECT_EQ(a.name, "Water Elevation");
  EXPECT_EQ(a.nd, 3);
  EXPECT_EQ(a.nc, 4);
  EXPECT_EQ(a.objtype, 0);
  EXPECT_TRUE(a.rtset);
  EXPECT_FLOAT_EQ(a.rtjulian, 2458849.5f);
  EXPECT_EQ(a.timeunits, "hours");
  ASSERT_EQ(a.nts, 2);
  EXPECT_FLOAT_EQ(a.times(1), 0.0f);
  EXPECT_FLOAT_EQ(a.times(2), 1.5f);
  EXPECT_FLOAT_EQ(a.values(3, 1), -3.0f);
  EXPECT_FLOAT_EQ(a.values(1, 2), 4.0f);
  EXPECT_FLOAT_EQ(a.values(3, 2), 6.0f);  // the rest of the line after the last value is skipped
  EXPECT_FALSE(a.tsstat.allocated());

  // No RT_JULIAN and no TIMEUNITS: the new-record values stay.
  const SCALDATTYPE& b = scal[1];
  EXPECT_EQ(b.name, "second");
  EXPECT_FALSE(b.rtset);
  EXPECT_FLOAT_EQ(b.rtjulian, -1.0f);
  EXPECT_EQ(b.timeunits, "seconds");
  EXPECT_FLOAT_EQ(b.times(1), 3600.0f);
  EXPECT_FLOAT_EQ(b.values(2, 1), 0.25f);

  const VECDATTYPE& v = vec[0];
  EXPECT_EQ(v.name, "Current");
  ASSERT_EQ(v.nts, 1);
  EXPECT_FLOAT_EQ(v.value(1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(v.value(1, 2, 1), -1.0f);
  EXPECT_FLOAT_EQ(v.value(2, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(v.value(2, 2, 1), -2.0f);
}

// Names and time units are kept whole, however long: a unit whose first characters alone would
// be a known unit is refused naming the file and line, never taken cut.
TEST_F(AsciiRead, NamesAndUnitsAreKeptWhole) {
  const std::string name(300, 'n'), quoted = "Water Elevation " + std::string(284, 'q');
  const std::string file = dir.write("long.dat", "BEGSCL\nND 1\nNAME " + name + "\nTIMEUNITS seconds\nTS 0 0.0\n1.0\nENDDS\n"
                                                 "BEGVEC\nND 1\nNAME \"" + quoted + "\"\nTS 0 0.0\n1.0 2.0\nENDDS\n");
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT(file, nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 1);
  ASSERT_EQ(nvec, 1);
  EXPECT_EQ(scal[0].name, name);
  EXPECT_EQ(scal[0].timeunits, "seconds");
  EXPECT_EQ(vec[0].name, quoted);

  const std::string units[] = {"\"hours      and more\"", "hoursxxxxxxxxxxx", "\"" + std::string(290, 's') + "\""};
  for (const std::string& u : units) {
    const std::string bad = dir.write("unit.dat", "BEGSCL\nND 1\nNAME eta\nTIMEUNITS " + u + "\nTS 0 0.0\n1.0\nENDDS\n");
    const std::string out = expect_stop([&] { READ_DAT(bad, nscal, scal, nvec, vec); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR:", "File: " + bad + ", line 4"})) << u << "\n" << out;
    const std::string whole = u[0] == '"' ? u.substr(1, u.size() - 2) : u;
    EXPECT_NE(out.find(whole), std::string::npos) << u << "\n" << out;
  }
}

TEST_F(AsciiRead, FilesWithoutDatasets) {
  // A list whose count comes back 0 is left as it was; callers go by the counts.
  std::vector<SCALDATTYPE> scal(1);
  std::vector<VECDATTYPE> vec(2);
  scal[0].name = "kept";
  int nscal = -1, nvec = -1;

  const std::string missing = (dir.path() / "missing.dat").string();
  READ_DAT(missing, nscal, scal, nvec, vec);
  EXPECT_EQ(nscal, 0);
  EXPECT_EQ(nvec, 0);
  EXPECT_FALSE(std::filesystem::exists(missing));  // reading never creates the file
  EXPECT_EQ(scal[0].name, "kept");
  EXPECT_EQ(vec.size(), 2u);

  // Keywords are upper case: a lower-case dataset is passed over line by line, ENDDS included.
  READ_DAT(dir.write("lower.dat", "DATASET\nbegscl\nND 1\nTS 0 0.0\n1.0\nENDDS\n"), nscal, scal,
           nvec, vec);
  EXPECT_EQ(nscal, 0);

  // An OBJTYPE line without a value takes the next line's first item: the BEGSCL is swallowed
  // and the dataset's lines are then passed over.
  READ_DAT(dir.write("objtype.dat", "DATASET\nOBJTYPE\nBEGSCL\nND 1\nTS 0 0.0\n1.0\nENDDS\n"),
           nscal, scal, nvec, vec);
  EXPECT_EQ(nscal, 0);
}

TEST_F(AsciiRead, FlaggedStepsAndStepsWithoutValues) {
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT(dir.write("flags.dat",
                     "BEGSCL\nND 2\nTS 1 0.0\n1\n0\n10.0\n20.0\nTS 1 1.0\n0 1\n30.0 40.0\nENDDS\n"
                     // No ND line: each step still takes the line after its TS line.
                     "BEGSCL\nTS 0 5.0\nnot a number, never read\nTS 0 6.0\n\nENDDS\n"),
           nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 2);
  const SCALDATTYPE& f = scal[0];
  ASSERT_EQ(f.nts, 2);
  EXPECT_EQ(f.tsflag, 1);
  ASSERT_TRUE(f.tsstat.allocated());
  EXPECT_EQ(f.tsstat(1, 1), 1);
  EXPECT_EQ(f.tsstat(2, 1), 0);
  EXPECT_EQ(f.tsstat(2, 2), 1);
  EXPECT_FLOAT_EQ(f.values(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(f.values(1, 2), 30.0f);

  EXPECT_EQ(scal[1].nd, 0);
  EXPECT_EQ(scal[1].nts, 2);
  EXPECT_FLOAT_EQ(scal[1].times(2), 6.0f);
}

TEST_F(AsciiRead, ADatasetCutShortEndsTheRunNamingIt) {
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  struct Case {
    const char* text;
    const char* message;
    const char* name;
  } cases[] = {
      {"BEGSCL\nND 1\nNAME \"eta\"\nTS 0 0.0\n1.0\n", "Problem reading scalar dataset:", "eta"},
      {"BEGVEC\nND 1\nNAME vel\nTS 0 0.0\n1.0 2.0\n", "Problem reading vector dataset:", "vel"},
      // Too few values: the next keyword line is not a number.
      {"BEGSCL\nND 3\nNAME short\nTS 0 0.0\n1.0\n2.0\nENDDS\n", "Problem reading scalar dataset:",
       "short"},
      // A keyword whose value does not read.
      {"BEGSCL\nNAME nd\nND x\nENDDS\n", "Problem reading scalar dataset:", "nd"},
      {"BEGSCL\nOBJTYPE \"scat2d\"\nENDDS\n", "Problem reading scalar dataset:", ""},
  };
  for (const Case& c : cases) {
    const std::string file = dir.write("cut.dat", c.text);
    std::string out = expect_stop([&] { READ_DAT(file, nscal, scal, nvec, vec); });
    // The prescribed lines, then the file and line (a blank name says nothing by itself).
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {std::string("ERROR: ") + c.message, "\n", c.name, "\n   File: " + file + ", line "}))
        << c.text << "\n" << out;
  }
}

// A point count far beyond the file once sized each step before a value was read (bad_alloc);
// the step's values and flags now grow as they are read and the file's end stops the read.
TEST_F(AsciiRead, DeclaredPointCountBeyondTheFileStopsAtItsEnd) {
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  const std::pair<std::string, std::string> cases[] = {
      {"BEGSCL\nND 2000000000\nNAME big\nTS 0 0.0\n1.0 2.0\n", "   File: %, line 5\n"},
      {"BEGVEC\nND 2000000000\nTS 1 0.0\n1 1 1\n1.0 2.0\n3.0\n", "   File: %, line 6\n"},
  };
  for (const auto& [text, where] : cases) {
    const std::string file = dir.write("big.dat", text);
    std::string out = expect_stop([&] { READ_DAT(file, nscal, scal, nvec, vec); });
    std::string w = where;
    w.replace(w.find('%'), 1, file);
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Problem reading ", w})) << out;
  }
  // A slash still ends a step early: the rest of its values are 0.
  READ_DAT(dir.write("slash.dat", "BEGSCL\nND 3\nTS 0 0.0\n1.5 /\nENDDS\n"), nscal, scal, nvec, vec);
  ASSERT_EQ(nscal, 1);
  EXPECT_FLOAT_EQ(scal[0].values(1, 1), 1.5f);
  EXPECT_FLOAT_EQ(scal[0].values(3, 1), 0.0f);
}

TEST_F(AsciiRead, OneListForScalarsAndVectors) {
  int n = 0;
  std::vector<DAT_TYPE> dat;
  READ_DATNEW(dir.write("three.dat", kThreeDatasets), n, dat);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(dat[0].ndim, 1);
  EXPECT_EQ(dat[2].ndim, 2);
  EXPECT_FLOAT_EQ(dat[2].value(2, 2, 1), -2.0f);
  EXPECT_FLOAT_EQ(dat[0].value(3, 1, 2), 6.0f);

  std::string out = expect_stop(
      [&] { READ_DATNEW(dir.write("cut.dat", "BEGVEC\nNAME v\nND 1\n"), n, dat); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Problem reading dataset:", "\n v"}));
}
