// Settings of the explicit start-up derived from the cards, and the release of the implicit
// solver's work arrays.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Grain diameter (m) of the critical Shields number: the first size class's (also with a spatially
// varying median size, which gives no single size).
float first_class_diameter() {
  const SED_DEF& s = g_sed;
  if (s.diam.allocated() && s.diam(1) > 0.0f) return s.diam(1);
  if (s.sedclass.allocated() && s.sedclass(1).diamchar > 0.0f) return s.sedclass(1).diamchar / 1000.0f;
  if (s.diamconst > 0.0f) return s.diamconst / 1000.0f;
  return 0.0f;
}

}  // namespace

void PRESTART_EXP() {
  EXP_DEF& e = g_exp;
  const FLOW_DEF& f = g_flow;
  SED_DEF& s = g_sed;

  // The relative-wind update runs only in the implicit step's outer iterations.
  const MET_DEF& m = g_met;
  if (m.windlagrangian == 1 && (m.windcurveon || m.windfieldon || m.metstawind))
    DIAG_PRINT_WARNING("The Lagrangian wind reference frame gives explicit runs no wind stress",
                       "  Use WIND_REFERENCE_FRAME EULERIAN for wind forcing with SOLUTION_SCHEME EXP");

  e.expadv = f.advscheme != 0;
  e.extrapwt1 = 1.0f;
  e.exptermon = true;
  e.extrapwt2 = e.extrapcoef;
  if (g_hot.coldstart) {
    e.tstartexp = 0.0f;
    g_time.timehrs = 0.0f;
  }
  if (g_run.couplingmode == 3) e.wavesexp = true;

  e.sedlegacy = e.legwatanabe = e.leglundvant = e.legadeq = false;
  // The cohesive formulation (code 5: "COHES" or COHESIVE_E) runs as a member of the legacy
  // family: its driver, bed change and morphology update act on the cohesive records.
  e.cohesive = e.isedform == 5;
  if ((e.isedform < 1 || e.isedform > 3) && !e.cohesive) return;

  e.sedlegacy = true;
  console_line("isedform = " + fmt::I0(e.isedform));
  console_line("dtsed = " + trim(fmt::list_real(e.dtsed)));
  console_line("dtmorph = " + trim(fmt::list_real(e.dtmorph)));
  // Only the Cartesian driver steps the legacy family.
  if (cells_subdivided(g_geo))
    DIAG_PRINT_WARNING("The legacy sediment formulations run on Cartesian grids only: " +
                           std::string("SED_TRAN_FORMULATION has no effect on this telescoping grid"),
                       "  No sediment is moved and the bed does not change", e.isedformplace);

  // The legacy bed change divides by the solid fraction; the shared porosity stays as given.
  if (!(s.poros < 1.0f))
    DIAG_PRINT_ERROR("Sediment porosity must be below 1 for the legacy sediment formulations",
                     "  SEDIMENT_POROSITY: " + trim(fmt::list_real(s.poros)), e.isedformplace);
  e.porfac = 1.0f / (1.0f - s.poros);

  // Critical Shields number of the grain (Soulsby and Whitehouse).
  const float d = first_class_diameter();
  e.slopecoefd = static_cast<double>(s.slopecoef);
  const float dstar =
      d * std::cbrt((s.rhosed - f.rhow) / f.rhow * f.grav / (f.viscos * f.viscos));
  e.thetacritexp = 0.3f / (1.0f + 1.2f * dstar) + 0.055f * (1.0f - std::exp(-0.02f * dstar));

  std::array<bool, 4>& conc = g_out.concout;
  switch (e.isedform) {
    case 1:
      e.legwatanabe = true;
      conc[1] = conc[2] = conc[3] = false;
      e.twopid = static_cast<double>(2.0f * std::numbers::pi_v<float>);
      e.rhowhalf = static_cast<double>(f.rhow) / 2.0;
      e.rhoweighth = static_cast<double>(f.rhow) / 8.0;
      e.awatfac = static_cast<double>(e.awatanabeexp) / (static_cast<double>(f.rhow) * f.grav);
      break;
    case 3:
      e.legadeq = true;
      conc[2] = false;
      break;
    case 5:
      // Concentration only: the cohesive step fills no capacity and no suspended fraction.
      conc[2] = conc[3] = false;
      e.twopid = static_cast<double>(2.0f * std::numbers::pi_v<float>);
      e.rhowhalf = static_cast<double>(f.rhow) / 2.0;
      e.rhoweighth = static_cast<double>(f.rhow) / 8.0;
      break;
    default:
      e.leglundvant = true;
      conc[1] = conc[2] = conc[3] = false;
      break;
  }

  // Whole multiples of the time step: at least one step per sediment interval, a whole number of
  // sediment intervals per morphology update (0 when the update interval is shorter).
  e.dtsed = std::floor(std::max(e.dtsed, e.dtexp) / e.dtexp) * e.dtexp;
  e.dtmorph = std::floor(std::max(e.dtmorph, e.dtexp) / e.dtsed) * e.dtsed;
}

void ZIMPLICIT_VAR_DEALLOCATE() {
  // Only what no step of an explicit run reads: the pressure, depths, wet flags and pressure
  // correction of the earlier levels stay for the output, statistics and transport that read them.
  FLOW_DEF& f = g_flow;
  for (Array1<float>* a : {&f.u2, &f.v2, &f.spu, &f.spv, &f.sustat, &f.svstat, &f.spuvstat,
                           &f.suppstat, &f.sppstat, &f.anbratio, &f.dcoef, &f.ddcoefx, &f.ddcoefy,
                           &f.uhat, &f.duhatx, &f.duhaty, &f.vhat, &f.dvhatx, &f.dvhaty})
    a->clear();
}

}  // namespace tqr
