// Card-value readers over the card cursor: numbers with units, ON/OFF switches, dataset cards,
// dates, boundary identity files and the unknown-card and dataset lists.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>

#include "boundaries/bndpath2id.h"
#include "support/test_support.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

using namespace tqr;

namespace {

// The console text of a call that ends in an error stop.
template <class F>
std::string stop_output(F&& f) {
  return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
}

class CardReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    g_run.unknowncards.clear();
    g_run.dsetlist.clear();
    g_bndblock = {};
  }
  void TearDown() override { card_unit(77).close(); }

  // Loads the lines as the run's card file and reads the first card, as the card loop does.
  static void card(std::vector<std::string> lines) {
    card_unit(77).assign(std::move(lines), "case.tqcards");
    std::string name;
    ASSERT_TRUE(card_unit(77).read_card_name(name));
  }
  static std::string next_card() {
    std::string name;
    if (!card_unit(77).read_card_name(name)) return "<end>";
    return rtrim(name);
  }

  tqrtest::StopGuard guard_;
  tqrtest::TempDir dir_;
};

}  // namespace

// A card file on disk (UTF-8 with a byte-order mark and CRLF line ends) read by a card loop
// that hands each card to its reader.
TEST_F(CardReaders, CardFileReadThroughTheLoopGivesConvertedValues) {
  dir_.write("grid.h5", "");
  const std::string path = dir_.write("bay.tqcards",
                                      "\xEF\xBB\xBFTIME_STEP 10 min\r\n"
                                      "! comment line\r\n"
                                      "DURATION_RUN 2 days   ! two days\r\n"
                                      "WATER_DENSITY 1025 \"lb/ft^3\"\r\n"
                                      "WIND_SPEED 10 knots\r\n"
                                      "WATER_TEMPERATURE 68 \xC2\xBA"
                                      "F\r\n"
                                      "AIR_TEMPERATURE 68 deg Fahrenheit\r\n"
                                      "DEBUG_MODE on\r\n"
                                      "STARTING_DATE_TIME 2021-03-15 06:30:00\r\n"
                                      "BATHYMETRY_DATASET \"grid.h5\" \"Datasets/Depth\"\r\n"
                                      "END_PARAMETERS\r\n");
  CardFile& f = card_unit(77);
  ASSERT_TRUE(f.open(path));
  std::map<std::string, float> num;
  bool debug = false;
  int date[6] = {};
  std::string file, dpath;
  int status = 99;
  const std::string flowpath = dir_.str() + "/";
  std::map<std::string, std::pair<std::string, std::string>> units = {
      {"TIME_STEP", {"sec", "sec"}},           {"DURATION_RUN", {"hrs", "hrs"}},
      {"WATER_DENSITY", {"kg/m^3", "kg/m^3"}}, {"WIND_SPEED", {"m/s", "m/s"}},
      {"WATER_TEMPERATURE", {"C", "C"}},       {"AIR_TEMPERATURE", {"C", "C"}}};
  std::string name;
  while (f.read_card_name(name)) {
    std::string n = rtrim(name);
    if (n.empty() || n[0] == '!') continue;
    if (n.starts_with("END_PARAMETERS")) break;
    if (units.count(n)) {
      CARD_SCALAR(77, units[n].first, units[n].second, num[n], status);
      EXPECT_EQ(status, 0) << n;
    } else if (n == "DEBUG_MODE") {
      CARD_BOOLEAN(77, debug, status);
    } else if (n == "STARTING_DATE_TIME") {
      CARD_DATETIME(77, date[0], date[1], date[2], date[3], date[4], date[5]);
    } else if (n == "BATHYMETRY_DATASET") {
      CARD_DATASET(77, "", flowpath, file, dpath, 1);
    } else {
      ADD_FAILURE() << "unexpected card " << n;
    }
  }
  EXPECT_FLOAT_EQ(num["TIME_STEP"], 600.0f);
  EXPECT_FLOAT_EQ(num["DURATION_RUN"], 48.0f);
  EXPECT_NEAR(num["WATER_DENSITY"], 16418.925f, 0.01f);  // 1025 x 16.018463
  EXPECT_FLOAT_EQ(num["WIND_SPEED"], 5.1444445f);
  EXPECT_FLOAT_EQ(num["WATER_TEMPERATURE"], 20.0f);
  EXPECT_FLOAT_EQ(num["AIR_TEMPERATURE"], 20.0f);
  EXPECT_TRUE(debug);
  EXPECT_EQ(std::vector<int>(date, date + 6), (std::vector<int>{2021, 3, 15, 6, 30, 0}));
  EXPECT_EQ(file, flowpath + "grid.h5");
  EXPECT_EQ(dpath, "Datasets/Depth");
  ASSERT_EQ(g_run.ndsetlist(), 1);
  EXPECT_EQ(g_run.dsetlist[0].path, "Datasets/Depth");
  EXPECT_EQ(f.line_number(), 11u);  // stopped at the end line
}

TEST_F(CardReaders, ScalarValuesAndUnits) {
  struct Case {
    const char* line;
    const char* def;
    const char* mod;
    float want;
  };
  const Case cases[] = {
      {"WATER_DENSITY 1025", "kg/m^3", "kg/m^3", 1025.0f},
      {"WATER_DENSITY 1025 \"lb/ft^3\"", "kg/m^3", "kg/m^3", 16418.925f},
      {"DURATION 2", "days", "hours", 48.0f},
      {"DURATION 36 hrs", "days", "hours", 36.0f},
      {"DURATION 1.5 d ! comment", "days", "hours", 36.0f},
      {"DURATION\t1.5,d", "days", "hours", 36.0f},
      {"DURATION 2 !days in a comment", "days", "hours", 48.0f},
      {"DURATION -9999 hrs", "days", "hours", -9999.0f},
      {"TEMP 68 deg F", "C", "C", 20.0f},
      {"TEMP 68 deg Fahrenheit", "C", "C", 20.0f},
      {"TEMP 20 # comment", "C", "C", 20.0f},
      {"TEMP 293.15 K", "C", "C", 20.0f},
      {"TEMP 68 \xBA"
       "F",
       "C", "C", 20.0f},
      {"LENGTH 150 centimeters", "m", "m", 1.5f},
      {"LENGTH 1.5D2 CM", "m", "m", 1.5f},
  };
  for (const Case& c : cases) {
    card({c.line});
    float v = 0;
    int status = 99;
    CARD_SCALAR(77, c.def, c.mod, v, status);
    EXPECT_NEAR(v, c.want, 1e-5 * std::abs(c.want)) << c.line;
    EXPECT_EQ(status, 0) << c.line;
  }
}

TEST_F(CardReaders, ScalarErrors) {
  float v = 0;
  int status = 0;
  card({"GRID_ANGLE", "NEXT 1"});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "deg", "deg", v, status); }),
            "\n ERROR: Invalid Card Specification:\n GRID_ANGLE\n   Missing Card Value\n"
            "   Line 1 of case.tqcards\n");
  card({"GRID_ANGLE   -9999   "});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "deg", "deg", v, status); }),
            "\n ERROR: Invalid Card Specification:\n GRID_ANGLE   -9999\n   Missing Card Value\n"
            "   Line 1 of case.tqcards\n");
  // A value that is there but no number is invalid, not missing.
  card({"GRID_ANGLE abc"});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "deg", "deg", v, status); }),
            "\n ERROR: Invalid Card Specification:\n GRID_ANGLE abc\n   Invalid Card Value\n"
            "   Line 1 of case.tqcards\n");
  // A number beyond single precision is no value (not infinity).
  card({"GRID_ANGLE 1e40 deg"});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "deg", "deg", v, status); }),
            "\n ERROR: Invalid Card Specification:\n GRID_ANGLE 1e40 deg\n   Invalid Card Value\n"
            "   Line 1 of case.tqcards\n");
  // Values that fit their own units but overflow once converted stop with the card and its line
  // (the conversion used to end the run through the overflow trap).
  for (const auto& [line, from, to] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"GRID_ORIGIN_X 3.0e38 km", "m", "m"}, {"STEERING_INTERVAL 1e38", "hrs", "sec"},
           {"GRID_ORIGIN_Y -2e38 mi", "m", "m"}}) {
    card({line});
    EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, from, to, v, status); }),
              "\n ERROR: Invalid Card Specification:\n " + line + "\n   Card value out of range in " + to +
                  "\n   Line 1 of case.tqcards\n");
  }
  // Unit errors name the card and its line after the unit message.
  // Unquoted units keep their inner slash: "kg/m^3" is a density, "kg/m^2" is not.
  card({"WATER_DENSITY 1025 kg/m^3"});
  v = 0.0f;
  CARD_SCALAR(77, "kg/m^3", "kg/m^3", v, status);
  EXPECT_FLOAT_EQ(v, 1025.0f);
  card({"WATER_DENSITY 1025 kg/m^2"});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "kg/m^3", "kg/m^3", v, status); }),
            "\n ERROR:  Unit conversion error: \"To\" and \"from\" units do not match\n"
            "     \"To\" Units:   kg/m^3\n"
            "     \"From\" Units: kg/m^2\n"
            "   WATER_DENSITY on line 1 of case.tqcards\n");
  // A slash after a blank still ends the values.
  card({"WATER_DENSITY 1000 / kg"});
  v = 0.0f;
  CARD_SCALAR(77, "kg/m^3", "kg/m^3", v, status);
  EXPECT_FLOAT_EQ(v, 1000.0f);
  // A units word is read whole: a long known word converts, and a word that only begins like a
  // known unit is unknown.
  card({"SPEED 5 \"millimeter/second\""});
  v = 0.0f;
  CARD_SCALAR(77, "m/s", "m/s", v, status);
  EXPECT_FLOAT_EQ(v, 0.005f);
  card({"SPEED 5 \"millimeter/second/more\""});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "m/s", "m/s", v, status); }),
            "\n ERROR:  Unit conversion error: Unknown \"from\" unit type: millimeter/second/more\n"
            "   SPEED on line 1 of case.tqcards\n");
  card({"SPEED 5 \"m/s       and more\""});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "m/s", "m/s", v, status); }),
            "\n ERROR:  Unit conversion error: Unknown \"from\" unit type: m/s       and more\n"
            "   SPEED on line 1 of case.tqcards\n");
  card({"SPEED 5 furlongs"});
  EXPECT_EQ(stop_output([&] { CARD_SCALAR(77, "m/s", "m/s", v, status); }),
            "\n ERROR:  Unit conversion error: Unknown \"from\" unit type: furlongs\n"
            "   SPEED on line 1 of case.tqcards\n");
}

TEST_F(CardReaders, BooleanValues) {
  struct Case {
    const char* line;
    bool start, want;
    int status;
  };
  const Case cases[] = {
      {"DEBUG_MODE on", false, true, 0},      {"DEBUG_MODE ONE", false, true, 0},
      {"DEBUG_MODE OFFLINE", true, false, 0}, {"DEBUG_MODE 'off' ! x", true, false, 0},
      {"DEBUG_MODE yes", true, true, -2},     {"DEBUG_MODE yes", false, false, -2},
      {"DEBUG_MODE O", false, false, -2},     {"DEBUG_MODE /", true, true, -2},
  };
  for (const Case& c : cases) {
    card({c.line, "NEXT 1"});
    bool flag = c.start;
    int status = 99;
    std::string out = tqrtest::capture_stdout([&] { CARD_BOOLEAN(77, flag, status); });
    EXPECT_EQ(flag, c.want) << c.line;
    EXPECT_EQ(status, c.status) << c.line;
    EXPECT_EQ(out, c.status == 0 ? ""
                                 : "\n WARNING: Invalid value for card:\n DEBUG_MODE\n"
                                   "   Value must be either ON or OFF\n")
        << c.line;
    EXPECT_EQ(next_card(), "NEXT") << c.line;  // the card's own line only
  }
}

TEST_F(CardReaders, BooleanWithoutValueReadsOnFromFollowingLines) {
  bool flag = true;
  int status = 0;
  // No value: the next card's name is taken as the value and its line is consumed.
  card({"DEBUG_MODE", "", "WIND_DRAG 2", "LAST 1"});
  std::string out = tqrtest::capture_stdout([&] { CARD_BOOLEAN(77, flag, status); });
  EXPECT_EQ(status, -2);
  EXPECT_TRUE(flag);
  EXPECT_EQ(
      out, "\n WARNING: Invalid value for card:\n DEBUG_MODE\n   Value must be either ON or OFF\n");
  EXPECT_EQ(next_card(), "LAST");

  // At the end of the file the read fails: warning, status -1, flag kept.
  card({"NEXT 1", "DEBUG_MODE"});
  ASSERT_EQ(next_card(), "DEBUG_MODE");
  out = tqrtest::capture_stdout([&] { CARD_BOOLEAN(77, flag, status); });
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(flag);
  EXPECT_EQ(out, "\n WARNING: Could not read TQR-Flow Control file card:\n DEBUG_MODE\n");
}

TEST_F(CardReaders, DatasetFilesPathsAndRegistration) {
  const std::string flowpath = dir_.str() + "/";
  dir_.write("wse.h5", "");
  dir_.write("bay_mp.h5", "");
  dir_.write("data.txt", "");
  dir_.write("strings.bid", "");
  dir_.write("sub/mesh.2dm", "");
  dir_.write("sub/mesh.2dm_of_the_northern_bay", "");
  dir_.write("temp/ic.h5", "");
  struct Case {
    const char* line;
    const char* file;  // expected, relative to the card folder ("" = as given)
    const char* path;
    bool listed;
  };
  const Case cases[] = {
      // one token without extension: a path in the default file, no check, not listed
      {"BATHYMETRY_DATASET \"Datasets/Depth\"", "", "Datasets/Depth", false},
      {"WSE_DATASET \"wse.h5\" \"Datasets/WSE\" ! comment", "wse.h5", "Datasets/WSE", true},
      // an unterminated last quote is closed
      {"WSE2_DATASET 'wse.h5' \"Datasets/Other", "wse.h5", "Datasets/Other", true},
      // the same path again is not listed twice
      {"WSE3_DATASET wse.h5 \"Datasets/WSE\"", "wse.h5", "Datasets/WSE", false},
      {"GROUP_DATASET wse.h5 \"Datasets/\"", "wse.h5", "Datasets/", false},
      // the parameter file lists only cell latitudes and longitudes
      {"CELL_LATITUDES bay_mp.h5 \"PROPERTIES/Model Params/Lats\"", "bay_mp.h5",
       "PROPERTIES/Model Params/Lats", true},
      {"OTHER_DATASET bay_mp.h5 \"Datasets/Roughness\"", "bay_mp.h5", "Datasets/Roughness", false},
      // a folder whose name holds "mp" does not make a parameter file
      {"IC_DATASET \"temp/ic.h5\" \"Datasets/IC\"", "temp/ic.h5", "Datasets/IC", true},
      {"TEXT_DATASET data.txt", "data.txt", "ASCII_Input", false},
      {"BID_DATASET strings.bid \"Boundary 3\"", "strings.bid", "Boundary 3", false},
      // the last folder separator is written as a backslash
      {"MESH_FILE \"sub/mesh.2dm\"", "sub\\mesh.2dm", "", false},
      // ... and the extension is kept whole
      {"MESH_FILE \"sub/mesh.2dm_of_the_northern_bay\"", "sub\\mesh.2dm_of_the_northern_bay", "", false},
  };
  int listed = 0;
  for (const Case& c : cases) {
    card({c.line});
    std::string file, path;
    std::string out =
        tqrtest::capture_stdout([&] { CARD_DATASET(77, "bay_grid.h5", flowpath, file, path, 1); });
    EXPECT_EQ(out, "") << c.line;
    EXPECT_EQ(file, *c.file ? flowpath + c.file : "bay_grid.h5") << c.line;
    EXPECT_EQ(path, c.path) << c.line;
    if (c.listed) {
      ++listed;
      ASSERT_EQ(g_run.ndsetlist(), listed) << c.line;
      EXPECT_EQ(g_run.dsetlist.back().path, c.path);
    }
    EXPECT_EQ(g_run.ndsetlist(), listed) << c.line;
  }
  // The first card's file is kept for a listed path.
  EXPECT_EQ(g_run.dsetlist[0].file, "wse.h5");
}

TEST_F(CardReaders, DatasetPathWarningsAndErrors) {
  const std::string flowpath = dir_.str() + "/";
  dir_.write("ic.h5", "");
  std::string file, path = "keep";
  card({"WSE_DATASET ic.h5"});
  EXPECT_EQ(tqrtest::capture_stdout([&] { CARD_DATASET(77, "", flowpath, file, path, 1); }),
            "\n WARNING: Path not specified for dataset card:\n WSE_DATASET\n");
  EXPECT_EQ(path, "keep");
  EXPECT_EQ(g_run.ndsetlist(), 1);

  for (const char* c : {"INITIAL_STARTUP_FILE", "INITIAL_CONDITION_FILE", "HOT_START_SIMULATION"}) {
    card({std::string(c) + " ic.h5"});
    path.clear();
    EXPECT_EQ(tqrtest::capture_stdout([&] { CARD_DATASET(77, "", flowpath, file, path, 1); }), "")
        << c;
    EXPECT_EQ(file, flowpath + "ic.h5");
  }

  // Boundary block presets (the block's file and path, passed in by the caller): no tokens after
  // the name take them, silently.
  card({"WSE_DATASET"});
  file = flowpath + "ic.h5";
  path = "Boundary/String (2)";
  EXPECT_EQ(tqrtest::capture_stdout([&] { CARD_DATASET(77, "", flowpath, file, path, 1, true); }),
            "");
  EXPECT_EQ(file, dir_.str() + "\\ic.h5");  // last separator written as a backslash
  EXPECT_EQ(path, "Boundary/String (2)");

  card({"WSE_DATASET", "NEXT 1"});
  file = path = "";
  EXPECT_EQ(stop_output([&] { CARD_DATASET(77, "", flowpath, file, path, 1); }),
            "\n ERROR: Could not read dataset card:\n WSE_DATASET\n   Line 1 of case.tqcards\n");

  // Not found as named nor in the card folder: the error shows the prefixed name.
  card({"WSE_DATASET missing.h5 \"Datasets/WSE\""});
  EXPECT_EQ(stop_output([&] { CARD_DATASET(77, "", flowpath, file, path, 1); }),
            "\n ERROR: Could not find file: " + flowpath + "missing.h5\n   Line 1 of case.tqcards\n");
}

TEST_F(CardReaders, DateAndTime) {
  struct Case {
    const char* line;
    int want[6];
  };
  const Case cases[] = {
      {"STARTING_DATE_TIME 2021-03-15 06:30:00", {2021, 3, 15, 6, 30, 0}},
      {"START_DATE_TIME 1999-12-31  6:05:59 ! comment", {1999, 12, 31, 6, 5, 59}},
      {"START_DATE_TIME '2000-01-02 23:59:58'", {2000, 1, 2, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    card({c.line});
    int v[6] = {};
    CARD_DATETIME(77, v[0], v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(std::vector<int>(v, v + 6), std::vector<int>(c.want, c.want + 6)) << c.line;
  }
  // Malformed values stop the run naming the line; fields are never taken from before the line.
  for (const char* bad :
       {"STARTING_DATE_TIME 2021-3-15 06:30:00", "STARTING_DATE_TIME 2021-03-15 06:30",
        "STARTING_DATE_TIME 20210315 063000", "STARTING_DATE_TIME 2021-03-15", "X -03-15 06:30:00",
        ":0 2021-03-15 06:30:00"}) {
    card({"NEXT 1", bad});
    ASSERT_NE(next_card(), "<end>");
    int v[6];
    EXPECT_EQ(stop_output([&] { CARD_DATETIME(77, v[0], v[1], v[2], v[3], v[4], v[5]); }),
              std::string("\n ERROR: Could not read date and time:\n ") + bad +
                  "\n   Date and time must be written as YYYY-MM-DD HH:MM:SS\n"
                  "   Line 2 of case.tqcards\n")
        << bad;
  }
}

TEST_F(CardReaders, DateAndTimeFromTheConsoleReadsTheNextTypedLine) {
  std::istringstream typed("1\n2021-01-01 00:00:00\n");
  CardFile& con = card_unit(5);
  con.attach(typed, "console");
  std::string choice;
  ASSERT_TRUE(con.read_line(choice));
  int v[6] = {};
  CARD_DATETIME(5, v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{2021, 1, 1, 0, 0, 0}));
  std::istringstream bad("2021/01/01\n");
  con.attach(bad, "console");
  EXPECT_EQ(stop_output([&] { CARD_DATETIME(5, v[0], v[1], v[2], v[3], v[4], v[5]); }),
            "\n ERROR: Could not read date and time:\n 2021/01/01\n"
            "   Date and time must be written as YYYY-MM-DD HH:MM:SS\n");
  con.close();
}

TEST_F(CardReaders, BoundaryIdFile) {
  const std::string flowpath = dir_.str() + "/";
  dir_.write("bay.h5", "");
  dir_.write("strings.bid", "");
  dir_.write("mesh.2dm", "");
  dir_.write("sub/bay.h5", "");
  dir_.write("strings.txt", "");
  struct Case {
    std::vector<std::string> lines;
    const char* file;
    const char* path;
    int id;
  };
  const Case cases[] = {
      // a relative name with a folder part is found below the card folder
      {{"CELLSTRING \"sub/bay.h5\" \"Strings #2\""}, "sub\\bay.h5", "Strings #2", 2},
      {{"CELLSTRING \"bay.h5\" \"Boundary Conditions/String (3)\""},
       "bay.h5",
       "Boundary Conditions/String (3)",
       3},
      {{"CELLSTRING mesh.2dm \"Strings #4\""}, "mesh.2dm", "Strings #4", 4},
      {{"CELLSTRING strings.bid 7"}, "strings.bid", "7", 7},
      {{"NODESTRING \"" + flowpath + "sub/bay.h5\" \"Strings/BC\""},
       "sub\\bay.h5",
       "Strings/BC",
       1},
      // the number is read from the card's own line only
      {{"CELLSTRING strings.bid 12", "NEXT 1"}, "strings.bid", "12", 12},
  };
  for (const Case& c : cases) {
    card(c.lines);
    std::string file, path;
    int id = -1;
    CARD_BID(flowpath, file, path, id);
    EXPECT_EQ(file, flowpath + c.file) << c.lines[0];
    EXPECT_EQ(path, c.path) << c.lines[0];
    EXPECT_EQ(id, c.id) << c.lines[0];
  }
  EXPECT_EQ(next_card(), "NEXT");

  std::string file, path;
  int id;
  card({"CELLSTRING missing.h5 \"BC (1)\""});
  EXPECT_EQ(stop_output([&] { CARD_BID(flowpath, file, path, id); }),
            "\n ERROR: Could not find Boundary ID file:\n " + flowpath + "missing.h5\n   Line 1 of case.tqcards\n");
  // A text boundary file's string is a number on the card's line: a missing one is not taken
  // from the next line, and a word without a number is no string 1.
  card({"CELLSTRING strings.bid", "12"});
  EXPECT_EQ(stop_output([&] { CARD_BID(flowpath, file, path, id); }),
            "\n ERROR: Boundary string number missing after the file name:\n " + flowpath +
                "strings.bid\n   Line 1 of case.tqcards: CELLSTRING strings.bid\n");
  card({"NODESTRING mesh.2dm abc"});
  EXPECT_EQ(stop_output([&] { CARD_BID(flowpath, file, path, id); }),
            "\n ERROR: Boundary string number must be a whole number from 1 up:\n abc\n"
            "   Line 1 of case.tqcards: NODESTRING mesh.2dm abc\n");
  card({"CELLSTRING strings.txt \"BC (1)\""});
  EXPECT_EQ(stop_output([&] { CARD_BID(flowpath, file, path, id); }),
            "\n ERROR: Unsupported Boundary ID File type:\n " + flowpath + "strings.txt\n"
            "   File must be *.h5, *.2dm, or *.bid\n   Line 1 of case.tqcards\n");
  card({"NEXT 1", "CELLSTRING bay.h5 \"Strings #x\""});
  ASSERT_EQ(next_card(), "CELLSTRING");
  EXPECT_EQ(stop_output([&] { CARD_BID(flowpath, file, path, id); }),
            "\n ERROR: Could not read the boundary string number from path:\n Strings #x\n"
            "   Line 2 of case.tqcards: CELLSTRING bay.h5 \"Strings #x\"\n");
}

TEST_F(CardReaders, UnknownCardsListedOnceEach) {
  card({"FOO_CARD 1 2  ! note", "BAR_CARD x", "FOO_CARD 3", "BAZ_CARD", "   QUX_CARD  5"});
  ADDUNKNOWNCARD2LIST(77);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(next_card(), "<end>");
    ADDUNKNOWNCARD2LIST(77);
  }
  ASSERT_EQ(g_run.nunknown(), 4);
  const char* names[] = {"FOO_CARD", "BAR_CARD", "BAZ_CARD", "QUX_CARD"};
  const char* rests[] = {"1 2  ! note", "x", "", "5"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_run.unknowncards[i].name, names[i]);
    EXPECT_EQ(g_run.unknowncards[i].rest, rests[i]);
  }
  // The names are looked up in a set kept beside the list; a list cleared or replaced elsewhere
  // is looked up afresh, so a name is neither lost nor listed twice.
  g_run.unknowncards.clear();
  card({"FOO_CARD 9"});
  ADDUNKNOWNCARD2LIST(77);
  ASSERT_EQ(g_run.nunknown(), 1);
  g_run.unknowncards = {{"BAR_CARD", ""}, {"ONE_CARD", ""}};
  card({"ONE_CARD 1", "BAR_CARD", "FOO_CARD"});
  ADDUNKNOWNCARD2LIST(77);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(next_card(), "<end>");
    ADDUNKNOWNCARD2LIST(77);
  }
  ASSERT_EQ(g_run.nunknown(), 3);
  EXPECT_EQ(g_run.unknowncards[2].name, "FOO_CARD");
}
