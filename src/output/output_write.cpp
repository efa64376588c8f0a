// Per-step solution output: the dispatcher, the progress header and the model-data writer.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "derivatives/derivatives.h"
#include "dredge/dredge.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "output/cell_fill.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "roller/roller.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

// One flag serves the whole call: it starts false and is handed to the VOQA and SUP writers, so
// the progress header appears at most once per output step, whichever of them prints it first.
void WRITE_OUTPUT() {
  bool headerflag = false;
  // Held by name so that it lives until the function returns and spans each writer call below; an
  // unnamed temporary would be destroyed at the end of this statement.
  const MeshRecordCells record;
  // The start-time record: no step has set the sediment totals yet.
  if (g_sed.sedtrans && g_time.timesec8 <= static_cast<double>(g_time.stime)) SED_START_TOTALS();
  if (g_out.tecplotout) WRITE_OUTPUT_TECPLOT();
  if (g_out.voqaout) WRITE_OUTPUT_VOQA(headerflag);
  if (g_out.asciiout) WRITE_OUTPUT_SUP(headerflag);
  if (g_out.obsout) WRITE_OBS_CELL();
  if (g_out.saveptout) WRITE_SAVE_POINT();
}

// Prints the progress line on the first call with a given flag and then sets the flag, so each
// writer can call this just before it writes without knowing what ran earlier.
void PRINT_OUTPUT_HEADER(bool& flag) {
  if (flag) return;
  // The message printer puts one blank before each line.
  const double t = g_time.timesec8;
  // The exact comparison is enough because it only chooses the message form: at a factor of 1 the
  // morphologic time equals the model time and a second line would add nothing.
  const float morfac = g_sed.morfac;
  if (morfac == 1.0f) {
    DIAG_PRINT_MESSAGE(" ", "WRITING GLOBAL OUTPUT - " + rtrim(TIME_SEC2STR(t)));
  } else {
    // The effective time is the elapsed time multiplied by the acceleration factor, worked out in
    // double: a factor of 10 at 3600 s is shown as 36000 s.
    DIAG_PRINT_MESSAGE(" ", "WRITING GLOBAL OUTPUT -        " + rtrim(TIME_SEC2STR(t)),
                       "- EFFECTIVE MORPHOLOGIC TIME - " +
                           rtrim(TIME_SEC2STR(static_cast<double>(morfac) * t)));
  }
  flag = true;
}

namespace {

// These two values are passed on to the dataset writers as their mode argument, so they must keep
// agreeing with what those writers expect.
constexpr int kWet = 0;  // wet cells only; dry cells get the no-data value
constexpr int kAll = 1;  // every active cell

// Writes one scalar or vector dataset of the current group into its file at the model time.
struct GroupWriter {
  std::string file, group;
  void scal(const std::string& name, const Array1<float>& v, const std::string& units, int mode,
            bool cf = false) const {
    WRITESCALH5(file, group, name, v, units, g_time.timehrs, mode, cf, DatasetLayout::grid);
  }
  void vec(const std::string& name, const Array1<float>& x, const Array1<float>& y,
           const std::string& units, int mode, bool cf = false) const {
    WRITEVECH5(file, group, name, x, y, units, g_time.timehrs, mode, cf, DatasetLayout::grid);
  }
};

// Bundles the file of output group g with the group path that its datasets share. Trailing blanks
// are cut from the label before the slash is added, as they would otherwise become part of the
// path.
GroupWriter writer_for(int g) { return {g_out.outlist(g).file, rtrim(g_out.simlabel) + "/"}; }

}  // namespace

// Takes the bed change in double where it can, because subtracting two floats loses small changes:
// near a level of 10 m neighbouring floats lie about 0.000001 m apart. If another routine has
// moved zb without zbd, the float copies no longer match and the plain float difference is used.
// The size test must stay ahead of the match test, since it keeps zbd(i) from being read outside
// the array.
float bed_change_since_start(long i) {
  const GEO_DEF& g = g_geo;
  const Array1<double>& zbd = g_sed.zbd;
  // The double bed is the cell's bed while its float copy matches it.
  if (g_sed.sedtrans && i <= zbd.size() && static_cast<float>(zbd(i)) == g.zb(i))
    return static_cast<float>(zbd(i) - static_cast<double>(g.zb0(i)));
  return g.zb(i) - g.zb0(i);
}

namespace {

// The model-data files hold the active cells only.
template <class F>
void fill(Array1<float>& out, F&& f) {
  fill_cell_field(out, g_geo.ncells, std::forward<F>(f));
}

// Length of the vector (x, y) in each cell: components 3 and 4 give 5. Callers pass an output
// array other than x and y.
void magnitude(Array1<float>& out, const Array1<float>& x, const Array1<float>& y) {
  fill(out, [&](long i) { return std::sqrt(x(i) * x(i) + y(i) * y(i)); });
}

// A quantity that only wet cells show (dry cells are written as no data): computed at wet cells,
// 0 elsewhere, so that a dry cell's vanishing depth divides nothing.
template <class F>
void fill_wet(Array1<float>& out, F&& f) {
  // The wet test comes first, so f is not called at all for a dry cell and may divide by depth.
  const Array1<int>& iwet = g_flow.iwet;
  fill(out, [&](long i) { return iwet(i) == 1 ? f(i) : 0.0f; });
}

// A field its owner allocates only for some settings (e.g. the bedform roughness heights of the
// dynamic friction method): written only when it holds the active cells.
bool allocated(const Array1<float>& a) { return a.size() >= g_geo.ncells; }

}  // namespace

// Class 3 gives "_03" and class 120 gives "_120". Readers find the datasets by these names, so the
// format is part of the file layout.
std::string class_suffix(int k) {
  // Two digits at least, as many as the class number needs: no two classes share a name.
  char buf[16];
  std::snprintf(buf, sizeof buf, "_%02d", k);
  return buf;
}
// The width of two pads with a blank, so 16 gives "D16" and 5 gives "D 5". The remainder keeps the
// number within two digits.
std::string percentile_name(int p) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "D%2d", p % 100);
  return buf;
}
// Goes last in a name, after any class suffix: class 3 in layer 2 is written as "Fraction_03 (2)".
std::string layer_suffix(int j) { return " (" + std::to_string(j) + ")"; }

namespace {

// Writes the water level and pressure datasets. The scratch arrays are shared by all the group
// writers and reused from one dataset to the next, so each derived field has to be written before
// its array is filled again.
void write_wse(bool& flag) {
  const OUT_DEF& o = g_out;
  const FLOW_DEF& f = g_flow;
  OutputScratch& s = g_output_scratch;
  PRINT_OUTPUT_HEADER(flag);
  const GroupWriter w = writer_for(kWSE);
  w.scal("Water_Elevation", f.eta, "m", kWet, true);
  if (o.presresout) w.scal("Pres_Norm_Res", f.rsp, "none", kWet);
  if (o.presout) w.scal("Pressure", f.p, "m^2/s^2", kAll, true);
  if (o.totdepout) w.scal("Total_Water_Depth", f.h, "m", kWet, true);
  if (o.wsegradout) {
    if (f.nfsch == 0) {
      // The pressure here is in m^2/s^2, so its gradient times the inverse of gravity is the
      // dimensionless surface slope: 0.00981 m/s^2 becomes about 0.001.
      fill(s.a, [&](long i) { return f.dpx(i) * f.gravinv; });
      fill(s.b, [&](long i) { return f.dpy(i) * f.gravinv; });
      w.scal("detax", s.a, "none", kWet);
      w.scal("detay", s.b, "none", kWet);
    } else {
      // With any other nfsch the surface gradient has fields of its own and is not derived from
      // the pressure gradient.
      w.scal("detax", f.etagradx, "none", kWet);
      w.scal("detay", f.etagrady, "none", kWet);
    }
  }
  if (o.presgradout) {
    w.scal("dpx", f.dpx, "none", kAll);
    w.scal("dpy", f.dpy, "none", kAll);
  }
  if (o.prescorout) w.scal("Pressure_Correction", f.pp, "m^2/s^2", kAll);
  if (o.prescorgradout) {
    w.scal("dppx", f.dppx, "m/s^2", kAll);
    w.scal("dppy", f.dppy, "m/s^2", kAll);
  }
  // With the water balance on, the water the dry cells keep (none in wet cells): with the
  // depths of the wet cells it is the water the balance counts.
  if (f.volbalance && f.nfsch == 0 && f.hheld.size() >= g_geo.ncells) {
    // Wet cells are set to 0 so that water already counted in their depth is not counted a second
    // time.
    fill(s.a, [&](long i) { return f.iwet(i) == 0 ? f.hheld(i) : 0.0f; });
    w.scal("Held_Water_Depth", s.a, "m", kAll);
  }
  if (o.volresout) {
    // The residuals go to s.b because the percentages computed from them fill s.a.
    FLOW_VOLRES(s.b);
    const GEO_DEF& g = g_geo;
    fill_wet(s.a, [&](long i) {
      // The residual is given as a percentage of the water in the cell: 0.5 in a cell of 100 m^2
      // and 2 m depth is 100 * 0.5 / 200 = 0.25. A cell without volume gets 0 instead of a
      // division by zero.
      const float vol = g.areap(i) * f.h(i);
      return vol > 0.0f ? 100.0f * s.b(i) / vol : 0.0f;
    });
    w.scal("Vol_Per_Err", s.a, "", kWet);
  }
  // Dredging changes the bed even when morphology output is off, so the bed datasets are then
  // written at the water level times. The test on the group being off keeps them from being
  // written both here and by write_morph.
  if (!g_out.outlist(kMORPH).on && g_dredge.dredgeon) {
    const GroupWriter m = writer_for(kMORPH);
    const GEO_DEF& g = g_geo;
    // Depth is positive downwards, the negative of the bed level: a bed at -3 m is written as 3 m.
    fill(s.a, [&](long i) { return -g.zb(i); });
    m.scal("Depth", s.a, "m", kAll, true);
    fill(s.a, [&](long i) { return bed_change_since_start(i); });
    m.scal("Morphology_Change", s.a, "m", kAll, true);
  }
}

void write_vel(bool& flag) {
  const OUT_DEF& o = g_out;
  const FLOW_DEF& f = g_flow;
  OutputScratch& s = g_output_scratch;
  PRINT_OUTPUT_HEADER(flag);
  const GroupWriter w = writer_for(kVEL);
  if (o.velmagout) w.scal("Current_Magnitude", f.uv, "m/s", kWet, true);
  // With the wave mass flux on, u and v include the wave flux velocity us and vs, which is taken
  // off to leave the current: 0.5 m/s in total with 0.1 m/s from waves gives 0.4 m/s. Without it
  // the total and the current are the same, so only one vector is written.
  if (f.wavemassflux) {
    fill(s.a, [&](long i) { return f.u(i) - f.us(i); });
    fill(s.b, [&](long i) { return f.v(i) - f.vs(i); });
    w.vec("Current_Velocity", s.a, s.b, "m/s", kWet, true);
    if (o.totvelout) {
      w.vec("Total_Flux_Velocity", f.u, f.v, "m/s", kWet);
      if (o.totvelmagout) {
        magnitude(s.c, f.u, f.v);
        w.scal("Total_Flux_Velocity_Magnitude", s.c, "m/s", kWet);
      }
    }
  } else {
    w.vec("Current_Velocity", f.u, f.v, "m/s", kWet, true);
  }
  if (o.velgradout) {
    w.scal("dux", f.dux, "none", kWet);
    w.scal("duy", f.duy, "none", kWet);
    w.scal("dvx", f.dvx, "none", kWet);
    w.scal("dvy", f.dvy, "none", kWet);
  }
  if (o.velcurvout) {
    // Each call differentiates one pair of velocity gradients into s.a and s.b. The u results must
    // be written before the second call replaces them with those for v.
    CURVXY(g_der.gow, f.dux, f.duy, s.a, s.b);
    w.scal("d2udx2", s.a, "1/m/s", kWet);
    w.scal("d2udy2", s.b, "1/m/s", kWet);
    CURVXY(g_der.gow, f.dvx, f.dvy, s.a, s.b);
    w.scal("d2vdx2", s.a, "1/m/s", kWet);
    w.scal("d2vdy2", s.b, "1/m/s", kWet);
  }
  if (o.strmcurvout) {
    // The curvature uses the same velocity that is written as Current_Velocity, so the wave part
    // is removed here too.
    fill(s.a, [&](long i) {
      const float uc = f.wavemassflux ? f.u(i) - f.us(i) : f.u(i);
      const float vc = f.wavemassflux ? f.v(i) - f.vs(i) : f.v(i);
      return STREAMWISE_CURVATURE(uc, vc, f.uv(i), f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
    });
    w.scal("Streamwise_Curvature", s.a, "1/m", kWet);
  }
  if (o.velresout) {
    w.scal("Vx_Norm_Res", f.rsu, "none", kWet);
    w.scal("Vy_Norm_Res", f.rsv, "none", kWet);
  }
}

void write_sed() {
  const OUT_DEF& o = g_out;
  const SED_DEF& sd = g_sed;
  OutputScratch& s = g_output_scratch;
  const GroupWriter w = writer_for(kSED);
  const bool capacity = sd.sedmodel != 3;  // the EXNER model computes no capacity
  // A legacy explicit formulation without the sediment model fills only some of these fields:
  // a dataset whose field the run does not hold is not written.
  const bool model = sd.sedtrans;
  if (o.concout[1] && allocated(sd.Ct)) w.scal("Concentration", sd.Ct, "kg/m^3", kWet, true);
  if (o.concout[2] && capacity && allocated(sd.Ctstar)) w.scal("Capacity", sd.Ctstar, "kg/m^3", kWet, true);
  // The class arrays are read without an allocation test, so this loop depends on the sediment
  // model being on.
  if (o.concfracout && model) {
    for (int k = 1; k <= sd.nsed; ++k) {
      fill(s.a, [&](long i) { return sd.Ctk(i, k); });
      w.scal("Concentration" + class_suffix(k), s.a, "kg/m^3", kWet, true);
      if (!capacity) continue;
      fill(s.a, [&](long i) { return sd.Ctkstar(i, k); });
      w.scal("Capacity" + class_suffix(k), s.a, "kg/m^3", kWet, true);
    }
  }
  if (allocated(sd.qtx) && allocated(sd.qty))
    w.vec("Total_Sediment_Transport", sd.qtx, sd.qty, "kg/m/s", kWet, true);
  if (o.concout[3] && allocated(sd.rs)) w.scal("Fraction_Suspended", sd.rs, "none", kWet, true);
  if (g_diag.debugmode && allocated(sd.rsct)) w.scal("Conc_Res", sd.rsct, "-", kWet);
  if (o.adapttotout && allocated(sd.alphat)) w.scal("alphat", sd.alphat, "", kWet);
  if (sd.wavesedtrans && model) {
    const WAVE_DEF& wv = g_wave;
    // The transport summed over the size classes stays in s.c, because both vector components
    // below are built from it; neither fill may use s.c as its target.
    fill(s.c, [&](long i) {
      float q = 0.0f;
      for (int k = 1; k <= sd.nsed; ++k) q += sd.Qws(i, k);
      return q;
    });
    w.scal("Wave_Sed_Trans_Onshore", s.c, "m^2/s", kWet);
    // The sum is a size along the wave direction, split by the unit vector: 0.02 m^2/s along (0.6,
    // 0.8) gives 0.012 and 0.016.
    fill(s.a, [&](long i) { return s.c(i) * wv.wunitx(i); });
    fill(s.b, [&](long i) { return s.c(i) * wv.wunity(i); });
    w.vec("Wave_Sed_Trans", s.a, s.b, "m^2/s", kWet);
  }
}

void write_morph() {
  const GEO_DEF& g = g_geo;
  OutputScratch& s = g_output_scratch;
  const GroupWriter w = writer_for(kMORPH);
  fill(s.a, [&](long i) { return -g.zb(i); });
  w.scal("Depth", s.a, "m", kAll, true);
  // The change needs the starting bed, so it is left out when zb0 does not hold the active cells;
  // the depth is written either way.
  if (g_out.morphout && allocated(g.zb0)) {
    fill(s.a, [&](long i) { return bed_change_since_start(i); });
    w.scal("Morphology_Change", s.a, "m", kAll, true);
  }
}

void write_wave() {
  const OUT_DEF& o = g_out;
  const WAVE_DEF& wv = g_wave;
  const FLOW_DEF& f = g_flow;
  OutputScratch& s = g_output_scratch;
  const GroupWriter w = writer_for(kWAVE);
  w.scal("Wave_Height", wv.Whgt, "m", kWet, true);
  w.scal("Wave_Period", wv.Wper, "s", kWet, true);
  // Gives the height as a vector along the wave direction: 2 m along (0.6, 0.8) becomes (1.2,
  // 1.6), whose length is again the height.
  fill(s.a, [&](long i) { return wv.Whgt(i) * wv.wunitx(i); });
  fill(s.b, [&](long i) { return wv.Whgt(i) * wv.wunity(i); });
  w.vec("Wave_Height_Vec", s.a, s.b, "m", kWet, true);
  if (o.wavedissout) w.scal("Wave_Dissipation", wv.wavediss, "none", kWet, true);
  if (o.waveradout) {
    w.vec("Wave_Rad_Str", wv.wavestrx, wv.wavestry, "m^2/s^2", kWet, true);
    magnitude(s.c, wv.wavestrx, wv.wavestry);
    w.scal("Wave_Rad_Str_Mag", s.c, "m^2/s^2", kWet, true);
  }
  if (o.waveorbout) w.scal("Wave_Bot_Orb_Vel", wv.Worb, "m/s", kWet);
  if (o.wavelenout) w.scal("Wave_Length", wv.Wlen, "m", kWet);
  if (o.wavevelout) {
    w.vec("Wave_Flux_Velocity", f.us, f.vs, "m/s", kWet);
    if (o.wavevelmagout) {
      magnitude(s.c, f.us, f.vs);
      w.scal("Wave_Flux_Velocity_Magnitude", s.c, "m/s", kWet);
    }
  }
  if (o.rolenergyout) {
    // The dataset holds half the stored value: 800 in rolenergy is written as 400.
    fill(s.a, [&](long i) { return wv.rolenergy(i) / 2.0f; });
    w.scal("Roller_Energy", s.a, "", kWet);
  }
  if (o.rolstressout) {
    // The roller results are interpolated into the scratch arrays first, as the writer needs
    // values on the cells that the other datasets use.
    INTERP_VEC_WAVFL(g_rol.rolstrxwav, g_rol.rolstrywav, s.a, s.b);
    w.vec("Roller_Stress", s.a, s.b, "m/s", kWet);
  }
  if (o.roldissout) {
    INTERP_SCAL_WAVFL(g_rol.roldisswav, s.a);
    w.scal("Roller_Dissipation", s.a, "", kWet);
  }
}

void write_met(bool& flag) {
  const OUT_DEF& o = g_out;
  const MET_DEF& m = g_met;
  OutputScratch& s = g_output_scratch;
  const GroupWriter w = writer_for(kMET);
  // Either source of per-cell wind counts as cells, and it takes precedence over a wind curve when
  // both are set.
  const bool cells = m.metstawind || m.windfieldon, pres = m.presfieldon || m.prescurveon;
  // With no wind and no pressure there is nothing to write, so the return comes before the header
  // to avoid announcing output that does not follow.
  if (!cells && !m.windcurveon && !pres) return;
  PRINT_OUTPUT_HEADER(flag);
  if (cells) {
    if (m.windformat != 7) {  // a wind-stress file carries no wind velocity
      w.vec("Wind_Velocity", m.wndx, m.wndy, "m/s", kAll, true);
      if (o.windmagout) {
        magnitude(s.c, m.wndx, m.wndy);
        w.scal("Wind_Magnitude", s.c, "m/s", kAll, true);
      }
    }
  } else if (m.windcurveon) {
    // A wind curve gives one wind for the whole grid, so the same pair is copied to every active
    // cell. Its magnitude is written along with it, whatever windmagout says.
    const float wx = m.wndconstx, wy = m.wndconsty;
    const float mag = std::sqrt(wx * wx + wy * wy);
    fill(s.a, [&](long) { return wx; });
    fill(s.b, [&](long) { return wy; });
    fill(s.c, [&](long) { return mag; });
    w.vec("Wind_Velocity", s.a, s.b, "m/s", kAll, true);
    w.scal("Wind_Magnitude", s.c, "m/s", kAll, true);
  }
  if ((cells || m.windcurveon) && (o.windstressout || o.windstressmagout)) {
    // The stress acting on the flow, in N/m^2: the water density times the kinematic stress.
    MET_STRESS_NOW(s.a, s.b);
    const float rho = g_flow.rhow;
    // Scaling in place works because each value depends only on its own cell. Both components are
    // scaled before the magnitude is taken, so that it is in N/m^2 too: at 1025 kg/m^3, 0.0001
    // m^2/s^2 becomes 0.1025 N/m^2.
    fill(s.a, [&](long i) { return rho * s.a(i); });
    fill(s.b, [&](long i) { return rho * s.b(i); });
    if (o.windstressout) w.vec("Wind_Stress", s.a, s.b, "N/m^2", kAll, true);
    if (o.windstressmagout) {
      magnitude(s.c, s.a, s.b);
      w.scal("Wind_Stress_Magnitude", s.c, "N/m^2", kAll, true);
    }
  }
  // A pressure curve is spatially constant: its pressure in every cell and no gradient.
  const bool field = allocated(m.pressatm) && m.presfieldon;
  if (o.atmpresout) {
    if (field) {
      w.scal("Atm_Pressure", m.pressatm, "Pa", kAll, true);
    } else {
      const float p = m.presconst;
      fill(s.c, [&](long) { return p; });
      w.scal("Atm_Pressure", s.c, "Pa", kAll, true);
    }
  }
  if (o.atmpresgradout) {
    // One array of zeros serves both gradient datasets. It may overwrite s.c because the pressure
    // has already been written.
    if (!field) fill(s.c, [](long) { return 0.0f; });
    w.scal("Atm_Pressure_GradX", field ? m.pressgradx : s.c, "Pa/m", kAll);
    w.scal("Atm_Pressure_GradY", field ? m.pressgrady : s.c, "Pa/m", kAll);
  }
}

// Writes grain sizes, then the thickness and class fractions of each bed layer. Sizes are stored
// in metres and written in millimetres, so 0.0002 m appears as 0.2 mm.
void write_bedcomp() {
  const OUT_DEF& o = g_out;
  const SED_DEF& sd = g_sed;
  OutputScratch& s = g_output_scratch;
  const GroupWriter w = writer_for(kBEDCOMP);
  fill(s.a, [&](long i) { return 1000.0f * sd.d50(i); });
  w.scal("D50", s.a, "mm", kAll);
  if (sd.perflag[12]) {  // entry 12 of the percentile list is 90
    fill(s.a, [&](long i) { return 1000.0f * sd.d90(i); });
    w.scal("D90", s.a, "mm", kAll);
  }
  for (int k = 1; k <= 13; ++k) {
    const int p = sd.percentiles[k];
    // D50 and D90 come from stored fields above, so they are skipped here to avoid a second
    // dataset of the same name. The others are computed on request, only for the percentiles that
    // are flagged.
    if (p == 50 || p == 90 || !sd.perflag[k]) continue;
    SEDPERCENTILE(p, s.b);
    fill(s.a, [&](long i) { return 1000.0f * s.b(i); });
    w.scal(percentile_name(p), s.a, "mm", kAll);
  }
  for (int j = 1; j <= sd.nlay; ++j) {
    if (o.thickout) {
      fill(s.a, [&](long i) { return sd.db(i, j); });
      w.scal("Thickness" + layer_suffix(j), s.a, "m", kAll);
    }
    if (o.bedfracout)
      for (int k = 1; k <= sd.nsed; ++k) {
        // The fractions are held as one array per layer, indexed by cell and class, so the layer
        // is selected first.
        fill(s.a, [&](long i) { return sd.pbk(j)(i, k); });
        w.scal("Fraction" + class_suffix(k) + layer_suffix(j), s.a, "none", kAll);
      }
  }
}

void write_fric() {
  const OUT_DEF& o = g_out;
  const FRIC_DEF& fr = g_fric;
  const FLOW_DEF& f = g_flow;
  OutputScratch& s = g_output_scratch;
  const GroupWriter w = writer_for(kFRIC);
  if (o.bedshearout) w.scal("Bed_Shear_Stress_Mean", fr.taub, "Pa", kWet);
  if (o.normapproughout) {
    // Evaluated at wet cells only; dry cells get 0 without calling the friction function.
    fill_wet(s.a, [&](long i) { return FRIC_NORMAPPROUGH(fr.uelwc(i), f.uv(i), fr.cfrict(i)); });
    w.scal("Norm_App_Rough", s.a, "-", kWet);
  }
  if (o.normroughout) {
    // The depth is tested as well as the wet flag, so a wet cell with zero depth gives 0.
    // Otherwise a roughness of 0.001 m at 2 m depth gives 0.0005.
    fill_wet(s.a, [&](long i) { return f.h(i) > 0.0f ? fr.rough(i) / f.h(i) : 0.0f; });
    w.scal("Norm_Rough", s.a, "-", kWet);
  }
  if (o.roughout) {
    // Converts a roughness length to a roughness height by the usual factor of 30: 0.001 m becomes
    // 0.03 m. Norm_Rough above uses the unconverted length.
    fill(s.a, [&](long i) { return 30.0f * fr.rough(i); });
    w.scal("Roughness_Height_Total", s.a, "-", kWet);
  }
  // The table holds references, so no field is copied, and fields that the friction method left
  // unallocated can be listed too: the loop tests their size before writing.
  const struct {
    bool on;
    const char* name;
    const Array1<float>& field;
  } heights[] = {{o.ripproughout, "Roughness_Height_Ripple", fr.ksripple},
                 {o.megaroughout, "Roughness_Height_Megaripple", fr.ksmegaripple},
                 {o.duneroughout, "Roughness_Height_Dune", fr.ksdune},
                 {o.grainroughout, "Roughness_Height_Grain", fr.ksgrain},
                 {o.transroughout, "Roughness_Height_Transport_Current", fr.kstransport}};
  for (const auto& r : heights)
    if (r.on && allocated(r.field)) w.scal(r.name, r.field, "-", kWet);
  if (o.manningout && allocated(fr.coefman)) w.scal("Mannings_Coefficient", fr.coefman, "-", kWet);
}

}  // namespace

// Writes every VOQA group that is switched on and due at this time. The scratch arrays are sized
// first, because the group writers fill them without checking.
void WRITE_OUTPUT_VOQA(bool& flag) {
  g_output_scratch.fit();
  // The switch is tested first, so the time list is consulted only for groups that are on.
  auto due = [](int g) { return g_out.outlist(g).on && CHECK_TIME_LIST(g); };
  if (due(kWSE)) write_wse(flag);
  if (due(kVEL)) write_vel(flag);
  if (due(kEDDY)) {
    PRINT_OUTPUT_HEADER(flag);
    writer_for(kEDDY).scal("Eddy_Viscosity", g_flow.vis, "m^2/s", kWet, true);
  }
  if (due(kSED)) {
    PRINT_OUTPUT_HEADER(flag);
    write_sed();
  }
  if (due(kMORPH)) {
    PRINT_OUTPUT_HEADER(flag);
    write_morph();
  }
  if (due(kSALT)) writer_for(kSALT).scal("Salinity", g_sal.sal, "ppt", kWet, true);
  if (due(kTEMPERATURE)) writer_for(kTEMPERATURE).scal("Temperature", g_heat.heat, "c", kWet, true);
  if (due(kWAVE)) {
    PRINT_OUTPUT_HEADER(flag);
    write_wave();
  }
  if (due(kMET)) write_met(flag);
  if (due(kBEDCOMP)) write_bedcomp();
  if (due(kFRIC)) write_fric();
}

}  // namespace tqr
