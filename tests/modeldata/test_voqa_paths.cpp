// VOQA geometric paths: steps that grow "Times" and "Locations", the null fill of paths that
// join later, refused steps, the running minima and maxima, and the three position readers.
#include <gtest/gtest.h>

#include <algorithm>

#include "voqa_test_util.h"

using namespace tqr;

namespace {

// Passed as the null value at creation, expected in the gaps of late paths, and also written as an
// ordinary coordinate in the minima test.
constexpr double kNull = -99999.0;

// Fixture that gives every test an open, still empty path group with compression level 4. Steps
// are appended through VQ_WRITE_PARTICLE_TIMESTEP, and the tests then read them back by step or by
// path.
class VoqaPaths : public vqtest::VoqaFileTest {
 protected:
  // The base set-up runs first because the group is created in its file. The path and the
  // identifier carry trailing blanks on purpose; later checks expect both without them. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    VoqaFileTest::SetUp();
    VqStatus st = 0;
    VQ_CREATE_GEOMETRIC_PATH_GROUP(file, "Particles/Run1   ", "4f1c-guid  ", 4, group, kNull, st);
    ASSERT_GE(st, 0);
    ASSERT_GT(group, 0);
  }
  // Path p (1-based) at step s: (100 s + p, 10 s + p, -p).
  static std::vector<double> step_values(int s, int n) {
    // Step and path can be read off each value, so a misplaced one is easy to trace: step 4, path
    // 6 gives 406, 46, -6.
    std::vector<double> v;
    for (int p = 1; p <= n; ++p) {
      v.push_back(100.0 * s + p);
      v.push_back(10.0 * s + p);
      v.push_back(-p);
    }
    return v;
  }
  // Looks for the whole message text, not a part of it, among the messages the library has
  // collected.
  bool has_message(const std::string& text) const {
    const auto& m = vqpMessages();
    return std::find(m.begin(), m.end(), text) != m.end();
  }
  // Ignores the status; if the query sets nothing, the result is -1, which no expected count
  // matches.
  int times() {
    int n = -1;
    VqStatus st = 0;
    VQ_GET_NUMBER_OF_TIMES(group, n, st);
    return n;
  }
  VqId group = -1;
};

}  // namespace

TEST_F(VoqaPaths, StepsGrowTimesLocationsAndPaths) {
  VqStatus st = 0;
  // The first pass finds no datasets and has to create them; the later ones extend them along the
  // step dimension.
  for (int s = 1; s <= 3; ++s) {
    const std::vector<double> v = step_values(s, 5);
    VQ_WRITE_PARTICLE_TIMESTEP(group, 3, 0.5 * s, 5, v.data(), st);
    ASSERT_GE(st, 0) << s;
  }
  int n = 0;
  VQ_GET_NUMBER_OF_TIMES(group, n, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(n, 3);
  VQ_GET_NUMBER_OF_PATHS(group, n, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(n, 5);
  VQ_GET_PATH_DIMENSIONALITY(group, n, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(n, 3);

  // A fourth step with two more paths: the new paths read as the null value before it.
  const std::vector<double> v4 = step_values(4, 7);
  VQ_WRITE_PARTICLE_TIMESTEP(group, 3, 2.0, 7, v4.data(), st);
  ASSERT_GE(st, 0);
  VQ_GET_NUMBER_OF_PATHS(group, n, st);
  EXPECT_EQ(n, 7);
  double t[4] = {};
  VQ_GET_PATH_TIMES_ARRAY(group, 4, t, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(std::vector<double>(t, t + 4), (std::vector<double>{0.5, 1.0, 1.5, 2.0}));
  // The caller's count must equal the stored 4. Asking for the first three times is refused, not
  // answered in part.
  VQ_GET_PATH_TIMES_ARRAY(group, 3, t, st);
  EXPECT_EQ(st, kVqBadObject);

  std::vector<double> got(4 * 3, 0.0);
  // The arguments are path 6, first step 1 and four steps. The path joined at step 4, so three
  // null triples, nine values, come before its only real position.
  VQ_READ_PATH_LOCS_FOR_PART(group, 6, 1, 4, got.data(), st);
  EXPECT_GE(st, 0);
  std::vector<double> want(9, kNull);
  want.insert(want.end(), {406, 46, -6});
  EXPECT_EQ(got, want);
  VQ_READ_PATH_LOCS_FOR_PART(group, 2, 1, 4, got.data(), st);
  EXPECT_EQ(got, (std::vector<double>{102, 12, -2, 202, 22, -2, 302, 32, -2, 402, 42, -2}));

  std::vector<double> at(2 * 3, 0.0);
  // Step 3, starting at path 4, for two paths: the result is 304, 34, -4 for path 4 and then path
  // 5.
  VQ_READ_PATH_LOCATIONS_AT_TIME(group, 3, 4, 2, at.data(), st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(at, (std::vector<double>{304, 34, -4, 305, 35, -5}));
  // Copy taken before the three refused reads, to show that none of them changes the buffer.
  std::vector<double> untouched(at);
  VQ_READ_PATH_LOCATIONS_AT_TIME(group, 5, 1, 1, at.data(), st);  // beyond the last step
  EXPECT_EQ(st, kVqBadCount);
  VQ_READ_PATH_LOCATIONS_AT_TIME(group, 1, 7, 2, at.data(), st);  // paths 7..8 of 7
  EXPECT_EQ(st, kVqBadCount);
  // Paths are counted from 1, so path 0 is out of range.
  VQ_READ_PATH_LOCS_FOR_PART(group, 0, 1, 1, at.data(), st);
  EXPECT_EQ(st, kVqBadCount);
  EXPECT_EQ(at, untouched);

  // Several paths come back step by step in ascending path order; a repeat is read once.
  std::vector<double> parts(2 * 2 * 3, 0.0);
  const std::int32_t which[2] = {4, 2};
  // Paths 4 and 2 are asked for, but each step delivers path 2 first. Callers must match the
  // results to the sorted numbers, not to the order of their request.
  VQ_READ_PATH_LOCS_FOR_PARTS(group, 2, which, 1, 2, parts.data(), st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(parts, (std::vector<double>{102, 12, -2, 104, 14, -4, 202, 22, -2, 204, 24, -4}));
  std::vector<double> twice(2 * 3 * 3, 0.0);
  const std::int32_t repeated[3] = {3, 3, 1};
  // Paths 3, 3 and 1 at step 4 yield only path 1 and path 3, six values. The seventh value checked
  // is still the initial 0, so the rest of a buffer sized for three paths is not filled.
  VQ_READ_PATH_LOCS_FOR_PARTS(group, 3, repeated, 4, 1, twice.data(), st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(std::vector<double>(twice.begin(), twice.begin() + 7), (std::vector<double>{401, 41, -1, 403, 43, -3, 0}));

  double null_value = 0;
  VQ_GET_PATH_NULL_VAL(group, null_value, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(null_value, kNull);
  vqCloseGroup(group);
  vqCloseFile(file);
  file = -1;

  if (!vqtest::have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  // The options print headers, attributes and storage properties without the data. Steps and paths
  // must be unlimited to let later steps grow them, while the three coordinates stay fixed.
  const std::string dump = vqtest::h5dump("-H -A -p", path);
  for (const char* text : {"GROUP \"Run1\"", "\"GEOMETRIC PATHS\"", "DATASET \"Guid\"", "ATTRIBUTE \"GeompathCompression\"",
                           "ATTRIBUTE \"GeompathNullvalue\"", "ATTRIBUTE \"GeompathMins\"", "ATTRIBUTE \"GeompathMaxs\"",
                           "DATASPACE  SIMPLE { ( 4, 7, 3 ) / ( H5S_UNLIMITED, H5S_UNLIMITED, 3 ) }",
                           "DATASPACE  SIMPLE { ( 4 ) / ( H5S_UNLIMITED ) }", "CHUNKED ( 1, 20, 3 )", "CHUNKED ( 10 )",
                           "COMPRESSION DEFLATE { LEVEL 4 }"})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
  const std::string guid = vqtest::h5dump("-d /Particles/Run1/Guid", path);
  EXPECT_NE(guid.find("\"4f1c-guid\""), std::string::npos);
}

TEST_F(VoqaPaths, RefusedSteps) {
  VqStatus st = 0;
  const std::vector<double> v = step_values(1, 4);
  VQ_WRITE_PARTICLE_TIMESTEP(group, 3, 1.0, 0, v.data(), st);  // no paths: nothing written
  EXPECT_EQ(st, kVqFailure);
  EXPECT_TRUE(has_message("Error-Trying to save a timestep with 0 Geometric Paths"));
  EXPECT_FALSE(vqpMemberExists(group, "Times"));
  // The wrong dimension is caught before anything is appended, so neither dataset comes into
  // being.
  VQ_WRITE_PARTICLE_TIMESTEP(group, 2, 1.0, 4, v.data(), st);  // only three coordinates per path
  EXPECT_EQ(st, kVqFailure);
  EXPECT_FALSE(vqpMemberExists(group, "Times"));
  EXPECT_FALSE(vqpMemberExists(group, "Locations"));

  VQ_WRITE_PARTICLE_TIMESTEP(group, 3, 1.0, 4, v.data(), st);
  ASSERT_GE(st, 0);
  // Fewer paths than stored: refused, but the time has already been appended.
  VQ_WRITE_PARTICLE_TIMESTEP(group, 3, 2.0, 3, v.data(), st);
  EXPECT_EQ(st, kVqFailure);
  EXPECT_TRUE(has_message("Error-Can't reduce the number of Geometric Paths"));
  EXPECT_EQ(times(), 2);
  int paths = 0;
  VQ_GET_NUMBER_OF_PATHS(group, paths, st);
  EXPECT_EQ(paths, 4);
  // Four coordinates per path are refused before the time is appended, so the count stays at 2,
  // unlike in the refusal for too few paths.
  VQ_WRITE_PARTICLE_TIMESTEP(group, 4, 3.0, 4, v.data(), st);
  EXPECT_EQ(st, kVqFailure);
  EXPECT_EQ(times(), 2);

  // Counts of a group without steps: the missing datasets' failures.
  VqId empty = -1;
  VQ_CREATE_GEOMETRIC_PATH_GROUP(file, "Empty", "g", -1, empty, 0.0, st);
  ASSERT_GE(st, 0);
  int n = 77;
  VQ_GET_NUMBER_OF_TIMES(empty, n, st);
  EXPECT_LT(st, 0);
  VQ_GET_NUMBER_OF_PATHS(empty, n, st);
  EXPECT_LT(st, 0);
  EXPECT_EQ(n, 77);
  double out[3] = {5, 5, 5};
  // The reader asks for the dimensionality before it checks ranges, so a group without steps
  // reports that failure and not a bad count.
  VQ_READ_PATH_LOCATIONS_AT_TIME(empty, 1, 1, 1, out, st);
  EXPECT_EQ(st, kVqFailure);
  EXPECT_TRUE(has_message("Error-Unable to get particle dimensionality"));
  // Creating the same group again fails on the existing identifier text.
  VqId again = -1;
  VQ_CREATE_GEOMETRIC_PATH_GROUP(file, "Empty", "g", -1, again, 0.0, st);
  EXPECT_LT(st, 0);
  EXPECT_TRUE(has_message("Failure writing GUID for Geometric Path Group"));
  vqCloseGroup(empty);
}

TEST_F(VoqaPaths, MinimaAndMaximaRunOverEveryValueWritten) {
  VqStatus st = 0;
  // Two paths, (1, 5, -2) and (3, 0, 4). The extremes are kept per coordinate and not per path:
  // minima 1, 0, -2 and maxima 3, 5, 4.
  const double first[6] = {1, 5, -2, 3, 0, 4};
  VQ_WRITE_PARTICLE_TIMESTEP(group, 3, 0.0, 2, first, st);
  ASSERT_GE(st, 0);
  double mins[3] = {}, maxs[3] = {};
  ASSERT_GE(vqpReadAttributeDouble(group, "GeompathMins", 3, mins), 0);
  ASSERT_GE(vqpReadAttributeDouble(group, "GeompathMaxs", 3, maxs), 0);
  EXPECT_EQ(std::vector<double>(mins, mins + 3), (std::vector<double>{1, 0, -2}));
  EXPECT_EQ(std::vector<double>(maxs, maxs + 3), (std::vector<double>{3, 5, 4}));
  // A later step widens them; the null value counts like any other value.
  const double second[6] = {2, 9, kNull, 0.5, 1, 0};
  // The new paths are (2, 9, null) and (0.5, 1, 0). The x minimum falls to 0.5, the y maximum
  // rises to 9 and the z minimum becomes the null value, while the other three extremes stay as
  // they were.
  VQ_WRITE_PARTICLE_TIMESTEP(group, 3, 1.0, 2, second, st);
  ASSERT_GE(st, 0);
  vqpReadAttributeDouble(group, "GeompathMins", 3, mins);
  vqpReadAttributeDouble(group, "GeompathMaxs", 3, maxs);
  EXPECT_EQ(std::vector<double>(mins, mins + 3), (std::vector<double>{0.5, 0, kNull}));
  EXPECT_EQ(std::vector<double>(maxs, maxs + 3), (std::vector<double>{3, 9, 4}));
}

TEST_F(VoqaPaths, SearchFindsPathGroups) {
  VqStatus st = 0;
  int count = 0, max_length = 0;
  VQ_GRP_PTHS_SZ_FOR_GEOM_PTHS(file, count, max_length, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(count, 1);
  std::vector<std::string> paths;
  VQ_GRP_PTHS_FOR_GEOM_PTHS(file, count, max_length, paths, st);
  EXPECT_EQ(st, 1);
  // The path comes back without the blanks it was created with.
  EXPECT_EQ(paths, std::vector<std::string>{"Particles/Run1"});
  vqCloseGroup(group);
}
