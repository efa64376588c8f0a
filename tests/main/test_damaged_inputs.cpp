// Damaged inputs given to the real program, each written by the test beside a small case: every one
// ends in exit status 1 with a message that says what was found and names the file (and dataset
// path, property or record) or the card and its line, where the program once ran on silently or
// gave a message about something else. Each table keeps a sound twin that runs, so a check that
// refused good input would fail too.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <hdf5.h>

#include "support/run_limited.h"
#include "support/test_support.h"

namespace {

using tqrtest::contains_in_order;

// ---- Model-data files written with the HDF5 library itself, damaged as asked ---------------------

hid_t create_voqa(const std::string& file) {
  const hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  EXPECT_GE(f, 0) << file;
  const hid_t s4 = H5Tcopy(H5T_C_S1);
  H5Tset_size(s4, 4);
  const hsize_t one = 1;
  hid_t sp = H5Screate_simple(1, &one, nullptr);
  hid_t d = H5Dcreate2(f, "File Type", s4, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(d, s4, H5S_ALL, H5S_ALL, H5P_DEFAULT, "Voqa");
  H5Dclose(d);
  const float version = 2.0f;
  d = H5Dcreate2(f, "File Version", H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &version);
  H5Dclose(d);
  H5Sclose(sp);
  H5Tclose(s4);
  return f;
}

hid_t make_groups(hid_t f, const std::string& path) {
  const hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
  H5Pset_create_intermediate_group(lcpl, 1);
  const hid_t g = H5Gcreate2(f, path.c_str(), lcpl, H5P_DEFAULT, H5P_DEFAULT);
  H5Pclose(lcpl);
  EXPECT_GE(g, 0) << path;
  return g;
}

void string_attr(hid_t g, const char* name, const std::string& text) {
  const hid_t t = H5Tcopy(H5T_C_S1);
  H5Tset_size(t, text.size());
  const hid_t sp = H5Screate(H5S_SCALAR);
  const hid_t a = H5Acreate2(g, name, t, sp, H5P_DEFAULT, H5P_DEFAULT);
  H5Awrite(a, t, text.data());
  H5Aclose(a);
  H5Sclose(sp);
  H5Tclose(t);
}

// A dataset of the given file type and extents; the values are `v` repeated.
void numbers(hid_t g, const char* name, hid_t type, const std::vector<hsize_t>& dims, double v) {
  hsize_t n = 1;
  for (hsize_t d : dims) n *= d;
  const std::vector<double> values(n, v);
  const hid_t sp = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
  const hid_t d = H5Dcreate2(g, name, type, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
  H5Dclose(d);
  H5Sclose(sp);
}

void text_dataset(hid_t g, const char* name, const std::string& text) {
  const hid_t t = H5Tcopy(H5T_C_S1);
  H5Tset_size(t, text.size());
  const hsize_t one = 1;
  const hid_t sp = H5Screate_simple(1, &one, nullptr);
  const hid_t d = H5Dcreate2(g, name, t, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data());
  H5Dclose(d);
  H5Sclose(sp);
  H5Tclose(t);
}

// A Manning's n dataset "Datasets/Manning" of one record: Values of the given type and extents,
// with or without its Grouptype.
struct Roughness {
  std::vector<hsize_t> dims;
  hid_t type = H5T_IEEE_F32LE;
  bool grouptype = true;
};
void write_roughness(const std::string& file, const Roughness& r) {
  const hid_t f = create_voqa(file);
  const hid_t g = make_groups(f, "Datasets/Manning");
  if (r.grouptype) string_attr(g, "Grouptype", "DATASET SCALAR");
  numbers(g, "Times", H5T_IEEE_F64LE, {1}, 0.0);
  numbers(g, "Values", r.type, r.dims, 0.025);
  numbers(g, "Mins", H5T_IEEE_F32LE, {1}, 0.025);
  numbers(g, "Maxs", H5T_IEEE_F32LE, {1}, 0.025);
  H5Gclose(g);
  H5Fclose(f);
}

// A mesh of nx x ny squares cut into two triangles each, 100 m apart from (x0, y0), 2 m deep:
// (nx + 1)(ny + 1) nodes, 2 nx ny elements.
std::string strip_mesh(int nx, int ny, long x0 = 0, long y0 = 0) {
  std::string t = "MESH2D\n";
  int e = 0;
  const auto id = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const std::string a = std::to_string(id(i, j)), b = std::to_string(id(i + 1, j)),
                        c = std::to_string(id(i + 1, j + 1)), d = std::to_string(id(i, j + 1));
      t += "E3T " + std::to_string(++e) + " " + a + " " + b + " " + c + " 1\n";
      t += "E3T " + std::to_string(++e) + " " + a + " " + c + " " + d + " 1\n";
    }
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i)
      t += "ND " + std::to_string(id(i, j)) + " " + std::to_string(x0 + 100 * i) + " " + std::to_string(y0 + 100 * j) +
           " 2\n";
  return t;
}

// One case: a grid file, cards after the run cards (from line 6 of case.tqcards), text files and a
// writer of binary files, the exit status and the lines expected in order.
struct Case {
  std::string name;
  // "cart" (3 x 3 cells), "mesh" (5 x 2 squares: 18 nodes, 20 elements) or "utm mesh" (the same
  // from x 500000 m, y 4000000 m)
  std::string grid;
  std::string cards;
  std::map<std::string, std::string> files;
  std::function<void(const std::string& folder)> write;
  int status;
  std::vector<std::string> expected;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    const bool mesh = c.grid.find("mesh") != std::string::npos;
    const std::string grid = mesh ? "g.2dm" : "g.cart";
    if (c.grid == "utm mesh") dir.write(grid, strip_mesh(5, 2, 500000, 4000000));
    else dir.write(grid, mesh ? strip_mesh(5, 2) : tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f));
    dir.write("case.tqcards", "GRID_FILE \"" + grid + "\"\n" + tqrtest::run_cards("0.05") + c.cards +
                                  "END_PARAMETERS\n");
    for (const auto& [file, text] : c.files) dir.write(file, text);
    if (c.write) c.write(dir.str() + "/");
    const tqrtest::RunResult r = tqrtest::run_limited(dir.str(), "case.tqcards", 60);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(contains_in_order(r.out, c.expected)) << r.out;
    if (c.status == 1) {
      const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
      EXPECT_TRUE(contains_in_order(diag, c.expected)) << diag;
    }
  }
}

const std::string kManning = "MANNINGS_N_DATASET \"rough.h5\" \"Datasets/Manning\"\n";

// A roughness dataset whose layout is not the one the reader needs: the stop names the file, the
// path and what was found, instead of "Could not find roughness dataset" for a group that is
// there, or a run on values cut from a longer list.
TEST(DamagedInputs, RoughnessDatasetLayout) {
  auto rough = [](Roughness r) { return [r](const std::string& d) { write_roughness(d + "rough.h5", r); }; };
  const std::string file = "rough.h5", path = "   Path: Datasets/Manning\n";
  run_cases({
      {"cell values on a grid", "cart", kManning, {}, rough({{1, 9}}), 0, {}},
      {"node values on a mesh", "mesh", kManning, {}, rough({{1, 18}}), 0, {}},
      {"element values on a mesh", "mesh", kManning, {}, rough({{1, 20}}), 1,
       {" ERROR: Dataset length does not match the grid\n", file, path,
        "   Expected 18 values (the mesh's nodes), found 20\n"}},
      {"shorter than the grid", "cart", kManning, {}, rough({{1, 5}}), 1,
       {" ERROR: Dataset length does not match the grid\n", file, path,
        "   Expected 9 values (the grid's cells), found 5\n"}},
      {"no Grouptype", "cart", kManning, {}, rough({{1, 9}, H5T_IEEE_F32LE, false}), 1,
       {" ERROR: Dataset group without its Grouptype attribute\n", file, path,
        "   Expected Grouptype \"DATASET SCALAR\"\n"}},
      {"rank 1", "cart", kManning, {}, rough({{9}}), 1,
       {" ERROR: Dataset values of rank 1 (9)\n", file, path, "   Expected rank 2 (times x values)\n"}},
      {"32-bit integers", "cart", kManning, {}, rough({{1, 9}, H5T_STD_I32LE}), 1,
       {" ERROR: Dataset values of the wrong type: 32-bit integer\n", file, path,
        "   Expected 32-bit or 64-bit float\n"}},
  });
}

// The heat-exchange parameter file: a property of the wrong type or rank, a missing one, and times
// that go back.
TEST(DamagedInputs, HeatExchangeParameterFile) {
  const std::string grp = "PROPERTIES/Model Params/TemperatureParameters";
  struct Prop {
    std::string name;
    hid_t type;
    std::vector<hsize_t> dims;
  };
  // The five properties over two times, `change` replacing (or, without a type, leaving out) one.
  auto mp = [grp](Prop change, std::vector<double> times = {0, 24}) {
    return [grp, change, times](const std::string& d) {
      const hid_t f = create_voqa(d + "case_mp.h5");
      const hid_t g = make_groups(f, grp);
      for (const char* p : {"AirTemp", "CloudCover", "DewPoint", "SolarRadiation"}) {
        if (change.name != p) {
          numbers(g, p, H5T_IEEE_F32LE, {times.size()}, std::string(p) == "CloudCover" ? 0.5 : 10.0);
        } else if (change.type == H5T_C_S1) {
          text_dataset(g, p, "15 deg");
        } else if (change.type >= 0) {
          numbers(g, p, change.type, change.dims, std::string(p) == "CloudCover" ? 0.5 : 10.0);
        }
      }
      const hsize_t n = times.size();
      const hid_t sp = H5Screate_simple(1, &n, nullptr);
      const hid_t t = H5Dcreate2(g, "Times", H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
      H5Dwrite(t, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, times.data());
      H5Dclose(t);
      H5Sclose(sp);
      H5Gclose(g);
      H5Fclose(f);
    };
  };
  const std::string cards = "CALC_TEMPERATURE ON\nHEAT_IC 15\n";
  const std::string where = "   File: '";
  const std::string group = "', group '" + grp + "'\n";
  run_cases({
      {"sound", "cart", cards, {}, mp({"", -1, {}}), 0, {}},
      {"AirTemp as integers", "cart", cards, {}, mp({"AirTemp", H5T_STD_I32LE, {2}}), 1,
       {" ERROR: Property AirTemp of the wrong type: 32-bit integer\n", where, "case_mp.h5" + group,
        "   Expected a list of 32-bit or 64-bit floats\n"}},
      {"AirTemp as a string", "cart", cards, {}, mp({"AirTemp", H5T_C_S1, {}}), 1,
       {" ERROR: Property AirTemp of the wrong type: string\n", "case_mp.h5" + group}},
      {"AirTemp of rank 2", "cart", cards, {}, mp({"AirTemp", H5T_IEEE_F32LE, {2, 1}}), 1,
       {" ERROR: Property AirTemp of rank 2 (2 x 1)\n", "case_mp.h5" + group,
        "   Expected rank 1 (a list of values)\n"}},
      {"DewPoint missing", "cart", cards, {}, mp({"DewPoint", -1, {}}), 1,
       {" ERROR: Property DewPoint not found\n", "case_mp.h5" + group}},
      {"times going back", "cart", cards, {}, mp({"", -1, {}}, {0, 24, 12}), 1,
       {" ERROR: Heat-exchange times go back: 12 after 24 at entry 3\n", "case_mp.h5", "property Times"}},
  });
}

// Meteorological stations without a position, or placed by latitude and longitude on a grid that
// is not tied to the earth (they would be taken as metres).
TEST(DamagedInputs, MetStationPositions) {
  const std::map<std::string, std::string> curves = {{"speed.xys", "XYS 1 2 \"s\"\n0 5\n10 5\n"},
                                                     {"dir.xys", "XYS 1 2 \"d\"\n0 270\n10 270\n"}};
  auto station = [](const std::string& name, const std::string& where) {
    return "MET_STATION_BEGIN\n  NAME " + name + "\n  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n" +
           where + "MET_STATION_END\n";
  };
  run_cases({
      {"coordinates", "cart", station("A", "  COORDINATES 150 150\n"), curves, nullptr, 0, {}},
      {"no position", "cart", station("A", "  COORDINATES 150 150\n") + station("B", ""), curves, nullptr, 1,
       {" ERROR: Met station without a position: B\n",
        "   Its block gives neither COORDINATES nor LATITUDE_LONGITUDE\n",
        "   MET_STATION_BEGIN on line 12 of case.tqcards\n"}},
      {"latitude on a local grid", "cart", station("A", "  LATITUDE_LONGITUDE 35 75\n"), curves, nullptr, 1,
       {" ERROR: Met station positions by latitude and longitude on a grid in local coordinates\n",
        "   Station A\n", "   MET_STATION_BEGIN on line 6 of case.tqcards\n"}},
  });
}

// The grid's horizontal projection block: zones that are no whole number or no UTM zone, systems
// the model cannot place on the earth, datums it does not know. Each stops naming the line.
TEST(DamagedInputs, ProjectionCards) {
  auto proj = [](const std::string& datum, const std::string& system, const std::string& zone) {
    return "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_DATUM " + datum + "\n  HORIZONTAL_COORDINATE_SYSTEM " +
           system + "\n" + (zone.empty() ? "" : "  COORDINATE_ZONE " + zone + "\n") +
           "  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\nGRID_ORIGIN_X 500000\nGRID_ORIGIN_Y 4000000\n";
  };
  auto zone_stop = [](const std::string& value, const std::string& rule) {
    return std::vector<std::string>{" ERROR: Invalid Input Horizontal Coordinate Zone: " + value + "\n",
                                    "   COORDINATE_ZONE " + value + ": line 9 of case.tqcards\n", rule};
  };
  const std::string whole = "   The zone is a whole number";
  const std::string northern = "   UTM zones are 1 to 60, read as northern";
  run_cases({
      {"UTM zone 18", "cart", proj("NAD83", "UTM", "18"), {}, nullptr, 0, {"Latitude From:"}},
      {"zone 0", "cart", proj("NAD83", "UTM", "0"), {}, nullptr, 1, zone_stop("0", northern)},
      {"zone -1", "cart", proj("NAD83", "UTM", "-1"), {}, nullptr, 1, zone_stop("-1", northern)},
      {"zone abc", "cart", proj("NAD83", "UTM", "abc"), {}, nullptr, 1, zone_stop("abc", whole)},
      {"zone 32.5", "cart", proj("NAD83", "UTM", "32.5"), {}, nullptr, 1, zone_stop("32.5", whole)},
      {"Mercator", "cart", proj("NAD83", "MERCATOR", ""), {}, nullptr, 1,
       {" ERROR: Unsupported Horizontal Coordinate System: MERCATOR\n",
        "   HORIZONTAL_COORDINATE_SYSTEM MERCATOR: line 8 of case.tqcards\n",
        "   The systems are GEOGRAPHIC, UTM, STATE_PLANE and LOCAL\n"}},
      {"unknown system", "cart", proj("NAD83", "UTN", "18"), {}, nullptr, 1,
       {" ERROR: Invalid Input Horizontal Coordinate System: UTN\n",
        "   HORIZONTAL_COORDINATE_SYSTEM UTN: line 8 of case.tqcards\n"}},
      {"datum NAD99", "cart", proj("NAD99", "UTM", "18"), {}, nullptr, 1,
       {" ERROR: Invalid Input Horizontal Coordinate Datum: NAD99\n",
        "   HORIZONTAL_DATUM NAD99: line 7 of case.tqcards\n"}},
  });
}

// A statistics window that ends before it starts would gather nothing and write no file.
TEST(DamagedInputs, StatisticsWindow) {
  run_cases({
      {"forward", "cart", "GLOBAL_STATISTICS 0 0.05 0.01 hrs\n", {}, nullptr, 0, {"Statistics File:"}},
      {"start after end", "cart", "GLOBAL_STATISTICS 99999 0.5 0.25 hrs\n", {}, nullptr, 1,
       {" ERROR: Invalid Card Specification:\n", "GLOBAL_STATISTICS 99999 0.5 0.25 hrs\n",
        "   The value must be a start time no later than the end time\n", "   Line 6 of case.tqcards\n"}},
  });
}

// A met single file that ends inside a record stops naming the file, the record and the line; one
// that ends between records holds its last record.
TEST(DamagedInputs, MetSingleFileCutInsideARecord) {
  // 2 x 2 nodes around the 3 x 3 grid, records 0.01 h apart: the 0.05 h run reads six records.
  const std::string cards =
      "WIND_PRESSURE_SINGLE_FILE \"met.txt\"\nWIND_GRID_PARAMETERS 2 2 400.0 -100.0 500.0 500.0\n"
      "WIND_TIME_INCREMENT 36 sec\n";
  std::string whole;
  for (int k = 0; k < 4; ++k) whole += "1.0 0.0 101325.0\n";
  std::string three;
  for (int r = 0; r < 3; ++r) three += whole;
  run_cases({
      {"ends between records", "cart", cards, {{"met.txt", three}}, nullptr, 0,
       {"End of Meteorologic Single File Reached", "met.txt after record 3"}},
      {"ends inside record 3", "cart", cards, {{"met.txt", whole + whole + "1.0 0.0 101325.0\n"}}, nullptr, 1,
       {" ERROR: Meteorologic Single File ends inside record 3\n",
        "met.txt, line 9: 1 of the 4 grid points of the record read\n"}},
  });
}

// A fleet file or an Oceanweather wind or pressure file that ends inside a record stops naming the
// file, the record, the last line and how much of the record came; one that ends between records
// holds its last record, as the warning says.
TEST(DamagedInputs, GriddedMetFilesCutInsideARecord) {
  // Fleet: 2 x 2 nodes around the 3 x 3 grid, records an hour apart from an hour before the start:
  // the first step reads three records, nine lines each (date, four speeds, four directions).
  const std::string fleet_cards = "WIND_FLEET_FILE \"fleet.txt\"\nWIND_GRID_PARAMETERS 2 2 400.0 -100.0 500.0 500.0\n"
                                  "STARTING_DATE_TIME 2021-03-15 00:00:00\n";
  auto fleet = [](const std::string& date) { return date + "\n5\n5\n5\n5\n270\n270\n270\n270\n"; };
  const std::string two = fleet("2021031423") + fleet("2021031500");
  // Oceanweather on the UTM mesh (zone 18, about 36.1 N 75.0 W): 2 x 2 nodes from 36.0 N 75.1 W,
  // records a minute apart from the start; the 3-minute run reads beyond the third. A wind record
  // is a header, a line of u and a line of v; a pressure record a header and a line of pressures.
  const std::string utm = "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n"
                          "  COORDINATE_ZONE 18\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n"
                          "STARTING_DATE_TIME 2021-03-15 00:00:00\n";
  const std::string wind_cards = utm + "OCEANWEATHER_WIND_FILE \"storm.win\"\n";
  const std::string both_cards = wind_cards + "OCEANWEATHER_PRES_FILE \"storm.pre\"\n";
  const std::string head = "Oceanweather WIN/PRE Format                            2021031500     2021031501\n";
  auto header = [](int minute) {
    return "iLat=   2iLong=   2DX=0.2000DY=0.3000SWLat=36.00000SWLon=-75.1000DT=2021031500" +
           std::string(minute < 10 ? "0" : "") + std::to_string(minute) + "\n";
  };
  auto wind = [&](int minute) { return header(minute) + "3.0 3.0 3.0 3.0\n-1.0 -1.0 -1.0 -1.0\n"; };
  auto pres = [&](int minute) { return header(minute) + "1012.0 1012.0 1012.0 1012.0\n"; };
  const std::string win3 = head + wind(0) + wind(1) + wind(2);
  const std::string win2 = head + wind(0) + wind(1);
  run_cases({
      {"fleet ends between records", "cart", fleet_cards, {{"fleet.txt", two}}, nullptr, 0,
       {"End of Meteorologic Fleet File Reached"}},
      {"fleet ends in the speeds of record 3", "cart", fleet_cards, {{"fleet.txt", two + "2021031501\n5\n5\n"}},
       nullptr, 1,
       {" ERROR: Meteorologic Fleet File ends inside record 3\n",
        "fleet.txt, line 21: 2 of the 4 speeds of the record read\n"}},
      {"fleet ends in the directions of record 3", "cart", fleet_cards,
       {{"fleet.txt", two + "2021031501\n5\n5\n5\n5\n270\n"}}, nullptr, 1,
       {" ERROR: Meteorologic Fleet File ends inside record 3\n",
        "fleet.txt, line 24: all 4 speeds and 1 of the 4 directions of the record read\n"}},
      {"fleet ends after the date of record 3", "cart", fleet_cards, {{"fleet.txt", two + "2021031501\n"}}, nullptr, 1,
       {" ERROR: Meteorologic Fleet File ends inside record 3\n",
        "fleet.txt, line 19: 0 of the 4 speeds of the record read\n"}},
      {"wind ends between records", "utm mesh", wind_cards, {{"storm.win", win3}}, nullptr, 0,
       {"End of Oceanweather Wind File Reached"}},
      {"wind ends in the u values of record 3", "utm mesh", wind_cards,
       {{"storm.win", win2 + header(2) + "3.0 3.0\n"}}, nullptr, 1,
       {" ERROR: Oceanweather Wind File ends inside record 3\n",
        "storm.win, line 9: 2 of the 4 u values of the record read\n"}},
      {"wind ends in the v values of record 3", "utm mesh", wind_cards,
       {{"storm.win", win2 + header(2) + "3.0 3.0 3.0 3.0\n-1.0\n"}}, nullptr, 1,
       {" ERROR: Oceanweather Wind File ends inside record 3\n",
        "storm.win, line 10: all 4 u values and 1 of the 4 v values of the record read\n"}},
      {"wind ends in the header of record 3", "utm mesh", wind_cards,
       {{"storm.win", win2 + header(2).substr(0, 50)}}, nullptr, 1,
       {" ERROR: Oceanweather Wind File ends inside record 3\n",
        "storm.win, line 8: the header line holds 50 characters, its date and time take columns 69-80\n"}},
      // A value that is no number ends the file with a warning naming where; the last whole
      // record is held and the run goes on.
      {"wind with a word for a u value in record 3", "utm mesh", wind_cards,
       {{"storm.win", win2 + header(2) + "3.0 calm 3.0 3.0\n-1.0 -1.0 -1.0 -1.0\n"}}, nullptr, 0,
       {"WARNING: Missing data in Oceanweather Wind File\n", "storm.win, line 9, record 3\n"}},
      {"pressure ends between records", "utm mesh", both_cards,
       {{"storm.win", win3}, {"storm.pre", head + pres(0) + pres(1) + pres(2)}}, nullptr, 0,
       {"End of Oceanweather Wind File Reached", "End of Oceanweather Pressure File Reached"}},
      {"pressure ends inside record 3", "utm mesh", both_cards,
       {{"storm.win", win3}, {"storm.pre", head + pres(0) + pres(1) + header(2) + "1012.0\n"}}, nullptr, 1,
       {" ERROR: Oceanweather Pressure File ends inside record 3\n",
        "storm.pre, line 7: 1 of the 4 pressures of the record read\n"}},
  });
}

// The guide's one-line gridded met cards on a mesh in UTM coordinates: the met grid, given without
// a projection of its own, lies in the mesh's coordinates and covers it (no element outside). A met
// grid given in another datum than the grid's stops naming the card line and both projections.
TEST(DamagedInputs, MetGridProjection) {
  const std::string utm = "HORIZONTAL_PROJECTION_BEGIN\n  HORIZONTAL_DATUM NAD83\n  HORIZONTAL_COORDINATE_SYSTEM UTM\n"
                          "  COORDINATE_ZONE 18\n  HORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n";
  std::string met;
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 4; ++k) met += "3.0 4.0 101325.0\n";
  const std::string one_line = "WIND_PRESSURE_SINGLE_FILE \"met.txt\"\n"
                               "WIND_GRID_PARAMETERS 2 2 4000300.0 499900.0 400.0 700.0\nWIND_TIME_INCREMENT 1 hrs\n";
  const std::string block = "WIND_PRESSURE_BEGIN\n  HORIZONTAL_PROJECTION_BEGIN\n    HORIZONTAL_DATUM NAD83\n"
                            "    HORIZONTAL_COORDINATE_SYSTEM GEOGRAPHIC\n    HORIZONTAL_UNITS DEGREES\n"
                            "  HORIZONTAL_PROJECTION_END\n  FILE \"met.txt\"\n  GRID_PARAMETERS 2 2 36.2 -75.1 0.1 0.1\n"
                            "  TIME_INCREMENT 1 hrs\nWIND_PRESSURE_END\n";
  run_cases({
      {"one-line cards on a UTM mesh", "utm mesh", utm + one_line, {{"met.txt", met}}, nullptr, 0,
       {"Calculating wind-to-flow interpolation coefficients"}},
      {"geographic met grid on a local mesh", "mesh", block, {{"met.txt", met}}, nullptr, 1,
       {" ERROR: The met grid's horizontal datum differs from the flow grid's\n",
        "   Met grid: NAD83 GEOGRAPHIC (DEGREES)\n", "   Flow grid: LOCAL LOCAL (METERS)\n",
        "   HORIZONTAL_PROJECTION_BEGIN on line 7 of case.tqcards\n"}},
  });
  // No element of the UTM mesh lies outside the met grid.
  tqrtest::TempDir dir;
  dir.write("g.2dm", strip_mesh(5, 2, 500000, 4000000));
  dir.write("met.txt", met);
  dir.write("case.tqcards", "GRID_FILE \"g.2dm\"\n" + tqrtest::run_cards("0.05") + utm + one_line + "END_PARAMETERS\n");
  const tqrtest::RunResult r = tqrtest::run_limited(dir.str(), "case.tqcards", 60);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("outside the wind grid"), std::string::npos) << r.out;
}

}  // namespace
