// Call layer of the VOQA library: one routine per library operation, named as the model names
// it, in the model's calling habits. Each routine trims the trailing blanks of its text inputs
// (a text of blanks only becomes empty), calls the operation once and stores its result in the
// last argument, unchanged: an identifier for creators and openers, 0 or 1 for most others, a
// negative code on failure (see voqa.h). Steps, value and component indices are 1-based.
// Identifiers and statuses are 64-bit (HDF5 identifiers). Arrays are passed by address and read
// or written in place; text results come back as std::string. Activity flags go in as one byte
// each and come back as 0 or 1.
//
// The routines of the geometry families (meshes, grids, geometric paths, cross sections and the
// coordinates group) are written in this form directly and declared in voqa.h, which this
// header includes.
//
// Main thread only (see voqa.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modeldata/voqa.h"

namespace tqr {

void VQ_INITIALIZE(VqStatus& status);
void VQ_CLOSE(VqStatus& status);
// Test status for a negative value, not for being different from 1: on success creators and
// openers put an identifier there. The parameter types match those of VQ_OPEN_FILE, so the
// compiler will not notice one called for the other.
void VQ_CREATE_FILE(const std::string& name, bool overwrite, VqId& file, VqStatus& status);
void VQ_OPEN_FILE(const std::string& name, bool read_only, VqId& file, VqStatus& status);
void VQ_CLOSE_FILE(VqId file, VqStatus& status);
void VQ_REBUILD_FILE(const std::string& from, const std::string& to,
                     const std::vector<std::pair<std::string, int>>& keep, std::string& bad, VqStatus& status);
void VQ_GET_LIBRARY_VERSION_FILE(VqId file, float& version, VqStatus& status);
// The property routines that write take the identifier returned here or by VQ_OPEN_PROPERTY_GROUP,
// so one of the two has to succeed first.
void VQ_CREATE_PROPERTY_GROUP(VqId group, VqId& prop_group, VqStatus& status);
void VQ_WRITE_PROPERTY_INT(VqId prop_group, const std::string& name, int n, const std::int32_t* values,
                           int compression, VqStatus& status);
void VQ_WRITE_PROPERTY_UINT(VqId prop_group, const std::string& name, int n, const std::uint32_t* values,
                            int compression, VqStatus& status);
void VQ_WRITE_PROPERTY_DOUBLE(VqId prop_group, const std::string& name, int n, const double* values,
                              int compression, VqStatus& status);
void VQ_WRITE_PROPERTY_FLOAT(VqId prop_group, const std::string& name, int n, const float* values,
                             int compression, VqStatus& status);
void VQ_WRITE_PROPERTY_STRING(VqId prop_group, const std::string& name, const std::string& value,
                              VqStatus& status);
// Ask for n before a numeric read and size the array from it: the readers take a bare pointer and
// cannot tell how much room is behind it.
void VQ_GET_PROPERTY_NUMBER(VqId group, const std::string& name, int& n, VqStatus& status);
// Supplies both figures that VQ_READ_PROPERTY_STRING wants back, as number and max_length; a
// property of 3 strings with a longest text of 12 is read with 3 and 12.
void VQ_GET_PROPERTY_STRING_LENGTH(VqId group, const std::string& name, int& number, int& length,
                                   VqStatus& status);
void VQ_GET_PROPERTY_TYPE(VqId group, const std::string& name, int& type, VqStatus& status);
void VQ_READ_PROPERTY_INT(VqId group, const std::string& name, int n, std::int32_t* values, VqStatus& status);
void VQ_READ_PROPERTY_FLOAT(VqId group, const std::string& name, int n, float* values, VqStatus& status);
void VQ_READ_PROPERTY_DOUBLE(VqId group, const std::string& name, int n, double* values, VqStatus& status);
void VQ_READ_PROPERTY_STRING(VqId group, const std::string& name, int number, int max_length,
                             std::vector<std::string>& values, VqStatus& status);
void VQ_CREATE_GENERIC_GROUP(VqId parent, const std::string& path, VqId& group, VqStatus& status);
void VQ_OPEN_GROUP(VqId parent, const std::string& path, VqId& group, VqStatus& status);
void VQ_CLOSE_GROUP(VqId group, VqStatus& status);
void VQ_OPEN_PROPERTY_GROUP(VqId group, VqId& prop_group, VqStatus& status);
// First half of a pair: the size obtained here is the size argument of VQ_GET_GROUP_ABSOLUTE_PATH.
void VQ_GET_GROUP_ABSOLUTE_PATH_SIZE(VqId group, int& size, VqStatus& status);
void VQ_GET_GROUP_ABSOLUTE_PATH(VqId group, int size, std::string& path, VqStatus& status);
// Hands back two identifiers, a file and a group, so the caller has two things to close when done.
// The group is the parent under which datasets can then be created.
void VQ_SETUP_TO_WRITE_DATASETS(const std::string& filename, const std::string& multi_path,
                                const std::string& group_path, const std::string& guid, int mode, VqId& file,
                                VqId& group, VqStatus& status);
void VQ_CREATE_MULTI_DATASETS_GROUP(VqId parent, const std::string& path, const std::string& guid,
                                    VqId& group, VqStatus& status);
// Call this before VQ_GET_ALL_GRP_PATHS_MLT_DSETS with the same start; count and max_length are
// passed on to it unchanged. Groups added between the two calls would make the figures stale.
void VQ_GET_GRP_PTHS_SZ_MLT_DSETS(VqId start, int& count, int& max_length, VqStatus& status);
void VQ_GET_ALL_GRP_PATHS_MLT_DSETS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                    VqStatus& status);
void VQ_GET_DATASETS_SDO_GUID(VqId multi, std::string& guid, VqStatus& status);
void VQ_OPEN_MULTI_DATASETS_GROUP(VqId group, VqId& multi, VqStatus& status);
void VQ_CREATE_SCALAR_DATASET(VqId parent, const std::string& path, const std::string& units,
                              const std::string& time_units, int compression, VqId& dataset,
                              VqStatus& status);
void VQ_CREATE_VECTOR_DATASET(VqId parent, const std::string& path, const std::string& units,
                              const std::string& time_units, int compression, VqId& dataset,
                              VqStatus& status);
// The dataset that VQ_EXTEND_SCALAR_DATASET is meant for; fill_value is fixed at creation, since
// the extending call takes just the new size.
void VQ_CREATE_SCALAR_DSET_EXTNDBL(VqId parent, const std::string& path, const std::string& units,
                                   const std::string& time_units, float fill_value, int compression,
                                   VqId& dataset, VqStatus& status);
void VQ_EXTEND_SCALAR_DATASET(VqId dataset, int n, VqStatus& status);
// One call hands over a whole step: its time and all n values. When the values are not all in
// memory at once, use VQ_INITIALIZE_SCALAR_TIMESTEP and the portion writer.
void VQ_WRITE_SCALAR_TIMESTEP(VqId dataset, double time, int n, const float* values, VqStatus& status);
// Addresses a step by number, not by time, so the step has to be known to the caller, for instance
// from VQ_INITIALIZE_SCALAR_TIMESTEP.
void VQ_SET_DATASET_TIMESTEP_MIN_MAX(VqId dataset, int step, float min, float max, VqStatus& status);
void VQ_WRITE_SCALAR_TS_MIN_MAX(VqId dataset, double time, int n, const float* values, float min, float max,
                                VqStatus& status);
// Opens a step that is then filled in pieces: keep the returned step and give it to
// VQ_WRITE_SCALAR_TIMESTEP_PORTION. The range must be known here, before the pieces are written,
// because the portion writer has no arguments for it; VQ_SET_DATASET_TIMESTEP_MIN_MAX can supply
// it afterwards.
void VQ_INITIALIZE_SCALAR_TIMESTEP(VqId dataset, double time, int n, float min, float max, int& step,
                                   VqStatus& status);
void VQ_WRITE_SCALAR_TIMESTEP_PORTION(VqId dataset, int step, int n, int first, const float* values,
                                      VqStatus& status);
// values holds n * ncomp floats: 100 positions with 2 components take 200. n counts positions, not
// floats.
void VQ_WRITE_VECTOR_TIMESTEP(VqId dataset, double time, int n, int ncomp, const float* values,
                              VqStatus& status);
void VQ_WRITE_VECTOR_TS_MIN_MAX(VqId dataset, double time, int n, int ncomp, const float* values, float min,
                                float max, VqStatus& status);
// Works as the scalar form does, with ncomp added. The returned step goes to
// VQ_WRITE_VECTOR_TIMESTEP_PORTION, which can split a step by position and by component.
void VQ_INITIALIZE_VECTOR_TIMESTEP(VqId dataset, double time, int n, int ncomp, float min, float max,
                                   int& step, VqStatus& status);
void VQ_WRITE_VECTOR_TIMESTEP_PORTION(VqId dataset, int step, int n, int ncomp, int first_value,
                                      int first_component, const float* values, VqStatus& status);
void VQ_WRITE_ACTIVITY_TIMESTEP(VqId dataset, int m, const std::uint8_t* flags, VqStatus& status);
// The activity counterpart of the value initializers: step comes back here and is passed to
// VQ_WRITE_ACTIVITY_TIMESTEP_PORTION. It has its own count m, separate from the number of values
// n.
void VQ_INITIALIZE_ACTIVITY_TIMESTEP(VqId dataset, int m, int& step, VqStatus& status);
void VQ_WRITE_ACTIVITY_TIMESTEP_PORTION(VqId dataset, int step, int m, int first, const std::uint8_t* flags,
                                        VqStatus& status);
void VQ_WRITE_REFTIME(VqId dataset, double reftime, VqStatus& status);
void VQ_DATASET_REFTIME(VqId dataset, double reftime, VqStatus& status);
void VQ_READ_REFTIME(VqId dataset, double& reftime, VqStatus& status);
void VQ_GET_DATASET_REFTIME(VqId dataset, double& reftime, VqStatus& status);
// Gives the count and longest path that VQ_GET_SCALAR_DATASET_PATHS takes for the same start. The
// vector pair below works in the same way, and figures from one pair do not fit the other.
void VQ_GET_SCALAR_DATASETS_INFO(VqId start, int& count, int& max_length, VqStatus& status);
void VQ_GET_SCALAR_DATASET_PATHS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                 VqStatus& status);
void VQ_GET_VECTOR_DATASETS_INFO(VqId start, int& count, int& max_length, VqStatus& status);
void VQ_GET_VECTOR_DATASET_PATHS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                 VqStatus& status);
void VQ_SET_DATASET_NUM_TIMES(VqId dataset, int nt, VqStatus& status);
void VQ_DELETE_GROUP(VqId parent, const std::string& path, VqStatus& status);
void VQ_CHANGE_SCALAR_VALUES_TIMESTEP_FLOAT(VqId dataset, int step, int n, const std::int32_t* indices,
                                            const float* values, VqStatus& status);
// The times, mins and maxs are read with this number as nt, so it comes first; arrays of nt
// elements are needed, double for the times and float for the other two.
void VQ_GET_DATASET_NUM_TIMES(VqId dataset, int& nt, VqStatus& status);
// Gives the n for reading a whole step of values. Activity flags are sized by
// VQ_GET_DATASET_NUMACTIVE instead, as the two counts are asked for separately.
void VQ_GET_DATASET_NUMVALS(VqId dataset, int& n, VqStatus& status);
void VQ_GET_DATASET_NUMACTIVE(VqId dataset, int& m, VqStatus& status);
// Needed together with the value count to size a vector buffer: 100 values of 3 components take
// 300 floats for one step.
void VQ_GET_DATASET_NUMCOMPONENTS(VqId dataset, int& ncomp, VqStatus& status);
void VQ_GET_DATASET_UNITS(VqId dataset, std::string& units, VqStatus& status);
void VQ_GET_DATASET_TIME_UNITS(VqId dataset, std::string& time_units, VqStatus& status);
void VQ_GET_DATASET_TIMES(VqId dataset, int nt, double* times, VqStatus& status);
void VQ_GET_DATASET_MINS(VqId dataset, int nt, float* mins, VqStatus& status);
void VQ_GET_DATASET_MAXS(VqId dataset, int nt, float* maxs, VqStatus& status);
void VQ_READ_ACTIVITY_TIMESTEP(VqId dataset, int step, int m, std::int32_t* flags, VqStatus& status);
void VQ_READ_ACTIVE_VALS_AT_INDEX(VqId dataset, int index, int first_step, int nsteps, std::int32_t* flags,
                                  VqStatus& status);
void VQ_READ_SCALAR_VALUES_TIMESTEP(VqId dataset, int step, int n, float* values, VqStatus& status);
// Reads along time at one position, where VQ_READ_SCALAR_VALUES_TIMESTEP reads across positions at
// one step. The buffer is therefore sized by nsteps and not by the number of values.
void VQ_READ_SCALAR_VALUES_AT_INDEX(VqId dataset, int index, int first_step, int nsteps, float* values,
                                    VqStatus& status);
void VQ_READ_SCALAR_VALUES_AT_INDICES_FLOAT(VqId dataset, int count, const std::int32_t* indices,
                                            int first_step, int nsteps, float* values, VqStatus& status);
void VQ_READ_VECTOR_VALUES_TIMESTEP(VqId dataset, int step, int n, int ncomp, float* values,
                                    VqStatus& status);
// Needs room for nsteps * ncomp floats: 10 steps of a 2-component vector take 20.
void VQ_READ_VECTOR_VALUES_AT_INDEX(VqId dataset, int index, int first_step, int nsteps, int ncomp,
                                    float* values, VqStatus& status);
void VQ_SCALAR_DATA_LOCATION(VqId dataset, int location, VqStatus& status);
void VQ_VECTOR_2D_DATA_LOCS(VqId dataset, int location_i, int location_j, VqStatus& status);
void VQ_VECTOR_3D_DATA_LOCS(VqId dataset, int location_i, int location_j, int location_k, VqStatus& status);
void VQ_GET_SCALAR_DATA_LOC(VqId dataset, int& location, VqStatus& status);
void VQ_GET_VECTOR_2D_DATA_LOCS(VqId dataset, int& location_i, int& location_j, VqStatus& status);
void VQ_GET_VECTOR_3D_DATA_LOCS(VqId dataset, int& location_i, int& location_j, int& location_k,
                                VqStatus& status);
void VQ_VECTORS_IN_LOCAL_COORDS(VqId dataset, VqStatus& status);
void VQI_CLOSE_OPEN_IDENTIFIERS(VqId file, VqStatus& status);
void VQ_SET_ATTRIBUTE_STRING(VqId group, const std::string& name, const std::string& value, VqStatus& status);
void VQ_GET_LIBRARY_VERSION(float& version, VqStatus& status);
void VQ_DOES_PROP_W_NAME_EXIST(VqId prop_group, const std::string& name, bool& exists, VqStatus& status);
void VQ_SCALAR_DATASET_GROUP_ID(VqId group, VqStatus& status);
void VQ_VECTOR_DATASET_GROUP_ID(VqId group, VqStatus& status);
// present is filled in by the call and says whether a reference time exists; ask this before
// reading one.
void VQ_USE_REFTIME(VqId dataset, bool& present, VqStatus& status);
// local comes back as an int, 0 or 1. Since a failure can also show as 0, status has to be tested
// before 0 is taken to mean no.
void VQ_ARE_VECTORS_IN_LOCAL_COORDS(VqId dataset, int& local, VqStatus& status);
// era is 0 for BC and nonzero for AD, with year counted from 1 in both. Month, day and time ranges
// are not checked, so the caller must pass a real date.
void VQ_CALENDAR_TO_JULIAN(int era, int year, int month, int day, int hour, int minute, int second,
                           double& julian, VqStatus& status);
// era comes back as 0 or 1 and year as a positive number, so both are needed to tell 44 BC from 44
// AD. The time is rounded to whole seconds, so fractions do not survive a round trip.
void VQ_JULIAN_TO_CALENDAR(int& era, int& year, int& month, int& day, int& hour, int& minute, int& second,
                           double julian, VqStatus& status);
// A count of 0 may mean either nothing open or a failed call; status tells them apart.
void VQ_GET_NUM_OPEN_IDENTIFIERS(VqId file, int& count, VqStatus& status);

}  // namespace tqr
