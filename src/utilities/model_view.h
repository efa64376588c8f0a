// The model view: the parts of the process modules' state that the lower libraries read (the
// wet flags, face fluxes and coefficients, the skewness switch, the solve
// controls and the clock of the flow record; output settings; the hot-start switch). Each process
// module registers the members of its own record when the program starts; the libraries read them here and so include no process module. The entries point into
// the records, so they follow every reallocation and card; a library hoists what it reads once
// per call, outside its cell loops. Routines that take their arrays as arguments (the polygon
// face unit of derivatives/face_gradient.h among them) read nothing here.
#pragma once

#include <array>
#include <string>

#include "utilities/array.h"

namespace tqr {

struct MODEL_VIEW {
  // Flow (registered by the flow module)
  const Array1<int>* iwet = nullptr;     // wet flag per cell, extent ncellsD
  const Array2<float>* flux = nullptr;   // face fluxes (nfacemax, ncellsD)
  const Array2<float>* acoef = nullptr;  // implicit coefficients (nfacemax, ncellsD)
  const bool* skewcor = nullptr;        // skewness correction of face values
  const float* kwbversion = nullptr;    // pre-processing interface version; -1 when not given
  const int* iter = nullptr;            // outer iteration of the current implicit step
  // Linear-solve controls per equation index (1 pressure correction, 2 u, 3 v, 4 sediment,
  // 5 salinity, 6 temperature), kept in the flow record
  Array1<float>* relaxsolv = nullptr;   // under-relaxation
  Array1<float>* ressolv = nullptr;     // normalised residual, set by each solve
  Array1<int>* maxitsolv = nullptr;     // solver sweeps
  const Array1<int>* maxitsolv0 = nullptr;
  const float* sorconst = nullptr;      // over-relaxation of the SOR sweeps
  // Model clock (flow module)
  float* timehrs = nullptr;
  const float* timesec = nullptr;
  const float* dtime = nullptr;
  const float* ramp = nullptr;
  // Output settings (registered by the output module)
  const std::array<bool, 7>* geooutsw = nullptr;  // (1..6) grid listings
  const bool* writeasciiinput = nullptr;          // export the grid and other inputs as text
  const std::string* outbase = nullptr;           // output folder and case name
  const std::string* tecplotdat = nullptr;
  const std::string* tecplothis = nullptr;
  const int* voqacomp = nullptr;                  // compression level of created datasets
  double* reftime = nullptr;                      // Julian day of the run's start
  std::string* simlabel = nullptr;
  const char* const* outvarnames = nullptr;       // the standard output dataset names
  int noutvarnames = 0;
  // Hot start (registered by the hot-start module)
  const bool* hotout = nullptr;         // a hot-start file is written
};
extern constinit MODEL_VIEW g_view;

inline const Array1<int>& view_iwet() { return *g_view.iwet; }

}  // namespace tqr
