// Hot start of a coupled run: the coupling state that the steps after a restart read, offered to
// the hot-start files piece by piece and put back by the coupled start-up, so that a continued run
// goes on from the wave fields of the uninterrupted run instead of a new wave run.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "roller/roller.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

constexpr const char* kClock = "Steering_State";
// Clock values: a marker, steercycle, wavetime1, wavetime2, tideflow, tidewave, the wave grid's
// counts, the flow grid's cell count with dummies, and the model time written.
constexpr size_t kClockValues = 10;

bool coupled() { return g_run.couplingmode == 3 && !g_wave.wavesconst; }
bool bed_changes() { return g_sed.sedtrans || g_geo.bathyupdate; }

std::vector<float> of_cells(const Array1<float>& a) {
  const long n = g_geo.ncellsD;
  std::vector<float> v(static_cast<size_t>(n), 0.0f);
  for (long i = 1; i <= n && i <= a.size(); ++i) v[static_cast<size_t>(i - 1)] = a(i);
  return v;
}

// The first niwav x njwav points of a wave-grid field, i fastest.
std::vector<float> of_grid(const Array2<float>& a) {
  const STEER_DEF& s = g_steer;
  std::vector<float> v;
  v.reserve(static_cast<size_t>(s.niwav) * static_cast<size_t>(s.njwav));
  for (long j = 1; j <= s.njwav; ++j)
    for (long i = 1; i <= s.niwav; ++i)
      v.push_back(i <= a.extent(1) && j <= a.extent(2) ? a(i, j) : 0.0f);
  return v;
}

struct CellField {
  const char* name;
  Array1<float>* a;
};
// The present fields as the last step left them (depth-limited,
// with the orbital velocities and wavelength), which the start-up's friction and sediment read.
std::vector<CellField> cell_fields() {
  WAVE_DEF& w = g_wave;
  return {{"Height", &w.Whgt},          {"Period", &w.Wper},          {"Length", &w.Wlen},
          {"Forcing_X", &w.wavestrx},   {"Forcing_Y", &w.wavestry},   {"Unit_X", &w.wunitx},
          {"Unit_Y", &w.wunity},        {"Angle", &w.waveangle},      {"Dissipation", &w.wavediss},
          {"Orbital", &w.Worb},         {"Orbital_Rep", &w.Worbrep},  {"Roller", &w.rolenergy},
          {"Height_1", &w.Whgt1},       {"Period_1", &w.Wper1},       {"Unit_X_1", &w.wunitx1},
          {"Unit_Y_1", &w.wunity1},     {"Forcing_X_1", &w.wavestrx1}, {"Forcing_Y_1", &w.wavestry1},
          {"Dissipation_1", &w.wavediss1}, {"Height_2", &w.Whgt2},    {"Period_2", &w.Wper2},
          {"Unit_X_2", &w.wunitx2},     {"Unit_Y_2", &w.wunity2},     {"Forcing_X_2", &w.wavestrx2},
          {"Forcing_Y_2", &w.wavestry2}, {"Dissipation_2", &w.wavediss2}};
}

// Wave-grid fields the next cycles read: the level and current of the last cycle (points that
// receive no flow value keep them) and the roller's energy and dissipation (start of its next
// solve; points outside the active roller keep their dissipation).
struct GridField {
  const char* name;
  Array2<float>* a;
};
std::vector<GridField> grid_fields() {
  STEER_DEF& s = g_steer;
  std::vector<GridField> out = {{"Grid_Level", &s.etawav}, {"Grid_Current_U", &s.uwav}, {"Grid_Current_V", &s.vwav}};
  // The wave model's own depths: the flow replaces them only where it covers the point.
  if (bed_changes()) out.push_back({"Grid_Depth", &g_wm.wmdep});
  if (g_rol.rolflag) {
    out.push_back({"Roller_Energy", &g_rol.rolenergywav});
    out.push_back({"Roller_Dissipation", &g_rol.roldisswav});
  }
  return out;
}

// Values of a piece read in full: every chunk that `count` values need was found.
const std::vector<float>* piece(const std::string& name, size_t count, long chunk) {
  const STEER_DEF& s = g_steer;
  const auto v = s.hotread.find(name);
  const auto f = s.hotfound.find(name);
  if (v == s.hotread.end() || f == s.hotfound.end() || chunk <= 0 || v->second.size() < count) return nullptr;
  const size_t chunks = (count + static_cast<size_t>(chunk) - 1) / static_cast<size_t>(chunk);
  if (f->second.size() < chunks) return nullptr;
  for (size_t m = 0; m < chunks; ++m)
    if (!f->second[m]) return nullptr;
  return &v->second;
}

long chunk_size() { return g_geo.ncells; }

}  // namespace

std::vector<WaveHotPiece> WAVE_HOT_PIECES() {
  std::vector<WaveHotPiece> out;
  if (!coupled()) return out;
  out.push_back({kClock, false, [] {
                   const STEER_DEF& s = g_steer;
                   const WAVE_DEF& w = g_wave;
                   return std::vector<float>{1.0f,
                                             static_cast<float>(s.steercycle),
                                             w.wavetime1,
                                             w.wavetime2,
                                             s.tideflow,
                                             s.tidewave,
                                             static_cast<float>(s.niwav),
                                             static_cast<float>(s.njwav),
                                             static_cast<float>(g_geo.ncellsD),
                                             g_time.timesec};
                 }});
  for (const CellField& c : cell_fields()) {
    Array1<float>* a = c.a;
    out.push_back({c.name, false, [a] { return of_cells(*a); }});
  }
  out.push_back({"Wet_Since_Run", false, [] {
                   const Array1<int>& a = g_wave.wetsteer;
                   std::vector<float> v(static_cast<size_t>(g_geo.ncellsD), 0.0f);
                   for (long i = 1; i <= g_geo.ncellsD && i <= a.size(); ++i) v[static_cast<size_t>(i - 1)] = static_cast<float>(a(i));
                   return v;
                 }});
  // The wave mass flux of the last step: the next cycle hands the flow current without it.
  if (g_flow.wavemassflux) {
    out.push_back({"Mass_Flux_U", false, [] { return of_cells(g_flow.us); }});
    out.push_back({"Mass_Flux_V", false, [] { return of_cells(g_flow.vs); }});
  }
  for (const GridField& g : grid_fields()) {
    Array2<float>* a = g.a;
    out.push_back({g.name, true, [a] { return of_grid(*a); }});
  }
  return out;
}

void WAVE_HOT_READ(const std::string& name, int m, long chunk, const Array1<float>& values) {
  STEER_DEF& s = g_steer;
  if (m < 1 || chunk <= 0) return;
  std::vector<float>& v = s.hotread[name];
  std::vector<bool>& f = s.hotfound[name];
  const size_t end = static_cast<size_t>(m) * static_cast<size_t>(chunk);
  if (v.size() < end) v.resize(end, 0.0f);
  if (f.size() < static_cast<size_t>(m)) f.resize(static_cast<size_t>(m), false);
  for (long i = 1; i <= chunk && i <= values.size(); ++i)
    v[static_cast<size_t>(m - 1) * static_cast<size_t>(chunk) + static_cast<size_t>(i - 1)] = values(i);
  f[static_cast<size_t>(m - 1)] = true;
}

bool wave_hot_clock(float time, int& steercycle) {
  const std::vector<float>* c = piece(kClock, kClockValues, chunk_size());
  if (!c || (*c)[0] != 1.0f || (*c)[1] < 1.0f || (*c)[1] > 1.0e7f) return false;
  if (static_cast<long>((*c)[8]) != g_geo.ncellsD || !(std::fabs((*c)[9] - time) <= 1.0f)) return false;
  steercycle = static_cast<int>((*c)[1]);
  return true;
}

bool wave_hot_restore() {
  STEER_DEF& s = g_steer;
  WAVE_DEF& w = g_wave;
  const long chunk = chunk_size(), nD = g_geo.ncellsD;
  const std::vector<float>* c = piece(kClock, kClockValues, chunk);
  if (!c || static_cast<long>((*c)[6]) != s.niwav || static_cast<long>((*c)[7]) != s.njwav) return false;
  const size_t ncell = static_cast<size_t>(nD);
  const size_t ngrid = static_cast<size_t>(s.niwav) * static_cast<size_t>(s.njwav);
  // Every piece first: a missing one leaves the run as it was.
  for (const WaveHotPiece& p : WAVE_HOT_PIECES())
    if (!piece(p.name, p.wavegrid ? ngrid : p.name == kClock ? kClockValues : ncell, chunk)) return false;
  for (const CellField& f : cell_fields()) {
    const std::vector<float>& v = *piece(f.name, ncell, chunk);
    f.a->resize(nD, 0.0f);
    for (long i = 1; i <= nD; ++i) (*f.a)(i) = v[static_cast<size_t>(i - 1)];
  }
  const std::vector<float>& wet = *piece("Wet_Since_Run", ncell, chunk);
  w.wetsteer.resize(nD, 0);
  for (long i = 1; i <= nD; ++i) w.wetsteer(i) = wet[static_cast<size_t>(i - 1)] != 0.0f ? 1 : 0;
  FLOW_DEF& fl = g_flow;
  if (fl.wavemassflux && fl.us.size() >= nD && fl.vs.size() >= nD) {
    const std::vector<float>&u = *piece("Mass_Flux_U", ncell, chunk), &v = *piece("Mass_Flux_V", ncell, chunk);
    for (long i = 1; i <= nD; ++i) {
      fl.us(i) = u[static_cast<size_t>(i - 1)];
      fl.vs(i) = v[static_cast<size_t>(i - 1)];
    }
  }
  for (const GridField& g : grid_fields()) {
    const std::vector<float>& v = *piece(g.name, ngrid, chunk);
    Array2<float>& a = *g.a;
    if (a.extent(1) < s.niwav || a.extent(2) < s.njwav) a.resize(s.niwav, s.njwav, 0.0f);
    size_t k = 0;
    for (long j = 1; j <= s.njwav; ++j)
      for (long i = 1; i <= s.niwav; ++i) a(i, j) = v[k++];
  }
  s.steercycle = static_cast<int>((*c)[1]);
  w.wavetime1 = (*c)[2];
  w.wavetime2 = (*c)[3];
  s.tideflow = (*c)[4];
  s.tidewave = (*c)[5];
  s.hotread.clear();
  s.hotfound.clear();
  return true;
}

}  // namespace tqr
