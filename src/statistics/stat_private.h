// Helpers shared by the statistics sources.
#pragma once

#include <string>

#include "statistics/statistics.h"
#include "utilities/array.h"

namespace tqr {

// Completes a group's window: the interval raised to the card time step (waves: only an interval
// not given takes it), then the global window when the group has no end of its own.
void stat_complete_window(STAT_GROUP_TYPE& g, bool waves);

// True while STAT_FINISH closes the windows left open at the end of the run: the groups then take
// no sample and close any window holding samples.
bool stat_finishing();
// Length of the closing window (s): the card window's, or, for a window the run's end cuts short,
// the time from its start to the end of the run.
double stat_window_length(const STAT_GROUP_TYPE& g);

// Window-end factor f = 1/max(count, 1).
float stat_window_factor(const STAT_GROUP_TYPE& g);

// Sizes an accumulator to ncellsD cells filled with v.
void stat_alloc(Array1<float>& a, float v);
// Sets cells 1..ncells of an accumulator to v (parallel, static).
void stat_clear(Array1<float>& a, float v);

// Writers: one scalar or vector statistic of the closing window in the form the output settings
// choose (model-data file, or one text file per statistic).
// Mode 1 maps every active cell; any other mode the cells in force for the wet-only means.
void stat_write_scalar(const std::string& name, const Array1<float>& a, const std::string& units, int mode = 1);
void stat_write_vector(const std::string& name, const Array1<float>& x, const Array1<float>& y,
                       const std::string& units, int mode = 1);
// The window-end message of a group ("Flow", "Sediment", ...); false when nothing is written
// (text form at time 0).
bool stat_write_begin(const std::string& group);
// A window's records go to a copy of the statistics file (model-data output) that takes the
// file's place once all groups are written: a run killed while writing leaves the file as it
// was. The first write of an update starts the copy; STAT_UPDATE ends it.
void stat_file_commit();

}  // namespace tqr
