// Preconditioners of the Krylov solvers, kept per equation between solves: algebraic multigrid
// (hypre BoomerAMG, one V-cycle) for the pressure correction, Jacobi for the momentum equations,
// ILUTP for the rest; and the once-per-process MPI start that hypre needs.
// The C interface of MPI only.
#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>
// hypre after MPI
#include <HYPRE.h>
#include <HYPRE_IJ_mv.h>
#include <HYPRE_parcsr_ls.h>
#include <_hypre_parcsr_mv.h>
#include <omp.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "geospatial/geo.h"
#include "solvers/amg.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"

namespace tqr {

namespace {

// Floating-point traps off while foreign library code runs (it may divide by zero in branches
// whose results it discards); the trap setting of this thread comes back afterwards.
struct TrapsOff {
  int saved = fegetexcept();
  fenv_t env;
  TrapsOff() {
    fegetenv(&env);
    fedisableexcept(FE_ALL_EXCEPT);
  }
  ~TrapsOff() {
    fesetenv(&env);
    feclearexcept(FE_ALL_EXCEPT);
    if (saved) feenableexcept(saved);
  }
};

// The MPI session folder of this process (empty when the user chose one).
std::string g_mpi_session_dir;

void finalize_mpi() {
  int done = 0;
  MPI_Finalized(&done);
  if (!done) {
    TrapsOff off;
    HYPRE_Finalize();
    MPI_Finalize();
  }
  if (!g_mpi_session_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(g_mpi_session_dir, ec);
    g_mpi_session_dir.clear();
  }
}

// One V-cycle of BoomerAMG on the matrix it was set up with.
struct Amg {
  int n = 0;
  HYPRE_IJMatrix A = nullptr;
  HYPRE_IJVector b = nullptr, x = nullptr;
  HYPRE_ParCSRMatrix parA = nullptr;
  HYPRE_ParVector parb = nullptr, parx = nullptr;
  HYPRE_Solver solver = nullptr;
  std::vector<HYPRE_Int> idx, ncols, cols;  // staging of build() only
  std::vector<double> vals, bv;

  void clear() {
    if (!A) return;
    TrapsOff off;
    HYPRE_BoomerAMGDestroy(solver);
    HYPRE_IJVectorDestroy(x);
    HYPRE_IJVectorDestroy(b);
    HYPRE_IJMatrixDestroy(A);
    A = nullptr;
    b = x = nullptr;
    solver = nullptr;
    n = 0;
  }

  // The compressed-row matrix g_csr (values current) into hypre and a new hierarchy.
  void build() {
    clear();
    SOLV_MPI_INIT();
    const CSR_DEF& c = g_csr;
    n = c.nrows;
    const long nnz = c.icsr(n + 1) - 1;
    idx.resize(n);
    ncols.resize(n);
    cols.resize(nnz);
    vals.resize(nnz);
    bv.assign(n, 0.0);
    for (int i = 1; i <= n; ++i) {
      idx[i - 1] = i - 1;
      const int k1 = c.icsr(i), k2 = c.icsr(i + 1) - 1;
      ncols[i - 1] = k2 - k1 + 1;
      float mag = 0.0f;
      for (int k = k1; k <= k2; ++k) {
        cols[k - 1] = c.jcsr(k) - 1;
        vals[k - 1] = c.acsr(k);
        mag += std::fabs(c.acsr(k));
      }
      // A zero diagonal (a row the equation leaves empty) would stop the smoother; it gets the
      // small pivot the incomplete factorisation gives it.
      double& d = vals[c.ipcsr(0, i) - 1];
      if (d == 0.0) d = mag > 0.0f ? (g_solv.iludroptol + 1.0e-4) * mag / (k2 - k1 + 1) : 1.0;
    }
    TrapsOff off;
    const MPI_Comm comm = MPI_COMM_SELF;
    HYPRE_IJMatrixCreate(comm, 0, n - 1, 0, n - 1, &A);
    HYPRE_IJMatrixSetObjectType(A, HYPRE_PARCSR);
    HYPRE_IJMatrixSetRowSizes(A, ncols.data());
    HYPRE_IJMatrixInitialize(A);
    HYPRE_IJMatrixSetValues(A, n, ncols.data(), idx.data(), cols.data(), vals.data());
    HYPRE_IJMatrixAssemble(A);
    HYPRE_IJMatrixGetObject(A, reinterpret_cast<void**>(&parA));
    for (HYPRE_IJVector* v : {&b, &x}) {
      HYPRE_IJVectorCreate(comm, 0, n - 1, v);
      HYPRE_IJVectorSetObjectType(*v, HYPRE_PARCSR);
      HYPRE_IJVectorInitialize(*v);
      HYPRE_IJVectorSetValues(*v, n, idx.data(), bv.data());
      HYPRE_IJVectorAssemble(*v);
    }
    HYPRE_IJVectorGetObject(b, reinterpret_cast<void**>(&parb));
    HYPRE_IJVectorGetObject(x, reinterpret_cast<void**>(&parx));
    // hypre holds its own copies: the staging rows are given back before the hierarchy is set
    // up (a rebuild is rare and sets up a new hierarchy anyway).
    std::vector<HYPRE_Int>().swap(idx);
    std::vector<HYPRE_Int>().swap(ncols);
    std::vector<HYPRE_Int>().swap(cols);
    std::vector<double>().swap(vals);
    std::vector<double>().swap(bv);
    HYPRE_BoomerAMGCreate(&solver);
    HYPRE_BoomerAMGSetPrintLevel(solver, 0);
    HYPRE_BoomerAMGSetMaxIter(solver, 1);
    HYPRE_BoomerAMGSetTol(solver, 0.0);
    // Smoothing sweeps take the coarse points first, then the fine ones: fewer Krylov steps per
    // solve than sweeps in row order.
    HYPRE_BoomerAMGSetRelaxOrder(solver, 1);
    // Interpolation weights below 0.3 of a row's largest are dropped: at 10^6 cells the hierarchy
    // takes 25 MiB less and a V-cycle less time, with as many Krylov steps.
    HYPRE_BoomerAMGSetTruncFactor(solver, 0.3);
    HYPRE_BoomerAMGSetup(solver, parA, parb, parx);
  }

  // x = one V-cycle from a zero start on right-hand side s y (n values each, may alias); with
  // kStore, y takes the scaled values. Called by every thread of a parallel region (or from
  // serial code): the conversions run straight on hypre's vector data as shared loops, the
  // V-cycle itself on the master thread.
  template <bool kStore>
  void apply(float s, std::conditional_t<kStore, float*, const float*> y, float* xo) {
    double* bd = hypre_VectorData(hypre_ParVectorLocalVector(static_cast<hypre_ParVector*>(parb)));
    double* xd = hypre_VectorData(hypre_ParVectorLocalVector(static_cast<hypre_ParVector*>(parx)));
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) {
      const float q = kStore ? s * y[i] : y[i];
      if constexpr (kStore) y[i] = q;
      bd[i] = q;
      xd[i] = 0.0;
    }
#pragma omp master
    {
      TrapsOff off;
      HYPRE_BoomerAMGSolve(solver, parA, parb, parx);
    }
#pragma omp barrier
#pragma omp for schedule(static)
    for (int i = 0; i < n; ++i) xo[i] = static_cast<float>(xd[i]);
  }
};

// ILUTP factors kept for one equation; swapped into g_csr for its solves.
struct KeptFactors {
  Array1<float> luval;
  Array1<int> lucol, luupos, iperm;
  bool permuted = false;
  void swap_with_store() {
    CSR_DEF& c = g_csr;
    std::swap(luval, c.luval);
    std::swap(lucol, c.lucol);
    std::swap(luupos, c.luupos);
    std::swap(iperm, c.iperm);
    std::swap(permuted, c.permuted);
  }
};

struct EqState {
  bool built = false;
  int nrows = 0;
  std::uint64_t wetkey = 0;
  float dt = 0.0f;
  int isolv = -1;
  int last_steps = 0;
  // Krylov steps of the first solve after the build (its continuations included), 0 until known,
  // and the solves since the build.
  int fresh_steps = 0, since_build = 0;
  int builds = 0;
  int step_builds = 0;  // of the builds, those for the Krylov steps alone (same rows, wet set and step)
  long solves = 0, steps = 0;
  double seconds = 0.0, build_seconds = 0.0;  // in its Krylov solves, in its builds (wall clock)
  double started = 0.0;
  KeptFactors ilu;
  Amg amg;     // hypre's multigrid
  SaAmg own;   // or this program's threaded one (g_solv.pressure_amg)
  // The matrix the kept preconditioner was built from and the wet flags then: a hot-start file
  // carries them, and the continued run builds the same preconditioner from them.
  Array2<float> acoef;
  Array1<float> ap, wet;
  bool pending = false;  // restored from a hot-start file; built at the equation's next solve
};

struct PrecondState {
  EqState eq[7];
  Array1<float> dinv;  // Jacobi: 1 / ap, filled by the first application after PRECOND_SETUP
  const float* jacobi_ap = nullptr;
  bool dinv_ready = false;
  PrecondKind kind = PrecondKind::kIlutp;
  int active = -1;  // equation whose ILUTP factors sit in g_csr, -1 none
  int in_hand = 0;  // equation of the last PRECOND_SETUP (0: a direct call)
} g_pc;

// Order-independent key of the wet set (integer sums wrap, so the key is the same for any
// thread count).
template <class T>
std::uint64_t wet_key(const Array1<T>& iwet, int n) {
  if (iwet.size() < n) return 0;
  std::uint64_t key = 0;
#pragma omp parallel for schedule(static) reduction(+ : key)
  for (int i = 1; i <= n; ++i) key += iwet(i) != 0 ? wet_term(i) : 0;
  return key;
}

// Copies the matrix (acoef, ap) of the active cells and the wet flags into e's store; the store
// grows only when the grid does.
void keep_matrix(EqState& e, const Array2<float>& acoef, const Array1<float>& ap, const Array1<int>& iwet, int n) {
  const int nf = acoef.extent(1);
  const long nD = std::max<long>(acoef.extent(2), n);
  if (e.acoef.extent(1) != nf || e.acoef.extent(2) != nD) e.acoef.resize(nf, nD, 0.0f);
  ensure_size(e.ap, nD);
  ensure_size(e.wet, nD);
  const bool haswet = iwet.size() >= n;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= nf; ++k) e.acoef(k, i) = acoef(k, i);
    e.ap(i) = ap(i);
    e.wet(i) = haswet && iwet(i) != 0 ? 1.0f : 0.0f;
  }
}

// Builds e's preconditioner of the given kind for the matrix now in g_csr.
void build_from_csr(EqState& e, PrecondKind kind, int n) {
  if (kind == PrecondKind::kAmg) {
    e.amg.clear();
    e.own.clear();
    if (!pressure_own_multigrid(g_csr.nrows)) {
      e.amg.build();
    } else {
      const CSR_DEF& c = g_csr;
      e.own.build(c.nrows, c.icsr.data(), c.jcsr.data(), c.acsr.data(), g_solv.iludroptol);
    }
  } else {
    int ierr = 0;
    ILUTP(n, ierr);
  }
}

// The Krylov steps above which a solve rebuilds its equation's kept preconditioner. A multigrid
// hierarchy is rebuilt when the cycle of its old matrix has weakened: its solves take more than
// twice what the first solve after its build took (and more than kAmgRebuildSteps), so a grid
// whose fresh hierarchy itself needs more is not rebuilt at every solve.
int rebuild_limit(PrecondKind kind, int fresh_steps) {
  if (kind != PrecondKind::kAmg) return kRebuildSteps;
  return std::max(kAmgRebuildSteps, 2 * fresh_steps);
}

PrecondKind kind_for(int ieq) {
  if (ieq == 1) return PrecondKind::kAmg;
  if (ieq == 2 || ieq == 3) return PrecondKind::kJacobi;
  return PrecondKind::kIlutp;
}

// Puts equation ieq's kept factors into g_csr (ieq 0: the store of direct calls).
void activate_factors(int ieq) {
  if (g_pc.active == ieq) return;
  if (g_pc.active > 0) g_pc.eq[g_pc.active].ilu.swap_with_store();
  if (ieq > 0) g_pc.eq[ieq].ilu.swap_with_store();
  g_pc.active = ieq;
}

// With TQR2D_SOLVER_STATS set, the process reports at its end, per equation, the preconditioner
// builds (and of them those made for the Krylov steps alone), the Krylov solves and their Krylov
// steps (for measurements; nothing else reads it).
struct StatsAtExit {
  ~StatsAtExit() {
    if (!std::getenv("TQR2D_SOLVER_STATS")) return;
    for (int ieq = 0; ieq <= 6; ++ieq) {
      const EqState& e = g_pc.eq[ieq];
      if (e.solves == 0 && e.builds == 0) continue;
      std::fprintf(stderr,
                   "solver stats: equation %d builds %d (%.3f s) solves %ld Krylov steps %ld (%.3f s) "
                   "step-rule builds %d\n",
                   ieq, e.builds, e.build_seconds, e.solves, e.steps, e.seconds, e.step_builds);
    }
  }
} g_stats_at_exit;

}  // namespace

void SOLV_MPI_INIT() {
  int up = 0;
  MPI_Initialized(&up);
  if (up) return;
  // A process started without a launcher is a singleton: keep it to itself (no daemon, no
  // network transports), unless the user chose otherwise.
  if (!std::getenv("OMPI_COMM_WORLD_SIZE")) {
    setenv("OMPI_MCA_ess_singleton_isolated", "1", 0);
    setenv("OMPI_MCA_btl", "self", 0);
    setenv("OMPI_MCA_pml", "ob1", 0);
    // Each process gets a session folder of its own: runs started side by side would otherwise
    // share one below the temporary folder, and one run's clean-up removes it under another's start.
    if (!std::getenv("OMPI_MCA_orte_tmpdir_base")) {
      std::error_code ec;
      std::string tmpl = (std::filesystem::temp_directory_path(ec) / "tqr2d-mpi-XXXXXX").string();
      if (ec) tmpl = "/tmp/tqr2d-mpi-XXXXXX";
      if (mkdtemp(tmpl.data()) != nullptr) {
        g_mpi_session_dir = tmpl;
        setenv("OMPI_MCA_orte_tmpdir_base", tmpl.c_str(), 1);
      }
    }
  }
  // MPI installs its own handlers for faults and arithmetic traps; the program's stay.
  const int sigs[] = {SIGFPE, SIGSEGV, SIGBUS, SIGABRT, SIGINT, SIGTERM};
  struct sigaction saved[6];
  for (int k = 0; k < 6; ++k) sigaction(sigs[k], nullptr, &saved[k]);
  {
    TrapsOff off;
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
    HYPRE_Init();
  }
  for (int k = 0; k < 6; ++k) sigaction(sigs[k], &saved[k], nullptr);
  std::atexit(finalize_mpi);
}

void PRECOND_RESET() {
  activate_factors(0);
  for (EqState& e : g_pc.eq) {
    e.amg.clear();
    e.own.clear();
    e.ilu = KeptFactors{};
    e.built = false;
    e.pending = false;
    e.last_steps = 0;
    e.fresh_steps = e.since_build = 0;
    e.builds = 0;
    e.solves = e.steps = 0;
  }
}

void PRECOND_SETUP(const SOLVE_CALL& call, const Array2<float>& acoef, const Array1<float>& ap) {
  const int ieq = call.eq >= 1 && call.eq <= 6 && call.controls ? call.eq : 0;
  const SOLVE_CONTROLS* c = call.controls;  // present whenever ieq is
  const int n = g_geo.ncells;
  const PrecondKind kind = ieq == 0 ? PrecondKind::kIlutp : kind_for(ieq);
  g_pc.kind = kind;
  g_pc.in_hand = ieq;
  EqState& e = g_pc.eq[ieq];
  e.started = omp_get_wtime();
  if (kind == PrecondKind::kJacobi) {
    // The inverted diagonal is taken by the first application's pass (no pass of its own).
    ensure_size(g_pc.dinv, n);
    g_pc.jacobi_ap = ap.data();
    g_pc.dinv_ready = false;
    e.builds += 1;
    return;
  }
  activate_factors(kind == PrecondKind::kIlutp ? ieq : g_pc.active);
  if (call.continuing && ieq != 0 && e.built && !e.pending) return;
  if (ieq != 0 && e.pending) {
    // The preconditioner a hot-start file carried: built from its stored matrix exactly as the
    // interrupted run built it, then judged by the rule as that run would have.
    e.pending = false;
    COEF2CSR(e.acoef, e.ap);
    build_from_csr(e, kind, n);
    e.built = true;
    e.nrows = n;
    e.wetkey = wet_key(e.wet, n);
  }
  bool rebuild = ieq == 0 || !e.built;
  std::uint64_t key = 0;
  if (ieq != 0) {
    key = call.wetkey_ready ? call.wetkey : wet_key(c->iwet, n);
    const bool same = !rebuild && e.nrows == n && e.wetkey == key && e.dt == c->dtime && e.isolv == g_solv.isolv;
    const bool by_steps = e.last_steps > rebuild_limit(kind, e.fresh_steps);
    rebuild = rebuild || !same || by_steps;
    if (same && by_steps) e.step_builds += 1;
  }
  if (!rebuild) return;
  const double t0 = omp_get_wtime();
  COEF2CSR(acoef, ap);
  build_from_csr(e, kind, n);
  e.build_seconds += omp_get_wtime() - t0;
  // The matrix is kept for the hot-start file alone: a run that writes none keeps nothing.
  if (ieq != 0 && c->hotout) keep_matrix(e, acoef, ap, c->iwet, n);
  e.built = true;
  e.nrows = n;
  e.wetkey = key;
  e.dt = c ? c->dtime : 0.0f;
  e.isolv = g_solv.isolv;
  e.last_steps = 0;
  e.fresh_steps = e.since_build = 0;
  e.builds += 1;
}

namespace {

// x = M^-1 (s y); with kStore, y takes the scaled values first (its scaling pass and the
// preconditioner's first pass are one).
template <bool kStore>
void precond_apply(int n, float s, std::conditional_t<kStore, float*, const float*> y, float* x) {
  switch (g_pc.kind) {
    case PrecondKind::kJacobi: {
      float* d = g_pc.dinv.data();
      const float* ap = g_pc.jacobi_ap;
      // Every thread reads the flag before the loop; the master sets it after the loop's
      // barrier, and the next application comes only behind another barrier.
      const bool fill = !g_pc.dinv_ready;
#pragma omp for schedule(static)
      for (int i = 0; i < n; ++i) {
        const float q = kStore ? s * y[i] : y[i];
        if constexpr (kStore) y[i] = q;
        if (fill) d[i] = 1.0f / ap[i];
        x[i] = d[i] * q;
      }
#pragma omp master
      g_pc.dinv_ready = true;
      break;
    }
    case PrecondKind::kAmg: {
      EqState& e = g_pc.eq[g_pc.in_hand];
      if (e.own.built()) e.own.apply(s, const_cast<float*>(y), kStore, x);
      else e.amg.apply<kStore>(s, y, x);
      break;
    }
    case PrecondKind::kIlutp:
      if constexpr (kStore) {
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) y[i] = s * y[i];
      }
#pragma omp single
      LUSOL(n, y, x);
      break;
  }
}

}  // namespace

void PRECOND_APPLY(int n, const float* y, float* x) { precond_apply<false>(n, 1.0f, y, x); }

void PRECOND_SCALE_APPLY(int n, float s, float* y, float* x) { precond_apply<true>(n, s, y, x); }

void PRECOND_DONE(const SOLVE_CALL& call, int krylov_steps) {
  EqState& e = g_pc.eq[call.eq >= 1 && call.eq <= 6 && call.controls ? call.eq : 0];
  e.last_steps = call.continuing ? e.last_steps + krylov_steps : krylov_steps;
  e.solves += call.continuing ? 0 : 1;
  e.since_build += call.continuing ? 0 : 1;
  if (e.since_build == 1) e.fresh_steps = e.last_steps;
  e.steps += krylov_steps;
  e.seconds += omp_get_wtime() - e.started;
}

std::vector<PrecondHotField> precond_hot_fields(const std::vector<int>& equations, int nfacemax) {
  std::vector<PrecondHotField> list;
  if (g_solv.isolv < 3 || g_solv.isolv > 5) return list;  // no Krylov solver, nothing kept
  const int nf = nfacemax;
  for (int ieq : equations) {
    // The momentum equations take a fresh Jacobi diagonal at every solve: nothing kept.
    if (ieq < 1 || ieq > 6 || ieq == 2 || ieq == 3) continue;
    EqState* e = &g_pc.eq[ieq];
    // Written as built only with its matrix kept; otherwise the continued run builds afresh.
    auto kept = [e] { return e->pending || (e->built && e->ap.size() >= g_geo.ncells); };
    const std::string pre = "Preconditioner" + std::to_string(ieq) + "_";
    const std::string lab = "precond" + std::to_string(ieq) + "-";
    // Stored values of the active cells (0 elsewhere and when nothing is kept).
    auto cells = [kept](const std::function<float(long)>& value) {
      return [kept, value](Array1<float>& w) {
        const long n = kept() ? std::min<long>(g_geo.ncells, w.size()) : 0;
        for (long i = 1; i <= w.size(); ++i) w(i) = i <= n ? value(i) : 0.0f;
      };
    };
    auto into = [e, nf](const std::function<void(long, float)>& put) {
      return [e, nf, put](const Array1<float>& w) {
        const long nD = std::max<long>(g_geo.ncellsD, w.size());
        if (e->acoef.extent(1) != nf || e->acoef.extent(2) != nD) e->acoef.resize(nf, nD, 0.0f);
        ensure_size(e->ap, nD);
        ensure_size(e->wet, nD);
        for (long i = 1; i <= w.size(); ++i) put(i, w(i));
      };
    };
    auto scalar = [kept](const std::function<float()>& value) {
      return [kept, value](Array1<float>& w) { w.fill(kept() ? value() : 0.0f); };
    };
    auto first = [](const Array1<float>& w) { return w.size() > 0 ? w(1) : 0.0f; };
    list.push_back({pre + "Built", lab + "built", scalar([] { return 1.0f; }),
                    [e, first](const Array1<float>& w) { e->pending = first(w) == 1.0f; }});
    list.push_back({pre + "Krylov_Steps", lab + "steps", scalar([e] { return static_cast<float>(e->last_steps); }),
                    [e, first](const Array1<float>& w) {
                      const float v = first(w);
                      e->last_steps = v >= 0.0f && v < 1.0e6f ? static_cast<int>(v) : kRebuildSteps + 1;
                    }});
    list.push_back({pre + "Krylov_Steps_Fresh", lab + "fresh-steps",
                    scalar([e] { return static_cast<float>(e->fresh_steps); }),
                    [e, first](const Array1<float>& w) {
                      const float v = first(w);
                      e->fresh_steps = v >= 0.0f && v < 1.0e6f ? static_cast<int>(v) : 0;
                      e->since_build = 1;  // the first solve after the build is behind
                    }});
    list.push_back({pre + "Dtime", lab + "dtime", scalar([e] { return e->dt; }),
                    [e, first](const Array1<float>& w) { e->dt = first(w); }});
    list.push_back({pre + "Solver", lab + "solver", scalar([e] { return static_cast<float>(e->isolv); }),
                    [e, first](const Array1<float>& w) {
                      const float v = first(w);
                      e->isolv = v >= 0.0f && v <= 8.0f ? static_cast<int>(v) : -1;
                    }});
    list.push_back({pre + "Wet", lab + "wet", cells([e](long i) { return e->wet(i); }),
                    into([e](long i, float v) { e->wet(i) = v; })});
    list.push_back({pre + "Diagonal", lab + "diag", cells([e](long i) { return e->ap(i); }),
                    into([e](long i, float v) { e->ap(i) = v; })});
    for (int k = 1; k <= nf; ++k)
      list.push_back({pre + "Coefficient" + std::to_string(k), lab + "coef" + std::to_string(k),
                      cells([e, k](long i) { return e->acoef(k, i); }),
                      into([e, k](long i, float v) { e->acoef(k, i) = v; })});
  }
  return list;
}

void precond_hot_done(int ieq, bool complete) {
  if (ieq < 1 || ieq > 6) return;
  EqState& e = g_pc.eq[ieq];
  if (!complete) e.pending = false;
  e.built = false;
  if (!e.pending) e.last_steps = e.fresh_steps = e.since_build = 0;
}

PrecondKind precond_kind() { return g_pc.kind; }
int precond_builds(int ieq) { return ieq >= 0 && ieq <= 6 ? g_pc.eq[ieq].builds : 0; }
long precond_solves(int ieq) { return ieq >= 0 && ieq <= 6 ? g_pc.eq[ieq].solves : 0; }
long precond_steps(int ieq) { return ieq >= 0 && ieq <= 6 ? g_pc.eq[ieq].steps : 0; }

}  // namespace tqr
