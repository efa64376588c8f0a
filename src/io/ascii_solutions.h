// ASCII solution output: the super file, the scatter-point file of the cell centres and the ASCII
// dataset files (the format read by READ_DAT) that hold one field each, one time step per call.
//
// Names are built from a base name (path and case name without extension):
//   super file      base + "_sol.sup"  (base + ".sup" for a hot-start dataset, see below)
//   scatter points  base + ".xy"
//   dataset file    base + "_" + suffix + ".dat"
// There are ncells points (ncellsD in debug mode). On Cartesian and telescoping grids point i is
// active cell i, without any mapping to the full grid; on a mesh point e is the element of id e
// (ASCII_POINT_CELL), dummy cells following in debug mode.
//
// How the output module uses them (ASCII output on): at its initialisation it creates the folder
// "ASCII_Solutions" in the card-file folder, then calls WRITE_SUP_FILE(base) and
// WRITE_XY_FILE(base, casename) with base = flowpath + "ASCII_Solutions/" + casename; at each
// output time it calls WRITE_SCAL_DAT_FILE / WRITE_VEC_DAT_FILE(base, dataset name, suffix, ...)
// with the model time in g_time.timehrs. A call at time 0.0 starts the dataset file afresh, a
// call at any other time adds a step to it, so a restarted run continues its files.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// Identifier of the scatter-point set that ties the dataset files to the ".xy" file.
inline constexpr int ASCII_SCATTER_ID = 17255;

// The cell of point e of the files: on a mesh the cell of element id e, else cell e.
long ASCII_POINT_CELL(long e);
// The point of cell i in the files: on a mesh its element id, else i.
long ASCII_CELL_POINT(long i);

// Creates (or starts afresh) the super file base + "_sol.sup": "SUPER" and the SCAT2D line
// naming base + ".xy".
void WRITE_SUP_FILE(const std::string& base);

// Creates (or starts afresh) the scatter-point file base + ".xy" of the cell centres in world
// coordinates (grid origin and angle applied), listed from the last point down to point 1.
void WRITE_XY_FILE(const std::string& base, const std::string& name);

// Writes one time step (at `time` hours; a new file's header takes the reference time `reftime`)
// of a scalar cell field into base + "_" + suffix + ".dat", creating the file when it is new or
// the time is 0, and entering it in the super file when no line there names it yet. A NaN value
// is written as -999. A file name containing "HotStart" is a hot-start dataset: it always holds
// one step and is entered in base + ".sup". The super file must exist when a dataset file is
// created.
void WRITE_SCAL_DAT_FILE(double reftime, float time, const std::string& base, const std::string& name,
                         const std::string& suffix, const Array1<float>& values);

// The same for a vector field given in the grid's frame; it is written in world axes.
void WRITE_VEC_DAT_FILE(double reftime, float time, const std::string& base, const std::string& name,
                        const std::string& suffix, const Array1<float>& u, const Array1<float>& v);

// Older scalar writer from explicit arguments: `dsetname` is both the dataset file's base and
// its NAME; the file dsetname + "_" + suffix + ".dat" is created when `time` is below 1e-6 (and
// entered in base + "_sol.sup" without a search) and continued otherwise. With status flags
// (one per value) each step carries the flag 1 and the flags before the values.
void KWB_WRITE_DAT_SCAL(const std::string& base, const std::string& suffix,
                        const std::string& dsetname, double reftime, double time, int nvals,
                        int ndnc, const float* values, const int* flags = nullptr);

}  // namespace tqr
