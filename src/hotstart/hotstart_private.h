// Helpers shared by the hot-start readers and writers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "modeldata/voqa_calls.h"
#include "utilities/array.h"

namespace tqr {

// Folder of the ASCII hot-start files, relative to the working folder.
inline const std::string kAsciiHotFolder = "ASCII_HotStart";
// Folder k (1 or 2) of the two that the sets of an ASCII hot-start base (folder and base name,
// "ASCII_HotStart/AutoHotStart") are written into in turn: "<base>_<k>".
std::string hot_ascii_slot(const std::string& base, int k);
// The folder (1 or 2) the next set of a base goes to: the one its super file does not list (nor,
// while the super file lists none, the initial condition).
int hot_ascii_next_slot(const std::string& base);

// Deletes a file when it exists; a file that cannot be deleted is reported as a warning naming
// it. True when no file of that name is left.
bool remove_or_warn(const std::string& file);
// Renames a finished file into place (replacing an earlier one); a failure stops the run.
void rename_or_stop(const std::string& from, const std::string& to);
// Dataset-name labels: "_01" for class 1, " (1)" for layer 1.
std::string class_label(int k);
std::string layer_label(int l);
// Column k of a (cell, k) array into work (cells beyond the array's extent are 0).
void column_of(const Array2<float>& a, int k, Array1<float>& work);
// Column k of a (cell, k) array set from work in cells 1..n (within the array's cell extent);
// the other cells keep their values.
void set_column(Array2<float>& a, int k, const Array1<float>& work, long n);

// Opens dataset `path` of a model-data file read-only, hands it to `use` and closes both; false
// when the file or the dataset cannot be opened.
bool with_dataset(const std::string& file, const std::string& path, const std::function<void(VqId)>& use);
// The last of an open dataset's times (hours); false when it has none or they cannot be read.
bool last_time(VqId dataset, double& last);

// The sediment datasets of a hot-start set, in the order both file forms write them: for each,
// `put` gets the dataset name, the ASCII file label, the values (built in work) and the units.
using HotFieldSink = std::function<void(const std::string& name, const std::string& label,
                                        const Array1<float>& values, const char* units)>;
void sediment_hot_fields(Array1<float>& work, const HotFieldSink& put);

// The state a continued step needs beyond the levels, velocities and fluxes, in both hot-start
// forms: the eddy viscosities (cells and faces, as the last step left them), the running maximum
// water level and the statistics accumulators of the open windows with their sample counts.
// `get` fills the work array (cells 1..ncellsD) for writing; `set` takes the values read.
struct HotExtraField {
  std::string name, label;  // model-data dataset name; ASCII file label
  const char* units;
  std::function<void(Array1<float>& work)> get;
  std::function<void(const Array1<float>& work)> set;
};
// The values a read of field `name` takes, lo to hi, and the rule a stop states; false when the
// field has no range beyond the readers' own.
bool hot_extra_range(const std::string& name, float& lo, float& hi, std::string& rule);
// Stops naming file, dataset and the first of cells 1..n whose value lies outside e's range.
void check_extra_range_ic(const std::string& file, const std::string& dataset, const HotExtraField& e,
                          const Array1<float>& values, long n);
std::vector<HotExtraField> hot_extra_fields();
// The coupling-state subset of hot_extra_fields (the "Wave_" fields of a coupled run; none else).
std::vector<HotExtraField> hot_wave_fields();
// A mesh's hot start counts each element's faces (fluxes and other face values) from the corner
// it names, in Face_Start_Node (`start`, cells in the program's order; null when the file lacks
// it): stops naming `file` unless every element's faces start at that node in this run.
void HOT_CHECK_FACE_START(const std::string& file, const Array1<float>* start);
// Called after every extra field of an initial condition was offered: `found` lists the names
// read. Settles icvisk and icstat and reports statistics that could not be restored.
void hot_extra_fields_done(const std::vector<std::string>& found);
// Puts back the stored state of the dummy cells behind the open faces (their bed too, when the
// initial condition holds it); false when the initial condition did not carry it for the strings
// of this run (they then take their cells' state).
bool hot_restore_open_dummies();
// The ramp start values of the water-level strings, face by face in string order: the boundary
// cell, its level, and the velocity components of the strings that force velocities too (null for
// the others).
struct RampSlot {
  int cell;
  float* level;
  float* u;
  float* v;
};
std::vector<RampSlot> ramp_slots();
// Puts back the ramp start values of the water-level strings when the initial condition was
// written inside the ramp and holds them for the strings of this run; false otherwise.
bool hot_restore_ramp_starts();
// The same for the salinity (heat false) or temperature (heat true) strings: their cells' start
// values, when the initial condition holds them for the record cells of this run.
bool hot_restore_scalar_ramp_starts(bool heat);
// Keeps the state of a continued run as read (velocities, wet flags, face fluxes, kept water),
// for HOT_RESTORE_STEP_STATE.
void hot_keep_written_state();
// The wet flags of the open dummy cells a continued run restored, for the same.
void hot_keep_written_dummies();
// A continued run takes up the clock and the step-size control (the halvings in force, the
// steps since the last change) of the run that wrote its initial condition; the convergence
// verdict and residual follow in HOT_RESTORE_STEP_STATE. Nothing changes for a file without
// them, with another base step or another time. Then the recurring hot-start file written next
// follows the clock (hot_recurring_slot_at).
void hot_restore_clock();
// Sets the recurring hot-start file a run started at `start` (s) writes next. The two files take
// the writes in turn, a single-file write advancing the turn too, so a continued run writes each
// time into the file the uninterrupted run writes it into: the one after the writes due up to its
// start (every multiple of the interval, and the single file's time, at or before it).
void hot_recurring_slot_at(double start);
// True when the initial condition held the water the dry cells keep (read into FLOW_DEF::hheld).
bool hot_held_depth_restored();
// True when the initial condition held the sediment correction factors of every class (read
// into SED_DEF::btk); asking clears it.
bool hot_sed_factors_restored();
// Three time levels: puts the stored level before the last one of the transported quantities
// (sediment, salinity, temperature) into their oldest level, once the start-up has set its
// levels from the restored state. Does nothing in a cold start.
void hot_previous_levels_restore();
// The dataset files an ASCII initial condition's super file lists, found as its reader finds
// them (from the working folder, else beside the super file); empty when it cannot be read.
std::vector<std::string> super_file_members(const std::string& sup);
// Speed and the previous time level of cell i, taken from its restored state.
void hot_start_levels(long i);

// Largest sizes of initial-condition values: far above physical values, far below where the
// flow terms overflow.
inline constexpr float kIcLimitLevel = 1.0e6f;      // m
inline constexpr float kIcLimitPressure = 1.0e8f;   // m2/s2 (level times gravity)
inline constexpr float kIcLimitVelocity = 1.0e4f;   // m/s
inline constexpr float kIcLimitOther = 1.0e30f;  // above the 1e20 start of running minima
// A value read from an initial condition that is not a finite number, or larger in size than
// `limit`, stops the run naming the file, the dataset and the first such cell (cells 1..n of
// values, and of y when given).
void check_finite_ic(const std::string& file, const std::string& dataset, const Array1<float>& values,
                     long n, const Array1<float>* y = nullptr, float limit = kIcLimitOther);
// The bed an initial condition gave, checked as the cards' bed is (the mixing layer thicker than
// 0 over a column that holds anything, each cell's layer fractions adding up to 1 within 1e-3); a
// stop names the file, the dataset,
// the cell and the layer. thick[l] and frac[l] name what was read for layer l (empty: not read).
void check_hot_bed(const std::string& file, const std::vector<std::string>& thick,
                   const std::vector<std::string>& frac);
// Sediment values of an initial condition lie between lo and hi (concentrations, layer thicknesses
// and fractions are not negative; fractions are at most 1): a value outside stops the run naming
// the file, the dataset and the first such cell.
void check_sediment_range(const std::string& file, const std::string& dataset, const Array1<float>& values,
                          float lo, float hi);
// Wet flags of an initial condition are 0 or 1 (taken as whole numbers); a value that is not a
// number or far out of range stops the run naming the file, the dataset and the first such cell.
void check_wet_flags_ic(const std::string& file, const std::string& dataset, const Array1<float>& values, long n);
// The time (hours) of an initial-condition dataset's step must be finite and steppable in single
// precision; otherwise the run stops naming the file and the dataset.
void check_time_ic(const std::string& file, const std::string& dataset, double hours);

// Initial conditions hold face fluxes of active cells only: the flux of each open face seen from
// its dummy cell is set to the active side's, negated.
void mirror_open_face_fluxes();

// Whether an ASCII initial condition's dataset file is one the reader takes (a field of a kind it
// knows, or a hot-start field); others (cell areas, say) are passed over.
bool ascii_ic_member(const std::string& file);

// Time (hours) of the last step of the first dataset the reader takes from an ASCII initial
// condition's super file; false when it holds none. A time no run holds stops the run.
bool sup_start_time(const std::string& sup, float& time);

}  // namespace tqr
