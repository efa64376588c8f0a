// Harmonic tidal databases interpolated to points: databases on a triangle mesh (a fort.14 grid
// with harmonic files per mesh node) and global gridded atlases (one grid file per
// constituent). Both run at start-up, on one thread, once per tidal-database boundary string.
//
// Outputs are (point, constituent) arrays, amplitudes in the database's unit (metres for the
// gridded atlases), phases in degrees 0..360, speeds in degrees per hour.
#pragma once

#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// Velocity harmonics of a triangle-mesh database, requested by passing this record.
struct TDB_VEL {
  Array2<float> uamp, uphase, vamp, vphase;
};

// Counts of points and nodes that got no data, for the caller's warning.
struct TDB_GAPS {
  int nouter = 0;    // points inside no database triangle, or with every grid corner missing
  int nunread = 0;   // wanted database nodes that the harmonic file never reached
};

// Triangle-mesh database (names beginning EC2001, EC2015, ENPAC2003, ENPAC2015): reads the grid,
// cuts it to the points' rectangle grown by the largest extent of the elements that meet it,
// writes the cut to "subgrid.grd", reads the harmonics of its nodes and interpolates them to the
// points as vectors. `tcreq` names are normalised in place (and aliases rewritten by the
// separate-files reader). `vel` null: water level only.
void TIDE_ADCIRC(const std::string& tdbname, const std::string& tdbpath, int npts,
                 const Array1<float>& xpts, const Array1<float>& ypts, int ntcreq,
                 Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
                 Array1<float>& tcspeed, Array2<float>& amp, Array2<float>& phase, TDB_VEL* vel,
                 TDB_GAPS* gaps = nullptr);

// Harmonic readers of a triangle-mesh database: the wanted nodes `nodemap(1..nnsub)` (strictly
// increasing) and the requested constituents (0: every file constituent in file order). Rows of
// the outputs follow nodemap, columns tcname. `vel` null: the velocity data are skipped.
// Single file (".tdb"): names compared exactly. Separate files: the extension of the base name
// replaced by "53" (levels) and "54" (velocities); names upper-cased for the comparison.
// `gridnodes` >= 0: the nodes of the database grid; a file saying it holds more stops the run.
void TDB_ADCIRC_READ(const std::string& tdbfile, int nnsub, const Array1<int>& nodemap, int ntcreq,
                     Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
                     Array1<float>& tcspeed, Array2<float>& dbamp, Array2<float>& dbphase,
                     TDB_VEL* dbvel, TDB_GAPS* gaps = nullptr, int gridnodes = -1);
void TDB_ADCIRC_READ_SEPARATE(const std::string& tdbfile, int nnsub, const Array1<int>& nodemap,
                              int ntcreq, Array1<std::string>& tcreq, int& ntc,
                              Array1<std::string>& tcname, Array1<float>& tcspeed,
                              Array2<float>& dbamp, Array2<float>& dbphase, TDB_VEL* dbvel,
                              TDB_GAPS* gaps = nullptr, int gridnodes = -1);

// Amplitude and phase at the points from the three-node weight records (intpidx(0, p) = 3 for a
// point in a triangle; any other count gives 0 and 0): vector sums, phase in 0..360.
void TDB_INTERP_TRI(int npts, const Array2<int>& intpidx, const Array2<float>& intpwgt, int ntc,
                    const Array2<float>& dbamp, const Array2<float>& dbphase, Array2<float>& amp,
                    Array2<float>& phase);

// Gridded atlas (LEPROVOST, FES95, FES2004): the requested constituents or the atlas's default
// list (ntcreq 0), water level only, amplitudes in metres.
void TIDE_FES(const std::string& tdbname, const std::string& tdbpath, int npts,
              const Array1<float>& xpts, const Array1<float>& ypts, int ntcreq,
              const Array1<std::string>& tcreq, int& ntc, Array1<std::string>& tcname,
              Array2<float>& amp, Array2<float>& phase, TDB_GAPS* gaps = nullptr);
// Reads the grid file of each of the ntc constituents and fills column k of amp and phase.
void FES_INTERP(const std::string& tdbpath, const std::string& tdbname, int npts,
                const Array1<float>& xpts, const Array1<float>& ypts, int ntc,
                const Array1<std::string>& tcname, Array2<float>& amp, Array2<float>& phase,
                TDB_GAPS* gaps = nullptr);

// The file as named when it exists; otherwise a file of the same name in another letter case in
// the same folder; otherwise the name unchanged.
std::string tdb_find_file(const std::string& file);

// The files of the named database in its folder that a run reads (those that exist): the grid
// and harmonic files of a triangle-mesh database, the constituent grids of a gridded atlas.
std::vector<std::string> tdb_input_files(const std::string& tdbname, const std::string& tdbpath);

}  // namespace tqr
