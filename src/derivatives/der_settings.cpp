// Gradient settings: defaults, cards and the allocation of the two operators.
#include <algorithm>
#include <string>
#include <string_view>

#include "derivatives/derivatives.h"
#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

// Holds the run-wide gradient state and prepares it in three steps: reset to defaults, let input
// cards change the settings, then size the arrays from the grid. The cards only write fields of
// g_der; the allocators read those fields and g_geo, so the cards and the grid dimensions must be
// in place first. DER_ALLOC drives the allocation of both operators, the limiter ratios and the
// work space.
DER_DEF g_der;

// Assigning a fresh object resets the arrays and both operators along with the settings.
void DER_DEFAULT() { g_der = DER_DEF{}; }

namespace {

bool is(const std::string& card, std::string_view name) { return padded_equal(card, name); }


}  // namespace

// Only a card name that matches no branch clears found; a known card with an unrecognised word
// still counts as found.
void DER_CARDS(const std::string& card, bool& found) {
  DER_DEF& d = g_der;
  found = true;
  if (is(card, "SPATIAL_DERIVATIVE_METHOD") || is(card, "SPATIAL_DERIVATIVE_SCHEME") ||
      is(card, "SPATIAL_DERIVATIVE") || is(card, "SPATIAL_DERIVATIVES")) {
    const std::string w = card_word();
    if (w == "CBGG" || w == "CELL-BASED_GREEN-GAUSS" || w == "CELL_BASED_GREEN_GAUSS") {
      d.ngradmeth = 1;
    } else if (w == "CBGGCR" || w == "CELL-BASED_GREEN-GAUSS_CELL-RECON") {
      d.ngradmeth = 2;
    } else if (w == "CBWLSFS" || w == "CELL-BASED_WEIGHTED-LEAST-SQUARES") {
      d.ngradmeth = 6;
    } else if (w == "CBFD" || w == "CELL-BASED_FINITE-DIFFERENCE") {
      d.ngradmeth = 8;
    } else {
      DIAG_PRINT_ERROR("Invalid spatial derivative method or scheme", "  Value: " + w, card_place(card));
    }
    d.gradplace = card_place(card);
  } else if (is(card, "INVERSE_DISTANCE_POWER")) {
    const std::string line = reread_card_line();
    ListReader r{std::string_view(line)};
    std::string name;
    int p = 0;
    r.text(name, 37);
    if (!r.integer(p))
      card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
    // Out-of-range powers are pulled to the nearest limit: 5 becomes 2, -1 becomes 0.
    d.idpow = std::clamp(p, 0, 2);
  } else if (is(card, "SLOPE_LIMITER")) {
    // An unknown word leaves the limiter as it is.
    const std::string w = card_word();
    // The code is the word's position in limitername, so MUSCL gives 4; reordering that table
    // would change the codes.
    for (size_t code = 0; code < limitername.size(); ++code)
      if (w == limitername[code]) {
        d.nlim = static_cast<int>(code);
        break;
      }
  } else {
    found = false;
  }
}

// Sizes come from op itself, so ncelldim, nsten and igradmeth must be set beforehand; negative
// extents count as 0.
void DER_GRAD_ALLOC(GRADCOEF_TYPE& op) {
  const GEO_DEF& g = g_geo;
  const long nc = std::max(op.ncelldim, 0), ns = std::max(op.nsten, 0);
  for (Array1<int>* a : {&op.ncx, &op.ncy}) a->resize(nc, 0);
  for (Array2<int>* a : {&op.icx, &op.icy}) a->resize(ns, nc, 0);
  for (Array2<float>* a : {&op.wcx, &op.wcy}) a->resize(ns, nc, 0.0f);
  if (op.igradmeth != 2) return;
  op.nstencr = g.nfacemax + 1;
  const long nr = op.nstencr;
  for (Array1<int>* a : {&op.ncrx, &op.ncry}) a->resize(nc, 0);
  for (Array2<int>* a : {&op.icrx, &op.icry}) a->resize(nr, nc, 0);
  for (Array2<float>* a : {&op.wcrxy, &op.wcryx}) a->resize(nr, nc, 0.0f);
  if (polygon_grid(g))
    for (Array2<float>* a : {&op.wcrxx, &op.wcryy}) a->resize(nr, nc, 0.0f);
}

void DER_LIM_ALLOC() {
  const GEO_DEF& g = g_geo;
  // Without a limiter, or without regular and joint cells, both ratio arrays are left unsized.
  if (g_der.nlim < 1 || g.ncellsimple + g.ncelljoint < 1) return;
  g_der.dxratio.resize(g.ncellsD, 1.0f);
  g_der.dyratio.resize(g.ncellsD, 1.0f);
}

void DER_ALLOC() {
  DER_DEF& d = g_der;
  const GEO_DEF& g = g_geo;
  DER_GRAD_ALLOC(d.goa);
  DER_GRAD_ALLOC(d.gow);
  d.idcellgrad.resize(g.ncellsD, 0);
  // The list starts as the identity over all ncellsD entries, but ncellgrad limits the builders to
  // the first ncells.
  for (int i = 1; i <= g.ncellsD; ++i) d.idcellgrad(i) = i;
  d.ncellgrad = g.ncells;
  DER_LIM_ALLOC();

  // Work space reused by every build and evaluation of the run.
  d.iupdate.resize(g.ncellsD, 0);
  d.iwetbuilt.resize(g.ncellsD, 1);
  // Position 0 is the cell itself, so each work array holds ncand + 1 entries: 4 faces and 8
  // extended members give positions 0..12.
  const int ncand = g.nfacemax + g.nstencilext;  // most candidates of one cell
  for (Array1<float>* w : {&d.wxt, &d.wyt, &d.wdist, &d.aoff, &d.boff}) w->resize_bounds(0, ncand, 0.0f);
  d.idt.resize_bounds(0, ncand, 0);
  // Reconstruction reads the derivatives held on entry while the same arrays are being
  // overwritten, hence the saved copies.
  if (d.ngradmeth == 2)
    for (Array1<float>* w : {&d.gsave1, &d.gsave2, &d.gsave3, &d.gsave4}) w->resize(g.ncellsD, 0.0f);
  // Two more for the three-field evaluation.
  if (d.ngradmeth == 2)
    for (Array1<float>* w : {&d.gsave5, &d.gsave6}) w->resize(g.ncellsD, 0.0f);
}

}  // namespace tqr
