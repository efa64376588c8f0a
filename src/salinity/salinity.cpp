// Salinity module: defaults, cards and summary, boundary records, initial field, boundary values
// and the boundary conditions of the salinity equation (equation code 5).
#include "salinity/salinity.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "io/text_datasets.h"
#include "output/output.h"
#include "salinity/scalar_lib.h"
#include "salinity/scalar_twin.h"
#include "structures/structures.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

SAL_DEF g_sal;

namespace {

using Twin = scalar::ScalarTwin<SAL_DEF, SAL_DRIVER>;

// Descriptor that tells the shared scalar code which SAL_DEF and SAL_DRIVER members, texts and
// equation code to work with. It is built on the first call and kept. Designated initialisers must
// follow the declaration order of ScalarTwin, so a new entry has to go in its proper place.
const Twin& twin() {
  static const Twin t{
      .d = g_sal,
      .ieq = 5,
      .word = "salinity",
      .Word = "Salinity",
      .unit = "ppt",
      .trans = &SAL_DEF::saltrans,
      .transplace = &SAL_DEF::transplace,
      .w = &SAL_DEF::salw,
      .ic = &SAL_DEF::icsal,
      .icfile = &SAL_DEF::salicfile,
      .icpath = &SAL_DEF::salicpath,
      .scatfile = &SAL_DEF::salscatfile,
      .maxit = &SAL_DEF::maxitsal,
      .tol = &SAL_DEF::tolsal,
      .phi = &SAL_DEF::sal,
      .phi1 = &SAL_DEF::sal1,
      .phi2 = &SAL_DEF::sal2,
      .dphix = &SAL_DEF::dsalx,
      .dphiy = &SAL_DEF::dsaly,
      .su = &SAL_DEF::susal,
      .res = &SAL_DEF::rssal,
      .npts = &SAL_DEF::nsalpts,
      .pts = &SAL_DEF::salpts,
      .nstr = &SAL_DEF::nsalstr,
      .str = &SAL_DEF::salstr,
      .bnd = &SAL_DRIVER::salbnd,
      .curv = &SAL_DRIVER::salcurv,
      .bnd0 = &SAL_DRIVER::salbnd0,
      .seriestag = "_sal_",
      .bidseries = true,
      .timesprop = "Sal_Times",
      .valuesprop = "Salinity",
      .mustspec = "Salinity must be specified at multi-wse boundary conditions",
      .bcproblem = "Problem determining the salinity boundary conditions",
      .dsetcheck = "Check path for salinity initial concentration dataset",
      .scatnotfound = "Salinity initial condition scatterset not found: ",
      .scatcard = "  Check TQR-Flow card: SALINITY_IC_ASCII",
      .outside = "Found salinity initial condition measurement point outside of computational grid",
      .fillhead = "Salinity Initial Condition",
      .iterhead = "          Iter    Residual",
      .iteration_sources = STRUCT_SCALAR_INFLOW,
  };
  return t;
}

}  // namespace

// Assigning a fresh struct also drops the boundary records, fields and noted strings, so it has to
// come before the cards are read.
void SAL_DEFAULT() { g_sal = SAL_DEF{}; }

void SAL_CARDS(const std::string& card, bool& found) {
  SAL_DEF& s = g_sal;
  const std::string c = rtrim(card);
  // Starts true and is cleared by the last branch alone, so a new card needs a branch above that
  // one.
  found = true;
  int status = 0;
  if (c == "CALC_SALINITY") {
    CARD_BOOLEAN(77, s.saltrans, status);
    s.transplace = ltrim(card_place(c));
  } else if (c == "WATER_SALINITY") {
    CARD_SCALAR(77, "ppt", "ppt", s.salw, status);
    card_value_check(s.salw >= 0.0f && s.salw <= 100.0f, "from 0 to 100 ppt");
    // The flow settings get this value too, while the SALINITY_IC cards change salw alone:
    // WATER_SALINITY 20 followed by SALINITY_IC 30 leaves watersal at 20 and salw at 30.
    g_flow.watersal = s.salw;
  } else if (is_one_of(c, {"SALINITY_IC_CONSTANT", "SALINITY_IC"})) {
    CARD_SCALAR(77, "ppt", "ppt", s.salw, status);
    card_value_check(s.salw >= 0.0f && s.salw <= 100.0f, "from 0 to 100 ppt");
    s.icsal = 1;
  } else if (c == "SALINITY_IC_DATASET") {
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, s.salicfile, s.salicpath, 1);
    s.icsal = 2;
  } else if (is_one_of(c, {"SALINITY_IC_SCATTERSET", "SALINITY_IC_ASCII"})) {
    s.salscatfile = scalar::card_file_name(scalar::CardItems().text(0));
    s.icsal = 3;
  } else if (is_one_of(c, {"SALINITY_MAX_ITERATIONS", "SALINITY_MAX_ITER"})) {
    s.maxitsal = scalar::CardItems().integer();
    card_value_check(s.maxitsal >= 0 && s.maxitsal <= 10000, "from 0 to 10000");
  } else if (c == "SALINITY_SCHMIDT_NUMBER") {
    // Checked before it is stored, because the diffusion coefficient is the eddy viscosity divided
    // by this number.
    const float v = scalar::CardItems().real();
    card_value_check(v >= 1.0e-3f, "at least 0.001");
    s.schmidtsal = v;
  } else if (c == "SALT_OUT_TIMES_LIST") {
    const int n = scalar::CardItems().integer();
    card_value_check(n >= 0 && n <= 4, "a time list number, 0 (off) to 4");
    g_out.outlist(kSALT).listno = n;
  } else if (c == "SALINITY_CELLSTRING") {
    scalar::CardItems items;
    // The first item is read past; the second is the name kept.
    items.text(0);
    s.salcellstr.push_back(items.text(0));
  } else if (is_one_of(c, {"SALINITY_BOUNDARY_BEGIN", "SALT_BOUNDARY_BEGIN"})) {
    SAL_BND_BLOCK();
  } else if (c == "SALINITY_CALC_INTERVAL") {
    // The step runs with every flow step; the interval is read and not kept.
    (void)scalar::CardItems().real();
  } else {
    found = false;
  }
}

void SAL_PRINT() {
  scalar::print_twin(twin(), {"Salinity Transport:", "  Initial Salinity:", "  Salinity Max Iterations:"});
}

// ------------------------------------------------------------------ boundary records

void SAL_NOTE_BND_STRINGS() {
  SAL_DEF& s = g_sal;
  // Highest index already noted for each kind. Strings beyond it are new: with kind 2 noted up to
  // 1 and a count of 3, {2, 2} and {2, 3} are appended. A second call with the same counts adds
  // nothing.
  std::array<int, 10> noted{};
  for (const std::array<int, 2>& e : s.bndorder)
    if (e[0] >= 1 && e[0] <= 10) noted[size_t(e[0] - 1)] = std::max(noted[size_t(e[0] - 1)], e[1]);
  const std::array<int, 10> counts = scalar::boundary_string_counts();
  // Kinds are scanned in code order, so card order is kept only when this runs after each boundary
  // card.
  for (int k = 0; k < 10; ++k)
    for (int i = noted[size_t(k)] + 1; i <= counts[size_t(k)]; ++i) s.bndorder.push_back({k + 1, i});
}

// The pointer refers into salstr, so it must not be kept across a call that resizes or rebuilds
// the records. The first record with a matching ibndstr wins.
const SAL_DRIVER* SAL_RECORD_OF_STRING(int h) {
  for (int r = 1; r <= g_sal.nsalstr && r <= g_sal.salstr.size(); ++r)
    if (g_sal.salstr(r).ibndstr == h) return &g_sal.salstr(r);
  return nullptr;
}

void SALSTR_RESIZE() { scalar::resize_records(twin()); }

void SAL_BND_BLOCK() {
  // The new record must exist before the loop, which fills the last one, salstr(nsalstr).
  SALSTR_RESIZE();
  CardFile& unit = card_unit(77);
  // Comment lines and unrecognised cards count toward the ten; a block without an end card stops
  // there, or when no further card can be read.
  for (int line = 0; line < 10; ++line) {
    std::string name;
    if (!unit.read_card_name(name)) return;
    const std::string c = rtrim(name);
    if (!c.empty() && (c[0] == '!' || c[0] == '#')) continue;
    SAL_DRIVER& r = g_sal.salstr(g_sal.nsalstr);
    if (c == "SALINITY_CURVE") {
      CARD_DATASET(77, g_run.mpfile, g_run.flowpath, r.salfile, r.salpath, 1);
    } else if (c == "SALINITY_CONSTANT") {
      r.salbnd = scalar::CardItems().real();
      card_value_check(r.salbnd >= 0.0f && r.salbnd <= 100.0f, "from 0 to 100 ppt");
    } else if (is_one_of(c, {"SALINITY_BOUNDARY_END", "SALT_BOUNDARY_END", "END"})) {
      return;
    }
  }
}

void SAL_BND_CHK(const std::string& file, const std::string& path, int n, const Array1<int>& cells,
                 const Array1<int>& faces, int& isal) {
  SAL_DEF& s = g_sal;
  const std::string f = rtrim(file);
  const std::string ext = FILEEXT(f);
  const bool text = scalar::text_series_kind(twin(), ext);
  if (ext != "h5" && !text) return;
  // Records are not added here: without room for the next one nothing is filled and isal stays as
  // it was.
  if (isal + 1 > s.salstr.size()) return;
  SAL_DRIVER& r = s.salstr(isal + 1);
  if (ext == "h5") {
    scalar::read_group_series(twin(), r, f, path);
    r.source = f + " " + rtrim(path);
    ++isal;
  } else {
    // Raised before the read because the series file name carries the 1-based record number: isal
    // = 2 on entry fills record 3 from a name ending in _sal_3.xys. r was bound earlier and still
    // means that record.
    ++isal;
    scalar::read_text_series(twin(), r, scalar::series_file(twin(), f, isal));
  }
  scalar::set_cells(r, n, cells, faces);
}

void SAL_BC_INIT() { scalar::build_records(twin(), SAL_BND_CHK); }

// ------------------------------------------------------------------ initial field

void SAL_INIT() { scalar::init_twin(twin(), SAL_BC_INIT, SAL_LAPLACE); }

void COEFFINITSAL() { scalar::fill_reset_rows(); }

void BOUNDINIT_SAL() { scalar::fill_fixed_rows(twin()); }

// The shared fill receives this module's boundary, coefficient and fixed-row steps as callbacks,
// so those three must keep their empty argument lists.
void SAL_LAPLACE() { scalar::laplace_fill(twin(), BNDSALEVAL, COEFFINITSAL, BOUNDINIT_SAL); }

// ------------------------------------------------------------------ boundary values and conditions

void BNDSALEVAL() { scalar::evaluate_records(twin()); }

void BOUND_SAL() {
  const Twin& t = twin();
  // Dry cells are treated first, then the open faces record by record, then the structures, all
  // acting on the equation already assembled for this step.
  scalar::wet_dry_rows(t);
  for (int r = 1; r <= g_sal.nsalstr; ++r) {
    const SAL_DRIVER& rec = g_sal.salstr(r);
    scalar::open_faces(t, rec, rec.nbndcells, rec.cells, rec.faces);
  }
  STRUCT_SAL();
}

// ------------------------------------------------------------------ implicit step

void SAL_IMP() {
  const Twin& t = twin();
  // Boundary values come first because BOUND_SAL uses the records; the coefficients must be
  // assembled before BOUND_SAL alters them, and the debug check sees the finished equation before
  // the iterations start.
  BNDSALEVAL();
  scalar::step_coefficients(t, g_sal.schmidtsal);
  BOUND_SAL();
  if (g_diag.debugmode) CHECK_VARIABLES(5);
  scalar::step_iterations(t, "Salinity: iter  residual", g_sal.salsave, g_sal.salchange);
  SAL_STEP_STAT();
}

void SAL_STEP_STAT() {
  const scalar::StepStats s = scalar::step_stats(g_sal.sal);
  scalar::console_and_diag("   salavg=" + fmt::F(s.mean, 6, 3) + ", salmax(" + fmt::I(s.imax, 6) + ")=" +
                           fmt::F(s.vmax, 6, 3) + ", salmin(" + fmt::I(s.imin, 6) + ")=" +
                           fmt::F(s.vmin, 6, 3));
}

}  // namespace tqr
