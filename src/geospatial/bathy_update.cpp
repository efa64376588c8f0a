// Bathymetry update series.
//
// A series is a model-data dataset of depths with several time steps, times in seconds; its
// first record is tied to model time 0. Two records are held at a time and read again only when
// the model time leaves their bracket.
#include <algorithm>
#include <cfloat>
#include <string>

#include "geospatial/bnd_geometry.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

constexpr float kMissingTime = -999.0f;  // what the reader returns for a missing time stamp

// Reads record `step` of the series into `values` and its time (hours, as stored / 3600) into
// `hours`. True on success, false at the end of the series (no such record). Any other outcome
// (the dataset cannot be opened, the time stamp is missing) stops the run: the series would
// otherwise be stepped through with made-up times.
bool read_record(int step, Array1<float>& values, float& hours) {
  const GEO_DEF& g = g_geo;
  float t = 0.0f;
  int status = 0;
  READSCALSTEPH5(g.bathyupdfile, g.bathyupdpath, step, t, values, status, DatasetLayout::grid);
  if (status == 3) return false;
  if (status != 0 || t == kMissingTime)
    DIAG_PRINT_ERROR("Problem reading bathymetry update dataset", "  File: " + g.bathyupdfile,
                     "  Path: " + g.bathyupdpath, "  Time step: " + fmt::I0(step));
  hours = t / 3600.0f;
  return true;
}

}  // namespace

void GEO_INIT_BATHYDATA(float timehrs, float ramp) {
  GEO_DEF& g = g_geo;
  const long nD = g.ncellsD;
  if (g.zb0.size() != nD) g.zb0.resize(nD);
  g.zb0 = g.zb;
  g.bathy1.resize(nD);
  for (long i = 1; i <= nD; ++i) g.bathy1(i) = -g.zb(i);  // dummy cells keep their own depths
  g.bathy2 = g.bathy1;
  g.bathystep = 1;
  float t = 0.0f;
  if (!read_record(1, g.bathy1, t))
    DIAG_PRINT_ERROR("Problem reading bathymetry update dataset", "  File: " + g.bathyupdfile,
                     "  Path: " + g.bathyupdpath, "  The dataset has no time steps");
  g.bathytref = t;
  g.bathyt1 = g.bathyt2 = 0.0f;
  g.bathytend = FLT_MAX;
  g.bathy2 = g.bathy1;
  GEO_BATHY_UPDATE(g.zb, -1, timehrs, ramp);
}

void GEO_BATHY_UPDATE(Array1<float>& field, int sign, float timehrs, float ramp) {
  GEO_DEF& g = g_geo;
  const float now = timehrs;

  // Back while the time lies before the earlier record; a missing earlier record holds the
  // earliest one in both places.
  while (now < g.bathyt1) {
    --g.bathystep;
    g.bathyt2 = g.bathyt1;
    g.bathy2 = g.bathy1;
    float t = 0.0f;
    if (!read_record(g.bathystep - 1, g.bathy1, t)) break;
    g.bathyt1 = t - g.bathytref;
  }
  // Forward while the time has reached the later record, until the series ends.
  while (now >= g.bathyt2 && g.bathyt2 < g.bathytend) {
    ++g.bathystep;
    g.bathyt1 = g.bathyt2;
    g.bathy1 = g.bathy2;
    float t = 0.0f;
    if (!read_record(g.bathystep, g.bathy2, t)) {
      g.bathytend = g.bathyt2;
      break;
    }
    g.bathyt2 = t - g.bathytref;
  }

  // Equal record times hold equal records: take the earlier.
  const float w = g.bathyt2 > g.bathyt1
                      ? std::clamp((now - g.bathyt1) / (g.bathyt2 - g.bathyt1), 0.0f, 1.0f)
                      : 0.0f;
  const float s = static_cast<float>(sign);
  const int ncells = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i)
    field(i) = s * ramp * ((1.0f - w) * g.bathy1(i) + w * g.bathy2(i)) - s * (1.0f - ramp) * g.zb0(i);

  // Dummy cells behind open boundary faces carry their boundary cell's value.
  const OPEN_STRINGS open = open_strings();
  for (int b = 1; b <= open.nbndstr; ++b) {
    const BND_TYPE& str = open.bnd_str(b);
    for (int n = 1; n <= str.nbndcells; ++n) {
      const int c = str.cells(n);
      field(g.cell2cell(str.faces(n), c)) = field(c);
    }
  }
}

}  // namespace tqr
