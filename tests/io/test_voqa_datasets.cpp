// Cell fields to and from VOQA files: the writers with their modes, attributes and CF
// descriptors, the readers with their step choice and failure handling, and the property reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "interpolation/latlon_dataset.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/model_grid.h"
#include "io/voqa_datasets.h"
#include "main/startup.h"
#include "modeldata/voqa_private.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"
#include "utilities/text.h"

using namespace tqr;
namespace fs = std::filesystem;
using tqrtest::capture_stdout;
using tqrtest::contains_in_order;
using tqrtest::read_file;

namespace {

// Checks that cell fields survive the trip to a VOQA file and back, and that failures stop the run
// or are reported as expected. The fixture puts a small grid, one dry cell and a reference time
// into shared globals, which the writers draw on, so it must set them before each test and put
// them back afterwards. Tests write known values into a temporary folder, then examine the result
// through the matching readers, through direct vq library calls or through the text of h5dump.
// Expected numbers rest on the mapping between eight active cells in memory and nine full-grid
// cells in the file. Error tests catch StopRequest and then look at the printed text, the
// diagnostic file or the state of the data file.
bool have_h5dump() { return std::system("command -v h5dump > /dev/null 2>&1") == 0; }

// Returns the dump as text. Error output is merged in through 2>&1, so a failed dump shows its
// reason when a test prints the string. If the pipe cannot be opened the result is empty, and the
// searches on it then fail.
std::string h5dump(const std::string& file) {
  std::string out;
  const std::string cmd = "h5dump '" + file + "' 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    // The buffer is not null-terminated, so exactly the n bytes that were read are appended.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A 3 x 3 full grid whose centre cell (full cell 5) is inactive: active cells 1..8 are full
// cells 1-4 and 6-9; two dummy cells follow (ncellsD = 10). Active cell 2 is dry.
class VoqaDatasets : public ::testing::Test {
 protected:
  void SetUp() override {
    use_model_grid_3x3();
    // Active cell 2 is also full cell 2, so a mode 0 write shows the null value in the second
    // position of the file.
    g_flow.iwet(2) = 0;
    g_out.reftime = 2451544.5;
    // Both settings live in g_out, which TearDown restores as a whole.
    g_out.voqacomp = 0;
    INIT_CF_VAR_LIST();
  }
  // Closes the diagnostic file and undoes the changes to the three globals, so that the next test
  // in the same process does not inherit this grid or its dry cell.
  void TearDown() override {
    diag_file().close();
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_out = saved_out;
  }
  // Only builds a path inside the temporary folder; nothing is created until a test writes there.
  std::string file(const std::string& name) const { return (dir.path() / name).string(); }
  // Active-cell field with value base + cell number in every cell.
  static Array1<float> field(float base) {
    Array1<float> a(10);
    // Indices start at 1 and the two dummy cells are filled as well, so field(10.0f)(3) is 13. As
    // every cell has its own value, a shifted or swapped cell shows up in a comparison.
    for (int i = 1; i <= 10; ++i) a(i) = base + i;
    return a;
  }
  // Reads the whole diagnostic file each time. Tests that check several stops in a row delete the
  // file in between, so that an earlier message cannot satisfy a later check.
  std::string diag() const { return read_file(g_diag.dgfile); }

  // One step of a dataset read back through the library.
  static std::vector<float> stored(const std::string& name, const std::string& path, int step, int ncomp = 1) {
    // Steps count from 1 and values come back in full-grid order, nine per component, with
    // components interleaved: x1, y1, x2, y2. A file that does not open gives an empty vector and
    // a missing group leaves zeros, and neither matches an expected list that holds real values.
    VqId f = -1, ds = -1;
    std::vector<float> v(9 * static_cast<size_t>(ncomp), 0.0f);
    if (vqOpenFile(name, true, f) < 0) return {};
    if (vqOpenGroup(f, path, ds) >= 0) {
      if (ncomp == 1)
        vqReadScalarValuesTimestep(ds, step, 9, v.data());
      else
        vqReadVectorValuesTimestep(ds, step, 9, ncomp, v.data());
    }
    vqCloseFile(f);
    return v;
  }

  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // These copies are taken when gtest constructs the fixture, before SetUp runs, so they hold the
  // globals as they were before the grid was put in.
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  OUT_DEF saved_out = g_out;
};

}  // namespace

// Two writes to one path must give a single dataset with two steps. The last step is read back
// first, then the file layout is compared with the dump text.
TEST_F(VoqaDatasets, WritersBuildTheSolutionFilesStepByStep) {
  const std::string wse = file("case_wse.h5"), vel = file("case_vel.h5");
  // The file must not exist yet, which shows that the first write creates it and the second one
  // extends it.
  EXPECT_FALSE(fs::exists(wse));
  WRITESCALH5(wse, "Simulation/", "Water_Elevation", field(0.0f), "m", 0.5f, 1, true, DatasetLayout::grid);
  WRITESCALH5(wse, "Simulation/", "Water_Elevation", field(10.0f), "m", 1.0f, 1, true, DatasetLayout::grid);
  WRITEVECH5(vel, "Simulation/", "Current_Velocity", field(0.0f), field(100.0f), "m/s", 0.5f, 1, true, DatasetLayout::grid);

  int nsteps = 0, status = -1;
  double reftime = 0.0;
  float time = 0.0f;
  // Filled with -1, a value the file does not hold, so a cell that the reader leaves alone can be
  // told from one that it sets.
  Array1<float> back(10, -1.0f);
  READSCALLASTH5(wse, "Simulation/Water_Elevation", nsteps, back, reftime, time, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_EQ(nsteps, 2);
  EXPECT_EQ(time, 1.0f);
  EXPECT_EQ(reftime, 2451544.5);
  // The second write used base 10, so active cell 1 must hold 11 and active cell 8 must hold 18.
  // Values from the first step would be 1 to 8.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(back(i), 10.0f + i) << i;
  EXPECT_EQ(back(9), -1.0f);  // dummy cells keep what they held

  // The read-back checks above have already run at this point. GTEST_SKIP leaves the test here, so
  // only the layout checks are lost on a machine without the tool.
  if (!have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  const std::string d = h5dump(wse);
  // The strings must appear in this order, so the list follows the order of the dump. In a pair
  // such as ( 2 ) / ( H5S_UNLIMITED ) the first part is the current size and the second the
  // maximum, which lets later steps be added. The reference time 2451544.5 is printed with six
  // digits as 2.45154e+06.
  EXPECT_TRUE(contains_in_order(
      d, {"GROUP \"Simulation\"", "GROUP \"Water_Elevation\"", "ATTRIBUTE \"DatasetUnits\"", "\"m\"",
          "ATTRIBUTE \"Reftime\"", "2.45154e+06", "ATTRIBUTE \"TimeUnits\"", "\"Hours\"", "DATASET \"Maxs\"",
          "( 2 ) / ( H5S_UNLIMITED )", "DATASET \"Mins\"", "( 2 ) / ( H5S_UNLIMITED )", "GROUP \"PROPERTIES\"",
          "ATTRIBUTE \"long_name\"", "\"sea surface elevation\"", "ATTRIBUTE \"positive\"", "\"up\"",
          "ATTRIBUTE \"short_name\"", "\"Water_Elevation\"", "ATTRIBUTE \"standard_name\"",
          "\"surface_elevation\"", "ATTRIBUTE \"units\"", "\"m\"", "DATASET \"nullvalue\"", "-999",
          "DATASET \"Times\"", "( 2 ) / ( H5S_UNLIMITED )", "0.5, 1", "DATASET \"Values\"",
          "( 2, 9 ) / ( H5S_UNLIMITED, 9 )"}))
      << d;
  // The inactive centre cell holds the null value; min and max leave it out.
  EXPECT_NE(d.find("(0,0): 1, 2, 3, 4, -999, 5, 6, 7, 8,"), std::string::npos) << d;
  // One minimum for each step: base 0 gives 1 and base 10 gives 11. If the null value were
  // counted, both would be -999.
  EXPECT_NE(d.find("DATA {\n            (0): 1, 11\n"), std::string::npos) << d;  // Mins

  // The vector file has one step, nine cells and two components, hence ( 1, 9, 2 ). Only the step
  // dimension can grow.
  const std::string v = h5dump(vel);
  EXPECT_TRUE(contains_in_order(v, {"GROUP \"Current_Velocity\"", "ATTRIBUTE \"LocalCoords\"",
                                    "\"x/y_direction\"", "DATASET \"Values\"",
                                    "( 1, 9, 2 ) / ( H5S_UNLIMITED, 9, 2 )"}))
      << v;
}

// Compares mode 0 with mode 1 on the same field. Mode 0 puts the null value in dry cells as well
// as in inactive ones, while mode 1 blanks only the inactive cell.
TEST_F(VoqaDatasets, ModeZeroWritesOnlyWetCells) {
  const std::string f = file("m.h5");
  WRITESCALH5(f, "Sim/", "Wet", field(0.0f), "m", 0.0f, 0, DatasetLayout::grid);
  WRITESCALH5(f, "Sim/", "All", field(0.0f), "m", 0.0f, 1, DatasetLayout::grid);
  WRITEVECH5(f, "Sim/", "WetVec", field(0.0f), field(10.0f), "m/s", 0.0f, 0, DatasetLayout::grid);
  // Active cell 2 is dry and full cell 5 is inactive, so both hold -999. From there on the
  // numbering shifts by one: full cell 6 holds the value of active cell 5.
  EXPECT_EQ(stored(f, "Sim/Wet", 1), (std::vector<float>{1, -999, 3, 4, -999, 5, 6, 7, 8}));
  EXPECT_EQ(stored(f, "Sim/All", 1), (std::vector<float>{1, 2, 3, 4, -999, 5, 6, 7, 8}));
  const std::vector<float> pairs = stored(f, "Sim/WetVec", 1, 2);
  // The first four numbers are two x, y pairs: cell 1 gives 1 and 11, and dry cell 2 has the null
  // value in both components.
  EXPECT_EQ(std::vector<float>(pairs.begin(), pairs.begin() + 4), (std::vector<float>{1, 11, -999, -999}));
}

// Separates three cases: a name with a CF match, a name without one, and a write that does not ask
// for CF attributes. A second write to an existing dataset must add a step and leave the
// attributes alone.
TEST_F(VoqaDatasets, AttributesAndCfDescriptorsOnlyWhenTheDatasetIsCreated) {
  const std::string f = file("cf.h5");
  std::string out = capture_stdout([&] {
    WRITESCALH5(f, "Sim/", "Concentration", field(0.0f), "kg/m^3", 0.0f, 1, true, DatasetLayout::grid);
    WRITESCALH5(f, "Sim/", "Concentration_2", field(0.0f), "kg/m^3", 0.0f, 1, true, DatasetLayout::grid);
    WRITESCALH5(f, "Sim/", "Concentration_2", field(0.0f), "g/l", 1.0f, 1, true, DatasetLayout::grid);  // exists: no warning
    WRITESCALH5(f, "Sim/", "Depth", field(0.0f), "m", 0.0f, 1, DatasetLayout::grid);                   // no CF flag
  });
  // Comparing the whole output proves that the warning came once, although Concentration_2 was
  // written twice, and that the other two names printed nothing.
  EXPECT_EQ(out, "\n WARNING: Could not find CF match to: Concentration_2\n");
  EXPECT_NE(diag().find(" WARNING: Could not find CF match to: Concentration_2"), std::string::npos);

  VqId fid = -1, props = -1, ds = -1;
  // The second argument asks for read-only access; tests that change a file pass false instead.
  ASSERT_GT(vqOpenFile(f, true, fid), 0);
  ASSERT_GE(vqOpenGroup(fid, "Sim/Concentration/PROPERTIES", props), 0);
  std::string text;
  EXPECT_GE(vqpReadAttributeString(props, "standard_name", text), 0);
  EXPECT_EQ(text, "mass_concentration_of_suspended_sediment_in_sea_water");
  EXPECT_GE(vqpReadAttributeString(props, "units", text), 0);
  EXPECT_EQ(text, "kg/m^3");
  vqCloseGroup(props);
  // Both groups exist but carry no short_name, one because no CF match was found and the other
  // because the CF flag was not given.
  for (const char* path : {"Sim/Concentration_2/PROPERTIES", "Sim/Depth/PROPERTIES"}) {
    ASSERT_GE(vqOpenGroup(fid, path, props), 0);
    // Starts as true, so a query that fails without setting it cannot pass for a missing
    // attribute.
    bool exists = true;
    vqpAttributeExists(props, "short_name", exists);
    EXPECT_FALSE(exists) << path;
    vqCloseGroup(props);
  }
  ASSERT_GE(vqOpenGroup(fid, "Sim/Concentration_2", ds), 0);
  EXPECT_GE(vqGetDatasetUnits(ds, text), 0);
  EXPECT_EQ(text, "kg/m^3");  // the second write changed no attribute
  int nt = 0, loc = -1;
  vqGetDatasetNumTimes(ds, nt);
  // Two steps show that the write with the other unit, g/l, was stored as a step and not refused.
  EXPECT_EQ(nt, 2);
  EXPECT_GE(vqGetScalarDataLoc(ds, loc), 0);
  EXPECT_EQ(loc, 0);
  vqCloseGroup(ds);
  vqCloseFile(fid);
}

// The group text and the name are joined as given, and long paths must come back uncut. The scalar
// path here has 195 + 1 + 15 = 211 characters and the vector path 95 + 1 + 16 = 112.
TEST_F(VoqaDatasets, DatasetPathJoinsGroupAndNameAndIsKeptWhole) {
  const std::string f = file("p.h5");
  WRITESCALH5(f, "Sim", "WSE", field(0.0f), "m", 0.0f, 1, DatasetLayout::grid);  // no separator is added
  const std::string group(195, 'g');
  WRITESCALH5(f, group + "/", "Water_Elevation", field(0.0f), "m", 0.0f, 1, DatasetLayout::grid);
  WRITEVECH5(f, std::string(95, 'v') + "/", "Current_Velocity", field(0.0f), field(0.0f), "m/s", 0.0f, 1, DatasetLayout::grid);
  VqId fid = -1;
  ASSERT_GT(vqOpenFile(f, true, fid), 0);
  int count = 0, maxlen = 0;
  std::vector<std::string> paths;
  vqGetScalarDatasetsInfo(fid, count, maxlen);
  vqGetScalarDatasetPaths(fid, count, maxlen, paths);
  // Sorting frees the check from the order in which the library lists the paths. Capital S sorts
  // before small g, so SimWSE comes first.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"SimWSE", group + "/Water_Elevation"}));
  vqGetVectorDatasetsInfo(fid, count, maxlen);
  vqGetVectorDatasetPaths(fid, count, maxlen, paths);
  EXPECT_EQ(paths, (std::vector<std::string>{std::string(95, 'v') + "/Current_Velocity"}));
  vqCloseFile(fid);
}

// An output that cannot be written stops the run (a run that went on would report success after
// losing every later step); what is already in the file stays as it was.
TEST_F(VoqaDatasets, FailedWritesStopAndLoseNothing) {
  std::string out;
  // A file of another kind under the name is neither opened nor replaced.
  const std::string text = dir.write("notes.h5", "my notes\n");
  // Output is captured by direct gtest calls because the writer throws: the text is fetched after
  // EXPECT_THROW has caught the exception, so it is not lost with it.
  testing::internal::CaptureStdout();
  EXPECT_THROW(WRITESCALH5(text, "Sim/", "WSE", field(0.0f), "m", 0.5f, 1, DatasetLayout::grid), StopRequest);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Could not create scalar dataset:\n", " Sim/WSE\n",
                                      "   File: " + text + "\n",
                                      "   The file could not be opened or created for writing\n"}))
      << out;
  // Compares the whole content, so neither a replaced file nor added bytes would go unnoticed.
  EXPECT_EQ(read_file(text), "my notes\n");

  // A vector step into a scalar dataset is refused; the scalar dataset keeps its one step.
  const std::string f = file("mixed.h5");
  WRITESCALH5(f, "Sim/", "WSE", field(0.0f), "m", 0.5f, 1, DatasetLayout::grid);
  testing::internal::CaptureStdout();
  EXPECT_THROW(WRITEVECH5(f, "Sim/", "WSE", field(0.0f), field(0.0f), "m/s", 1.0f, 1, DatasetLayout::grid), StopRequest);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Could not create vector dataset:\n", " Sim/WSE\n",
                                      "   File: " + f + "\n", "The time step could not be written",
                                      "Time: 1.000000 hrs\n"}))
      << out;
  int nsteps = 0, status = -1;
  double reftime = 0.0;
  float time = 0.0f;
  Array1<float> back(10);
  READSCALLASTH5(f, "Sim/WSE", nsteps, back, reftime, time, status, DatasetLayout::grid);
  // The count and the time are still those of the one scalar write at 0.5 h; the refused vector
  // step at 1.0 h left no trace in either.
  EXPECT_EQ(nsteps, 1);
  EXPECT_EQ(time, 0.5f);

  // A dataset group that cannot be made (its parent is a dataset): the stop names the file.
  testing::internal::CaptureStdout();
  EXPECT_THROW(WRITESCALH5(f, "Sim/WSE/Times/", "X", field(0.0f), "m", 1.0f, 1, DatasetLayout::grid), StopRequest);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(contains_in_order(out, {" ERROR: Could not create scalar dataset:\n", " Sim/WSE/Times/X\n",
                                      "   File: " + f + "\n"}))
      << out;

  // The file is closed before the stop.
  int open = -1;
  vqGetNumOpenIdentifiers(kVqAllOpenFiles, open);
  EXPECT_EQ(open, 0);
}

TEST_F(VoqaDatasets, MaximumWaterLevelAsTheDriverWritesIt) {
  // The implicit driver's call at the end of a run: group "<simlabel>/", mode 0.
  const std::string f = file("case_wse.h5");
  // The label is trimmed before the slash is added, so trailing blanks cannot become part of the
  // group name. The name itself contains a space, which is kept in the path.
  WRITESCALH5(f, rtrim(g_out.simlabel) + "/", "Maximum Water_Elevation", field(1.0f), "m", 3.0f, 0, DatasetLayout::grid);
  // Base 1 gives active cell 1 the value 2 and active cell 8 the value 9. Mode 0 blanks dry cell 2
  // in addition to the inactive centre.
  EXPECT_EQ(stored(f, "Simulation/Maximum Water_Elevation", 1), (std::vector<float>{2, -999, 4, 5, -999, 6, 7, 8, 9}));
}

// ---- Readers ---------------------------------------------------------------------------------------

TEST_F(VoqaDatasets, ReadersTakeTheStepTheyAreAskedFor) {
  const std::string f = file("in.h5");
  // Steps 1, 2 and 3 lie at 0, 1 and 2 hours, and cell 1 holds 1, 11 and 21, so a(1) alone tells
  // which step a reader took.
  for (int s = 0; s < 3; ++s) WRITESCALH5(f, "Datasets/", "Depth", field(10.0f * s), "m", float(s), 1, DatasetLayout::grid);
  WRITEVECH5(f, "Datasets/", "Vel", field(0.0f), field(50.0f), "m/s", 0.0f, 1, DatasetLayout::grid);

  Array1<float> a(10, -7.0f), x(10, -7.0f), y(10, -7.0f);
  int status = -1;
  READSCALH5(f, "Datasets\\Depth", a, status, DatasetLayout::grid);  // card form with a backslash
  EXPECT_GE(status, 0);
  // The value 1 belongs to the first of three steps; the last one would give 21. This reader
  // therefore takes the first step of a dataset.
  EXPECT_EQ(a(1), 1.0f);
  EXPECT_EQ(a(8), 8.0f);
  EXPECT_EQ(a(10), -7.0f);
  READVECH5(f, "Datasets\\Vel", x, y, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_EQ(x(5), 5.0f);
  // The x and y bases differ by 50, so swapped components would be seen at once.
  EXPECT_EQ(y(5), 55.0f);

  float time = 0.0f;
  // Steps are numbered from 1, so step 2 is the one at 1.0 h with 11 in cell 1.
  READSCALSTEPH5(f, "Datasets/Depth", 2, time, a, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_EQ(time, 1.0f);
  EXPECT_EQ(a(1), 11.0f);
  READVECSTEPH5(f, "Datasets/Vel", 1, time, x, y, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_EQ(time, 0.0f);

  // Nearest time: exactly half-way takes the earlier step; further than 0.001 h warns.
  double reftime = 0.0;
  // 1.5 h lies 0.5 h from both step 2 and step 3. The earlier one is taken, giving 11, and since
  // the gap is above 0.001 h the warning is printed, but reading goes on.
  std::string out = capture_stdout([&] { READSCALTIMEH5(f, "Datasets/Depth", 1.5f, a, reftime, status, DatasetLayout::grid); });
  EXPECT_EQ(a(1), 11.0f);
  EXPECT_EQ(reftime, 2451544.5);
  EXPECT_TRUE(contains_in_order(out, {" WARNING: Could not find time:\n", "   File: " + f + "\n",
                                      "   Path: Datasets/Depth\n", "   Time: 1.500000 hrs\n"}))
      << out;
  // 2.0005 h is 0.0005 h from step 3, within the tolerance, so the values are those of that step
  // and nothing is printed.
  out = capture_stdout([&] { READSCALTIMEH5(f, "Datasets/Depth", 2.0005f, a, reftime, status, DatasetLayout::grid); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(a(1), 21.0f);
  READVECTIMEH5(f, "Datasets/Vel", 0.0f, x, y, reftime, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_EQ(y(1), 51.0f);
}

// Only the first backslash of a path is turned into a slash. A\B\C becomes A/B\C, which is group A
// with a dataset named B\C, because HDF5 splits paths only at slashes.
TEST_F(VoqaDatasets, PathWithTwoBackslashesKeepsTheSecond) {
  const std::string f = file("bs.h5");
  WRITESCALH5(f, "A/", "B\\C", field(0.0f), "m", 0.0f, 1, DatasetLayout::grid);
  Array1<float> a(10, 0.0f);
  int status = -1;
  float time = 0.0f;
  READSCALSTEPH5(f, "A\\B\\C", 1, time, a, status, DatasetLayout::grid);
  EXPECT_GE(status, 0);
  EXPECT_EQ(a(3), 3.0f);
}

// Separates readers that hand back a status from those that stop. Step, last-step and time readers
// return -2 for a missing dataset, while READSCALH5 and READVECH5 throw StopRequest.
TEST_F(VoqaDatasets, MissingDatasetsAndFiles) {
  const std::string f = file("in.h5");
  WRITESCALH5(f, "Datasets/", "Depth", field(0.0f), "m", 0.0f, 1, DatasetLayout::grid);
  Array1<float> a(10, -7.0f), y(10, -7.0f);
  // The count and the times start at -5, which no reader would deliver here, so the later checks
  // can show that failed reads left them alone.
  int status = 0, nsteps = -5;
  float time = -5.0f;
  double reftime = -5.0;
  READSCALSTEPH5(f, "Datasets\\None", 1, time, a, status, DatasetLayout::grid);
  EXPECT_EQ(status, -2);
  READSCALLASTH5(f, "Datasets\\None", nsteps, a, reftime, time, status, DatasetLayout::grid);
  EXPECT_EQ(status, -2);
  READVECLASTH5(f, "Datasets\\None", nsteps, a, y, reftime, time, status, DatasetLayout::grid);
  EXPECT_EQ(status, -2);
  READSCALTIMEH5(f, "Datasets\\None", 0.0f, a, reftime, status, DatasetLayout::grid);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(nsteps, -5);
  EXPECT_EQ(time, -5.0f);
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(a(i), -7.0f);

  // A step beyond the stored ones: status 3, arrays unchanged.
  READSCALSTEPH5(f, "Datasets/Depth", 2, time, a, status, DatasetLayout::grid);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(a(1), -7.0f);
  // Values that are not a vector dataset: the vector last-step reader hands back the failure.
  READVECLASTH5(f, "Datasets/Depth", nsteps, a, y, reftime, time, status, DatasetLayout::grid);
  EXPECT_LT(status, 0);
  EXPECT_EQ(a(1), -7.0f);

  std::string out;
  // The assignment to out does not happen when the call throws, so the message is checked in the
  // diagnostic file instead.
  EXPECT_THROW(out = capture_stdout([&] { READSCALH5(f, "Datasets\\None", a, status, DatasetLayout::grid); }), StopRequest);
  EXPECT_TRUE(contains_in_order(diag(), {" ERROR: Could not open dataset from\n", "   File: " + f + "\n",
                                         "   Path: Datasets/None\n"}))
      << diag();
  // Removes the previous message, so the next check can only find text from the stop that follows.
  fs::remove(g_diag.dgfile);
  // The path exists but holds a scalar dataset, so the reader opens it, compares the group type
  // and stops with both the found and the expected type.
  EXPECT_THROW(capture_stdout([&] { READVECH5(f, "Datasets/Depth", a, y, status, DatasetLayout::grid); }), StopRequest);
  EXPECT_TRUE(contains_in_order(diag(), {" ERROR: Dataset group of the wrong kind: Grouptype \"DATASET SCALAR\"\n",
                                         "   Path: Datasets/Depth\n", "   Expected Grouptype \"DATASET VECTOR\"\n"}))
      << diag();
  fs::remove(g_diag.dgfile);
  EXPECT_THROW(capture_stdout([&] { READSCALH5(file("absent.h5"), "Datasets/Depth", a, status, DatasetLayout::grid); }), StopRequest);
  EXPECT_NE(diag().find(" ERROR: Could not open file:\n " + file("absent.h5") + "\n"), std::string::npos)
      << diag();
  int open = -1;
  vqGetNumOpenIdentifiers(kVqAllOpenFiles, open);
  EXPECT_EQ(open, 0);  // stops close what they opened
}

TEST_F(VoqaDatasets, MissingTimesAndReferenceTimeAreReportedAndReadingGoesOn) {
  const std::string f = file("in.h5");
  WRITESCALH5(f, "Datasets/", "Depth", field(0.0f), "m", 4.0f, 1, DatasetLayout::grid);
  {
    // Take the stored times and the reference time away.
    VqId fid = -1, ds = -1;
    // Opened with false, for writing, because the deletion below changes the file.
    ASSERT_GT(vqOpenFile(f, false, fid), 0);
    ASSERT_GE(vqOpenGroup(fid, "Datasets/Depth", ds), 0);
    // The library ids are plain HDF5 ids, so the attribute can be removed with the HDF5 call
    // directly. The group and file are closed before the reader opens the file again.
    ASSERT_GE(H5Adelete(ds, "Reftime"), 0);
    vqCloseGroup(ds);
    vqCloseFile(fid);
  }
  Array1<float> a(10, 0.0f);
  int status = -1, nsteps = 0;
  float time = 0.0f;
  double reftime = 0.0;
  std::string out = capture_stdout([&] { READSCALLASTH5(f, "Datasets/Depth", nsteps, a, reftime, time, status, DatasetLayout::grid); });
  EXPECT_GE(status, 0);
  // The missing reference time is replaced by -999 while the status stays non-negative, so a
  // caller has to look at the value itself to notice it. The time stamp of 4 h is still read.
  EXPECT_EQ(reftime, -999.0);
  EXPECT_EQ(time, 4.0f);
  EXPECT_TRUE(contains_in_order(out, {" WARNING: Could not read reference time from\n", "   File: " + f + "\n",
                                      "   Path: Datasets/Depth\n"}))
      << out;
  {
    VqId fid = -1, ds = -1;
    ASSERT_GT(vqOpenFile(f, false, fid), 0);
    ASSERT_GE(vqOpenGroup(fid, "Datasets/Depth", ds), 0);
    // Unlinks the stored times but leaves the values in place, which sets up the two cases below:
    // a read by step number still works, a read of the last step does not.
    ASSERT_GE(H5Ldelete(ds, "Times", H5P_DEFAULT), 0);
    vqCloseGroup(ds);
    vqCloseFile(fid);
  }
  // Clears what the previous read left behind, so that a(4) being 4 afterwards proves a new read.
  a.fill(0.0f);
  out = capture_stdout([&] { READSCALSTEPH5(f, "Datasets/Depth", 1, time, a, status, DatasetLayout::grid); });
  EXPECT_GE(status, 0);
  EXPECT_EQ(time, -999.0f);
  EXPECT_EQ(a(4), 4.0f);  // the values are still handed back
  EXPECT_TRUE(contains_in_order(out, {" WARNING: Could not read time stamp from\n", "   File: " + f + "\n",
                                      "   Path: Datasets/Depth\n"}))
      << out;
  // Without times the step count cannot be read: the last-step reader stops.
  EXPECT_THROW(capture_stdout([&] { READSCALLASTH5(f, "Datasets/Depth", nsteps, a, reftime, time, status, DatasetLayout::grid); }),
               StopRequest);
  EXPECT_NE(diag().find(" ERROR: Could not read number of times from\n"), std::string::npos) << diag();
}

// Builds a file of plain property arrays through the library, reads them with READ_DATASETH5,
// checks its three stops, and then uses the same file as a source of cell latitudes.
TEST_F(VoqaDatasets, PropertyArraysAndCellLatitudes) {
  const std::string f = file("params.h5");
  {
    VqId fid = -1, g = -1;
    ASSERT_GT(vqCreateFile(f, false, fid), 0);
    ASSERT_GT(vqCreateGenericGroup(fid, "Boundary/Data", g), 0);
    const float times[3] = {0.0f, 0.5f, 1.0f};
    ASSERT_GE(vqWritePropertyFloat(g, "Times", 3, times, -1), 0);
    // A count of 0 stores an empty property; the reader must report it as count 0 and not as a
    // missing one.
    ASSERT_GE(vqWritePropertyFloat(g, "Empty", 0, times, -1), 0);
    vqCloseGroup(g);
    ASSERT_GT(vqCreateGenericGroup(fid, "Datasets", g), 0);
    float lats[9];
    for (int i = 0; i < 9; ++i) lats[i] = 30.0f + i;
    ASSERT_GE(vqWritePropertyFloat(g, "Lats", 9, lats, -1), 0);
    vqCloseGroup(g);
    vqCloseFile(fid);
  }
  int count = -1;
  // Left without a size on purpose: the reader sizes it to the stored count, first 3 and then 0.
  Array1<float> arr;
  READ_DATASETH5(f, "Boundary\\Data", "Times", count, arr);
  EXPECT_EQ(count, 3);
  // An ASSERT, because the next line indexes element 3, which must exist.
  ASSERT_EQ(arr.size(), 3);
  EXPECT_EQ(arr(3), 1.0f);
  READ_DATASETH5(f, "Boundary/Data", "Empty", count, arr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(arr.size(), 0);

  struct Case {
    std::string file, group, name, message;
  };
  // Three levels of failure: no file, no group, no property. The second case passes a backslash
  // and expects a slash in the message, so the path is converted before it is reported.
  const std::vector<Case> cases = {
      {file("none.h5"), "Boundary/Data", "Times", " ERROR: Unable to open file: '" + file("none.h5") + "'"},
      {f, "Boundary\\Nothing", "Times",
       " ERROR: Unable to open dataset: 'Boundary/Nothing' from file: '" + f + "'"},
      {f, "Boundary/Data", "Flow", " ERROR: Property Flow not found\n   File: '" + f + "', group 'Boundary/Data'"},
  };
  for (const auto& c : cases) {
    // Adds the expected message to any failure inside the loop, which tells which case it belongs
    // to.
    SCOPED_TRACE(c.message);
    EXPECT_THROW(capture_stdout([&] { READ_DATASETH5(c.file, c.group, c.name, count, arr); }), StopRequest);
    EXPECT_NE(diag().find(c.message), std::string::npos) << diag();
    fs::remove(g_diag.dgfile);
  }

  // The h5 branch of the cell latitudes: property "Lats" of the group that holds the dataset.
  RUN_DEF saved_run = g_run;
  // The latitude file is given by bare name, while mpfile holds a full path in the temporary
  // folder where that file lies.
  g_run.mpfile = f;
  g_geo.latfile = "params.h5";
  // The file has no dataset called Latitudes. Only the group part, Datasets, is used, and the
  // property name comes from the second argument of the reader.
  g_geo.latpath = "Datasets/Latitudes";
  Array1<float> lat(10, -1.0f);
  READ_LATLON_DATASET(lat, "Lats");
  // The fixture does not save g_run, so it is put back here; g_geo is restored in TearDown.
  g_run = saved_run;
  EXPECT_EQ(lat(1), 30.0f);
  // The stored latitudes run from 30 for full cell 1 to 38 for full cell 9, so full cell 4 has 33.
  EXPECT_EQ(lat(4), 33.0f);
  EXPECT_EQ(lat(5), 35.0f);  // full cell 6; full cell 5 is inactive
  // Cell 9 is a dummy cell and keeps its starting value of -1.
  EXPECT_EQ(lat(9), -1.0f);
}
