// Rain and evaporation of the explicit solver: once per hour of model time the next record of
// the RF_FILENAME file (rainfall and evaporation depths of the hour, m, no header) is added to the
// new water level of every active cell at once, diluting (or, under net evaporation,
// concentrating) salinity and the advection-diffusion sediment concentration by the volume ratio.
#include <string>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Next record of the rain file: the first line after those read that holds anything. A file
// without a further record, or a record without two numbers, stops the run naming file and line.
void read_rain_record() {
  EXP_DEF& e = g_exp;
  const std::string file = rtrim(e.rffile);
  std::string line;
  while (true) {
    if (!e.rfin || !std::getline(*e.rfin, line))
      DIAG_PRINT_ERROR("End of rain and evaporation file: " + file,
                       "  Line " + fmt::I0(e.rfline + 1));
    ++e.rfline;
    if (!trim(line).empty()) break;
  }
  ListReader r{std::string_view(line)};
  float rain = 0.0f, evap = 0.0f;
  if (!r.real(rain) || !r.real(evap))
    DIAG_PRINT_ERROR("Problem reading rain and evaporation file: " + file, "  Line " + fmt::I0(e.rfline));
  e.rfrain = rain;
  e.rfevap = evap;
}

}  // namespace

void RAIN_EVAP() {
  EXP_DEF& e = g_exp;
  // A clock of exactly one hour waits one more step.
  if (!(e.rftime > 3600.0f)) return;
  e.rftime = 0.0f;
  ++e.rfcount;
  read_rain_record();

  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const int* iwet = g_flow.iwet.data() - 1;
  const float* dx = g.dx.data() - 1;
  const float* dy = g.dy.data() - 1;
  float* etanew = e.etanew.data() - 1;
  const float wet = e.rfrain - e.rfevap, dry = e.rfrain * e.rffracro;
  // Dry cells lose nothing to evaporation.
  auto amount = [&](int c) { return iwet[c] != 0 ? wet : dry; };
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) etanew[c] += amount(c);

  // A cell that evaporation leaves without water keeps its concentration and volume (warned once):
  // there is nothing to divide by.
  bool empty = false;
  if (g_sal.saltrans && e.salcell.size() >= n) {
    SALCELL_TYPE* rec = e.salcell.data() - 1;
    float* sal = g_sal.sal.data() - 1;
#pragma omp parallel for schedule(static) reduction(|| : empty)
    for (int c = 1; c <= n; ++c) {
      const double vo = rec[c].vol;
      const double vn = vo + static_cast<double>(amount(c) * dx[c] * dy[c]);
      if (!(vn > 0.0)) {
        empty = true;
        continue;
      }
      sal[c] = static_cast<float>(static_cast<double>(static_cast<float>(sal[c] * vo)) / vn);
      rec[c].vol = vn;
    }
  }
  if (e.legadeq && e.sedcell.size() >= n) {
    SEDCELL_TYPE* rec = e.sedcell.data() - 1;
#pragma omp parallel for schedule(static) reduction(|| : empty)
    for (int c = 1; c <= n; ++c) {
      const float vo = rec[c].vol;
      const float vn = vo + amount(c) * dx[c] * dy[c];
      if (!(vn > 0.0f)) {
        empty = true;
        continue;
      }
      rec[c].conc = rec[c].conc * vo / vn;
      rec[c].vol = vn;
    }
  }
  if (empty && !e.rfvolwarned) {
    e.rfvolwarned = true;
    DIAG_PRINT_WARNING("Evaporation left a cell without water",
                       "  Its salinity and sediment concentration are kept until it holds water again");
  }
}

}  // namespace tqr
