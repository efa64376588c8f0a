// Solution output as ASCII dataset files (one file per dataset, listed in the super file of the
// ASCII_Solutions folder), and the Tecplot sequence on its own.
#include <algorithm>
#include <string>
#include <vector>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "io/ascii_solutions.h"
#include "meteorological/met.h"
#include "output/cell_fill.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "output/tecplot.h"
#include "roller/roller.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "temperature/temperature.h"

namespace tqr {

namespace {

// Writes the datasets of one group into <ascii prefix>_<label>.dat at the model time. The prefix
// is composed at the first dataset of the step, so that a step with nothing due allocates nothing.
// A listing writer writes nothing: it collects the file names the datasets would go to, and the
// fields derived for output are not formed (writing() is false).
class AsciiWriter {
 public:
  AsciiWriter() = default;
  // The list is borrowed, not owned, and must outlive the writer. A null pointer here would give a
  // writer that writes files, because the mode is read from the pointer alone.
  explicit AsciiWriter(std::vector<std::string>* list) : list_(list) {}
  // The write_* functions guard the forming of derived fields with this, but call scal and vec
  // unguarded. One set of switches therefore decides both which files are written and which are
  // listed.
  bool writing() const { return list_ == nullptr; }
  // The label makes the file name and the name goes to the dataset inside it: label "eta" gives a
  // file ending in "_eta.dat". When listing, v is never read, so callers may pass a scratch array
  // holding stale values.
  void scal(const std::string& name, const std::string& label, const Array1<float>& v) {
    if (list_) list_->push_back(prefix() + "_" + label + ".dat");
    else WRITE_SCAL_DAT_FILE(prefix(), name, label, v);
  }
  // Both components go into a single file, so a vector adds one name to the list, not two.
  void vec(const std::string& name, const std::string& label, const Array1<float>& x,
           const Array1<float>& y) {
    if (list_) list_->push_back(prefix() + "_" + label + ".dat");
    else WRITE_VEC_DAT_FILE(prefix(), name, label, x, y);
  }

 private:
  std::vector<std::string>* list_ = nullptr;
  std::string prefix_;
  // An empty prefix_ means not composed yet. Later calls on the same writer reuse the stored text.
  const std::string& prefix() {
    if (prefix_.empty()) prefix_ = ascii_prefix();
    return prefix_;
  }
};

void write_wse(AsciiWriter& w) {
  const OUT_DEF& o = g_out;
  FLOW_DEF& f = g_flow;
  OutputScratch& s = g_output_scratch;
  // The dummy cells take their water level from the pressure, which the implicit solver keeps
  // there (the explicit solver keeps no pressure: their levels stay as they are).
  if (w.writing() && f.nfsch == 0 && f.p.size() >= g_geo.ncellsD && f.eta.size() >= g_geo.ncellsD)
    for (long i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) f.eta(i) = f.p(i) * f.gravinv;
  // Written after the loop above so that the dummy cells' new levels are in the file.
  w.scal("Water_Elevation", "eta", f.eta);
  if (o.presresout) w.scal("Pres_Norm_Res", "rsp", f.rsp);
  if (o.presout) w.scal("Pressure", "p", f.p);
  if (o.totdepout) w.scal("Total_Water_Depth", "h", f.h);
  if (o.wsegradout) {
    // The factor that turns pressure into water level also turns its gradient into the level's
    // gradient. The two components need separate scratch arrays because both are formed before
    // either is written.
    if (w.writing()) fill_cell_field(s.a, g_geo.ncellsD, [&](long i) { return f.dpx(i) * f.gravinv; });
    if (w.writing()) fill_cell_field(s.b, g_geo.ncellsD, [&](long i) { return f.dpy(i) * f.gravinv; });
    w.scal("detax", "detax", s.a);
    w.scal("detay", "detay", s.b);
  }
  if (o.presgradout) {
    w.scal("dpx", "dpx", f.dpx);
    w.scal("dpy", "dpy", f.dpy);
  }
  if (o.prescorout) w.scal("Pressure_Correction", "pp", f.pp);
  if (o.prescorgradout) {
    w.scal("dppx", "dppx", f.dppx);
    w.scal("dppy", "dppy", f.dppy);
  }
}

// With the wave mass flux on, f.u and f.v include the wave part us and vs, and the current is the
// difference: u = 0.5 with us = 0.1 is written as 0.4. The scratch arrays are reused from one
// dataset to the next, so each must be written before the next is formed.
void write_vel(AsciiWriter& w) {
  const OUT_DEF& o = g_out;
  const FLOW_DEF& f = g_flow;
  OutputScratch& s = g_output_scratch;
  const bool mf = f.wavemassflux;
  if (mf) {
    if (w.writing()) {
      fill_cell_field(s.a, g_geo.ncellsD, [&](long i) { return f.u(i) - f.us(i); });
      fill_cell_field(s.b, g_geo.ncellsD, [&](long i) { return f.v(i) - f.vs(i); });
    }
    w.vec("Current_Velocity", "vel", s.a, s.b);
    // Offered only with the wave mass flux on. Without it f.u and f.v already go out as the
    // current velocity, and a second file would hold the same values.
    if (o.totvelout) w.vec("Total_Velocity", "totvel", f.u, f.v);
  } else {
    w.vec("Current_Velocity", "vel", f.u, f.v);
  }
  if (o.velgradout) {
    w.scal("dux", "dux", f.dux);
    w.scal("duy", "duy", f.duy);
    w.scal("dvx", "dvx", f.dvx);
    w.scal("dvy", "dvy", f.dvy);
  }
  if (o.velcurvout) {
    // The stencil sums cover the active cells; the dummy entries stay zero.
    if (w.writing()) {
      s.a.fill(0.0f), s.b.fill(0.0f), s.c.fill(0.0f), s.d.fill(0.0f);
      // The gradients of u give its second derivatives in a and b, and the next call does the same
      // for v in c and d. All four arrays stay occupied until the writes below.
      CURVXY(g_der.gow, f.dux, f.duy, s.a, s.b);
      CURVXY(g_der.gow, f.dvx, f.dvy, s.c, s.d);
    }
    w.scal("d2udx2", "d2udx2", s.a);
    w.scal("d2udy2", "d2udy2", s.b);
    w.scal("d2vdx2", "d2vdx2", s.c);
    w.scal("d2vdy2", "d2vdy2", s.d);
  }
  if (o.strmcurvout) {
    if (w.writing()) fill_cell_field(s.a, g_geo.ncellsD, [&](long i) {
      // The curvature is taken along the current without the wave part, matching the velocity
      // written above.
      const float uc = mf ? f.u(i) - f.us(i) : f.u(i);
      const float vc = mf ? f.v(i) - f.vs(i) : f.v(i);
      return STREAMWISE_CURVATURE(uc, vc, f.uv(i), f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
    });
    w.scal("curv", "curv", s.a);
  }
  if (o.velresout) {
    w.scal("Vx_Norm_Res", "rsu", f.rsu);
    w.scal("Vy_Norm_Res", "rsv", f.rsv);
  }
}

void write_sed(AsciiWriter& w) {
  const OUT_DEF& o = g_out;
  const SED_DEF& sd = g_sed;
  // concout is a zero-based std::array whose element 0 is unused, so the indices 1 to 3 match the
  // numbering of the switches.
  if (o.concout[1]) w.scal("Concentration", "Ct", sd.Ct);
  if (o.concout[2] && sd.sedmodel != 3) w.scal("Capacity", "Ctstar", sd.Ctstar);  // EXNER: none
  if (sed_transport_field()) w.vec("Total_Sediment_Transport", "Qt", sd.qtx, sd.qty);
  if (o.concout[3]) w.scal("Fraction_Suspended", "rs", sd.rs);
}

void write_morph(AsciiWriter& w) {
  const GEO_DEF& g = g_geo;
  OutputScratch& s = g_output_scratch;
  // Depth is the bed elevation with its sign turned: a bed at -2.5 is written as 2.5. The same
  // scratch array then takes the bed change, so Depth has to be written first.
  if (w.writing()) fill_cell_field(s.a, g_geo.ncellsD, [&](long i) { return -g.zb(i); });
  w.scal("Depth", "dep", s.a);
  if (g_out.morphout) {
    if (w.writing()) fill_cell_field(s.a, g_geo.ncellsD, [](long i) { return bed_change_since_start(i); });
    w.scal("Morphology_Change", "dzb", s.a);
  }
}

void write_wave(AsciiWriter& w) {
  const OUT_DEF& o = g_out;
  const WAVE_DEF& wv = g_wave;
  const FLOW_DEF& f = g_flow;
  OutputScratch& s = g_output_scratch;
  w.scal("Wave_Height", "Hs", wv.Whgt);
  w.scal("Wave_Period", "Tp", wv.Wper);
  if (w.writing()) {
    // The vector has the wave height as its length and the unit vector as its direction: height 2
    // along (0.6, 0.8) gives (1.2, 1.6).
    fill_cell_field(s.a, g_geo.ncellsD, [&](long i) { return wv.Whgt(i) * wv.wunitx(i); });
    fill_cell_field(s.b, g_geo.ncellsD, [&](long i) { return wv.Whgt(i) * wv.wunity(i); });
  }
  w.vec("Wave_Vector", "wav", s.a, s.b);
  if (o.wavedissout) w.scal("Wave_Dissipation", "wdiss", wv.wavediss);
  if (o.waveradout) w.vec("Wave_Stress", "rad", wv.wavestrx, wv.wavestry);
  if (o.waveorbout) w.scal("Wave_Bot_Orb_Vel", "wOrb", wv.Worb);
  if (o.wavelenout) w.scal("Wave_Length", "wLen", wv.Wlen);
  if (o.wavevelout) w.vec("Wave_Flux_Velocity", "wvel", f.us, f.vs);
  if (o.rolenergyout) {
    if (w.writing()) fill_cell_field(s.c, g_geo.ncellsD, [&](long i) { return wv.rolenergy(i) / 2.0f; });
    w.scal("Roller_Energy", "rolenergy", s.c);
  }
  if (o.rolstressout) {
    // This overwrites the components of the wave vector in a and b, which has been written by
    // then.
    if (w.writing()) INTERP_VEC_WAVFL(g_rol.rolstrxwav, g_rol.rolstrywav, s.a, s.b);
    w.vec("Roller_Stress", "rolstress", s.a, s.b);
  }
  if (o.roldissout) {
    if (w.writing()) INTERP_SCAL_WAVFL(g_rol.roldisswav, s.c);
    w.scal("Roller_Dissipation", "roldiss", s.c);
  }
}

}  // namespace

void WRITE_OUTPUT_SUP(bool& flag) {
  // Comes before any group, since the velocity curvatures and the wind stress use the scratch
  // arrays by index without sizing them here.
  g_output_scratch.fit();
  AsciiWriter w;
  // A group that is off is never checked against its time list. The check may also set the model
  // time to the list time, so it has to come before the group's datasets are written.
  auto due = [](int g) { return g_out.outlist(g).on && CHECK_TIME_LIST(g); };
  if (due(kWSE)) {
    PRINT_OUTPUT_HEADER(flag);
    write_wse(w);
  }
  if (due(kVEL)) {
    PRINT_OUTPUT_HEADER(flag);
    write_vel(w);
  }
  if (due(kEDDY)) {
    PRINT_OUTPUT_HEADER(flag);
    w.scal("Eddy_Viscosity", "vis", g_flow.vis);
  }
  if (due(kSED)) {
    PRINT_OUTPUT_HEADER(flag);
    write_sed(w);
  }
  if (due(kMORPH)) {
    PRINT_OUTPUT_HEADER(flag);
    write_morph(w);
  }
  if (due(kSALT)) w.scal("Salinity", "sal", g_sal.sal);
  if (due(kTEMPERATURE)) w.scal("Temperature", "temp", g_heat.heat);
  if (due(kWAVE)) {
    PRINT_OUTPUT_HEADER(flag);
    write_wave(w);
  }
  if (due(kMET)) {
    const MET_DEF& m = g_met;
    if (m.metstawind || m.windfieldon) {
      PRINT_OUTPUT_HEADER(flag);
      if (m.windformat != 7) w.vec("Wind_Velocity", "wind", m.wndx, m.wndy);  // 7: stress only
      if (g_out.windstressout) {
        // The stress acting on the flow in N/m^2, as in the model-data output.
        OutputScratch& s = g_output_scratch;
        MET_STRESS_NOW(s.a, s.b);
        const float rho = g_flow.rhow;
        // MET_STRESS_NOW gives the stress divided by the water density: 0.0001 times 1000 is
        // written as 0.1 N/m^2.
        for (long i = 1; i <= g_geo.ncells; ++i) s.a(i) *= rho, s.b(i) *= rho;
        w.vec("Wind_Stress", "wndstr", s.a, s.b);
      }
    } else if (m.windcurveon) {
      PRINT_OUTPUT_HEADER(flag);  // a wind curve has no ASCII dataset
    }
  }
}

// Follows the branches of WRITE_OUTPUT_SUP but asks only whether a group is on, not whether it is
// due, since the list covers the whole run. Datasets that WRITE_OUTPUT_SUP writes directly, such
// as eddy viscosity, salinity, temperature and wind, are repeated here by hand, so a change to one
// needs the same change in the other.
std::vector<std::string> ascii_output_files() {
  const OUT_DEF& o = g_out;
  std::vector<std::string> files;
  if (!o.asciiout) return files;
  const std::string b = ascii_prefix();
  // Assigned before the writer starts appending, as a later assignment would discard the collected
  // names.
  files = {b + "_sol.sup", b + ".xy"};
  AsciiWriter w(&files);
  if (o.geooutsw[1]) w.scal("area", "area", g_geo.areap);
  if (o.wsemaxout) w.scal("Maximum_Water_Elevation", "maxeta", g_flow.etamax);
  auto on = [&](int g) { return o.outlist(g).on; };
  if (on(kWSE)) write_wse(w);
  if (on(kVEL)) write_vel(w);
  if (on(kEDDY)) w.scal("Eddy_Viscosity", "vis", g_flow.vis);
  if (on(kSED)) write_sed(w);
  if (on(kMORPH)) write_morph(w);
  if (on(kSALT)) w.scal("Salinity", "sal", g_sal.sal);
  if (on(kTEMPERATURE)) w.scal("Temperature", "temp", g_heat.heat);
  if (on(kWAVE)) write_wave(w);
  if (on(kMET)) {
    const MET_DEF& m = g_met;
    if (m.metstawind || m.windfieldon) {
      if (m.windformat != 7) w.vec("Wind_Velocity", "wind", m.wndx, m.wndy);
      // The unscaled stress fields only fill the argument places here, as a listing writer takes
      // nothing but the label.
      if (o.windstressout) w.vec("Wind_Stress", "wndstr", m.tauwindx, m.tauwindy);
    }
  }
  // A dataset written by two groups is one file.
  std::vector<std::string> unique;
  // Keeps the first occurrence of each name, so the order stays and the super file remains first.
  for (const std::string& f : files)
    if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
  return unique;
}

// Step 0 writes a snapshot, opens the history and adds its first zone, in that order, as the zone
// needs the opened file. Step 6 writes a snapshot only, step 7 nothing, and step 12 a snapshot and
// a zone.
void WRITE_OUTPUT_TECPLOT() {
  const int ntime = g_time.ntime;
  if (ntime % 2 == 0) {
    WRITE_TECPLOT_DAT();
    if (ntime == 0) OPEN_TECPLOT_HIS();
  }
  if (ntime % 12 == 0) WRITE_TECPLOT_HIS();
}

}  // namespace tqr
