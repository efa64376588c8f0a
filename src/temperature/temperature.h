// Temperature transfer: the twin of the salinity module (salinity/salinity.h), with its own
// settings, records and fields; the surface heat exchange belongs here too.
#pragma once

#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// One temperature boundary record: one per open-boundary string, in the order of the salinity
// records.
struct HEAT_DRIVER {
  int nbndcells = 0;
  Array1<int> cells;       // (nbndcells) active cells
  Array1<int> faces;       // (nbndcells) open face of each cell
  int ntimes = 0;          // entries of the series; 0: constant record (heatbnd kept)
  int inc = 1;             // search index into the series, never moves back
  float heatbnd = 0.0f;    // boundary temperature now, deg C
  Array1<float> times;     // (ntimes) hours of model time
  Array1<float> heatcurv;  // (ntimes) deg C
  Array1<float> heatbnd0;  // (nbndcells) temperature of each cell at the start, deg C
  std::string heatfile, heatpath;  // dataset named by a boundary-block curve card
  bool endwarned = false;  // the series has been run past one of its ends (warned once)
  std::string source;      // the series file (and dataset path) the string's values come from
  int ibndstr = 0;         // the string's entry in the boundary module's list of every string
};

struct HEAT_DEF {
  // Settings
  bool heattrans = false;
  std::string transplace;  // the switch card and where it stands: "CALC_... on line n of <file>"
  float tempw = 10.0f;  // constant (initial) water temperature, deg C (also set by the flow cards)
  int icheat = 1;       // initial field: 1 constant, 2 dataset, 3 scattered points
  std::string heaticfile, heaticpath, heatscatfile;
  // Group of the surface heat-exchange series in the parameter file
  std::string heatparpath = "PROPERTIES/Model Params/TemperatureParameters";
  int maxitheat = 30;
  float tolheat = 1.0e-5f;
  float schmidtheat = 1.0f;
  std::vector<std::string> heatcellstr;

  // Fields (extent ncellsD)
  Array1<float> heat, heat1, heat2;  // now, previous level, two levels back (three-level runs)
  Array1<float> dheatx, dheaty;
  Array1<float> suheat;
  Array1<float> heatres;  // per-cell normalised residual of the last temperature solve
  Array1<float> heatsave;  // the field at the start of the step (dry cells restored from it)
  Array1<float> heatchange;  // change of the field solved for in an outer iteration (work space)

  // Surface heat-exchange series of the parameter file (times in hours of model time, air and
  // dew-point temperature deg C, cloud cover as a fraction, solar radiation W/m2), their common
  // length, and their values at the current step
  Array1<float> hfxtimes, hfxair, hfxdew, hfxcloud, hfxsolar;
  int nhfx = 0;
  float airnow = 0.0f, dewnow = 0.0f, cloudnow = 0.0f, solarnow = 0.0f;

  int nheatpts = 0;
  Array2<float> heatpts;  // (nheatpts, 4) as salpts

  int nheatstr = 0;
  Array1<HEAT_DRIVER> heatstr;
};
extern HEAT_DEF g_heat;

void HEAT_DEFAULT();
void HEAT_CARDS(const std::string& card, bool& found);
void HEAT_INIT();
void HEAT_PRINT();
// The implicit temperature step: the salinity step's scheme with the surface heat exchange.
void HEAT_IMP();
void HEAT_STEP_STAT();
// Reads the surface heat-exchange series from the parameter file (group heatparpath); a missing
// series, an empty time list or a series shorter than the times stops the run.
void READ_HEAT_SOLAR_VOQA();
// The series at the current model time: held before the first and after the last time, linear
// between.
void HEATDATAINTERPOL();
// Adds the surface heat exchange of the wet cells to sp (the parts implicit in the temperature)
// and to the fixed source of the temperature equation.
void HEATFLUXSRC();

void HEAT_BND_BLOCK();
void HEATSTR_RESIZE();
void HEAT_BC_INIT();
// A mesh node string (".2dm") reads the series "<mesh>_temp_<iheat + 1>.xys" beside the mesh
// file; every other string's boundary file is read as a model-data file whose string group holds
// the temperature series.
void HEAT_BND_CHK(const std::string& file, const std::string& path, int n, const Array1<int>& cells,
                  const Array1<int>& faces, int& iheat);
void HEAT_LAPLACE();
void COEFFINITHEAT();
void BOUNDINIT_HEAT();
void BNDHEATEVAL();
// Dry cells and the open faces of flux, single water-level and tidal strings in the assembled
// temperature equation.
void BOUND_HEAT();

}  // namespace tqr
