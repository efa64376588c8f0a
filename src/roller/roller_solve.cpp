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
  // ROL_SOLVE fills these members by position, so their order must match its brace list; a swap of
  // eff and dcoef would still compile.
  const long ni, nj;
  const int scheme;
  const float dt, eff, dcoef, grav;
  const Array2<float>& c;
  const Array2<float>& cx;
  const Array2<float>& cy;
  const Array2<unsigned char>& active;
  const Array1<float>& dxcen;
  const Array1<float>& dycen;
  const Array1<float>& dxfwd;
  const Array1<float>& dyfwd;
  const Array2<float>& wdiss;
  Array2<float>& E;
  Array2<float>& rdiss;

  float qx(long i, long j) const { return cx(i, j) * E(i, j); }
  float qy(long i, long j) const { return cy(i, j) * E(i, j); }

  // Difference of qx along i by the scheme.
  float gx(long i, long j) const {
    // iterate() calls this for i from 2 to ni - 1, so the neighbours i - 1 and i + 1 exist without
    // a test.
    const float v = cx(i, j);
    if (scheme == 1) {
      if (v > 0.0f) return (qx(i, j) - qx(i - 1, j)) / dxfwd(i);
      if (v < 0.0f) return (qx(i + 1, j) - qx(i, j)) / dxfwd(i + 1);
      return 0.0f;
    }
    if (scheme == 2) {
      // Lax-Wendroff correction to the central difference. With cx = 1, E = 1, 2, 4, unit forward
      // widths, dxcen = 2 and dt = 0.2 the result is 1.5 - 0.1 = 1.4.
      const float c2p = cx(i + 1, j) * cx(i + 1, j) * E(i + 1, j);
      const float c2 = v * v * E(i, j);
      const float c2m = cx(i - 1, j) * cx(i - 1, j) * E(i - 1, j);
      return (qx(i + 1, j) - qx(i - 1, j)) / dxcen(i) -
             (dt / 2.0f) * (c2p - 2.0f * c2 + c2m) / (dxfwd(i + 1) * dxfwd(i));
    }
    if (v > 0.0f) {
      // Three points need i >= 3; i = 2 drops to the two-point form. For qx = 1, 2, 4 and unit
      // width this gives 5 / 2 = 2.5.
      if (i >= 3) return (3.0f * qx(i, j) - 4.0f * qx(i - 1, j) + qx(i - 2, j)) / (2.0f * dxfwd(i));
      return (qx(2, j) - qx(1, j)) / dxfwd(2);
    }
    if (i <= ni - 2)
      return (4.0f * qx(i + 1, j) - 3.0f * qx(i, j) - qx(i + 2, j)) / (2.0f * dxfwd(i));
    return (qx(ni, j) - qx(ni - 1, j)) / dxfwd(ni);
  }

  // First-order upwind difference of qy along j (also the ends of the Lax-Wendroff form).
  float gy_upwind1(long i, long j, float v) const {
    // Unlike gx, this also serves the edge rows: where the upwind neighbour would lie off the grid
    // the difference is 0.
    if (v > 0.0f) return j >= 2 ? (qy(i, j) - qy(i, j - 1)) / dyfwd(j) : 0.0f;
    return j < nj ? (qy(i, j + 1) - qy(i, j)) / dyfwd(j + 1) : 0.0f;
  }

  float gy(long i, long j) const {
    const float v = cy(i, j);
    if (scheme == 1) return gy_upwind1(i, j, v);
    if (scheme == 2) {
      if (j == 1 || j == nj) return gy_upwind1(i, j, v);
      const float c2p = cy(i, j + 1) * cy(i, j + 1) * E(i, j + 1);
      const float c2 = v * v * E(i, j);
      const float c2m = cy(i, j - 1) * cy(i, j - 1) * E(i, j - 1);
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
    // Energy is updated in place, so a cell sees new values in neighbours already passed and old
    // ones elsewhere; reordering or parallelising the loop would change the result. Columns 1 and
    // ni are not updated and act as fixed boundary values.
    for (long i = 2; i <= ni - 1; ++i)
      for (long j = 1; j <= nj; ++j) {
        // Skipped cells keep the energy and roller dissipation they already hold.
        if (!active(i, j)) continue;
        const float gxi = gx(i, j), gyj = gy(i, j);
        const float dr = grav * dcoef * E(i, j) / c(i, j);
        rdiss(i, j) = dr;
        const float de = dt * (eff * wdiss(i, j) - gxi - gyj - dr);
        // Energy is held at zero or above, while the sum takes the change before the clip: E = 0.2
        // with de = -0.5 leaves E = 0 and adds 0.25.
        E(i, j) = std::max(E(i, j) + de, 0.0f);
        sum += static_cast<double>(de) * de;
      }
    // The mean runs over the whole grid, skipped cells included: on 100 cells, 10 changing by 1
    // give sqrt(10 / 100) = 0.316.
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
  for (const Array2<float>* a : {&s.hwav, &s.uwav, &s.vwav, &s.whgtwav, &s.wunitxwav, &s.wunitywav,
                                 &s.wdisswav, &s.wstrxwav, &s.wstrywav, &r.rolenergywav})
    if (a->extent(1) != ni || a->extent(2) != nj || n < 1)
      DIAG_PRINT_ERROR("Roller: the wave-grid fields do not match the wave grid",
                       "  Wave grid: " + std::to_string(ni) + " x " + std::to_string(nj));
  if (r.wc.extent(1) != ni || r.wc.extent(2) != nj) {
    for (Array2<float>* a : {&r.wc, &r.wcx, &r.wcy, &r.wsxx, &r.wsxy, &r.wsyy}) a->resize(ni, nj, 0.0f);
    r.wactive.resize(ni, nj, 0);
  }

  DIAG_PRINT_MESSAGE(" ", "*** Starting Roller ****");

  const float grav = fl.grav, hdry = fl.hdry, rhow = fl.rhow;
#pragma omp parallel for schedule(static)
  for (long j = 1; j <= nj; ++j)
    for (long i = 1; i <= ni; ++i) {
      // Shallow-water celerity; flooring the depth at hdry keeps a negative depth out of the root.
      const float c = std::sqrt(grav * std::max(s.hwav(i, j), hdry));
      r.wc(i, j) = c;
      r.wcx(i, j) = c * s.wunitxwav(i, j) + s.uwav(i, j);
      r.wcy(i, j) = c * s.wunitywav(i, j) + s.vwav(i, j);
      r.wactive(i, j) = s.whgtwav(i, j) > 1.0e-6f && s.hwav(i, j) > hdry;
    }

  // One pseudo-time step serves the whole grid, so the tightest cell sets it, and the 0.1 floor
  // bounds it where the celerity is tiny. Widths of 10 and 8 with celerity 4 give 2 s, and a
  // Courant number of 0.5 makes dt 1 s.
  float dtmin = 1.0e20f;
  for (long j = 1; j <= nj; ++j)
    for (long i = 1; i <= ni - 1; ++i)
      dtmin = std::min(dtmin, std::min(r.dxwavfwd(i), r.dywavfwd(j)) /
                                  std::max(r.wc(i, j), 0.1f));
  const float dt = r.rolcourant * dtmin;
  const float d0 = std::max(5.0f * hdry, 0.05f);

  DIAG_PRINT_MESSAGE("Iteration  Error");
  // rolenergywav is iterated in place, so a solve starts from the field the last one left.
  // s.wdisswav must still hold the breaking dissipation here; it is overwritten after the loop.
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
    // The first 19 sweeps are not tested, so a small early change cannot end the loop.
    if (it < 20) continue;
    if (e < r.roltol) break;
    // elast is renewed at multiples of 50, so the change is measured from iteration 1 at first and
    // from the latest multiple afterwards. With elast = 0.5 and e = 0.496 the relative change is
    // 0.0081, under 0.01, and the loop ends.
    const double change = std::abs(e - elast);
    if (change < 1.0e-6) break;
    if (change / std::max(e, static_cast<double>(r.roltol)) < 0.01) break;
    if (it % 50 == 0) {
      progress_line(it, e);
      // An error that grew since the previous check counts as divergence. Returning here leaves
      // the wave stresses and dissipation as this call received them and writes no output step.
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
        const float E = r.rolenergywav(i, j), ux = s.wunitxwav(i, j), uy = s.wunitywav(i, j);
        // Roller stress tensor along the wave direction. The implicit barrier after this loop
        // matters: the next loop reads neighbour cells of these fields, and nowait would let it
        // pick up unfinished values.
        r.wsxx(i, j) = E * ux * ux;
        r.wsxy(i, j) = E * ux * uy;
        r.wsyy(i, j) = E * uy * uy;
        // The share that bypasses the roller plus the roller's own loss: eff = 0.8, breaking 100
        // and roller 60 give 20 + 60 = 80. The update is in place, so a second solve on the same
        // wave results would start from the altered value.
        s.wdisswav(i, j) = (1.0f - eff) * s.wdisswav(i, j) + r.roldisswav(i, j);
      }
#pragma omp for schedule(static)
    for (long j = 1; j <= nj; ++j)
      for (long i = 1; i <= ni; ++i) {
        const long ip = std::min(i + 1, ni), im = std::max(i - 1, 1L);
        const long jp = std::min(j + 1, nj), jm = std::max(j - 1, 1L);
        // The force fades out in shallow water: 0 up to depth d0, then a cosine rise to 1 at twice
        // d0. With hdry = 0.05, d0 is 0.25 and a depth of 0.375 gives 0.5.
        const float taper =
            0.5f - 0.5f * std::cos(kPi * std::min(std::max(s.hwav(i, j) - d0, 0.0f), d0) / d0);
        // A single cell along an axis has no difference along it.
        const float dxs = ip != im ? (r.wsxx(ip, j) - r.wsxx(im, j)) / r.dxwavcen(i) : 0.0f;
        const float dxy = ip != im ? (r.wsxy(ip, j) - r.wsxy(im, j)) / r.dxwavcen(i) : 0.0f;
        const float dyx = jp != jm ? (r.wsxy(i, jp) - r.wsxy(i, jm)) / r.dywavcen(j) : 0.0f;
        const float dys = jp != jm ? (r.wsyy(i, jp) - r.wsyy(i, jm)) / r.dywavcen(j) : 0.0f;
        const float fx = taper * (-dxs - dyx);
        const float fy = taper * (-dxy - dys);
        r.rolstrxwav(i, j) = fx / rhow;
        r.rolstrywav(i, j) = fy / rhow;
        s.wstrxwav(i, j) += r.rolstrxwav(i, j);
        s.wstrywav(i, j) += r.rolstrywav(i, j);
      }
  }

  // Runs last because it reads the forces and the total dissipation set just above.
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
  // A failed open is taken as a missing dataset. Reference time and data location are set at
  // creation, not on later steps.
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
  // The close gets its own status so that it cannot hide a failed write, which is tested
  // afterwards.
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
  for (long j = 1; j <= s.njwav; ++j)
    for (long i = 1; i <= s.niwav; ++i) {
      // Zero-based index with i running fastest: niwav = 10, i = 3, j = 2 gives k = 12, and the
      // vector pair goes to 24 and 25.
      const size_t k = static_cast<size_t>(i - 1 + (j - 1) * s.niwav);
      half[k] = r.rolenergywav(i, j) / 2.0f;
      mag[k] = std::sqrt(r.rolstrxwav(i, j) * r.rolstrxwav(i, j) + r.rolstrywav(i, j) * r.rolstrywav(i, j));
      diss[k] = s.wdisswav(i, j);
      vec[2 * k] = r.rolstrxwav(i, j);
      vec[2 * k + 1] = r.rolstrywav(i, j);
    }
  // Hours from a cycle count starting at 1: cycle 3 with an interval of 1800 s gives 1.0, and the
  // first cycle is time 0.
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
