// Per-step solution output: the dispatcher, the progress header and the model-data writer.
#include <cmath>
#include <cstdio>
#include <string>

#include "dredge/dredge.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

void WRITE_OUTPUT() {
  bool headerflag = false;
  if (g_out.tecplotout) WRITE_OUTPUT_TECPLOT();
  if (g_out.voqaout) WRITE_OUTPUT_VOQA(headerflag);
  if (g_out.asciiout) WRITE_OUTPUT_SUP(headerflag);
  if (g_out.obsout) WRITE_OBS_CELL();
  if (g_out.saveptout) WRITE_SAVE_POINT();
}

void PRINT_OUTPUT_HEADER(bool& flag) {
  if (flag) return;
  // The message printer puts one blank before each line.
  const double t = g_time.timesec8;
  const float morfac = g_sed.morfac;
  if (morfac == 1.0f) {
    DIAG_PRINT_MESSAGE(" ", "WRITING GLOBAL OUTPUT - " + rtrim(TIME_SEC2STR(t)));
  } else {
    DIAG_PRINT_MESSAGE(" ", "WRITING GLOBAL OUTPUT -        " + rtrim(TIME_SEC2STR(t)),
                       "- EFFECTIVE MORPHOLOGIC TIME - " +
                           rtrim(TIME_SEC2STR(static_cast<double>(morfac) * t)));
  }
  flag = true;
}

namespace {

constexpr int kWet = 0;  // wet cells only; dry cells get the no-data value
constexpr int kAll = 1;  // every active cell

// Scratch fields for derived quantities, sized once to the grid.
struct Scratch {
  Array1<float> a, b, c;
  void fit() {
    const long n = g_geo.ncellsD;
    if (a.size() != n) a.resize(n, 0.0f), b.resize(n, 0.0f), c.resize(n, 0.0f);
  }
};
Scratch g_scratch;

// Writes one scalar or vector dataset of the current group into its file at the model time.
struct GroupWriter {
  std::string file, group;
  void scal(const std::string& name, const Array1<float>& v, const std::string& units, int mode,
            bool cf = false) const {
    WRITESCALH5(file, group, name, v, units, g_time.timehrs, mode, cf);
  }
  void vec(const std::string& name, const Array1<float>& x, const Array1<float>& y,
           const std::string& units, int mode, bool cf = false) const {
    WRITEVECH5(file, group, name, x, y, units, g_time.timehrs, mode, cf);
  }
};

GroupWriter writer_for(int g) { return {g_out.outlist(g).file, rtrim(g_out.simlabel) + "/"}; }

template <class F>
void fill(Array1<float>& out, F&& f) {
  const long n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) out(i) = f(i);
}

void magnitude(Array1<float>& out, const Array1<float>& x, const Array1<float>& y) {
  fill(out, [&](long i) { return std::sqrt(x(i) * x(i) + y(i) * y(i)); });
}

}  // namespace

std::string class_suffix(int k) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "_%02d", k % 100);
  return buf;
}
std::string percentile_name(int p) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "D%2d", p % 100);
  return buf;
}
std::string layer_suffix(int j) { return " (" + std::to_string(j) + ")"; }

namespace {

void write_wse(bool& flag) {
  const OUT_DEF& o = g_out;
  const FLOW_DEF& f = g_flow;
  Scratch& s = g_scratch;
  PRINT_OUTPUT_HEADER(flag);
  const GroupWriter w = writer_for(kWSE);
  w.scal("Water_Elevation", f.eta, "m", kWet, true);
  if (o.presresout) w.scal("Pres_Norm_Res", f.rsp, "none", kWet);
  if (o.presout) w.scal("Pressure", f.p, "m^2/s^2", kAll, true);
  if (o.totdepout) w.scal("Total_Water_Depth", f.h, "m", kWet, true);
  if (o.wsegradout) {
    if (f.nfsch == 0) {
      fill(s.a, [&](long i) { return f.dpx(i) * f.gravinv; });
      fill(s.b, [&](long i) { return f.dpy(i) * f.gravinv; });
      w.scal("detax", s.a, "none", kWet);
      w.scal("detay", s.b, "none", kWet);
    } else {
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
  if (!g_out.outlist(kMORPH).on && g_dredge.dredgeon) {
    const GroupWriter m = writer_for(kMORPH);
    const GEO_DEF& g = g_geo;
    fill(s.a, [&](long i) { return -g.zb(i); });
    m.scal("Depth", s.a, "m", kAll, true);
    fill(s.a, [&](long i) { return g.zb(i) - g.zb0(i); });
    m.scal("Morphology_Change", s.a, "m", kAll, true);
  }
}

void write_vel(bool& flag) {
  const OUT_DEF& o = g_out;
  const FLOW_DEF& f = g_flow;
  Scratch& s = g_scratch;
  PRINT_OUTPUT_HEADER(flag);
  const GroupWriter w = writer_for(kVEL);
  if (o.velmagout) w.scal("Current_Magnitude", f.uv, "m/s", kWet, true);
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
  if (o.strmcurvout) {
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
  Scratch& s = g_scratch;
  const GroupWriter w = writer_for(kSED);
  if (o.concout[1]) w.scal("Concentration", sd.Ct, "kg/m^3", kWet, true);
  if (o.concfracout) {
    for (int k = 1; k <= sd.nsed; ++k) {
      fill(s.a, [&](long i) { return sd.Ctk(i, k); });
      w.scal("Concentration" + class_suffix(k), s.a, "kg/m^3", kWet, true);
      fill(s.a, [&](long i) { return sd.Ctkstar(i, k); });
      w.scal("Capacity" + class_suffix(k), s.a, "kg/m^3", kWet, true);
    }
  }
  if (o.adapttotout) w.scal("alphat", sd.alphat, "", kWet);
}

void write_morph() {
  const GEO_DEF& g = g_geo;
  Scratch& s = g_scratch;
  const GroupWriter w = writer_for(kMORPH);
  fill(s.a, [&](long i) { return -g.zb(i); });
  w.scal("Depth", s.a, "m", kAll, true);
  if (g_out.morphout) {
    fill(s.a, [&](long i) { return g.zb(i) - g.zb0(i); });
    w.scal("Morphology_Change", s.a, "m", kAll, true);
  }
}

void write_wave() {
  const OUT_DEF& o = g_out;
  const WAVE_DEF& wv = g_wave;
  const FLOW_DEF& f = g_flow;
  Scratch& s = g_scratch;
  const GroupWriter w = writer_for(kWAVE);
  w.scal("Wave_Height", wv.Whgt, "m", kWet, true);
  w.scal("Wave_Period", wv.Wper, "s", kWet, true);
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
}

void write_met(bool& flag) {
  const OUT_DEF& o = g_out;
  const MET_DEF& m = g_met;
  Scratch& s = g_scratch;
  const GroupWriter w = writer_for(kMET);
  if (m.metstawind || m.windfieldon) {
    PRINT_OUTPUT_HEADER(flag);
    if (o.windstressout) w.vec("Wind_Stress", m.tauwindx, m.tauwindy, "N/m^2", kAll, true);
    if (o.windstressmagout) {
      magnitude(s.c, m.tauwindx, m.tauwindy);
      w.scal("Wind_Stress_Magnitude", s.c, "N/m^2", kAll, true);
    }
  } else if (m.windcurveon) {
    PRINT_OUTPUT_HEADER(flag);
  }
  if (o.atmpresout) w.scal("Atm_Pressure", m.pressatm, "Pa", kAll, true);
}

void write_bedcomp() {
  const OUT_DEF& o = g_out;
  const SED_DEF& sd = g_sed;
  Scratch& s = g_scratch;
  const GroupWriter w = writer_for(kBEDCOMP);
  for (int j = 1; j <= sd.nlay; ++j) {
    if (o.thickout) {
      fill(s.a, [&](long i) { return sd.db(i, j); });
      w.scal("Thickness" + layer_suffix(j), s.a, "m", kAll);
    }
    if (o.bedfracout)
      for (int k = 1; k <= sd.nsed; ++k) {
        fill(s.a, [&](long i) { return sd.pbk(j)(i, k); });
        w.scal("Fraction" + class_suffix(k) + layer_suffix(j), s.a, "none", kAll);
      }
  }
}

}  // namespace

void WRITE_OUTPUT_VOQA(bool& flag) {
  g_scratch.fit();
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
  if (due(kFRIC)) {
    if (g_out.bedshearout)
      writer_for(kFRIC).scal("Bed_Shear_Stress_Mean", g_fric.taub, "Pa", kWet);
  }
}

}  // namespace tqr
