/*
 * Forwards calls made in the model's argument style to the lower-case vq operations and turns
 * their return values into a trailing status argument. Control runs straight through: where a
 * routine uses vqpText the text is cut first, then one operation runs and fills the outputs it was
 * given. Nothing is kept here between calls, so the state of open files and groups lives behind
 * the identifiers that callers pass back in. VQ_ARE_VECTORS_IN_LOCAL_COORDS, VQ_CALENDAR_TO_JULIAN
 * and VQ_GET_NUM_OPEN_IDENTIFIERS also adapt an argument. No failure is caught or retried: its
 * code lands in status, and the next call given the same variable overwrites it.
 */
#include "modeldata/voqa_calls.h"
#include "modeldata/voqa_private.h"

namespace tqr {

// The kept length is the index of the last character that is not a space, plus one: "Depth   "
// gives index 4 and returns the first 5 characters. Leading and inner spaces stay, and so does a
// trailing tab, since the space is the one character tested.
std::string vqpText(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  // A text that is empty or all spaces has no such index. The branch returns an empty string for
  // it without leaning on npos + 1 wrapping round to 0.
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void VQ_INITIALIZE(VqStatus& status) {
  status = vqInitialize();
}

void VQ_CLOSE(VqStatus& status) {
  status = vqClose();
}

// The name is cut here and in VQ_OPEN_FILE alike, so a file created from a blank-padded variable
// is found again from an unpadded one.
void VQ_CREATE_FILE(const std::string& name, bool overwrite, VqId& file, VqStatus& status) {
  status = vqCreateFile(vqpText(name), overwrite, file);
}

void VQ_OPEN_FILE(const std::string& name, bool read_only, VqId& file, VqStatus& status) {
  status = vqOpenFile(vqpText(name), read_only, file);
}

void VQ_CLOSE_FILE(VqId file, VqStatus& status) {
  status = vqCloseFile(file);
}

// The two file names are trimmed, but keep is forwarded as it stands, so its strings must already
// have the form the operation expects. bad is not cleared here: a text left in it from an earlier
// call stays unless the operation replaces it.
void VQ_REBUILD_FILE(const std::string& from, const std::string& to,
                     const std::vector<std::pair<std::string, int>>& keep, std::string& bad, VqStatus& status) {
  status = vqRebuildFile(vqpText(from), vqpText(to), keep, bad);
}

void VQ_GET_LIBRARY_VERSION_FILE(VqId file, float& version, VqStatus& status) {
  status = vqGetLibraryVersionFile(file, version);
}

void VQ_CREATE_PROPERTY_GROUP(VqId group, VqId& prop_group, VqStatus& status) {
  status = vqCreatePropertyGroup(group, prop_group);
}

// The numeric writers differ in the element type, which picks the operation. A pointer carries no
// length and nothing is checked here, so n must not exceed the number of elements behind values.
void VQ_WRITE_PROPERTY_INT(VqId prop_group, const std::string& name, int n, const std::int32_t* values,
                           int compression, VqStatus& status) {
  status = vqWritePropertyInt(prop_group, vqpText(name), n, values, compression);
}

void VQ_WRITE_PROPERTY_UINT(VqId prop_group, const std::string& name, int n, const std::uint32_t* values,
                            int compression, VqStatus& status) {
  status = vqWritePropertyUint(prop_group, vqpText(name), n, values, compression);
}

void VQ_WRITE_PROPERTY_DOUBLE(VqId prop_group, const std::string& name, int n, const double* values,
                              int compression, VqStatus& status) {
  status = vqWritePropertyDouble(prop_group, vqpText(name), n, values, compression);
}

void VQ_WRITE_PROPERTY_FLOAT(VqId prop_group, const std::string& name, int n, const float* values,
                             int compression, VqStatus& status) {
  status = vqWritePropertyFloat(prop_group, vqpText(name), n, values, compression);
}

// The value is trimmed as well as the name: "ft   " is handed on as "ft", and a value of blanks
// alone as an empty string. Text whose trailing blanks matter cannot be passed this way.
void VQ_WRITE_PROPERTY_STRING(VqId prop_group, const std::string& name, const std::string& value,
                              VqStatus& status) {
  status = vqWritePropertyString(prop_group, vqpText(name), vqpText(value));
}

void VQ_GET_PROPERTY_NUMBER(VqId group, const std::string& name, int& n, VqStatus& status) {
  status = vqGetPropertyNumber(group, vqpText(name), n);
}

void VQ_GET_PROPERTY_STRING_LENGTH(VqId group, const std::string& name, int& number, int& length,
                                   VqStatus& status) {
  status = vqGetPropertyStringLength(group, vqpText(name), number, length);
}

void VQ_GET_PROPERTY_TYPE(VqId group, const std::string& name, int& type, VqStatus& status) {
  status = vqGetPropertyType(group, vqpText(name), type);
}

// The name is cut as in the writers, so a property written under a padded name can be looked up
// under the bare one, and the other way round.
void VQ_READ_PROPERTY_INT(VqId group, const std::string& name, int n, std::int32_t* values, VqStatus& status) {
  status = vqReadPropertyInt(group, vqpText(name), n, values);
}

void VQ_READ_PROPERTY_FLOAT(VqId group, const std::string& name, int n, float* values, VqStatus& status) {
  status = vqReadPropertyFloat(group, vqpText(name), n, values);
}

void VQ_READ_PROPERTY_DOUBLE(VqId group, const std::string& name, int n, double* values, VqStatus& status) {
  status = vqReadPropertyDouble(group, vqpText(name), n, values);
}

// Unlike the numeric readers, this one hands over a vector by reference, so its size is for the
// operation to set. The strings that come back are not trimmed here.
void VQ_READ_PROPERTY_STRING(VqId group, const std::string& name, int number, int max_length,
                             std::vector<std::string>& values, VqStatus& status) {
  status = vqReadPropertyString(group, vqpText(name), number, max_length, values);
}

// The cut applies to the end of the whole path, not to its parts: "A/B  " becomes "A/B", while the
// blank in "A /B" stays and names a different group.
void VQ_CREATE_GENERIC_GROUP(VqId parent, const std::string& path, VqId& group, VqStatus& status) {
  status = vqCreateGenericGroup(parent, vqpText(path), group);
}

void VQ_OPEN_GROUP(VqId parent, const std::string& path, VqId& group, VqStatus& status) {
  status = vqOpenGroup(parent, vqpText(path), group);
}

void VQ_CLOSE_GROUP(VqId group, VqStatus& status) {
  status = vqCloseGroup(group);
}

void VQ_OPEN_PROPERTY_GROUP(VqId group, VqId& prop_group, VqStatus& status) {
  status = vqOpenPropertyGroup(group, prop_group);
}

void VQ_GET_GROUP_ABSOLUTE_PATH_SIZE(VqId group, int& size, VqStatus& status) {
  status = vqGetGroupAbsolutePathSize(group, size);
}

void VQ_GET_GROUP_ABSOLUTE_PATH(VqId group, int size, std::string& path, VqStatus& status) {
  status = vqGetGroupAbsolutePath(group, size, path);
}

// The four texts are trimmed separately, so an unused one that arrives filled with blanks reaches
// the operation as an empty string. They share one type, as do the two identifiers that come back,
// so a swapped pair compiles without complaint.
void VQ_SETUP_TO_WRITE_DATASETS(const std::string& filename, const std::string& multi_path,
                                const std::string& group_path, const std::string& guid, int mode, VqId& file,
                                VqId& group, VqStatus& status) {
  status = vqSetupToWriteDatasets(vqpText(filename), vqpText(multi_path), vqpText(group_path), vqpText(guid),
    mode, file, group);
}

void VQ_CREATE_MULTI_DATASETS_GROUP(VqId parent, const std::string& path, const std::string& guid,
                                    VqId& group, VqStatus& status) {
  status = vqCreateMultiDatasetsGroup(parent, vqpText(path), vqpText(guid), group);
}

void VQ_GET_GRP_PTHS_SZ_MLT_DSETS(VqId start, int& count, int& max_length, VqStatus& status) {
  status = vqGetGrpPthsSzMltDsets(start, count, max_length);
}

void VQ_GET_ALL_GRP_PATHS_MLT_DSETS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                    VqStatus& status) {
  status = vqGetAllGrpPathsMltDsets(start, count, max_length, paths);
}

void VQ_GET_DATASETS_SDO_GUID(VqId multi, std::string& guid, VqStatus& status) {
  status = vqGetDatasetsSdoGuid(multi, guid);
}

void VQ_OPEN_MULTI_DATASETS_GROUP(VqId group, VqId& multi, VqStatus& status) {
  status = vqOpenMultiDatasetsGroup(group, multi);
}

// Takes the same argument list as VQ_CREATE_VECTOR_DATASET; the operation called is what separates
// the two kinds. Both unit texts are trimmed, which keeps the caller's padding out of what the
// operation receives.
void VQ_CREATE_SCALAR_DATASET(VqId parent, const std::string& path, const std::string& units,
                              const std::string& time_units, int compression, VqId& dataset, VqStatus& status) {
  status = vqCreateScalarDataset(parent, vqpText(path), vqpText(units), vqpText(time_units), compression,
    dataset);
}

void VQ_CREATE_VECTOR_DATASET(VqId parent, const std::string& path, const std::string& units,
                              const std::string& time_units, int compression, VqId& dataset, VqStatus& status) {
  status = vqCreateVectorDataset(parent, vqpText(path), vqpText(units), vqpText(time_units), compression,
    dataset);
}

// fill_value stands before compression, and float and int convert into each other silently. With
// the two swapped, a fill of -999.5 would arrive as compression -999.
void VQ_CREATE_SCALAR_DSET_EXTNDBL(VqId parent, const std::string& path, const std::string& units,
                                   const std::string& time_units, float fill_value, int compression,
                                   VqId& dataset, VqStatus& status) {
  status = vqCreateScalarDsetExtndbl(parent, vqpText(path), vqpText(units), vqpText(time_units), fill_value,
    compression, dataset);
}

void VQ_EXTEND_SCALAR_DATASET(VqId dataset, int n, VqStatus& status) {
  status = vqExtendScalarDataset(dataset, n);
}

void VQ_WRITE_SCALAR_TIMESTEP(VqId dataset, double time, int n, const float* values, VqStatus& status) {
  status = vqWriteScalarTimestep(dataset, time, n, values);
}

void VQ_SET_DATASET_TIMESTEP_MIN_MAX(VqId dataset, int step, float min, float max, VqStatus& status) {
  status = vqSetDatasetTimestepMinMax(dataset, step, min, max);
}

// min and max are passed on without being compared with values, so the caller answers for their
// agreement. VQ_WRITE_SCALAR_TIMESTEP is the form that needs no range from the caller.
void VQ_WRITE_SCALAR_TS_MIN_MAX(VqId dataset, double time, int n, const float* values, float min, float max,
                                VqStatus& status) {
  status = vqWriteScalarTsMinMax(dataset, time, n, values, min, max);
}

void VQ_INITIALIZE_SCALAR_TIMESTEP(VqId dataset, double time, int n, float min, float max, int& step,
                                   VqStatus& status) {
  status = vqInitializeScalarTimestep(dataset, time, n, min, max, step);
}

// The count comes before the start. For values 101 to 150 of step 3 the call has step 3, n 50,
// first 101; reversing the last two would ask for 101 values from position 50.
void VQ_WRITE_SCALAR_TIMESTEP_PORTION(VqId dataset, int step, int n, int first, const float* values,
                                      VqStatus& status) {
  status = vqWriteScalarTimestepPortion(dataset, step, n, first, values);
}

void VQ_WRITE_VECTOR_TIMESTEP(VqId dataset, double time, int n, int ncomp, const float* values,
                              VqStatus& status) {
  status = vqWriteVectorTimestep(dataset, time, n, ncomp, values);
}

void VQ_WRITE_VECTOR_TS_MIN_MAX(VqId dataset, double time, int n, int ncomp, const float* values, float min,
                                float max, VqStatus& status) {
  status = vqWriteVectorTsMinMax(dataset, time, n, ncomp, values, min, max);
}

void VQ_INITIALIZE_VECTOR_TIMESTEP(VqId dataset, double time, int n, int ncomp, float min, float max,
                                   int& step, VqStatus& status) {
  status = vqInitializeVectorTimestep(dataset, time, n, ncomp, min, max, step);
}

// Five int arguments in a row: the step, the two sizes of the block, then its two starting
// positions. A block of 50 values by 2 components that begins at value 101, component 1 is passed
// as 50, 2, 101, 1 after the step.
void VQ_WRITE_VECTOR_TIMESTEP_PORTION(VqId dataset, int step, int n, int ncomp, int first_value,
                                      int first_component, const float* values, VqStatus& status) {
  status = vqWriteVectorTimestepPortion(dataset, step, n, ncomp, first_value, first_component, values);
}

// There is neither a step nor a time argument, so the caller cannot direct the flags to a chosen
// step here. VQ_WRITE_ACTIVITY_TIMESTEP_PORTION does take one.
void VQ_WRITE_ACTIVITY_TIMESTEP(VqId dataset, int m, const std::uint8_t* flags, VqStatus& status) {
  status = vqWriteActivityTimestep(dataset, m, flags);
}

void VQ_INITIALIZE_ACTIVITY_TIMESTEP(VqId dataset, int m, int& step, VqStatus& status) {
  status = vqInitializeActivityTimestep(dataset, m, step);
}

void VQ_WRITE_ACTIVITY_TIMESTEP_PORTION(VqId dataset, int step, int m, int first, const std::uint8_t* flags,
                                        VqStatus& status) {
  status = vqWriteActivityTimestepPortion(dataset, step, m, first, flags);
}

void VQ_WRITE_REFTIME(VqId dataset, double reftime, VqStatus& status) {
  status = vqWriteReftime(dataset, reftime);
}

// Has the signature of VQ_WRITE_REFTIME but reaches a different operation, so exchanging the two
// compiles and yet changes which library code runs.
void VQ_DATASET_REFTIME(VqId dataset, double reftime, VqStatus& status) {
  status = vqDatasetReftime(dataset, reftime);
}

void VQ_READ_REFTIME(VqId dataset, double& reftime, VqStatus& status) {
  status = vqReadReftime(dataset, reftime);
}

void VQ_GET_DATASET_REFTIME(VqId dataset, double& reftime, VqStatus& status) {
  status = vqGetDatasetReftime(dataset, reftime);
}

void VQ_GET_SCALAR_DATASETS_INFO(VqId start, int& count, int& max_length, VqStatus& status) {
  status = vqGetScalarDatasetsInfo(start, count, max_length);
}

void VQ_GET_SCALAR_DATASET_PATHS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                 VqStatus& status) {
  status = vqGetScalarDatasetPaths(start, count, max_length, paths);
}

void VQ_GET_VECTOR_DATASETS_INFO(VqId start, int& count, int& max_length, VqStatus& status) {
  status = vqGetVectorDatasetsInfo(start, count, max_length);
}

void VQ_GET_VECTOR_DATASET_PATHS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                 VqStatus& status) {
  status = vqGetVectorDatasetPaths(start, count, max_length, paths);
}

void VQ_SET_DATASET_NUM_TIMES(VqId dataset, int nt, VqStatus& status) {
  status = vqSetDatasetNumTimes(dataset, nt);
}

void VQ_DELETE_GROUP(VqId parent, const std::string& path, VqStatus& status) {
  status = vqDeleteGroup(parent, path);
}

// indices and values run in parallel and n counts both: values[i] belongs to the position in
// indices[i]. Neither array is modified through this call.
void VQ_CHANGE_SCALAR_VALUES_TIMESTEP_FLOAT(VqId dataset, int step, int n, const std::int32_t* indices,
                                            const float* values, VqStatus& status) {
  status = vqChangeScalarValuesTimestepFloat(dataset, step, n, indices, values);
}

void VQ_GET_DATASET_NUM_TIMES(VqId dataset, int& nt, VqStatus& status) {
  status = vqGetDatasetNumTimes(dataset, nt);
}

void VQ_GET_DATASET_NUMVALS(VqId dataset, int& n, VqStatus& status) {
  status = vqGetDatasetNumVals(dataset, n);
}

void VQ_GET_DATASET_NUMACTIVE(VqId dataset, int& m, VqStatus& status) {
  status = vqGetDatasetNumActive(dataset, m);
}

void VQ_GET_DATASET_NUMCOMPONENTS(VqId dataset, int& ncomp, VqStatus& status) {
  status = vqGetDatasetNumComponents(dataset, ncomp);
}

void VQ_GET_DATASET_UNITS(VqId dataset, std::string& units, VqStatus& status) {
  status = vqGetDatasetUnits(dataset, units);
}

void VQ_GET_DATASET_TIME_UNITS(VqId dataset, std::string& time_units, VqStatus& status) {
  status = vqGetDatasetTimeUnits(dataset, time_units);
}

void VQ_GET_DATASET_TIMES(VqId dataset, int nt, double* times, VqStatus& status) {
  status = vqGetDatasetTimes(dataset, nt, times);
}

void VQ_GET_DATASET_MINS(VqId dataset, int nt, float* mins, VqStatus& status) {
  status = vqGetDatasetMins(dataset, nt, mins);
}

void VQ_GET_DATASET_MAXS(VqId dataset, int nt, float* maxs, VqStatus& status) {
  status = vqGetDatasetMaxs(dataset, nt, maxs);
}

// Flags are read into 32-bit elements although they are written from bytes, so the buffer used for
// writing cannot be reused here; m flags need 4 * m bytes.
void VQ_READ_ACTIVITY_TIMESTEP(VqId dataset, int step, int m, std::int32_t* flags, VqStatus& status) {
  status = vqReadActivityTimestep(dataset, step, m, flags);
}

// The steps are given as a start and a count, not as a start and an end: first_step 3 with nsteps
// 4 covers steps 3 to 6.
void VQ_READ_ACTIVE_VALS_AT_INDEX(VqId dataset, int index, int first_step, int nsteps, std::int32_t* flags,
                                  VqStatus& status) {
  status = vqReadActiveValsAtIndex(dataset, index, first_step, nsteps, flags);
}

void VQ_READ_SCALAR_VALUES_TIMESTEP(VqId dataset, int step, int n, float* values, VqStatus& status) {
  status = vqReadScalarValuesTimestep(dataset, step, n, values);
}

void VQ_READ_SCALAR_VALUES_AT_INDEX(VqId dataset, int index, int first_step, int nsteps, float* values,
                                    VqStatus& status) {
  status = vqReadScalarValuesAtIndex(dataset, index, first_step, nsteps, values);
}

// The result covers count positions over nsteps steps, so values needs room for count * nsteps
// floats: 5 positions over 10 steps take 50.
void VQ_READ_SCALAR_VALUES_AT_INDICES_FLOAT(VqId dataset, int count, const std::int32_t* indices,
                                            int first_step, int nsteps, float* values, VqStatus& status) {
  status = vqReadScalarValuesAtIndicesFloat(dataset, count, indices, first_step, nsteps, values);
}

void VQ_READ_VECTOR_VALUES_TIMESTEP(VqId dataset, int step, int n, int ncomp, float* values, VqStatus& status) {
  status = vqReadVectorValuesTimestep(dataset, step, n, ncomp, values);
}

void VQ_READ_VECTOR_VALUES_AT_INDEX(VqId dataset, int index, int first_step, int nsteps, int ncomp,
                                    float* values, VqStatus& status) {
  status = vqReadVectorValuesAtIndex(dataset, index, first_step, nsteps, ncomp, values);
}

void VQ_SCALAR_DATA_LOCATION(VqId dataset, int location, VqStatus& status) {
  status = vqScalarDataLocation(dataset, location);
}

// The location codes are forwarded without a range check, one for each direction. The 3D form is a
// separate routine with one more code.
void VQ_VECTOR_2D_DATA_LOCS(VqId dataset, int location_i, int location_j, VqStatus& status) {
  status = vqVector2DDataLocs(dataset, location_i, location_j);
}

void VQ_VECTOR_3D_DATA_LOCS(VqId dataset, int location_i, int location_j, int location_k, VqStatus& status) {
  status = vqVector3DDataLocs(dataset, location_i, location_j, location_k);
}

void VQ_GET_SCALAR_DATA_LOC(VqId dataset, int& location, VqStatus& status) {
  status = vqGetScalarDataLoc(dataset, location);
}

void VQ_GET_VECTOR_2D_DATA_LOCS(VqId dataset, int& location_i, int& location_j, VqStatus& status) {
  status = vqGetVector2DDataLocs(dataset, location_i, location_j);
}

void VQ_GET_VECTOR_3D_DATA_LOCS(VqId dataset, int& location_i, int& location_j, int& location_k,
                                VqStatus& status) {
  status = vqGetVector3DDataLocs(dataset, location_i, location_j, location_k);
}

void VQ_VECTORS_IN_LOCAL_COORDS(VqId dataset, VqStatus& status) {
  status = vqVectorsInLocalCoords(dataset);
}

void VQI_CLOSE_OPEN_IDENTIFIERS(VqId file, VqStatus& status) {
  status = vqiCloseOpenIdentifiers(file);
}

void VQ_SET_ATTRIBUTE_STRING(VqId group, const std::string& name, const std::string& value, VqStatus& status) {
  status = vqSetAttributeString(group, vqpText(name), vqpText(value));
}

void VQ_GET_LIBRARY_VERSION(float& version, VqStatus& status) { status = vqGetLibraryVersion(version); }

// The answer and the outcome are kept apart: exists tells whether the name was found, status
// whether the question could be answered. Read exists after status has been tested.
void VQ_DOES_PROP_W_NAME_EXIST(VqId prop_group, const std::string& name, bool& exists, VqStatus& status) {
  status = vqDoesPropWNameExist(prop_group, vqpText(name), exists);
}

void VQ_SCALAR_DATASET_GROUP_ID(VqId group, VqStatus& status) { status = vqScalarDatasetGroupId(group); }

void VQ_VECTOR_DATASET_GROUP_ID(VqId group, VqStatus& status) { status = vqVectorDatasetGroupId(group); }

// An inquiry in spite of its name: present is an output. It is not preset here, so after a failure
// it may still hold what the caller had in it.
void VQ_USE_REFTIME(VqId dataset, bool& present, VqStatus& status) { status = vqUseReftime(dataset, present); }

// The operation answers with a bool while the model's callers hold an int, so the answer goes
// through a local variable.
void VQ_ARE_VECTORS_IN_LOCAL_COORDS(VqId dataset, int& local, VqStatus& status) {
  // Preset so that the conversion below reads a defined value, giving local = 0, even if the
  // operation fails without setting it.
  bool is_local = false;
  status = vqAreVectorsInLocalCoords(dataset, is_local);
  local = is_local ? 1 : 0;
}

void VQ_CALENDAR_TO_JULIAN(int era, int year, int month, int day, int hour, int minute, int second,
                           double& julian, VqStatus& status) {
  // Any nonzero era is reduced to 1 (AD), so -1 and 1 mean the same. On a rejected date, such as
  // year 0 or 10 October 1582 AD, julian keeps its former value. For 1 January 2000 AD, 12:00:00,
  // the day sum is 2451558 and the Gregorian correction -13, which gives 2451545.0.
  status = vqCalendarToJulian(era != 0 ? 1 : 0, year, month, day, hour, minute, second, julian);
}

void VQ_JULIAN_TO_CALENDAR(int& era, int& year, int& month, int& day, int& hour, int& minute, int& second,
                           double julian, VqStatus& status) {
  // All seven date fields are outputs and stay as they were when julian is not finite or lies
  // outside -0.5 to 1.0e9. Day 2451545.0 gives era 1 and 1 January 2000, 12:00:00; day -0.5 gives
  // era 0 and 1 January 4713, 00:00:00.
  status = vqJulianToCalendar(era, year, month, day, hour, minute, second, julian);
}

void VQ_GET_NUM_OPEN_IDENTIFIERS(VqId file, int& count, VqStatus& status) {
  // Cleared before the call, so a failure that leaves count alone reads as 0 and not as the number
  // from an earlier call.
  count = 0;
  status = vqGetNumOpenIdentifiers(file, count);
}

}  // namespace tqr
