// Debug dump of a diverged step: the current fields, one time step per call, into the debug
// model-data file (group <simlabel>_diag/), and on polygonal grids with ASCII output also into
// ASCII dataset files and a super file of their own. The dump only reads the model's fields.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "io/ascii_solutions.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "output/cell_fill.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

constexpr int kWetCells = 0;  // wet cells only; dry cells get the no-data value
constexpr int kAllCells = 1;  // every active cell
constexpr float kNoData = -999.0f;

// The writers' work fields, cleared before each part of the dump.
OutputScratch& cleared_scratch() {
  OutputScratch& s = g_output_scratch;
  s.fit();
  s.a.fill(0.0f), s.b.fill(0.0f), s.c.fill(0.0f);
  return s;
}

// A field the run has not allocated over the active cells is left out of the dump: the dump
// runs when a step has gone wrong and must not fail on a field of a process that is off.
bool held(const Array1<float>& a) { return a.size() >= g_geo.ncells; }

struct DebugWriter {
  std::string file = rtrim(g_out.diagh5file);
  std::string group = rtrim(g_out.simlabel) + "_diag/";
  void scal(const std::string& name, const Array1<float>& v, const std::string& units,
            int mode) const {
    if (held(v)) WRITESCALH5(file, group, name, v, units, g_time.timehrs, mode, DatasetLayout::grid);
  }
  void vec(const std::string& name, const Array1<float>& x, const Array1<float>& y,
           const std::string& units, int mode) const {
    if (held(x) && held(y)) WRITEVECH5(file, group, name, x, y, units, g_time.timehrs, mode, DatasetLayout::grid);
  }
};

void dump_flow(const DebugWriter& w, OutputScratch& s) {
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  fill_cell_field(s.a, g_geo.ncellsD, [&](long i) { return -g.zb(i); });
  w.scal("Depth_Debug", s.a, "m", kAllCells);
  fill_cell_field(s.b, g_geo.ncellsD, [&](long i) { return static_cast<float>(f.iwet(i)); });
  w.scal("Wet_Debug", s.b, "m", kAllCells);
  w.scal("Total_Depth_Debug", f.h, "m", kAllCells);
  fill_cell_field(s.c, g_geo.ncellsD, [&](long i) { return f.iwet(i) == 1 ? f.p(i) * f.gravinv : kNoData; });
  w.scal("Water_Elevation_Debug", s.c, "m", kWetCells);
  w.vec("Current_Velocity_Debug", f.u, f.v, "m/s", kWetCells);
  w.scal("dux_Debug", f.dux, "m/s", kWetCells);
  w.scal("duy_Debug", f.duy, "m/s", kWetCells);
  w.scal("dvx_Debug", f.dvx, "m/s", kWetCells);
  w.scal("dvy_Debug", f.dvy, "m/s", kWetCells);
  w.scal("Current_Magnitude_Debug", f.uv, "m/s", kWetCells);
  w.scal("Eddy_Viscosity_Debug", f.vis, "m^2/s", kWetCells);
  w.scal("Pressure_Debug", f.p, "m^2/s^2", kAllCells);
  w.scal("dpx_Debug", f.dpx, "m/s^2", kAllCells);
  w.scal("dpy_Debug", f.dpy, "m/s^2", kAllCells);
  w.scal("Pressure_Correction_Debug", f.pp, "m^2/s^2", kAllCells);
  w.scal("dppx_Debug", f.dppx, "m/s^2", kAllCells);
  w.scal("dppy_Debug", f.dppy, "m/s^2", kAllCells);
  w.scal("Vx_Norm_Res", f.rsu, "none", kAllCells);
  w.scal("Vy_Norm_Res", f.rsv, "none", kAllCells);
  w.scal("Pres_Norm_Res", f.rsp, "none", kAllCells);
}

// The sediment fields. The suspended-load adaptation lengths and correction factor have no field
// yet and are left out; so is the D16/D84 choice, as no bed layer is given in that form yet.
void dump_sediment(const DebugWriter& w, OutputScratch& s) {
  const SED_DEF& sd = g_sed;
  w.scal("Concentration_Debug", sd.Ct, "kg/m^3", kWetCells);
  if (sd.sedmodel != 3) w.scal("Capacity_Debug", sd.Ctstar, "kg/m^3", kWetCells);  // EXNER: none
  w.vec("Total_Sediment_Transport_Debug", sd.qtx, sd.qty, "m^2/s", kWetCells);
  w.scal("alphat_Debug", sd.alphat, "", kWetCells);
  const long n = g_geo.ncells;
  if (sd.btk.size() > 0 && sd.btk.extent(1) >= n) {
    fill_cell_field(s.a, n, [&](long i) { return sd.btk(i, 1); });
    w.scal("Beta_t_Debug", s.a, "", kWetCells);
  }
  if (sd.singlesize || !held(sd.d50)) return;
  fill_cell_field(s.b, n, [&](long i) { return sd.d50(i) * 1000.0f; });
  w.scal("D50", s.b, "mm", kAllCells);
  for (int p : {35, 90}) {
    SEDPERCENTILE(p, s.c);
    fill_cell_field(s.b, n, [&](long i) { return s.c(i) * 1000.0f; });
    w.scal(percentile_name(p), s.b, "mm", kAllCells);
  }
}

void dump_waves(const DebugWriter& w, OutputScratch& s) {
  const WAVE_DEF& wv = g_wave;
  w.scal("Wave_Height_Debug", wv.Whgt, "m/s", kWetCells);
  w.scal("Wave_Period_Debug", wv.Wper, "s", kWetCells);
  if (held(wv.Whgt) && held(wv.wunitx) && held(wv.wunity)) {
    fill_cell_field(s.a, g_geo.ncells, [&](long i) { return wv.Whgt(i) * wv.wunitx(i); });
    fill_cell_field(s.b, g_geo.ncells, [&](long i) { return wv.Whgt(i) * wv.wunity(i); });
    w.vec("Wave_Height_Vecs", s.a, s.b, "m", kWetCells);
  }
  w.vec("Wave_Rad_Stress_Debug", wv.wavestrx, wv.wavestry, "none", kWetCells);
  if (held(wv.wavestrx) && held(wv.wavestry)) {
    fill_cell_field(s.c, g_geo.ncells, [&](long i) {
      return std::sqrt(wv.wavestrx(i) * wv.wavestrx(i) + wv.wavestry(i) * wv.wavestry(i));
    });
    w.scal("Wave_Rad_Str_Mag_Debug", s.c, "none", kWetCells);
  }
}

void dump_wind(const DebugWriter& w, OutputScratch& s) {
  const MET_DEF& m = g_met;
  if (m.windcurveon) {
    s.a.fill(m.tauwindconstx);
    s.b.fill(m.tauwindconsty);
    w.vec("Wind_Stress_Debug", s.a, s.b, "none", kWetCells);
  } else if (m.windfieldon) {
    w.vec("Wind_Stress_Debug", m.tauwindx, m.tauwindy, "none", kWetCells);
  }
}

}  // namespace

void WRITE_DEBUG_VOQA() {
  OutputScratch& s = cleared_scratch();
  // A mesh's node means count the cells the flow flags wet at the moment of the dump.
  const NodeMeanCells wet(g_flow.iwet);
  const DebugWriter w;
  dump_flow(w, s);
  if (g_sed.sedtrans) {
    cleared_scratch();
    dump_sediment(w, s);
  }
  if (g_run.waveon) {
    cleared_scratch();
    dump_waves(w, s);
  }
  cleared_scratch();
  dump_wind(w, s);
}

namespace {

// The debug datasets' files: <case>_debug_<label>.dat in the ASCII folder, listed in
// <case>_debug_sol.sup, apart from the solution's files and super file.
std::string debug_prefix() { return ascii_prefix() + "_debug"; }
constexpr const char* kDebugLabels[] = {"pres",     "dpx", "dpy", "pp",  "depth", "totdepth",
                                        "vis",      "vel", "rsu", "rsv", "rsp"};

}  // namespace

std::vector<std::string> debug_ascii_files() {
  std::vector<std::string> files = {debug_prefix() + "_sol.sup"};
  for (const char* l : kDebugLabels) files.push_back(debug_prefix() + "_" + l + ".dat");
  return files;
}

void WRITE_DEBUG_SUP() {
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  OutputScratch& s = cleared_scratch();
  const std::string prefix = debug_prefix();
  // The first dump of a run makes the debug super file, on the solution's scatter points.
  const std::string sup = prefix + "_sol.sup";
  if (!file_exists(sup)) {
    std::ofstream out(native_path(sup), std::ios::trunc);
    out << "SUPER\n" << "SCAT2D    \"" << ascii_prefix() << ".xy\"\n";
    out.close();
    if (!out) DIAG_PRINT_ERROR("Could not write file: ", sup);
  }
  auto scal = [&](const std::string& name, const std::string& label, const Array1<float>& v) {
    if (held(v)) WRITE_SCAL_DAT_FILE(prefix, name, label, v);
  };
  scal("Pressure_Debug", "pres", f.p);
  scal("dpx_Debug", "dpx", f.dpx);
  scal("dpy_Debug", "dpy", f.dpy);
  scal("Pressure_Correction_Debug", "pp", f.pp);
  fill_cell_field(s.a, g_geo.ncellsD, [&](long i) { return -g.zb(i); });
  scal("Depth_Debug", "depth", s.a);
  // A file of its own: sharing the bed depth's file would add the total depth to it as a second
  // step of the same time.
  scal("Total_Depth_Debug", "totdepth", f.h);
  scal("Eddy_Viscosity_Debug", "vis", f.vis);
  if (held(f.u) && held(f.v)) WRITE_VEC_DAT_FILE(prefix, "Current_Velocity_Debug", "vel", f.u, f.v);
  scal("Vx_Norm_Res", "rsu", f.rsu);
  scal("Vy_Norm_Res", "rsv", f.rsv);
  scal("Pres_Norm_Res", "rsp", f.rsp);
}

void WRITE_DEBUG() {
  WRITE_DEBUG_VOQA();
  if (solutions_on_nodes(g_geo) && g_out.asciiout) WRITE_DEBUG_SUP();
}

}  // namespace tqr
