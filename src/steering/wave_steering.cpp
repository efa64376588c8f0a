// Wave fields of the flow cells through the run: the start-up of each wave source, the steering
// cycle of a coupled run, the records of a dataset run, the time interpolation and ramp of every
// step, and the depth and wetness limits inside the flow step.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "roller/roller.h"
#include "sediment/sediment.h"
#include "statistics/statistics.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "steering/wave_formulas.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"
#include "waves/wave_column.h"
#include "waves/wave_inline.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;

// ---- Wave datasets ------------------------------------------------------------------------------

enum Dataset { kHeight = 0, kPeriod, kDirection, kDiss, kForcing };
const char* const kCards[5] = {"WAVE_HEIGHT_DATASET", "WAVE_PERIOD_DATASET", "WAVE_DIRECTION_DATASET",
                               "WAVE_DISS_DATASET", "WAVE_RSTRESS_DATASET"};

const std::string& dataset_path(int k) {
  const STEER_DEF& s = g_steer;
  const std::string* p[5] = {&s.whgtpath, &s.wperpath, &s.wdirpath, &s.wdisspath, &s.wavestrpath};
  return *p[k];
}

// Seconds per unit of a dataset's time units; 0 for units not understood. Empty units give 1.
float seconds_per_unit(const std::string& units) {
  const std::string u = lower(trim(units));
  if (u.empty()) return 1.0f;
  for (const char* w : {"seconds", "second", "secs", "sec", "s"})
    if (u == w) return 1.0f;
  for (const char* w : {"minutes", "minute", "mins", "min"})
    if (u == w) return 60.0f;
  for (const char* w : {"hours", "hour", "hrs", "hr", "h"})
    if (u == w) return 3600.0f;
  for (const char* w : {"days", "day", "d"})
    if (u == w) return 86400.0f;
  return 0.0f;
}

// Finds each named dataset in the wave data file with its time units. The height, period and
// direction are required; dissipation and forcing may be left out (zero). Returns the lines of
// the start-up report.
std::vector<std::string> open_datasets() {
  STEER_DEF& s = g_steer;
  const std::string file = rtrim(s.wavedatafile);
  VqId fid = -1;
  VqStatus st = 0;
  VQ_OPEN_FILE(native_path(file), true, fid, st);
  if (st < 0) DIAG_PRINT_ERROR("Could not open the wave data file: " + file);
  std::vector<std::string> lines = {"", " Wave Datasets: " + file};
  for (int k = 0; k < 5; ++k) {
    s.dsgiven[k] = false;
    s.dstimefactor[k] = 1.0f;
    std::string path = rtrim(dataset_path(k));
    for (char& c : path)
      if (c == '\\') c = '/';
    VqId gid = -1;
    st = -1;
    if (!path.empty()) VQ_OPEN_GROUP(fid, path, gid, st);
    if (st < 0) {
      if (k <= kDirection) {
        VQ_CLOSE_FILE(fid, st);
        DIAG_PRINT_ERROR("Wave dataset not found: " + (path.empty() ? std::string("(no path)") : path),
                         "  Card " + std::string(kCards[k]) + ", file " + file,
                         "  Wave height, period and direction datasets are required");
      }
      if (!path.empty())
        DIAG_PRINT_WARNING("Wave dataset not found: " + path, "  Card " + std::string(kCards[k]) + ", file " + file,
                           "  The run goes on with 0 for it");
      lines.push_back(summary_line("  " + std::string(kCards[k]) + ":", "not given, taken as 0"));
      continue;
    }
    std::string units;
    VqStatus ust = 0;
    VQ_GET_DATASET_TIME_UNITS(gid, units, ust);
    if (ust < 0) units.clear();
    VQ_CLOSE_GROUP(gid, st);
    const float factor = seconds_per_unit(units);
    if (factor == 0.0f) {
      VQ_CLOSE_FILE(fid, st);
      DIAG_PRINT_ERROR("Unknown time units of wave dataset: " + rtrim(units),
                       "  Card " + std::string(kCards[k]) + ": " + path + ", file " + file,
                       "  Time units must be seconds, minutes, hours or days");
    }
    s.dsgiven[k] = true;
    s.dstimefactor[k] = factor;
    lines.push_back(summary_line("  " + std::string(kCards[k]) + ":",
                                 trim(units).empty() ? "times taken as seconds (no time units)"
                                                     : "time units " + trim(units)));
  }
  VQ_CLOSE_FILE(fid, st);
  return lines;
}

// Reads record `step` of dataset k into the field(s); the record's time (s) into `time`. A
// dataset that is not given leaves zero fields and the time alone. Returns the reader's status.
int read_record(int k, int step, float& time, Array1<float>& a, Array1<float>* b = nullptr) {
  STEER_DEF& s = g_steer;
  if (!s.dsgiven[k]) {
    a.fill(0.0f);
    if (b) b->fill(0.0f);
    return 0;
  }
  float t = time;
  int status = 0;
  if (b) READVECSTEPH5(s.wavedatafile, dataset_path(k), step, t, a, *b, status, DatasetLayout::grid);
  else READSCALSTEPH5(s.wavedatafile, dataset_path(k), step, t, a, status, DatasetLayout::grid);
  if (status == 0) time = t * s.dstimefactor[k];
  return status;
}

// The first record must be readable.
void require_record(int k, int status) {
  if (status == 0) return;
  DIAG_PRINT_ERROR("Could not read the first record of wave dataset: " + rtrim(dataset_path(k)),
                   "  Card " + std::string(kCards[k]) + ", file " + rtrim(g_steer.wavedatafile));
}

// Unit vector from directions in degrees (in `angle`); dissipation in the flow model's sign and
// units; the smoothing passes; dissipation below dissmin dropped.
void finish_record(Array1<float>& wx, Array1<float>& wy, Array1<float>& diss, Array1<float>& per,
                   Array1<float>& strx, Array1<float>& stry) {
  const STEER_DEF& s = g_steer;
  WAVE_DEF& w = g_wave;
  const long n = g_geo.ncellsD;
  const float gridangle = g_geo.gridangle, rhow = g_flow.rhow;
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= n; ++c) {
    const float th = (w.waveangle(c) - gridangle) * kDegToRad;
    wx(c) = std::cos(th);
    wy(c) = std::sin(th);
    diss(c) = -rhow * diss(c);
  }
  if (s.dissmoothiter > 0) SMOOTH_FLOWGRID_SCAL(diss, s.dissmoothiter);
  if (s.strsmoothiter > 0) SMOOTH_FLOWGRID_VEC(strx, stry, s.strsmoothiter);
  if (s.persmoothiter > 0) SMOOTH_FLOWGRID_SCAL(per, s.persmoothiter);
  const float dmin = s.dissmin;
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= n; ++c)
    if (diss(c) < dmin) diss(c) = 0.0f;
}

// Record `step` of every dataset into the newer fields. False (fields unchanged but for a failed
// height read, which leaves them too) when the height record cannot be read.
bool read_new_record(int step) {
  WAVE_DEF& w = g_wave;
  float t = w.wavetime2;
  if (read_record(kHeight, step, t, w.Whgt2) != 0) return false;
  read_record(kPeriod, step, t, w.Wper2);
  read_record(kDirection, step, t, w.waveangle);
  read_record(kDiss, step, t, w.wavediss2);
  read_record(kForcing, step, t, w.wavestrx2, &w.wavestry2);
  w.wavetime2 = t;
  finish_record(w.wunitx2, w.wunity2, w.wavediss2, w.Wper2, w.wavestrx2, w.wavestry2);
  return true;
}

// The newer fields become the older ones.
void shift_fields() {
  WAVE_DEF& w = g_wave;
  const long n = g_geo.ncellsD;
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= n; ++c) {
    w.Whgt1(c) = w.Whgt2(c);
    w.Wper1(c) = w.Wper2(c);
    w.wunitx1(c) = w.wunitx2(c);
    w.wunity1(c) = w.wunity2(c);
    w.wavestrx1(c) = w.wavestrx2(c);
    w.wavestry1(c) = w.wavestry2(c);
    w.wavediss1(c) = w.wavediss2(c);
  }
}

void copy_old_to_new() {
  WAVE_DEF& w = g_wave;
  w.Whgt2 = w.Whgt1;
  w.Wper2 = w.Wper1;
  w.wunitx2 = w.wunitx1;
  w.wunity2 = w.wunity1;
  w.wavestrx2 = w.wavestrx1;
  w.wavestry2 = w.wavestry1;
  w.wavediss2 = w.wavediss1;
}

// The next dataset record. False when it cannot be read: both field sets then hold the last
// record, and the record index stays where it was so that the next call tries it again.
bool next_record() {
  WAVE_DEF& w = g_wave;
  STEER_DEF& s = g_steer;
  shift_fields();
  w.wavetime1 = w.wavetime2;
  ++s.steercycle;
  if (read_new_record(s.steercycle)) return true;
  --s.steercycle;
  return false;
}

float start_ramp() {
  const TIME_DEF& t = g_time;
  return t.nramp >= 2 && t.rampdur > 0.0f ? RAMP_FUNC(t.timehrs, t.rampdur) : 1.0f;
}

// Current fields from a field set, the ramp applied.
void set_current(const Array1<float>& hgt, const Array1<float>& per, const Array1<float>& wx,
                 const Array1<float>& wy, const Array1<float>& sx, const Array1<float>& sy,
                 const Array1<float>& diss) {
  WAVE_DEF& w = g_wave;
  const float ramp = g_time.ramp, s = std::sqrt(std::max(ramp, 0.0f));
  const long n = g_geo.ncellsD;
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= n; ++c) {
    w.Whgt(c) = s * hgt(c);
    w.Wper(c) = per(c);
    w.wunitx(c) = wx(c);
    w.wunity(c) = wy(c);
    w.wavestrx(c) = ramp * sx(c);
    w.wavestry(c) = ramp * sy(c);
    w.wavediss(c) = ramp * diss(c);
  }
}

void size_work_arrays() {
  STEER_DEF& s = g_steer;
  const long n = g_geo.ncellsD;
  for (Array1<float>* a : {&s.workfl, &s.workfl2})
    if (a->size() != n) a->resize(n, 0.0f);
  if (s.niwav > 0 && s.njwav > 0)
    for (Array2<float>* a : {&s.covwav, &s.workwav})
      if (a->extent(1) != s.niwav || a->extent(2) != s.njwav) a->resize(s.niwav, s.njwav, 0.0f);
}

// The flow model's settings that read the wave breaking dissipation, for the wave model's
// start-up: its outputs (the dissipation datasets, the wave statistics' breaking maximum, the
// wave save points, the Tecplot files), the roller, the breaking term of the eddy viscosity and
// the transport formulas whose suspended load takes the breaking turbulence.
void wave_dissipation_users() {
  std::vector<std::string>& u = g_steer.dissusers;
  u.clear();
  const OUT_DEF& o = g_out;
  const STAT_DEF& st = g_stat;
  if (o.wavedissout || o.wavedetout) u.push_back("WAVE_DISSIPATION_OUTPUT");
  if (st.globalstat || st.statgroup(kStatWave).on) u.push_back("WAVE_STATISTICS");
  constexpr int kWaveSavePoints = 4;  // the WAVES group, whose fourth variable is the dissipation
  if (o.saveptout && o.saveptgroup.size() >= kWaveSavePoints && o.saveptgroup(kWaveSavePoints).on)
    u.push_back("SAVE_POINT WAVES");
  if (o.tecplotout) u.push_back("GLOBAL_TECPLOT_FILES");
  if (g_rol.rolflag) u.push_back("ROLLER");
  // Every turbulence model but the constant one adds viscbrk h (D / rho)^(1/3).
  const FLOW_DEF& f = g_flow;
  if (f.turbmodel >= 1 && f.turbmodel <= 5 && f.viscbrk != 0.0f) u.push_back("EDDY_VISCOSITY_BREAKING");
  const SED_DEF& sd = g_sed;
  if (sd.sedtrans && (sd.icapac == 1 || sd.icapac == 6))
    u.push_back(std::string("TRANSPORT_FORMULA ") + capacnames[static_cast<size_t>(sd.icapac)]);
  const int legacy = g_exp.isedform;
  if (f.nfsch == 1 && (legacy == 2 || legacy == 3))
    u.push_back(std::string("SED_TRAN_FORMULATION ") + (legacy == 2 ? "LUND_VANT" : "A-D"));
}

// One run of the wave model with the diagnostic file open.
void run_wave_model() {
  DiagFile& dg = diag_file();
  const bool opened = !dg.is_open() && dg.open_append();
  if (g_steer.steercycle < 2) wave_dissipation_users();  // read by the wave model's start-up
  TQR_WAVE_INLINE();
  if (opened) dg.close();
}

// A run continued from an initial condition that holds its coupling state: the wave model starts
// up without a run, past the records already used, and the fields, clock and roller are put
// back, so that the next steps are those of the uninterrupted run. False when the state does not
// fit (the caller then starts as from any other initial condition).
bool continue_coupled() {
  STEER_DEF& s = g_steer;
  TIME_DEF& t = g_time;
  int used = 0;
  if (g_hot.coldstart || !wave_hot_clock(t.timesec, used)) return false;
  s.hotskip = used;
  s.steercycle = 1;
  DiagFile& dg = diag_file();
  const bool opened = !dg.is_open() && dg.open_append();
  WAVEMODEL_DEFAULT();
  wave_dissipation_users();
  wave_startup();
  if (opened) dg.close();
  STEER_INIT();
  size_work_arrays();
  INTERP_COEF_FLWAV();
  INTERP_COEF_WAVFL();
  ROL_INIT();
  FREEMEMORY_FL_WAV();
  if (!wave_hot_restore()) {
    s.hotskip = -1;
    s.steercycle = 0;
    DIAG_PRINT_WARNING("Wave coupling state of the initial condition is incomplete or does not fit this run: " +
                           rtrim(g_hot.icfile),
                       "  The wave model runs at the restart time");
    return false;
  }
  DIAG_PRINT_MESSAGE("Wave fields and steering state taken from the initial condition", " ",
                     "*** Starting TQR-Flow Run ***");
  t.timehrs = t.timesec / 3600.0f;
  t.ramp = start_ramp();
  return true;
}

void coupled_startup() {
  STEER_DEF& s = g_steer;
  WAVE_DEF& w = g_wave;
  TIME_DEF& t = g_time;
  if (continue_coupled()) return;
  s.hotread.clear();
  s.hotfound.clear();
  ++s.steercycle;
  run_wave_model();
  STEER_INIT();
  size_work_arrays();
  INTERP_COEF_FLWAV();
  INTERP_COEF_WAVFL();
  ROL_INIT();
  FREEMEMORY_FL_WAV();
  GETWAVE();
  DIAG_PRINT_MESSAGE("*** Finished TQR-Wave Run ***", " ", "*** Starting TQR-Flow Run ***");
  w.wavetime1 = w.wavetime2 = t.timesec;
  t.timehrs = t.timesec / 3600.0f;
  t.ramp = start_ramp();
  TIDEVALUE(w.wavetime2, s.tidewave);
  s.tideflow = s.tidewave;
  shift_fields();
  set_current(w.Whgt2, w.Wper2, w.wunitx2, w.wunity2, w.wavestrx2, w.wavestry2, w.wavediss2);
}

void dataset_startup() {
  STEER_DEF& s = g_steer;
  WAVE_DEF& w = g_wave;
  TIME_DEF& t = g_time;
  ++s.steercycle;
  t.timehrs = t.timesec / 3600.0f;
  t.ramp = start_ramp();
  WAVE_FLGRID_INIT();
  size_work_arrays();
  const std::vector<std::string> report = open_datasets();

  float t1 = 0.0f;
  require_record(kHeight, read_record(kHeight, s.steercycle, t1, w.Whgt1));
  require_record(kPeriod, read_record(kPeriod, s.steercycle, t1, w.Wper1));
  require_record(kDirection, read_record(kDirection, s.steercycle, t1, w.waveangle));
  require_record(kDiss, read_record(kDiss, s.steercycle, t1, w.wavediss1));
  require_record(kForcing, read_record(kForcing, s.steercycle, t1, w.wavestrx1, &w.wavestry1));
  finish_record(w.wunitx1, w.wunity1, w.wavediss1, w.Wper1, w.wavestrx1, w.wavestry1);
  w.wavetime1 = std::min(t1, t.timesec);
  w.wavetime2 = std::max(t1, t.timesec);
  set_current(w.Whgt1, w.Wper1, w.wunitx1, w.wunity1, w.wavestrx1, w.wavestry1, w.wavediss1);

  ++s.steercycle;
  if (!read_new_record(s.steercycle)) {
    copy_old_to_new();
  } else {
    // A continued run starts from the records that the uninterrupted run holds at this time.
    while (t.timesec > w.wavetime2 - 1.0e-6f && next_record()) {
    }
  }
  diag_message_lines(report);
}

// Blend of the older and newer fields at the present time, and the ramp.
void interpolate_in_time() {
  WAVE_DEF& w = g_wave;
  const float now = g_time.timesec;
  float wt = 0.0f;
  if (w.wavetime1 >= now) wt = 0.0f;
  else if (now >= w.wavetime2) wt = 1.0f;
  else if (g_steer.wavetimeinterp) wt = (now - w.wavetime1) / (w.wavetime2 - w.wavetime1 + 1.0e-15f);
  const long n = g_geo.ncellsD;
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= n; ++c) {
    w.Whgt(c) = w.Whgt1(c) + wt * (w.Whgt2(c) - w.Whgt1(c));
    w.Wper(c) = w.Wper1(c) + wt * (w.Wper2(c) - w.Wper1(c));
    w.wavestrx(c) = w.wavestrx1(c) + wt * (w.wavestrx2(c) - w.wavestrx1(c));
    w.wavestry(c) = w.wavestry1(c) + wt * (w.wavestry2(c) - w.wavestry1(c));
    w.wavediss(c) = w.wavediss1(c) + wt * (w.wavediss2(c) - w.wavediss1(c));
    const float X = w.wunitx1(c) + wt * (w.wunitx2(c) - w.wunitx1(c));
    const float Y = w.wunity1(c) + wt * (w.wunity2(c) - w.wunity1(c));
    const float L = std::max(std::sqrt(X * X + Y * Y), 1.0e-5f);
    w.wunitx(c) = X / L;
    w.wunity(c) = Y / L;
    w.waveangle(c) = std::atan2(w.wunity(c), w.wunitx(c));
  }

  const ROL_DEF& r = g_rol;
  if (r.rolflag && g_run.couplingmode == 3 && r.rolenergywav.extent(1) == g_steer.niwav)
    INTERP_SCAL_WAVFL(r.rolenergywav, w.rolenergy);

  const float ramp = g_time.ramp, s = ramp < 1.0e-10f ? 0.0f : std::sqrt(ramp);
  const int ncells = g_geo.ncells;
  const bool rolramp = g_flow.wavemassflux && r.rolflag;
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= ncells; ++c) {
    w.Wper(c) = std::max(w.Wper(c), 1.0f);
    w.wavestrx(c) *= ramp;
    w.wavestry(c) *= ramp;
    w.Whgt(c) *= s;
    if (rolramp) w.rolenergy(c) *= ramp;
  }
}

void steering_cycle() {
  STEER_DEF& s = g_steer;
  WAVE_DEF& w = g_wave;
  DIAG_PRINT_MESSAGE(" ", "*** TQR-Flow run successful ***");
  w.wavetime1 = w.wavetime2;
  ++s.steercycle;
  TIDEVALUE(g_time.timesec, s.tideflow);
  shift_fields();
  w.wavetime2 += s.steerinterval;
  TIDEVALUE(w.wavetime2, s.tidewave);
  // The explicit solver advances the level alone: the pressure the transfer hands to the wave
  // model is brought to the level of now (else the wave model would see the level of the start).
  FLOW_DEF& f = g_flow;
  if (f.nfsch == 1) {
    const long n = std::min(f.p.size(), f.eta.size());
#pragma omp parallel for schedule(static)
    for (long i = 1; i <= n; ++i) f.p(i) = f.grav * f.eta(i);
  }
  SETWAVE();
  DIAG_PRINT_MESSAGE("*** Starting TQR-Wave run ***", " ");
  run_wave_model();
  DIAG_PRINT_MESSAGE(" ", "*** TQR-Wave run successful ***");
  if (g_flow.nthreads > 0) omp_set_num_threads(g_flow.nthreads);
  GETWAVE();
  if (g_sed.sedtrans) w.wetsteer.fill(0);
  DIAG_PRINT_MESSAGE(" ", "*** Starting TQR-Flow Run ***");
}

}  // namespace

void WAVE_INIT() {
  if (g_wave.wavesconst) {
    WAVE_CONST_INIT();
    return;
  }
  if (g_run.couplingmode == 3) {
    coupled_startup();
  } else if (g_run.couplingmode == 4) {
    dataset_startup();
  } else {
    for (Array1<float>* a : {&g_wave.Whgt, &g_wave.Worb, &g_wave.wavediss, &g_wave.wavestrx, &g_wave.wavestry})
      a->resize(g_geo.ncellsD, 0.0f);
  }
}

void WAVE_EVAL() {
  // Constant waves keep their fields whatever other coupling cards asked for.
  if (g_wave.wavesconst || g_run.couplingmode == 5) return;
  const int mode = g_run.couplingmode;
  if (mode != 3 && mode != 4) return;
  WAVE_DEF& w = g_wave;
  const float now = g_time.timesec;
  if (mode == 3 && now > w.wavetime2) steering_cycle();
  if (mode == 4 && now > w.wavetime2 - 1.0e-6f) {
    // A record that cannot be read leaves the last one in force.
    next_record();
  }
  interpolate_in_time();
}

void WAVE_WETDRY() {
  if (g_wave.wavesconst || (g_run.couplingmode != 3 && g_run.couplingmode != 4)) return;
  WAVE_DEF& w = g_wave;
  FLOW_DEF& f = g_flow;
  const ROL_DEF& r = g_rol;
  const int ncells = g_geo.ncells;
  const float grav = f.grav, rhow = f.rhow;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    const float h = f.h(i);
    // The waves a cell can hold are limited by its depth now, which may be far less than the
    // depth the wave model saw (a flat draining between two wave runs). The forcing goes with
    // the wave energy, the square of the height: it is limited in the same ratio, so a draining
    // cell is not driven by the forcing of the deeper water it held an hour before.
    const float hgt = w.Whgt(i), cap = 0.88f * h;
    if (hgt > cap && hgt > 0.0f) {
      const float r = std::isfinite(cap) && cap > 0.0f ? cap / hgt : 0.0f;
      w.wavestrx(i) *= r * r;
      w.wavestry(i) *= r * r;
    }
    w.Whgt(i) = std::min(hgt, cap);
    // The dispersion relation needs a positive depth: dry cells take a millimetre (their waves
    // are zeroed below).
    const float depth = std::isfinite(h) ? std::max(h, 1.0e-3f) : 1.0e-3f;
    float c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
    wave_dispersion(w.waveangle(i), depth, f.u(i), f.v(i), kTwoPi / w.Wper(i), c, cg, sigma, k);
    w.Wlen(i) = kTwoPi / k;
    const float wet = static_cast<float>(f.iwet(i));
    w.wavestrx(i) *= wet;
    w.wavestry(i) *= wet;
    w.Whgt(i) *= wet;
    const bool deep = h > 0.0f && std::isfinite(h);
    w.Worb(i) = deep ? WAVEORB_LINEAR(h, w.Whgt(i), w.Wper(i), w.Wlen(i)) : 0.0f;
    w.Worbrep(i) = deep ? WAVEORBREP_SS87(grav, h, w.Whgt(i), w.Wper(i)) : 0.0f;
  }
  if (f.wavemassflux) {
    const bool roller = r.rolflag && r.rollermassflux;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      const float wet = static_cast<float>(f.iwet(i));
      const float c = w.Wlen(i) / w.Wper(i);
      const float wave = grav * w.Whgt(i) * w.Whgt(i) * 0.0625f;
      float q = 0.0f;
      if (roller) w.rolenergy(i) *= wet;
      if (wet != 0.0f) q = ((roller ? w.rolenergy(i) / rhow : 0.0f) + wave) / (f.h(i) * c);
      f.us(i) = q * w.wunitx(i);
      f.vs(i) = q * w.wunity(i);
    }
  }
  if (g_sed.sedtrans) {
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= ncells; ++i) w.wetsteer(i) = std::max(w.wetsteer(i), f.iwet(i));
  }
}

}  // namespace tqr
