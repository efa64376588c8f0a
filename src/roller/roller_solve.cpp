// Surface roller solve on the wave grid: the roller energy fed by wave breaking, lost by roller
// dissipation and carried with the wave celerity plus the current, iterated in pseudo-time to a
// steady state; then the roller force and dissipation handed back to the coupling's wave-grid
// arrays, and the roller output file.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "roller/roller.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

constexpr float kPi = 3.14159265f;

// One progress line: the iteration in 4 columns and the error as d.dddE+xx in 12.
void progress_line(int n, double e) {
  DIAG_PRINT_MESSAGE("   " + fmt::I(n, 4) + "  " + fmt::ES(e, 12, 3));
}

// The convergence loop of the solve as its own object: grid, settings and fields by reference.
struct Sweep {
  const long ni, nj;
  const int scheme;
  const float dt, eff, dcoef, grav;
  const Array1<float>& c;
  const Array1<float>& cx;
  const Array1<float>& cy;
  const Array1<unsigned char>& active;
  const Array1<float>& dxcen;
  const Array1<float>& dycen;
  const Array1<float>& dxfwd;
  const Array1<float>& dyfwd;
  const Array1<float>& wdiss;
  Array1<float>& E;
  Array1<float>& rdiss;

  long k(long i, long j) const { return i + (j - 1) * ni; }
  float qx(long i, long j) const { return cx(k(i, j)) * E(k(i, j)); }
  float qy(long i, long j) const { return cy(k(i, j)) * E(k(i, j)); }

  // Difference of qx along i by the scheme.
  float gx(long i, long j) const {
    const float v = cx(k(i, j));
    if (scheme == 1) {
      if (v > 0.0f) return (qx(i, j) - qx(i - 1, j)) / dxfwd(i);
      if (v < 0.0f) return (qx(i + 1, j) - qx(i, j)) / dxfwd(i + 1);
      return 0.0f;
    }
    if (scheme == 2) {
      const float c2p = cx(k(i + 1, j)) * cx(k(i + 1, j)) * E(k(i + 1, j));
      const float c2 = v * v * E(k(i, j));
      const float c2m = cx(k(i - 1, j)) * cx(k(i - 1, j)) * E(k(i - 1, j));
      return (qx(i + 1, j) - qx(i - 1, j)) / dxcen(i) -
             (dt / 2.0f) * (c2p - 2.0f * c2 + c2m) / (dxfwd(i + 1) * dxfwd(i));
    }
    if (v > 0.0f) {
      if (i >= 3) return (3.0f * qx(i, j) - 4.0f * qx(i - 1, j) + qx(i - 2, j)) / (2.0f * dxfwd(i));
      return (qx(2, j) - qx(1, j)) / dxfwd(2);
    }
    if (i <= ni - 2)
      return (4.0f * qx(i + 1, j) - 3.0f * qx(i, j) - qx(i + 2, j)) / (2.0f * dxfwd(i));
    return (qx(ni, j) - qx(ni - 1, j)) / dxfwd(ni);
  }

  // First-order upwind difference of qy along j (also the ends of the Lax-Wendroff form).
  float gy_upwind1(long i, long j, float v) const {
    if (v > 0.0f) return j >= 2 ? (qy(i, j) - qy(i, j - 1)) / dyfwd(j) : 0.0f;
    return j < nj ? (qy(i, j + 1) - qy(i, j)) / dyfwd(j + 1) : 0.0f;
  }

  float gy(long i, long j) const {
    const float v = cy(k(i, j));
    if (scheme == 1) return gy_upwind1(i, j, v);
    if (scheme == 2) {
      if (j == 1 || j == nj) return gy_upwind1(i, j, v);
      const float c2p = cy(k(i, j + 1)) * cy(k(i, j + 1)) * E(k(i, j + 1));
      const float c2 = v * v * E(k(i, j));
      const float c2m = cy(k(i, j - 1)) * cy(k(i, j - 1)) * E(k(i, j - 1));
      return (qy(i, j + 1) - qy(i, j - 1)) / dycen(j) -
             (dt / 2.0f) * (c2p - 2.0f * c2 + c2m) / (dyfwd(j + 1) * dyfwd(j));
    }
    if (v > 0.0f) {
      if (j >= 3) return (3.0f * qy(i, j) - 4.0f * qy(i, j - 1) + qy(i, j - 2)) / (2.0f * dyfwd(j));
      if (j == 2) return (qy(i, 2) - qy(i, 1)) / dyfwd(2);
      return 0.0f;
    }
    if (j <= nj - 2)
      return (4.0f * qy(i, j + 1) - 3.0f * qy(i, j) - qy(i, j + 2)) / (2.0f * dyfwd(j));
    if (j == nj - 1) return (qy(i, nj) - qy(i, nj - 1)) / dyfwd(nj);
    return 0.0f;
  }

  // One sequential sweep over the interior columns, in place; returns the rms change.
  double iterate() {
    double sum = 0.0;
    for (long i = 2; i <= ni - 1; ++i)
      for (long j = 1; j <= nj; ++j) {
        const long kk = k(i, j);
        if (!active(kk)) continue;
        const float gxi = gx(i, j), gyj = gy(i, j);
        const float dr = grav * dcoef * E(kk) / c(kk);
        rdiss(kk) = dr;
        const float de = dt * (eff * wdiss(kk) - gxi - gyj - dr);
        E(kk) = std::max(E(kk) + de, 0.0f);
        sum += static_cast<double>(de) * de;
      }
    return std::sqrt(sum / static_cast<double>(ni * nj));
  }
};

}  // namespace

void ROL_SOLVE() {
  ROL_DEF& r = g_rol;
  STEER_DEF& s = g_steer;
  const FLOW_DEF& fl = g_flow;
  const long ni = s.niwav, nj = s.njwav, n = ni * nj;
  if (!r.rolflag) return;
  for (const Array1<float>* a : {&s.hwav, &s.uwav, &s.vwav, &s.whgtwav, &s.wunitxwav, &s.wunitywav,
                                 &s.wdisswav, &s.wstrxwav, &s.wstrywav, &r.rolenergywav})
    if (a->size() != n || n < 1)
      DIAG_PRINT_ERROR("Roller: the wave-grid fields do not match the wave grid",
                       "  Wave grid: " + std::to_string(ni) + " x " + std::to_string(nj));
  if (r.wc.size() != n) {
    for (Array1<float>* a : {&r.wc, &r.wcx, &r.wcy, &r.wsxx, &r.wsxy, &r.wsyy}) a->resize(n, 0.0f);
    r.wactive.resize(n, 0);
  }

  DIAG_PRINT_MESSAGE(" ", "*** Starting Roller ****");

  const float grav = fl.grav, hdry = fl.hdry, rhow = fl.rhow;
#pragma omp parallel for schedule(static)
  for (long j = 1; j <= nj; ++j)
    for (long i = 1; i <= ni; ++i) {
      const long k = i + (j - 1) * ni;
      const float c = std::sqrt(grav * std::max(s.hwav(k), hdry));
      r.wc(k) = c;
      r.wcx(k) = c * s.wunitxwav(k) + s.uwav(k);
      r.wcy(k) = c * s.wunitywav(k) + s.vwav(k);
      r.wactive(k) = s.whgtwav(k) > 1.0e-6f && s.hwav(k) > hdry;
    }

  float dtmin = 1.0e20f;
  for (long j = 1; j <= nj; ++j)
    for (long i = 1; i <= ni - 1; ++i)
      dtmin = std::min(dtmin, std::min(r.dxwavfwd(i), r.dywavfwd(j)) /
                                  std::max(r.wc(i + (j - 1) * ni), 0.1f));
  const float dt = r.rolcourant * dtmin;
  const float d0 = std::max(5.0f * hdry, 0.05f);

  DIAG_PRINT_MESSAGE("Iteration  Error");
  Sweep sw{ni,         nj,         r.rolscheme, dt,         r.roleffcoef, r.roldisscoef,
           grav,       r.wc,       r.wcx,       r.wcy,      r.wactive,    r.dxwavcen,
           r.dywavcen, r.dxwavfwd, r.dywavfwd,  s.wdisswav, r.rolenergywav, r.roldisswav};
  double elast = 0.0, e = 0.0;
  int it = 0;
  for (it = 1;; ++it) {
    e = sw.iterate();
    if (it == 1) {
      progress_line(it, e);
      elast = e;
      continue;
    }
    if (it < 20) continue;
    if (e < r.roltol) break;
    const double change = std::abs(e - elast);
    if (change < 1.0e-6) break;
    if (change / std::max(e, static_cast<double>(r.roltol)) < 0.01) break;
    if (it % 50 == 0) {
      progress_line(it, e);
      if (e > elast) {
        DIAG_PRINT_WARNING("Roller Model Divergent", "  Roller Stresses Ignored",
                           "*** Roller Finished ****");
        return;
      }
      elast = e;
    }
    if (it == 1000) break;
  }
  progress_line(it, e);

  const float eff = r.roleffcoef;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (long j = 1; j <= nj; ++j)
      for (long i = 1; i <= ni; ++i) {
        const long k = i + (j - 1) * ni;
        const float E = r.rolenergywav(k), ux = s.wunitxwav(k), uy = s.wunitywav(k);
        r.wsxx(k) = E * ux * ux;
        r.wsxy(k) = E * ux * uy;
        r.wsyy(k) = E * uy * uy;
        s.wdisswav(k) = (1.0f - eff) * s.wdisswav(k) + r.roldisswav(k);
      }
#pragma omp for schedule(static)
    for (long j = 1; j <= nj; ++j)
      for (long i = 1; i <= ni; ++i) {
        const long k = i + (j - 1) * ni;
        const long ip = std::min(i + 1, ni), im = std::max(i - 1, 1L);
        const long jp = std::min(j + 1, nj), jm = std::max(j - 1, 1L);
        const long kip = ip + (j - 1) * ni, kim = im + (j - 1) * ni;
        const long kjp = i + (jp - 1) * ni, kjm = i + (jm - 1) * ni;
        const float taper =
            0.5f - 0.5f * std::cos(kPi * std::min(std::max(s.hwav(k) - d0, 0.0f), d0) / d0);
        // A single cell along an axis has no difference along it.
        const float dxs = ip != im ? (r.wsxx(kip) - r.wsxx(kim)) / r.dxwavcen(i) : 0.0f;
        const float dxy = ip != im ? (r.wsxy(kip) - r.wsxy(kim)) / r.dxwavcen(i) : 0.0f;
        const float dyx = jp != jm ? (r.wsxy(kjp) - r.wsxy(kjm)) / r.dywavcen(j) : 0.0f;
        const float dys = jp != jm ? (r.wsyy(kjp) - r.wsyy(kjm)) / r.dywavcen(j) : 0.0f;
        const float fx = taper * (-dxs - dyx);
        const float fy = taper * (-dxy - dys);
        r.rolstrxwav(k) = fx / rhow;
        r.rolstrywav(k) = fy / rhow;
        s.wstrxwav(k) += r.rolstrxwav(k);
        s.wstrywav(k) += r.rolstrywav(k);
      }
  }

  ROL_WRITE();
  DIAG_PRINT_MESSAGE("*** Roller Finished ****", " ");
}

// ------------------------------------------------------------------ output file

namespace {

[[noreturn]] void create_failed(const std::string& name) {
  DIAG_PRINT_ERROR("COULD NOT CREATE DATASET - " + name);
}

// Opens dataset `name` in `group`, creating it when missing; appends one time step.
void write_step(VqId group, const std::string& name, bool vector, double time, long n,
                const std::vector<float>& values) {
  VqStatus st = 0;
  VqId id = -1;
  VQ_OPEN_GROUP(group, name, id, st);
  if (st < 0) {
    if (vector) VQ_CREATE_VECTOR_DATASET(group, name, "none", "Hours", 0, id, st);
    else VQ_CREATE_SCALAR_DATASET(group, name, "none", "Hours", 0, id, st);
    if (st < 0) create_failed(name);
    console_line("CREATED DATASET - " + name);
    VQ_DATASET_REFTIME(id, g_out.reftime, st);
    if (vector) VQ_VECTOR_2D_DATA_LOCS(id, 3, 4, st);
    else VQ_SCALAR_DATA_LOCATION(id, 0, st);
  }
  if (vector) VQ_WRITE_VECTOR_TIMESTEP(id, time, static_cast<int>(n), 2, values.data(), st);
  else VQ_WRITE_SCALAR_TIMESTEP(id, time, static_cast<int>(n), values.data(), st);
  VqStatus cst = 0;
  VQ_CLOSE_GROUP(id, cst);
  if (st < 0) DIAG_PRINT_ERROR("COULD NOT WRITE DATASET - " + name, "  File: " + g_rol.roloutfile);
}

}  // namespace

void ROL_WRITE() {
  const ROL_DEF& r = g_rol;
  if (r.roloutflag != 1) return;
  const STEER_DEF& s = g_steer;
  const long n = static_cast<long>(s.niwav) * s.njwav;
  std::vector<float> half(n), mag(n), diss(n), vec(2 * n);
  for (long k = 1; k <= n; ++k) {
    half[k - 1] = r.rolenergywav(k) / 2.0f;
    mag[k - 1] = std::sqrt(r.rolstrxwav(k) * r.rolstrxwav(k) + r.rolstrywav(k) * r.rolstrywav(k));
    diss[k - 1] = s.wdisswav(k);
    vec[2 * (k - 1)] = r.rolstrxwav(k);
    vec[2 * (k - 1) + 1] = r.rolstrywav(k);
  }
  const double time = static_cast<double>(g_steer.steercycle - 1) * g_steer.steerinterval / 3600.0;
  const std::string file = r.roloutfile;

  VqStatus st = 0;
  VqId fid = -1;
  VQ_OPEN_FILE(file, false, fid, st);
  if (st < 0) {
    VQ_CREATE_FILE(file, false, fid, st);
    console_line("");
    if (st < 0) DIAG_PRINT_ERROR("ERROR CREATING VOQA FILE " + file);
    console_line("BINARY FILE CREATED: " + file);
  }
  VqId gid = -1;
  VQ_OPEN_GROUP(fid, "Dataset", gid, st);
  if (st < 0) {
    VQ_CREATE_GENERIC_GROUP(fid, "Dataset", gid, st);
    if (st < 0) create_failed("Dataset");
  }
  write_step(gid, "Roller_Energy", false, time, n, half);
  write_step(gid, "Roller_Stress_Mag", false, time, n, mag);
  write_step(gid, "Dissipation", false, time, n, diss);
  write_step(gid, "Roller_Stress", true, time, n, vec);
  VQ_CLOSE_GROUP(gid, st);
  VQ_CLOSE_FILE(fid, st);
}

}  // namespace tqr
