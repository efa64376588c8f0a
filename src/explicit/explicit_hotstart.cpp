// Initial conditions and hot starts of explicit runs.
//
// A run whose card file names an initial condition starts from its water level, its velocities
// (turned into face unit discharges) and the transported fields it holds. The hot-start files of
// an explicit run have the layout of the implicit run's (level, pressure, velocity, wet flags,
// bed, concentrations, salinity, the wave-coupling state of a coupled run) and add the complete
// explicit step state in the group "Explicit_State" below the dataset path: every array and clock
// the next step reads, stored exactly (single values as doubles, which hold them without
// rounding). A run started from such a file continues as the run that wrote it would have.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "dredge/dredge.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "io/voqa_datasets.h"
#include "meteorological/met.h"
#include "modeldata/voqa.h"
#include "output/dataset_writers.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/statistics.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

constexpr const char* kStateGroup = "Explicit_State";

bool ic_levels() { return !g_hot.coldstart && (g_hot.icwse || g_hot.icpres); }

// Reads or writes one named list of values; `v` is sized by the caller from this run's arrays.
struct StateIO {
  bool reading = false;
  bool optional = false;  // the values that follow may be missing from a file (the reader keeps its own)
  virtual ~StateIO() = default;
  virtual void io(const std::string& name, std::vector<double>& v) = 0;
};

template <class T>
void values(StateIO& io, const std::string& name, T* p, long n) {
  if (n <= 0 || p == nullptr) return;
  std::vector<double> v(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<double>(p[i]);
  io.io(name, v);
  if (io.reading)
    for (long i = 0; i < n; ++i) p[i] = static_cast<T>(v[static_cast<size_t>(i)]);
}
template <class A>
void arr(StateIO& io, const std::string& name, A& a) {
  values(io, name, a.data(), a.size());
}
template <class T>
void one(StateIO& io, const std::string& name, T& x) {
  values(io, name, &x, 1);
}
void flag(StateIO& io, const std::string& name, bool& b) {
  int t = b ? 1 : 0;
  one(io, name, t);
  b = t != 0;
}
// One member of every record of a record array.
template <class R, class M>
void member(StateIO& io, const std::string& name, Array1<R>& a, M R::*m) {
  const long n = a.size();
  if (n <= 0) return;
  std::vector<double> v(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<double>(a.data()[i].*m);
  io.io(name, v);
  if (io.reading)
    for (long i = 0; i < n; ++i) a.data()[i].*m = static_cast<M>(v[static_cast<size_t>(i)]);
}

// The explicit transport records and the sediment model state of the explicit sediment step and
// the legacy family, part of state_fields.
void transport_fields(StateIO& io) {
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  // Transport records
  member(io, "salcell_dcoef", e.salcell, &SALCELL_TYPE::dcoef);
  member(io, "salcell_vol", e.salcell, &SALCELL_TYPE::vol);
  member(io, "salcell_fluxx", e.salcell, &SALCELL_TYPE::fluxx);
  member(io, "salcell_fluxy", e.salcell, &SALCELL_TYPE::fluxy);
  member(io, "sedcell_conc", e.sedcell, &SEDCELL_TYPE::conc);
  member(io, "sedcell_concnew", e.sedcell, &SEDCELL_TYPE::concnew);
  member(io, "sedcell_pickup", e.sedcell, &SEDCELL_TYPE::pickup);
  member(io, "sedcell_deposit", e.sedcell, &SEDCELL_TYPE::deposit);
  member(io, "sedcell_vol", e.sedcell, &SEDCELL_TYPE::vol);
  member(io, "sedcell_seddiff", e.sedcell, &SEDCELL_TYPE::seddiff);
  member(io, "sedcell_qmx", e.sedcell, &SEDCELL_TYPE::qmx);
  member(io, "sedcell_qmy", e.sedcell, &SEDCELL_TYPE::qmy);
  member(io, "cohcell_conc", e.cohcell, &COHCELL_TYPE::conc);
  member(io, "cohcell_concnew", e.cohcell, &COHCELL_TYPE::concnew);
  member(io, "cohcell_pickup", e.cohcell, &COHCELL_TYPE::pickup);
  member(io, "cohcell_deposit", e.cohcell, &COHCELL_TYPE::deposit);
  member(io, "cohcell_seddiff", e.cohcell, &COHCELL_TYPE::seddiff);
  member(io, "cohcell_taubcoh", e.cohcell, &COHCELL_TYPE::taubcoh);
  member(io, "cohcell_tauce", e.cohcell, &COHCELL_TYPE::tauce);
  member(io, "cohcell_taucd", e.cohcell, &COHCELL_TYPE::taucd);
  member(io, "cohcell_vol", e.cohcell, &COHCELL_TYPE::vol);
  member(io, "cohcell_qmx", e.cohcell, &COHCELL_TYPE::qmx);
  member(io, "cohcell_qmy", e.cohcell, &COHCELL_TYPE::qmy);
  // Sediment model state of the explicit sediment step and the legacy family
  if (s.sedtrans) {
    for (auto& [name, a] : std::vector<std::pair<const char*, Array1<float>*>>{
             {"sed_zb1", &s.zb1}, {"sed_d50", &s.d50}, {"sed_d90", &s.d90}, {"sed_alphat", &s.alphat},
             {"sed_dzb", &s.dzb}, {"sed_Ct", &s.Ct}, {"sed_Ctstar", &s.Ctstar}, {"sed_qtx", &s.qtx},
             {"sed_qty", &s.qty}, {"sed_rs", &s.rs}})
      arr(io, name, *a);
    for (auto& [name, a] : std::vector<std::pair<const char*, Array2<float>*>>{
             {"sed_Ctk", &s.Ctk}, {"sed_Ctk1", &s.Ctk1}, {"sed_btk", &s.btk}, {"sed_btk1", &s.btk1},
             {"sed_pbk1", &s.pbk1}, {"sed_db", &s.db}, {"sed_db1", &s.db1}, {"sed_Sb", &s.Sb},
             {"sed_CtstarP", &s.CtstarP}, {"sed_Ctkstar", &s.Ctkstar}, {"sed_dzbk", &s.dzbk},
             {"sed_rsk", &s.rsk}, {"sed_qbk", &s.qbk}, {"sed_bsk", &s.bsk}})
      arr(io, name, *a);
    for (long l = 1; l <= s.pbk.size(); ++l) arr(io, "sed_pbk_" + std::to_string(l), s.pbk(l));
  }
}

// Values a file may lack (the reader then keeps its own): what the once-only bed warnings
// remember, so that a continuation warns and counts as the run would; and the statistics windows
// open at the time of the file (samples taken and accumulators), so that statistics can be added
// to a continued run.
void optional_fields(StateIO& io) {
  io.optional = true;
  one(io, "start_film", g_exp.startfilm);
  if (g_sed.sedtrans) {
    std::vector<double> report = SED_REPORT_STATE();
    io.io("sed_report_state", report);
    if (io.reading) SED_REPORT_RESTORE(report);
  }
  static const char* const groups[nstatgroups] = {"flow", "sediment", "salinity", "wave"};
  for (int k = 1; k <= nstatgroups; ++k)
    if (g_stat.statgroup(k).on) one(io, std::string("stat_count_") + groups[k - 1], g_stat.statgroup(k).count);
  STAT_HOT_FIELDS([&io](const std::string& name, Array1<float>& a) { arr(io, "stat_" + name, a); });
  io.optional = false;
}

// Everything the next explicit step reads, in one fixed order.
void state_fields(StateIO& io) {
  EXP_DEF& e = g_exp;
  FLOW_DEF& f = g_flow;
  TIME_DEF& t = g_time;
  SED_DEF& s = g_sed;
  // The double bed exists from the first bed change on: both ends hold it from the start.
  const int n = g_geo.ncells;
  if (s.sedtrans || e.sedlegacy)
    for (Array1<double>* a : {&s.zbd, &s.zbd1})
      if (a->size() != n) {
        a->resize(n, 0.0);
        for (int i = 1; i <= n; ++i) (*a)(i) = g_geo.zb(i);
      }
  // Clocks and counters
  one(io, "timesec8", t.timesec8);
  one(io, "timesec", t.timesec);
  one(io, "timehrs", t.timehrs);
  one(io, "ramp", t.ramp);
  one(io, "ntime", t.ntime);
  one(io, "icycle", e.icycle);
  flag(io, "cyclefirst", e.cyclefirst);
  one(io, "sedclock", e.sedclock);
  one(io, "salclock", e.salclock);
  one(io, "morphclock", e.morphclock);
  one(io, "rftime", e.rftime);
  one(io, "rfstart", e.rfstart);
  one(io, "rfcount", e.rfcount);
  one(io, "rfline", e.rfline);
  one(io, "rfrain", e.rfrain);
  one(io, "rfevap", e.rfevap);
  flag(io, "rfvolwarned", e.rfvolwarned);
  flag(io, "culvolwarned", e.culvolwarned);
  one(io, "modbcidx", e.modbcidx);
  one(io, "dredgetimer", g_dredge.dredgetimer);
  one(io, "balclock", e.balclock);
  for (auto& [name, x] : std::vector<std::pair<const char*, double*>>{
           {"massin", &e.massin}, {"massout", &e.massout}, {"masstot", &e.masstot}, {"massprev", &e.massprev},
           {"momin", &e.momin}, {"momout", &e.momout}, {"momtot", &e.momtot}, {"momprev", &e.momprev},
           {"momfric", &e.momfric}, {"momwind", &e.momwind}, {"mompres", &e.mompres}, {"salin", &e.salin},
           {"salout", &e.salout}, {"saltot", &e.saltot}, {"salprev", &e.salprev}})
    one(io, name, *x);
  values(io, "sedbal", e.sedbal, 6);
  // Flow
  for (auto& [name, a] : std::vector<std::pair<const char*, Array1<float>*>>{
           {"eta", &f.eta}, {"u", &f.u}, {"v", &f.v}, {"uv", &f.uv}, {"h", &f.h}, {"vis", &f.vis},
           {"zb", &g_geo.zb}, {"cfrict", &g_fric.cfrict}, {"uelwc", &g_fric.uelwc}, {"taub", &g_fric.taub},
           {"ustar", &g_fric.ustar}, {"rough", &g_fric.rough}, {"bsfac", &g_fric.bsfac},
           {"tauwindx", &g_met.tauwindx}, {"tauwindy", &g_met.tauwindy}, {"pressatm", &g_met.pressatm},
           {"qx", &e.qx}, {"qy", &e.qy}, {"qxold", &e.qxold}, {"qyold", &e.qyold}, {"etanew", &e.etanew},
           {"uface", &e.uface}, {"vface", &e.vface}, {"momxx", &e.momxx}, {"momyy", &e.momyy},
           {"momxy", &e.momxy}, {"momyx", &e.momyx}, {"momdivx", &e.momdivx}, {"momdivy", &e.momdivy},
           {"ucsed", &e.ucsed}, {"vcsed", &e.vcsed}, {"etascratch", &e.etascratch}, {"culq", &e.culq},
           {"qfx", &e.qfx}, {"qfxold", &e.qfxold}, {"ufx", &e.ufx}, {"qfy", &e.qfy}, {"qfyold", &e.qfyold},
           {"vfy", &e.vfy}, {"momfxy", &e.momfxy}, {"momfyx", &e.momfyx}, {"cfluxx", &e.cfluxx},
           {"cfluxy", &e.cfluxy}, {"salfluxx", &e.salfluxx}, {"salfluxy", &e.salfluxy}, {"sedfx", &e.sedfx},
           {"sedfy", &e.sedfy}, {"seddfx", &e.seddfx}, {"seddfy", &e.seddfy}, {"seddsum", &e.seddsum},
           {"qsx", &e.qsx}, {"qsy", &e.qsy}, {"dzbexp", &e.dzbexp}, {"susfluxx", &e.susfluxx},
           {"susfluxy", &e.susfluxy}, {"sal", &g_sal.sal}})
    arr(io, name, *a);
  arr(io, "iwet", f.iwet);
  // The pressure gradient the flow statistics read (set at the start-up).
  arr(io, "dpx", f.dpx);
  arr(io, "dpy", f.dpy);
  arr(io, "dzbx", g_geo.dzbx);
  arr(io, "dzby", g_geo.dzby);
  arr(io, "zbk", g_geo.zbk);
  arr(io, "momfxx", e.momfxx);
  arr(io, "momfyy", e.momfyy);
  arr(io, "facewetx", e.facewetx);
  arr(io, "facewety", e.facewety);
  for (auto& [name, a] : std::vector<std::pair<const char*, Array1<double>*>>{
           {"filmvol", &e.filmvol}, {"qfsumx", &e.qfsumx}, {"qfsumy", &e.qfsumy}, {"fsalx", &e.fsalx},
           {"fsaly", &e.fsaly}, {"culmass", &e.culmass}})
    arr(io, name, *a);
  // Boundary strings
  for (size_t k = 0; k < e.fluxdir.size(); ++k) {
    one(io, "fluxdir_plagrs_" + std::to_string(k + 1), e.fluxdir[k].plagrs);
    flag(io, "fluxdir_held_" + std::to_string(k + 1), e.fluxdir[k].heldwarned);
  }
  for (auto& [prefix, list] : std::vector<std::pair<const char*, std::vector<WABC_TYPE>*>>{
           {"swabc_", &e.swabc}, {"twabc_", &e.twabc}, {"mwabc_", &e.mwabc}})
    for (size_t k = 0; k < list->size(); ++k) {
      arr(io, prefix + std::to_string(k + 1) + "_qalong", (*list)[k].qalong);
      arr(io, prefix + std::to_string(k + 1) + "_wseinc", (*list)[k].wseinc);
    }
  transport_fields(io);
  arr(io, "sed_zbd", s.zbd);
  arr(io, "sed_zbd1", s.zbd1);
  optional_fields(io);
}

// ---- Writing ----

struct StateWriter : StateIO {
  VqId group = -1;
  bool ok = true;
  void io(const std::string& name, std::vector<double>& v) override {
    if (!ok) return;
    ok = vqOk(vqWritePropertyDouble(group, name, static_cast<int>(v.size()), v.data(), -1));
  }
};

void write_state_group(const std::string& file, const std::string& path) {
  VqId fid = -1, gid = -1, pid = -1;
  bool ok = vqOk(vqOpenFile(file, false, fid));
  ok = ok && vqOk(vqCreateGenericGroup(fid, rtrim(path) + kStateGroup, gid));
  ok = ok && vqOk(vqCreatePropertyGroup(gid, pid));
  if (ok) {
    StateWriter w;
    w.group = pid;
    state_fields(w);
    ok = w.ok;
  }
  if (pid >= 0) vqCloseGroup(pid);
  if (gid >= 0) vqCloseGroup(gid);
  if (fid >= 0) vqCloseFile(fid);
  if (!ok) DIAG_PRINT_ERROR("Could not write hot-start file: " + file, "  The explicit state could not be written");
}

// ---- Reading ----

struct StateReader : StateIO {
  VqId group = -1;
  std::string file, missing, mismatch;
  bool optmissing = false;  // an optional value was not in the file
  StateReader() { reading = true; }
  void io(const std::string& name, std::vector<double>& v) override {
    if (!missing.empty() || !mismatch.empty()) return;
    bool exists = false;
    vqDoesPropWNameExist(group, name, exists);
    if (!exists) {
      if (optional) optmissing = true;
      else missing = name;
      return;
    }
    int n = -1;
    if (!vqOk(vqGetPropertyNumber(group, name, n)) || n != static_cast<int>(v.size())) {
      mismatch = name + " (" + std::to_string(n) + " values, this run has " + std::to_string(v.size()) + ")";
      return;
    }
    if (!vqOk(vqReadPropertyDouble(group, name, n, v.data()))) mismatch = name + " (unreadable)";
  }
};

}  // namespace

void EXP_IC_LEVEL(Array1<float>& eta) {
  if (!ic_levels()) return;
  const FLOW_DEF& f = g_flow;
  // Cells the initial condition leaves dry start at their bed (the film rule then gives them water).
  for (int i = 1; i <= g_geo.ncells; ++i) eta(i) = f.iwet(i) == 1 ? f.p(i) * f.gravinv : g_geo.zb(i);
}

namespace {

// Face unit discharges from the initial condition's velocities: a face between two active cells
// deeper than the drying depth carries the mean velocity times the mean depth; every other face
// starts at rest. `face_lists`: the telescoping layout, whose faces are held in lists (x faces,
// then y faces); the Cartesian layout holds each cell's west and south faces by its number.
void ic_discharges(bool face_lists) {
  if (!ic_levels() || !g_hot.icvel) return;
  EXP_DEF& e = g_exp;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  auto depth = [&](int c) { return f.eta(c) - g.zb(c); };
  auto open = [&](int a, int b) {
    return a >= 1 && a <= n && b >= 1 && b <= n && depth(a) > e.hdryexp && depth(b) > e.hdryexp;
  };
  auto unit = [&](int a, int b, const Array1<float>& vel) {
    return 0.5f * (vel(a) + vel(b)) * 0.5f * (depth(a) + depth(b));
  };
  if (face_lists) {
    for (int k = 1; k <= e.nfacesx; ++k) {
      const int a = e.facecellx(1, k), b = e.facecellx(2, k);
      e.qfx(k) = e.qfxold(k) = e.facebndx(k) == 0 && e.facestrx(k) == 0 && open(a, b) ? unit(a, b, f.u) : 0.0f;
    }
    for (int k = 1; k <= e.nfacesy; ++k) {
      const int a = e.facecelly(1, k), b = e.facecelly(2, k);
      e.qfy(k) = e.qfyold(k) = e.facebndy(k) == 0 && e.facestry(k) == 0 && open(a, b) ? unit(a, b, f.v) : 0.0f;
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const int w = g.cell2cell(4, i), s = g.cell2cell(3, i);
    e.qx(i) = e.qxold(i) = (e.activity(i, 1) & 1) != 0 && open(w, i) ? unit(w, i, f.u) : 0.0f;
    e.qy(i) = e.qyold(i) = (e.activity(i, 2) & 1) != 0 && open(s, i) ? unit(s, i, f.v) : 0.0f;
  }
}

}  // namespace

void EXP_IC_DISCHARGES() { ic_discharges(false); }

void EXP_IC_DISCHARGES_TEL() { ic_discharges(true); }

void EXP_IC_TRANSPORT() {
  if (g_hot.coldstart || g_hot.iceqconc || !g_sed.sedtrans || g_sed.Ctk.extent(1) < g_geo.ncells) return;
  EXP_DEF& e = g_exp;
  const SED_DEF& s = g_sed;
  // The legacy suspended formulations carry one volume concentration per cell.
  const int n = g_geo.ncells;
  if (e.sedlegacy && e.legadeq && e.sedcell.size() >= n)
    for (int i = 1; i <= n; ++i) e.sedcell(i).conc = s.Ctk(i, 1) / s.rhosed;
  if (e.cohesive && e.cohcell.size() >= n)
    for (int i = 1; i <= n; ++i) e.cohcell(i).conc = s.Ctk(i, 1) / s.rhosed;
}

bool EXP_HOT_RESTORE() {
  if (g_hot.coldstart) return false;
  const std::string file = rtrim(g_hot.icfile);
  if (lower(rtrim(FILEEXT(file))) != "h5") return false;
  VqId fid = -1, gid = -1, pid = -1;
  bool found = vqOk(vqOpenFile(file, true, fid));
  found = found && vqOk(vqOpenGroup(fid, rtrim(g_hot.icpath) + kStateGroup, gid));
  found = found && vqOk(vqOpenPropertyGroup(gid, pid));
  StateReader r;
  if (found) {
    r.group = pid;
    r.file = file;
    state_fields(r);
  }
  if (pid >= 0) vqCloseGroup(pid);
  if (gid >= 0) vqCloseGroup(gid);
  if (fid >= 0) vqCloseFile(fid);
  if (!found) return false;
  if (!r.missing.empty() || !r.mismatch.empty())
    DIAG_PRINT_ERROR("The explicit state of the initial condition does not fit this run: " + file,
                     "  " + (r.missing.empty() ? "Dataset " + r.mismatch : "Missing dataset " + r.missing),
                     "  A hot start continues the run that wrote it: the grid, boundaries and processes must match");
  if (r.optmissing) {
    // A file without the statistics accumulators: the open windows start empty here instead of
    // taking part of the file's values.
    for (int k = 1; k <= nstatgroups; ++k) g_stat.statgroup(k).count = 0;
    STAT_HOT_FIELDS([](const std::string& name, Array1<float>& a) {
      a.fill(name == "WSE_Min" || name == "Salinity_Min" ? 1.0e20f : 0.0f);
    });
    DIAG_PRINT_WARNING("Statistics accumulators not found in initial condition: " + file,
                       "  The open statistics windows start at the initial condition time");
  }
  // The rain file continues after the records the earlier run read.
  EXP_DEF& e = g_exp;
  if (e.rfon && e.rfin) {
    std::string line;
    for (int k = 0; k < e.rfline; ++k)
      if (!std::getline(*e.rfin, line))
        DIAG_PRINT_ERROR("End of rain and evaporation file: " + rtrim(e.rffile), "  Line " + std::to_string(k + 1));
  }
  DIAG_PRINT_MESSAGE("Read explicit state: " + rtrim(g_hot.icpath) + kStateGroup);
  return true;
}

void EXP_HOT_WRITE_VOQA(const std::string& file, const std::string& path) {
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const SED_DEF& s = g_sed;
  const EXP_DEF& e = g_exp;
  const float t = g_time.timehrs;
  const std::string target = rtrim(file);
  // Built under a temporary name and renamed when complete, so a run stopped part way leaves no
  // half-written file where a restart reads.
  const std::string tmp = target + ".writing";
  std::error_code ec;
  std::filesystem::remove(native_path(tmp), ec);

  const long nD = g.ncellsD;
  Array1<float> work(nD, 0.0f);
  for (long i = 1; i <= nD; ++i) work(i) = f.eta(i) * f.grav;
  WRITESCALH5(tmp, path, "Water_Pressure", work, "m^2/s^2", t, 1, DatasetLayout::grid);
  WRITESCALH5(tmp, path, "Water_Elevation", f.eta, "m", t, 1, DatasetLayout::grid);
  WRITEVECH5(tmp, path, "Current_Velocity", f.u, f.v, "m/s", t, 1, DatasetLayout::grid);
  for (long i = 1; i <= nD; ++i) work(i) = static_cast<float>(f.iwet(i));
  WRITESCALH5(tmp, path, "Wet", work, "none", t, 1, DatasetLayout::grid);
  if (s.sedtrans) {
    for (long i = 1; i <= nD; ++i) work(i) = -g.zb(i);
    WRITESCALH5(tmp, path, "Depth", work, "m", t, 1, DatasetLayout::grid);
    for (int k = 1; k <= std::max(1, s.nsed); ++k) {
      for (long i = 1; i <= nD; ++i) {
        float c = 0.0f;
        if (e.sedlegacy && e.legadeq && i <= e.sedcell.size()) c = e.sedcell(i).conc * s.rhosed;
        else if (e.cohesive && i <= e.cohcell.size()) c = e.cohcell(i).conc * s.rhosed;
        else if (i <= s.Ctk.extent(1) && k <= s.Ctk.extent(2)) c = s.Ctk(i, k);
        work(i) = c;
      }
      const std::string name = s.nsed <= 1 ? std::string("Concentration")
                                           : "Concentration_" + std::string(k < 10 ? "0" : "") + std::to_string(k);
      WRITESCALH5(tmp, path, name, work, "kg/m^3", t, 1, DatasetLayout::grid);
    }
  }
  if (g_sal.saltrans) WRITESCALH5(tmp, path, "Salinity", g_sal.sal, "ppt", t, 1, DatasetLayout::grid);
  // A coupled run's wave fields and steering clock: the continued run takes them up instead of
  // running the wave model at its start.
  HOT_WRITE_WAVE_VOQA(tmp, path);
  write_state_group(tmp, path);

  std::filesystem::rename(native_path(tmp), native_path(target), ec);
  if (ec) DIAG_PRINT_ERROR("Could not write hot-start file: " + target, "  " + ec.message());
}

}  // namespace tqr
