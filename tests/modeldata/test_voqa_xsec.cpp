// VOQA cross sections: the group and its numbered subgroups, arrays written once and read
// back, string arrays with their stored widths, readers of missing arrays, and the searches.
#include <gtest/gtest.h>

#include "voqa_test_util.h"

using namespace tqr;

namespace {

// Fixture that adds a cross-section group at "Network/Sections" to the file its base class opens.
// The tests fill the group's subgroups through paired set and get calls, then compare values,
// counts and string widths, and finally run the group searches. The calls return nothing and
// report through the last argument instead, so a run of calls sharing st shows only the status of
// the last one. Sections and enumerations are numbered from 0, and the numbered subgroups must
// exist before arrays can be written into them.
class VoqaXsec : public vqtest::VoqaFileTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it opens the file in which the group is created.
    VoqaFileTest::SetUp();
    VqStatus st = 0;
    VQ_CREATE_GROUP_FOR_XSEC(file, "Network/Sections", group, st);
    ASSERT_GT(st, 0);
    // On success the status carries the id of the new group, so a positive status and the returned
    // id are the same number.
    ASSERT_EQ(st, group);
  }
  // Returns false both when the path is missing and when the group has another type, so a false
  // result alone does not tell which.
  bool typed_group(const std::string& rel, const char* type) {
    VqErrorSilencer quiet;
    VqHandle g(H5Gopen2(group, rel.c_str(), H5P_DEFAULT));
    // The handle is tested first so that the type query runs only on a group that opened.
    return g && vqpHasGroupType(g.get(), type);
  }
  VqId group = -1;
};

}  // namespace

TEST_F(VoqaXsec, NumberedGroupsFollowTheSectionCount) {
  for (auto [sub, type] : {std::pair{"XSECS", "XSECSGroup"}, std::pair{"CrossSectionGeometry", "GeomGroup"},
                           std::pair{"LineProperties", "LineGroup"}, std::pair{"PointProperties", "PointGroup"},
                           std::pair{"Profiles", "ProfilesGroup"}})
    EXPECT_TRUE(typed_group(sub, type)) << sub;
  EXPECT_TRUE(vqpHasGroupType(group, kVqTypeMesh));

  VqStatus st = 0;
  // Three sections create subgroups 0 to 2 under geometry, line and point properties; number 3
  // must not exist.
  VQ_SET_NUM_OF_XSECTS(group, 3, -1, st);
  ASSERT_GE(st, 0);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_TRUE(typed_group("CrossSectionGeometry/CrossSectionGeometry" + n, "GeomGroup")) << i;
    EXPECT_TRUE(typed_group("LineProperties/LineProperties" + n, "LineGroup")) << i;
    EXPECT_TRUE(typed_group("PointProperties/PointProperties" + n, "PointGroup")) << i;
  }
  EXPECT_FALSE(typed_group("CrossSectionGeometry/CrossSectionGeometry3", "GeomGroup"));
  int count = 0;
  VQ_GET_NUM_OF_XSECTS(group, count, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(count, 3);

  const double gx[4] = {0, 1, 2, 3}, gz[4] = {5, 4, 4.5, 6};
  // Index 3 is one past the last section. The setter fails rather than creating the subgroup.
  VQ_SET_XSECT_GEOM_X(group, 3, 4, gx, -1, st);  // no section 3
  EXPECT_LT(st, 0);
  VQ_SET_XSECT_GEOM_X(group, 2, 4, gx, -1, st);
  ASSERT_GE(st, 0);
  VQ_SET_XSECT_GEOM_Z(group, 2, 4, gz, -1, st);
  ASSERT_GE(st, 0);
  std::vector<double> back;
  VQ_GET_XSECT_GEOM_X(group, 2, count, back, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(back, std::vector<double>(gx, gx + 4));
  VQ_GET_XSECT_GEOM_Z(group, 2, count, back, st);
  EXPECT_EQ(back, std::vector<double>(gz, gz + 4));
  VQ_GET_XSECT_GEOM_Y(group, 3, count, back, st);  // a missing group is the readers' one failure
  EXPECT_LT(st, 0);
  // The failed read left the vector as the previous call filled it, so callers must look at the
  // status and not at the contents.
  EXPECT_EQ(back, std::vector<double>(gz, gz + 4));
}

TEST_F(VoqaXsec, ArraysAreWrittenOnceAndReadBack) {
  VqStatus st = 0;
  const std::int32_t ids[3] = {11, 12, 13}, types[3] = {1, 2, 3}, ptypes[3] = {7, 8, 9};
  VQ_SET_CS_ID(group, 3, ids, -1, st);
  ASSERT_GE(st, 0);
  const std::int32_t other[3] = {0, 0, 0};
  // The refused second write leaves the first ids in place, as the read below shows.
  VQ_SET_CS_ID(group, 3, other, -1, st);
  EXPECT_LT(st, 0);
  VQ_SET_TYPE(group, 3, types, -1, st);
  ASSERT_GE(st, 0);
  VQ_SET_PTYPE(group, 3, ptypes, -1, st);
  ASSERT_GE(st, 0);
  int count = 0;
  std::vector<std::int32_t> got;
  VQ_GET_CS_ID(group, count, got, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(got, std::vector<std::int32_t>(ids, ids + 3));
  VQ_GET_TYPE(group, count, got, st);
  EXPECT_EQ(got, std::vector<std::int32_t>(types, types + 3));
  VQ_GET_PTYPE(group, count, got, st);
  EXPECT_EQ(got, std::vector<std::int32_t>(ptypes, ptypes + 3));

  // A missing array: success with count and values untouched.
  int station_count = -3;
  std::vector<double> stations{42.0};
  VQ_GET_STATION(group, station_count, stations, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(station_count, -3);
  EXPECT_EQ(stations, std::vector<double>{42.0});
  // 60 stations at level 5 are chunked and deflated like any property array.
  std::vector<double> many(60);
  // Sixty values are enough for chunking, which starts at 50 values in the property-storage test;
  // with fewer, level 5 would have no effect.
  for (int i = 0; i < 60; ++i) many[static_cast<size_t>(i)] = 10.0 * i;
  VQ_SET_STATION(group, 60, many.data(), 5, st);
  ASSERT_GE(st, 0);
  VQ_GET_STATION(group, station_count, stations, st);
  EXPECT_EQ(station_count, 60);
  EXPECT_EQ(stations, many);
  VqHandle xsecs(H5Gopen2(group, "XSECS", H5P_DEFAULT));
  EXPECT_EQ(vqtest::storage_of(xsecs.get(), "Station").deflate, 5);

  // An array of another class leaves the buffer unfilled but reports its count, with success.
  const double links[2] = {5.5, 6.5};
  // The links are stored as doubles under the name the integer getter looks up. That getter then
  // reports the count 2 and success but leaves the vector alone, so a good status does not prove
  // that values were delivered.
  ASSERT_GE(vqWritePropertyDouble(xsecs.get(), "CSDBlink", 2, links, -1), 0);
  std::vector<std::int32_t> as_int{-1};
  count = 0;
  VQ_GET_P_CS_DB_LINK(group, count, as_int, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(as_int, std::vector<std::int32_t>{-1});

  // Line and point property tables, the per-section segments and the exclusive flags.
  VQ_SET_NUM_OF_XSECTS(group, 1, -1, st);
  // These flags belong to the group as a whole: unlike the line and point arrays further down, the
  // calls take no section index.
  const std::int32_t flags[2] = {1, 0};
  VQ_SET_XSECT_POINT_EXCLUSIVE(group, 2, flags, -1, st);
  ASSERT_GE(st, 0);
  VQ_GET_XSECT_POINT_EXCLUSIVE(group, count, got, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(got, std::vector<std::int32_t>(flags, flags + 2));
  VQ_SET_XSECT_LINE_EXCLUSIVE(group, 2, flags, -1, st);
  VQ_GET_XSECT_LINE_EXCLUSIVE(group, count, got, st);
  EXPECT_EQ(got, std::vector<std::int32_t>(flags, flags + 2));
  const double from[2] = {0, 2.5}, to[2] = {2.5, 9}, fval[2] = {0.03, 0.05};
  const std::int32_t ltype[2] = {1, 1}, ival[2] = {3, 4};
  VQ_SET_XSECT_LINE_FROM(group, 0, 2, from, -1, st);
  VQ_SET_XSECT_LINE_TO(group, 0, 2, to, -1, st);
  VQ_SET_XSECT_LINE_FVALUE(group, 0, 2, fval, -1, st);
  VQ_SET_XSECT_LINE_TYPE(group, 0, 2, ltype, -1, st);
  VQ_SET_XSECT_LINE_IVALUE(group, 0, 2, ival, -1, st);
  // This covers only the last of the five writes. The earlier ones are checked through the arrays
  // read back below, except "from" and the line type, which are not read.
  ASSERT_GE(st, 0);
  std::vector<double> dv;
  VQ_GET_XSECT_LINE_TO(group, 0, count, dv, st);
  EXPECT_EQ(dv, std::vector<double>(to, to + 2));
  VQ_GET_XSECT_LINE_FVALUE(group, 0, count, dv, st);
  EXPECT_EQ(dv, std::vector<double>(fval, fval + 2));
  VQ_GET_XSECT_LINE_IVALUE(group, 0, count, got, st);
  EXPECT_EQ(got, std::vector<std::int32_t>(ival, ival + 2));
  const double measure[1] = {1.75};
  const std::int32_t ptype[1] = {4};
  VQ_SET_XSECT_POINT_MEASURE(group, 0, 1, measure, -1, st);
  VQ_SET_XSECT_POINT_TYPE(group, 0, 1, ptype, -1, st);
  VQ_GET_XSECT_POINT_MEASURE(group, 0, count, dv, st);
  EXPECT_EQ(dv, std::vector<double>{1.75});
  VQ_GET_XSECT_POINT_TYPE(group, 0, count, got, st);
  EXPECT_EQ(got, std::vector<std::int32_t>{4});
}

TEST_F(VoqaXsec, StringsKeepTheirWidth) {
  VqStatus st = 0;
  const std::vector<std::string> names = {"Upper   ", "Lower B "};  // width 8, trailing blanks kept
  // The width is passed without the terminator: 8 here is stored as 9, which is the size the
  // length query and the getter report.
  VQ_SET_CS_NAME(group, 2, names, 8, 0, st);
  ASSERT_GE(st, 0);
  int count = 0, size = 0;
  VQ_GET_CS_NAME_LEN(group, count, size, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(size, 9);
  std::vector<std::string> back;
  count = size = 0;
  VQ_GET_CS_NAME(group, count, back, size, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(back, names);
  EXPECT_EQ(size, 9);
  // "Topo ID" takes the element size before the strings.
  VQ_SET_TOPO_ID(group, 1, {"T-100"}, 12, 0, st);
  ASSERT_GE(st, 0);
  // This getter takes the size before the strings, the reverse of the name getter above. The size
  // is 12 + 1 = 13, while the text comes back at its own length, without padding.
  VQ_GET_TOPO_ID(group, count, size, back, st);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(size, 13);
  EXPECT_EQ(back, std::vector<std::string>{"T-100"});
  VQ_SET_REACH_NAME(group, 1, {"Main channel"}, 5, st);  // cut to the width
  // Width 5 keeps "Main" and the blank after it; that blank is part of the value and is not
  // trimmed.
  VQ_GET_REACH_NAME(group, count, back, size, st);
  EXPECT_EQ(back, std::vector<std::string>{"Main "});
  // Missing strings: nothing changes.
  count = -1;
  // Values that no real count or size can have make it visible that the query left both alone.
  size = -1;
  VQ_GET_XSECT_TOPO_DESC_LEN(group, count, size, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(size, -1);
  VQ_SET_XSECT_TOPO_NAME(group, 2, {"Survey 1", "Survey 2"}, 10, 0, st);
  VQ_GET_XSECT_TOPO_NAME(group, count, back, size, st);
  EXPECT_EQ(back, (std::vector<std::string>{"Survey 1", "Survey 2"}));
  EXPECT_EQ(size, 11);
  // The file is closed so that the separate h5dump process can read it, and the id is reset to
  // mark it as closed. This comes before the skip below, so it happens on both paths.
  vqCloseFile(file);
  file = -1;

  if (!vqtest::have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  const std::string dump = vqtest::h5dump("-d \"/Network/Sections/XSECS/CS Name\" -p", path);
  EXPECT_NE(dump.find("STRSIZE 9"), std::string::npos) << dump;
  EXPECT_NE(dump.find("H5T_STR_NULLTERM"), std::string::npos);
  EXPECT_NE(dump.find("\"Upper   \""), std::string::npos);
  EXPECT_NE(dump.find("COMPRESSION DEFLATE { LEVEL 9 }"), std::string::npos);
}

TEST_F(VoqaXsec, EnumeratedLineProperties) {
  VqStatus st = 0;
  // Two enumerations give subgroups 0 and 1. The count read back below is the number of
  // enumerations, while the next call sets the number of entries inside one of them.
  VQ_SET_XSECT_LINE_ENUM_GROUP(group, 2, -1, st);
  ASSERT_GE(st, 0);
  EXPECT_TRUE(typed_group("LineProperties/Material Enums0", "LineGroup"));
  EXPECT_TRUE(typed_group("LineProperties/Material Enums1", "LineGroup"));
  EXPECT_FALSE(typed_group("LineProperties/Material Enums2", "LineGroup"));
  int count = 0;
  VQ_GET_XSECT_LINE_ENUM_GROUP(group, count, st);
  EXPECT_EQ(count, 2);
  VQ_SET_XSECT_LINE_ENUM(group, 1, 3, -1, st);
  ASSERT_GE(st, 0);
  VQ_GET_XSECT_LINE_ENUM(group, 1, count, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(count, 3);
  const std::int32_t ids[3] = {1, 2, 3}, mats[3] = {10, 20, 30};
  VQ_SET_XSECT_LINE_ENUM_ID(group, 1, 3, ids, -1, st);
  VQ_SET_XSECT_LINE_ENUM_MAT_ID(group, 1, 3, mats, -1, st);
  // Width 6 fits "gravel", the longest name, exactly; with the terminator the stored size is 7.
  VQ_SET_XSECT_LINE_ENUM_NAME(group, 1, 3, {"sand", "gravel", "rock"}, 6, st);
  ASSERT_GE(st, 0);
  std::vector<std::int32_t> got;
  VQ_GET_XSECT_LINE_ENUM_MAT_ID(group, 1, count, got, st);
  EXPECT_EQ(got, std::vector<std::int32_t>(mats, mats + 3));
  VQ_GET_XSECT_LINE_ENUM_ID(group, 1, count, got, st);
  EXPECT_EQ(got, std::vector<std::int32_t>(ids, ids + 3));
  int size = 0;
  VQ_GET_XSECT_LINE_ENUM_NAME_LEN(group, 1, count, size, st);
  EXPECT_EQ(size, 7);
  std::vector<std::string> names;
  VQ_GET_XSECT_LINE_ENUM_NAME(group, 1, count, names, size, st);
  EXPECT_EQ(names, (std::vector<std::string>{"sand", "gravel", "rock"}));
  // The line-property table of the group itself is separate from the enumeration's.
  VQ_SET_XSECT_LINE_NAME(group, 1, {"Manning"}, 7, 0, st);
  // Had the two tables been shared, this would return the three material names instead of the
  // single "Manning".
  VQ_GET_XSECT_LINE_NAME(group, count, names, size, st);
  EXPECT_EQ(names, std::vector<std::string>{"Manning"});
  VQ_SET_XSECT_LINE_ENUM_ID(group, 2, 3, ids, -1, st);  // no enumeration 2
  EXPECT_LT(st, 0);
}

TEST_F(VoqaXsec, SearchesSeeTheGroupAsAMeshOnly) {
  VqStatus st = 0;
  int count = -1, max_length = -1;
  VQ_GRP_PTHS_SZ_FOR_MESHES(file, count, max_length, st);
  // The only match is the group made in SetUp, which carries the mesh type.
  EXPECT_EQ(count, 1);
  std::vector<std::string> paths;
  // The count and longest length from the size query are passed on to the call that fetches the
  // paths, so the two belong together in this order. The path comes back without a leading slash.
  VQ_GET_GROUP_PATHS_FOR_MESHES(file, count, max_length, paths, st);
  EXPECT_EQ(paths, std::vector<std::string>{"Network/Sections"});
  // The cross-section search looks for a type that nothing writes.
  VQ_GRP_PTHS_SZ_FOR_XSECS(file, count, max_length, st);
  // Finding nothing is still success: status 1 with a count of 0, so callers have to look at the
  // count.
  EXPECT_EQ(st, 1);
  EXPECT_EQ(count, 0);
  VQ_GET_GROUP_PATHS_FOR_XSECS(file, 0, 0, paths, st);
  EXPECT_EQ(st, 1);
  // The vector still held the mesh path from the search above, so this also shows that an empty
  // result clears it.
  EXPECT_TRUE(paths.empty());
  // A cross-section group cannot be made where a group of another type stands.
  VqId grid = -1, refused = -1;
  VQ_CREATE_GROUP_FOR_GRID(file, "Grid", grid, st);
  VQ_CREATE_GROUP_FOR_XSEC(file, "Grid", refused, st);
  EXPECT_LT(st, 0);
  // Only the grid group needs closing; the refused call opened nothing.
  vqCloseGroup(grid);
}
