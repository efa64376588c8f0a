// Linear-solver settings: defaults, the solver name table and the solver settings block.
#include <cstdlib>
#include <string>

#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"
#include "utilities/cardfile.h"
#include "utilities/text.h"

namespace tqr {

SOLV_DEF g_solv;

namespace {

// The position in this table is the solver number isolv that SOLVE switches on, so the order must
// stay in step with its cases: "GMRES" at index 4 selects PGMRES.
constexpr const char* kSolverNames[9] = {"ADI",    "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR",
                                         "BICGSTAB", "GMRES",      "HYBRID",
                                         "SIP",    "ICCG",         "ICCGSTAB"};

// Blanks fill the name up to 32 characters; a longer one would be cut there.
std::string pad32(const char* s) {
  std::string r(s);
  r.resize(32, ' ');
  return r;
}

}  // namespace

void SOLV_DEFAULT() {
  g_solv = SOLV_DEF{};
  for (int i = 0; i < 9; ++i) g_solv.solvnames[i] = pad32(kSolverNames[i]);
  g_solv.isolv = 4;
  g_solv.convstat = 1;
  // SOLV_INIT sets this again for the Krylov types: 8 for GMRES, 35 for the other two.
  g_solv.ilufill = 8;
  g_solv.iludroptol = 0.001f;
  g_solv.ilupermtol = 0.5f;
  // The pressure correction's multigrid chosen by the environment (to compare), else by grid size.
  const char* amg = std::getenv("TQR2D_PRESSURE_AMG");
  const std::string choice = lower(trim(amg != nullptr ? amg : ""));
  g_solv.pressure_amg = choice == "own" ? 1 : choice == "hypre" ? 2 : 0;
  // An unrecognised word leaves the choice to the grid size and is kept as typed. The pointer
  // cannot be null here, since null gives an empty choice.
  if (g_solv.pressure_amg == 0 && !choice.empty()) g_solv.pressure_amg_unknown = amg;
  const float relax[5] = {0.8f, 1.0f, 0.8f, 0.8f, 0.8f};
  for (int i = 0; i < 5; ++i) g_solv.solvset[i] = SOLV_TYPE{0, 0.0f, 0, 0, relax[i]};
  PRECOND_RESET();
}

// The preconditioner build and the reported solver name both ask this function, so they agree for
// the same row count.
bool pressure_own_multigrid(int nrows) {
  return g_solv.pressure_amg == 1 || (g_solv.pressure_amg == 0 && nrows >= kOwnAmgMinRows);
}

std::string pressure_solver_name(int isolv, int nrows) {
  if (isolv < 3 || isolv > 5) return "";
  return pressure_own_multigrid(nrows) ? "OWN MULTIGRID" : "HYPRE BOOMERAMG";
}

std::string solver_name(int i) { return i >= 0 && i <= 8 ? kSolverNames[i] : ""; }

// Trailing blanks are ignored but case counts: "GMRES  " gives 4, "gmres" gives -1.
int solver_index(const std::string& word) {
  const std::string w = rtrim(word);
  for (int i = 0; i <= 8; ++i)
    if (w == kSolverNames[i]) return i;
  return -1;
}

// Reads at most ten lines, blank and comment lines included, and stops early at an end card or a
// failed read. Unknown cards are passed over.
void SOLV_BLOCK(int unitno, SOLV_TYPE& rec) {
  CardFile& unit = card_unit(unitno);
  // Re-reads the current line: the name, then one item into `read`.
  auto reread = [&unit](auto&& read) {
    // The name read has already consumed the line, so the unit steps back to read it whole.
    unit.backspace();
    std::string line;
    unit.read_line(line);
    ListReader r{std::string_view(line)};
    std::string name;
    r.text(name, 37);
    read(r);
  };
  for (int n = 0; n < 10; ++n) {
    std::string name;
    if (!unit.read_card_name(name)) return;
    const std::string c = rtrim(name);
    if (c.empty() || c[0] == '!' || c[0] == '#') continue;
    if (c == "MATRIX_SOLVER" || c == "SOLVER_TYPE") {
      reread([&rec](ListReader& r) {
        std::string w;
        if (r.text(w, 37)) {
          const int k = solver_index(w);
          // An unknown solver name leaves the earlier choice in place.
          if (k >= 0) rec.isolv = k;
        }
      });
    } else if (c == "RELAXATION") {
      reread([&rec](ListReader& r) { r.real(rec.relax); });
    } else if (c == "SUCCESSIVE_OVER_RELAXATION_CONSTANT" || c == "SOR_CONSTANT" || c == "SOR") {
      reread([&rec](ListReader& r) { r.real(rec.sorconst); });
    } else if (c == "ITERATIONS") {
      reread([&rec](ListReader& r) {
        r.integer(rec.maxit);
        rec.maxit0 = rec.maxit;
      });
    } else if (c == "SOLVER_END" || c == "END") {
      return;
    }
  }
}

}  // namespace tqr
