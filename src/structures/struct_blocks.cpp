// Weir, culvert and rubble-mound blocks: the kind blocks of all weirs and all culverts, and the
// blocks of one weir, culvert or mound that become records.
#include <algorithm>

#include "boundaries/bnd_growth.h"
#include "structures/struct_private.h"
#include "utilities/block_cards.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

using namespace structcards;

namespace {

// Each card read uses up one of the 30, unknown cards and the end card included, so at most 29
// cards can stand before WEIR_END.
constexpr int kWeirBlockCards = 30;     // cards a weir kind block reads at most
constexpr int kCulvertBlockReads = 20;  // card names a culvert kind block reads at most
constexpr float kDegToRad = 0.017453292f;
constexpr float kMostCulvertSize = 1000.0f;     // radius, width or height of a barrel (m)
constexpr float kMostCulvertLength = 100000.0f;  // length of a barrel (m)

// Bay and sea values of n structures as pairs: (bay 1, sea 1, bay 2, sea 2, ...).
void copy_pairs(const std::vector<float>& v, Array1<float>& bay, Array1<float>& sea) {
  // The size of bay sets the number of structures, so v must hold twice as many values and sea
  // must be as long as bay. For k = 2 the pair is v[2], v[3].
  for (long k = 1; k <= bay.size(); ++k) {
    bay(k) = v[static_cast<size_t>(2 * k - 2)];
    sea(k) = v[static_cast<size_t>(2 * k - 1)];
  }
}

// The file and path of a dataset card (two free-format texts, which may continue on the next
// line).
void read_dataset(const BlockReader& b, std::string& file, std::string& path) {
  // Both texts are read before the one test, so a card with only a file name is refused too. The
  // error names the card's own line, because the reader may have moved on to the next one.
  ListReader r = blockcards::card_list();
  std::string f, p;
  r.text(f);
  r.text(p);
  if (!r.ok()) value_error_at(b.line(), "  Missing Card Value");
  file = rtrim(f);
  path = rtrim(p);
}

}  // namespace

// In each of these three cases the block reader takes the record at the count's index right after
// the call, so the count must by then stand for the new, last record.
void WEIR_ALLOC() { grow_records(g_struct.wr_str, g_struct.nwrstr); }
void CULVERT_ALLOC() { grow_records(g_struct.cv_str, g_struct.ncvstr); }
void RUBBLE_MOUND_ALLOC() { grow_records(g_struct.rm_str, g_struct.nrmstr); }

// ---------------------------------------------------------------- weirs

void WEIR_BLOCK() {
  // The cards build on each other: NUMBER_WEIRS sizes the per-weir arrays, NUM_CELL_WEIRS turns
  // the cell counts into the pointer list idwr and sizes the per-cell arrays, and only then can
  // CELLS and DISTRIBUTION_COEFFICIENT be stored. METH needs the orientations. A card that comes
  // too early ends in b.fail.
  STRUCT_DEF& s = g_struct;
  BlockReader b("WEIR_BEGIN", "WEIR_END", true);
  bool counted = false, cellcounted = false, cellsgiven = false, oriented = false;
  long nw = 0;
  std::vector<int> iv;
  std::vector<float> rv;
  std::string c;
  for (int cards = 0; cards < kWeirBlockCards; ++cards) {
    b.next(c);
    if (c == "WEIR_END" || c == "END") break;
    if (c == "NUMBER_WEIRS" || c == "NUMBER_WEIR") {
      if (counted) b.fail(c + " is given twice in the weir block");
      const int n = b.one_int();
      check_count(n, b.line());
      allocate_weirs(n);
      counted = true;
      continue;
    }
    // Known names are sorted out first, so an unknown card only gives a warning, even ahead of
    // NUMBER_WEIRS. The last else of the chain below takes whatever is left as METH; a new card
    // therefore needs both an entry here and a branch of its own.
    if (!is_one_of(c, {"NUM_CELL_WEIRS", "NUM_CELL_WEIR", "CELLS", "DISTRIBUTION_COEFFICIENT",
                       "ORIENTATION", "TYPE", "FLOW_COEFFICIENT", "CREST_ELEVATION", "METH"})) {
      warn_unknown(c, false);
      continue;
    }
    if (!counted) b.fail(c + " comes before NUMBER_WEIRS in the weir block");
    const long n = s.nwr;
    if (c == "NUM_CELL_WEIRS" || c == "NUM_CELL_WEIR") {
      if (cellcounted) b.fail(c + " is given twice in the weir block");
      if (!b.ints(n, iv)) b.fail("Must specify the number of cells for each weir");
      // Counts of 2 and 3 give idwr = 0, 2, 5 and nw = 5. The cells of weir k are entries
      // idwr(k-1)+1 to idwr(k), so weir 2 owns entries 3 to 5.
      nw = running_totals(iv, s.idwr, b.line());
      allocate_weir_cells(nw);
      cellcounted = true;
    } else if (c == "CELLS" || c == "DISTRIBUTION_COEFFICIENT") {
      if (!cellcounted) b.fail(c + " comes before NUM_CELL_WEIRS in the weir block");
      if (c == "CELLS") {
        if (!b.ints(nw, iv)) b.fail("Must specify the Cell IDs in each weir");
        copy_to(iv, s.cellwr);
        cellsgiven = true;
      } else {
        if (!b.reals(nw, rv)) b.fail("Must specify the distribution coefficient values for each weir");
        copy_to(rv, s.distcoefwr);
      }
    } else if (c == "ORIENTATION") {
      if (!b.ints(n, iv)) b.fail("Must specify the orientation for each weir");
      for (int v : iv) value_check_at(v >= 1 && v <= 4, b.line(), "an orientation code from 1 to 4");
      copy_to(iv, s.orientwr);
      oriented = true;
    } else if (c == "TYPE") {
      if (!b.ints(n, iv)) b.fail("Must specify the type for each weir");
      copy_to(iv, s.cresttypewr);
    } else if (c == "FLOW_COEFFICIENT") {
      if (!b.reals(2 * n, rv)) b.fail("Must specify the flow coefficient for each weir");
      for (long k = 1; k <= n; ++k) {
        // Two values per weir: column 1 is the bay side and column 2 the sea side, the order in
        // which warn_inert is given them.
        s.coefwr(k, 1) = rv[static_cast<size_t>(2 * k - 2)];
        s.coefwr(k, 2) = rv[static_cast<size_t>(2 * k - 1)];
      }
    } else if (c == "CREST_ELEVATION") {
      if (!b.reals(n, rv)) b.fail("Must specify the crest elevation for each weir");
      copy_to(rv, s.elevwr);
    } else {  // METH
      // This card also sets off finish_weir_directions, which derives the bay and sea directions
      // from orientwr, so the orientations must be stored by now.
      if (!oriented) b.fail("METH comes before ORIENTATION in the weir block");
      if (!b.ints(n, iv)) b.fail("Must specify the flux calculation method for each weir");
      copy_to(iv, s.methwr);
      finish_weir_directions();
    }
  }
  // allocate_weir_cells starts the cell IDs at 0, so without a CELLS card the weirs would refer to
  // cell 0. With nw = 0 there is nothing to list and no error.
  if (nw > 0 && !cellsgiven)
    DIAG_PRINT_ERROR("The weir block gives NUM_CELL_WEIRS but no CELLS card", b.begin_place());
  // finish_weir_directions sets the names from the types known when METH is read. A TYPE card may
  // come after it, so the names are set again once the cards are in.
  for (long k = 1; k <= s.nwr; ++k) s.crestnamewr(k) = crest_name(s.cresttypewr(k));
  warn_inert_weirs(b.begin_place());
}

void NEW_WEIR_BLOCK() {
  // Reads one weir into a new record. Unlike WEIR_BLOCK, the loop has no card limit: it runs to
  // the end card, or to the error of b.next when the file runs out.
  STRUCT_DEF& s = g_struct;
  WEIR_ALLOC();
  WR_TYPE& w = s.wr_str(s.nwrstr);
  BlockReader b("WEIR_STRUCT_BEGIN", "WEIR_STRUCT_END", true);
  bool listed = false, cellsgiven = false;
  std::vector<int> iv;
  std::string c;
  for (;;) {
    b.next(c);
    if (c == "WEIR_STRUCT_END" || c == "END") break;
    if (is_one_of(c, {"NUM_CELL_WEIRS", "NUM_CELL_WEIR", "CELL_IDS"})) {
      if (listed) b.fail("The weir block gives its cell count twice (" + c + ")");
      const bool ids = c == "CELL_IDS";
      read_cell_list(b, ids, w.numcells, w.cells);
      listed = true;
      // CELL_IDS brings the IDs along with the count, while NUM_CELL_WEIRS brings only the count
      // and leaves the IDs to a later CELLS card. The flag listed covers both, so the second of
      // them is refused.
      cellsgiven = ids;
      if (ids) note_cell_place(kWeirs, s.nwrstr, b.place());
    } else if (c == "CELLS") {
      if (!b.ints(w.numcells, iv)) b.fail("Must specify the number of cells for each weir");
      copy_to(iv, w.cells);
      // CELLS reads numcells values, so it counts only if the cell count came before it. One that
      // comes too early leaves cellsgiven false, and the check after the loop reports it when
      // cells are expected.
      cellsgiven = cellsgiven || listed;
      note_cell_place(kWeirs, s.nwrstr, b.place());
    } else if (c == "DISTRIBUTION_COEFFICIENT") {
      w.distcoef = b.one_real();
    } else if (c == "ORIENTATION") {
      w.orient = b.one_int();
      if (w.orient < 1 || w.orient > 4) b.fail("Orientation value must be between 1 and 4, inclusively");
    } else if (c == "ORIENTATION_SEA") {
      w.orient = orientation_word(b);
    } else if (c == "TYPE") {
      w.cresttype = b.one_int();
      if (w.cresttype != 1 && w.cresttype != 2) b.fail("Weir type must be either 1 or 2");
    } else if (c == "CREST_TYPE") {
      // A word other than BROAD gives type 1, the sharp crest.
      w.cresttype = blockcards::card_text(5) == "BROAD" ? 2 : 1;
    } else if (c == "FLOW_COEFFICIENT_FROM_BAY" || c == "FLOW_COEFF_FROM_BAY") {
      w.coefbay = b.one_real();
    } else if (c == "FLOW_COEFFICIENT_FROM_SEA" || c == "FLOW_COEFF_FROM_SEA") {
      w.coefsea = b.one_real();
    } else if (c == "CREST_ELEVATION") {
      w.crestelev = b.one_real();
    } else if (c == "METHOD" || c == "METH") {
      w.method = b.one_int();
      if (w.method != 1 && w.method != 2) b.fail("Method must be either 1 or 2");
    } else {
      warn_unknown(c, false);
    }
  }
  if (w.numcells > 0 && !cellsgiven)
    DIAG_PRINT_ERROR("The weir block gives NUM_CELL_WEIRS but no CELLS card", b.begin_place());
  warn_inert("Weir", s.nwrstr, w.coefbay, w.coefsea, w.distcoef == 0.0f, b.begin_place());
}

// ---------------------------------------------------------------- culverts

void CULVERT_BLOCK() {
  // NUMBER_CULVERTS has to come first, as it sizes the arrays; the other cards may follow in any
  // order. CELLS, LENGTH and a barrel size are required, HEIGHT only if there is a box, and the
  // remaining values have defaults.
  STRUCT_DEF& s = g_struct;
  BlockReader b("CULVERT_BEGIN", "CULVERT_END", true);
  bool counted = false, cells = false, size = false, height = false, length = false;
  std::vector<int> iv;
  std::vector<float> rv;
  std::vector<std::string> words;
  std::string c;
  for (int reads = 0; reads < kCulvertBlockReads; ++reads) {
    b.next(c);
    if (c[0] == '!' || c[0] == '#') continue;
    if (c == "CULVERT_END" || c == "END") break;
    if (c == "NUMBER_CULVERTS") {
      if (counted) b.fail("NUMBER_CULVERTS is given twice in the culvert block");
      const int n = b.one_int();
      check_count(n, b.line());
      allocate_culverts(n);
      // allocate_culverts fills these arrays with 0, so the defaults have to be set after it. They
      // stand if the block has no card for the value.
      for (Array1<float>* a : {&s.entrybaycv, &s.exitbaycv, &s.entryseacv, &s.exitseacv})
        a->fill(0.5f);
      s.darcycv.fill(0.04f);
      s.manncv.fill(0.02f);
      counted = true;
      continue;
    }
    if (!is_one_of(c, {"CELLS", "TYPE", "FLAP_GATE", "RADIUS", "WIDTH", "HEIGHT", "LENGTH",
                       "DARCY_FRICTION_FACTOR", "MANNINGS_COEFFICIENT", "INVERT_ELEVATIONS",
                       "ENTRY_HEAD_LOSSES", "EXIT_HEAD_LOSSES", "OUTFLOW_ANGLES"})) {
      warn_unknown(c, true);
      continue;
    }
    if (!counted) b.fail(c + " comes before NUMBER_CULVERTS in the culvert block");
    const long n = s.ncv;
    if (c == "CELLS") {
      if (!b.ints(2 * n, iv)) b.fail("Must specify bay and sea side cell IDs for each culvert");
      for (long k = 1; k <= n; ++k) {
        s.cellcv(k, 1) = iv[static_cast<size_t>(2 * k - 2)];
        s.cellcv(k, 2) = iv[static_cast<size_t>(2 * k - 1)];
        culvert_cells_check(s.cellcv(k, 1), s.cellcv(k, 2), b.line());
      }
      cells = true;
    } else if (c == "TYPE") {
      if (!b.words(n, 0, words)) b.fail("Must specify a BOX or CIR type for each culvert");
      for (long k = 1; k <= n; ++k) {
        // Three letters decide, so CIR and CIRCLE both give type 1; a word with another start
        // gives a box.
        const std::string w = words[static_cast<size_t>(k - 1)].substr(0, 3);
        s.typecv(k) = w == "CIR" ? 1 : 2;
        s.typenamecv(k) = w;
      }
    } else if (c == "FLAP_GATE") {
      if (!b.words(n, 0, words)) b.fail("Must specify Flap Gate ON or OFF value for each culvert");
      for (long k = 1; k <= n; ++k)
        s.flapcv(k) = words[static_cast<size_t>(k - 1)].compare(0, 2, "ON") == 0 ? 1 : 0;
    } else if (c == "RADIUS" || c == "WIDTH" || c == "HEIGHT" || c == "LENGTH") {
      const char* what = c == "RADIUS" ? "a radius" : c == "WIDTH" ? "a width"
                         : c == "HEIGHT" ? "a height" : "a length";
      if (!b.reals(n, rv)) b.fail(std::string("Must specify ") + what + " value for each culvert");
      // Larger barrels overflow the discharge formulas.
      const float most = c == "LENGTH" ? kMostCulvertLength : kMostCulvertSize;
      // The whole list is tested before any of it is stored. The upper bound itself passes: a
      // radius of 1000 is accepted, a radius of 0 is not.
      for (float v : rv)
        value_check_at(v > 0.0f && v <= most, b.line(),
                       std::string(what) + " above 0 and at most " + fmt::I0(static_cast<long long>(most)) + " m");
      for (long k = 1; k <= n; ++k) {
        const float v = rv[static_cast<size_t>(k - 1)];
        // Radius and width are kept in step, so either card gives the barrel size: a radius of 1.5
        // also sets the width to 3. If both cards are given, the later one decides.
        if (c == "RADIUS") {
          s.radcv(k) = v;
          s.widthcv(k) = 2.0f * v;
        } else if (c == "WIDTH") {
          s.widthcv(k) = v;
          s.radcv(k) = 0.5f * v;
        } else if (c == "HEIGHT") {
          s.hgtcv(k) = v;
        } else {
          s.lengthcv(k) = v;
        }
      }
      size = size || c == "RADIUS" || c == "WIDTH";
      height = height || c == "HEIGHT";
      length = length || c == "LENGTH";
    } else if (c == "DARCY_FRICTION_FACTOR" || c == "MANNINGS_COEFFICIENT") {
      const bool darcy = c[0] == 'D';
      if (!b.reals(n, rv))
        b.fail(darcy ? "Must specify a Darcy friction value for each culvert"
                     : "Must specify a Mannings coefficient value for each culvert");
      // Smaller factors are raised to 0.001, so a 0 or a negative number on the card is stored as
      // 0.001.
      for (long k = 1; k <= n; ++k)
        (darcy ? s.darcycv : s.manncv)(k) = std::max(rv[static_cast<size_t>(k - 1)], 0.001f);
    } else if (c == "INVERT_ELEVATIONS") {
      if (!b.reals(2 * n, rv))
        b.fail("Must specify a Bay and Sea side invert elevation value for each culvert");
      copy_pairs(rv, s.elevbaycv, s.elevseacv);
    } else if (c == "ENTRY_HEAD_LOSSES" || c == "EXIT_HEAD_LOSSES") {
      const bool entry = c[1] == 'N';
      if (!b.reals(2 * n, rv))
        b.fail(entry ? "Must specify a Bay and Sea side entry head loss value for each culvert"
                     : "Must specify a Bay and Sea side exit head loss value for each culvert");
      for (float& v : rv) v = std::max(v, 0.0f);
      if (entry) copy_pairs(rv, s.entrybaycv, s.entryseacv);
      else copy_pairs(rv, s.exitbaycv, s.exitseacv);
    } else {  // OUTFLOW_ANGLES
      if (!b.reals(2 * n, rv)) b.fail("Must specify Bay and Sea outflow angle values for each culvert");
      // The card gives degrees and the arrays hold radians: 90 becomes about 1.5708.
      for (float& v : rv) v *= kDegToRad;
      copy_pairs(rv, s.anglebaycv, s.angleseacv);
    }
  }
  if (s.ncv < 1) return;
  // A culvert without its cells or its barrel's size would join cell 0 or divide by 0.
  bool anybox = false;
  // typecv starts as 2, so a culvert whose type was not given counts as a box and makes HEIGHT
  // necessary.
  for (int t : s.typecv) anybox = anybox || t != 1;
  const char* missing = !cells ? "CELLS" : !size ? "RADIUS or WIDTH"
                        : (!height && anybox) ? "HEIGHT" : !length ? "LENGTH" : nullptr;
  if (missing)
    DIAG_PRINT_ERROR(std::string("The culvert block ends without its ") + missing + " card",
                     b.begin_place());
  if (!height) s.hgtcv = s.widthcv;  // circular barrels only: the diameter
}

void NEW_CULVERT_BLOCK() {
  STRUCT_DEF& s = g_struct;
  CULVERT_ALLOC();
  CV_TYPE& v = s.cv_str(s.ncvstr);
  BlockReader b("CULVERT_STRUCT_BEGIN", "CULVERT_STRUCT_END", true);
  bool cells = false;
  std::vector<int> iv;
  std::vector<float> rv;
  std::string c;
  for (;;) {
    b.next(c);
    if (c == "CULVERT_STRUCT_END" || c == "END") break;
    if (c == "CELLS") {
      if (!b.ints(2, iv)) b.fail("There must be two cells IDs specified.");
      culvert_cells_check(iv[0], iv[1], b.line());
      copy_to(iv, v.cellids);
      cells = true;
      note_cell_place(kCulverts, s.ncvstr, b.place());
    } else if (c == "TYPE") {
      // Stricter than CULVERT_BLOCK: a word that starts with neither BOX nor CIR is an error, not
      // a box.
      const std::string w = blockcards::card_text(10).substr(0, 3);
      if (w == "BOX") v.shape = 2;
      else if (w == "CIR") v.shape = 1;
      else b.fail("Culvert type must be either BOX or CIRCLE.");
    } else if (c == "FLAP_GATE") {
      int status = 0;
      CARD_BOOLEAN(77, v.flapgate, status);
    } else if (c == "RADIUS" || c == "HEIGHT" || c == "WIDTH" || c == "LENGTH") {
      // These two tests judge by the shape set so far, which is the record's initial one until
      // TYPE is read. The check after the loop then asks for the sizes that the final shape needs.
      if (c == "RADIUS" && v.shape == 2) b.fail("Culvert type is BOX. RADIUS card encountered.");
      if (c != "RADIUS" && c != "LENGTH" && v.shape == 1)
        b.fail("Culvert type is CIRCLE. " + c + " card encountered.");
      const float x = b.one_real();
      const float most = c == "LENGTH" ? kMostCulvertLength : kMostCulvertSize;
      value_check_at(x > 0.0f && x <= most, b.line(),
                     "above 0 and at most " + fmt::I0(static_cast<long long>(most)) + " m");
      (c == "RADIUS" ? v.radius : c == "HEIGHT" ? v.height : c == "WIDTH" ? v.width : v.length) = x;
    } else if (c == "DARCY_FRICTION_FACTOR") {
      v.darcyf = b.one_real();
    } else if (c == "MANNINGS_COEFFICIENT") {
      v.manningn = b.one_real();
    } else if (c == "INVERT_ELEVATIONS" || c == "OUTFLOW_ANGLES") {
      const bool inv = c[0] == 'I';
      if (!b.reals(2, rv))
        b.fail(inv ? "There must be two invert elevation values specified."
                   : "There must be two outflow angles values specified.");
      // Both arrays take the two values in card order. The angles are stored as read, without the
      // conversion to radians that CULVERT_BLOCK makes.
      copy_to(rv, inv ? v.invelev : v.outangle);
    } else if (c == "ENTRY_HEAD_LOSS_BAY") {
      // Index 1 is the bay side and 2 the sea side, for the exit losses below too. Each has its
      // own card, so one side can be given alone.
      v.entryloss(1) = b.one_real();
    } else if (c == "ENTRY_HEAD_LOSS_SEA") {
      v.entryloss(2) = b.one_real();
    } else if (c == "EXIT_HEAD_LOSS_BAY") {
      v.exitloss(1) = b.one_real();
    } else if (c == "EXIT_HEAD_LOSS_SEA") {
      v.exitloss(2) = b.one_real();
    } else {
      warn_unknown(c, false);
    }
  }
  // A culvert without its cells or its barrel's size would join cell 0 or divide by 0.
  const char* missing = !cells ? "CELLS"
                        : (v.shape == 1 && v.radius <= 0.0f) ? "RADIUS"
                        : (v.shape == 2 && v.width <= 0.0f) ? "WIDTH"
                        : (v.shape == 2 && v.height <= 0.0f) ? "HEIGHT"
                        : v.length <= 0.0f ? "LENGTH" : nullptr;
  // Sizes are tested by value, not by a flag: a size card lets only numbers above 0 through, so a
  // size of 0 cannot have come from a card. RADIUS is asked of a circle, WIDTH and HEIGHT of a
  // box, LENGTH of both.
  if (missing)
    DIAG_PRINT_ERROR(std::string("The culvert block ends without its ") + missing + " card",
                     b.begin_place());
}

// ---------------------------------------------------------------- rubble mounds

void READ_RUBBLE_MOUND(bool& found) {
  STRUCT_DEF& s = g_struct;
  // An unknown card turns this to false and no later card turns it back. Reading still goes on to
  // the end card, so the card file is left behind the block either way.
  found = true;
  s.rmcoefflag = 1;
  RUBBLE_MOUND_ALLOC();
  RM_TYPE& m = s.rm_str(s.nrmstr);
  BlockReader b("RUBBLE_MOUND_BEGIN", "RUBBLE_MOUND_END", false);
  bool listed = false;
  std::string c;
  for (;;) {
    b.next(c);
    if (c == "RUBBLE_MOUND_END" || c == "END") return;
    if (c == "RUBBLE_MOUND_DATASET") {
      read_dataset(b, s.rmidfile, s.rmidpath);
    } else if (c == "ROCK_DIAMETER_DATASET") {
      // The module's fields keep the file and path of the last block that names them, while each
      // record keeps its own. RUBBLE_MOUND_DATASET goes to the module's fields alone.
      read_dataset(b, s.rmdiamfile, s.rmdiampath);
      m.rockdiamfile = s.rmdiamfile;
      m.rockdiampath = s.rmdiampath;
    } else if (c == "STRUCTURE_POROSITY_DATASET") {
      read_dataset(b, s.rmporfile, s.rmporpath);
      m.porosityfile = s.rmporfile;
      m.porositypath = s.rmporpath;
    } else if (c == "STRUCTURE_BASE_DEPTH_DATASET") {
      read_dataset(b, s.rmbasefile, s.rmbasepath);
      m.basedepthfile = s.rmbasefile;
      m.basedepthpath = s.rmbasepath;
    } else if (c == "FORCHHEIMER_COEFF_METHOD_DATASET") {
      read_dataset(b, s.rmmethfile, s.rmmethpath);
      m.methodfile = s.rmmethfile;
      m.methodpath = s.rmmethpath;
    } else if (c == "CELL_IDS") {
      if (listed) b.fail("CELL_IDS is given twice in the rubble-mound block");
      read_cell_list(b, true, m.numcells, m.cells);
      listed = true;
      note_cell_place(kMounds, s.nrmstr, b.place());
    } else if (c == "NAME") {
      // The name is the whole rest of the line after the card name, at any length; one pair of
      // enclosing quotes is dropped.
      const std::string line = reread_card_line();
      // card is where the card name starts, after the first blank behind it, and from the start of
      // the value: 0, 4 and 5 for NAME "North jetty". A position that is not found is passed on as
      // npos, so a card without a value gives an empty name.
      const size_t card = line.find_first_not_of(" \t");
      const size_t after = card == std::string::npos ? std::string::npos : line.find_first_of(" \t", card);
      const size_t from = after == std::string::npos ? std::string::npos : line.find_first_not_of(" \t\r", after);
      std::string name;
      if (from != std::string::npos) name = line.substr(from, line.find_last_not_of(" \t\r") + 1 - from);
      // The length test keeps a lone quote mark from being taken as a pair. Quotes that do not
      // match stay in the name.
      if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
      m.name = name;
    } else if (c == "ROCK_DIAMETER_CONSTANT") {
      // This block accepts 0 for diameter, porosity and method, which then come from a dataset;
      // the one-line RUBBLE_MOUND card has no datasets for them and refuses 0.
      m.rockdiam = b.one_real();
      value_check_at(m.rockdiam >= 0.0f, b.line(), "0 (from the dataset) or more");
    } else if (c == "STRUCTURE_POROSITY_CONSTANT") {
      m.porosity = b.one_real();
      value_check_at(m.porosity >= 0.0f && m.porosity <= 1.0f, b.line(),
                     "0 (from the dataset) or a porosity up to 1");
    } else if (c == "STRUCTURE_BASE_DEPTH_CONSTANT") {
      m.basedepth = b.one_real();
      value_check_at(m.basedepth >= 0.0f, b.line(), "0 (from the dataset) or more");
    } else if (c == "FORCHHEIMER_COEFF_METHOD") {
      m.method = b.one_int();
      value_check_at(m.method >= 0 && m.method <= 3, b.line(),
                     "0 (from the dataset), 1, 2 or 3");
    } else {
      found = false;  // the card pass lists the block as unknown, by its end card
    }
  }
}

}  // namespace tqr
