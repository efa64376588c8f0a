// Tide-gate blocks: the kind block of all gates with its schedule block, and the block of one
// gate that becomes a record.
#include "boundaries/bnd_growth.h"
#include "structures/struct_private.h"
#include "utilities/block_cards.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

using namespace structcards;

// Called at the start of NEW_TG_BLOCK, which then uses ntgstruct as the index of the record it
// fills.
void TG_ALLOC() { grow_records(g_struct.tgstruct, g_struct.ntgstruct); }

// Fills the per-gate and per-cell arrays of g_struct from one block. NUMBER_TIDE_GATE has to come
// first because the lists of the later cards are read and stored by its count; NUM_CELL_TIDE_GATE
// does the same for the per-cell lists. Cards that depend on an earlier one stop the run when it
// has not been read yet.
void TIDE_GATE_BLOCK() {
  STRUCT_DEF& s = g_struct;
  BlockReader b("TIDE_GATE_BEGIN", "TIDE_GATE_END", true);
  bool counted = false, cellcounted = false, oriented = false, scheduled = false;
  long ng = 0;
  std::vector<int> iv;
  std::vector<float> rv;
  std::string c;
  for (;;) {
    b.next(c);
    if (c == "TIDE_GATE_END" || c == "END") break;
    if (c == "NUMBER_TIDE_GATE") {
      if (counted) b.fail("NUMBER_TIDE_GATE is given twice in the tide-gate block");
      const int n = b.one_int();
      check_count(n, b.line());
      allocate_tide_gates(n);
      counted = true;
      continue;
    }
    // Unknown names are sorted out before the count check, so a stray card or comment line ahead
    // of NUMBER_TIDE_GATE draws only a warning. It also leaves SCHEDULE_BEGIN as the one name that
    // can reach the final else below; a card added to the chain must be added to this list too.
    if (!is_one_of(c, {"NUM_CELL_TIDE_GATE", "CELLS", "DISTRIBUTION_COEFFICIENT", "ORIENTATION",
                       "FLOW_COEFFICIENT", "OPEN_HEIGHT", "BOTTOM_ELEVATION", "METH",
                       "SCHEDULE_BEGIN"})) {
      warn_unknown(c, false);
      continue;
    }
    if (!counted) b.fail(c + " comes before NUMBER_TIDE_GATE in the tide-gate block");
    const long n = s.ntg;
    if (c == "NUM_CELL_TIDE_GATE") {
      if (cellcounted) b.fail("NUM_CELL_TIDE_GATE is given twice in the tide-gate block");
      if (!b.ints(n, iv)) b.fail("Must specify the number of cells for each tide gate");
      // Counts of 2, 3 and 1 become idtg(0..3) = 0, 2, 5, 6 and ng = 6. Gate k owns cells
      // idtg(k-1)+1 to idtg(k), so gate 2 has cells 3 to 5 of celltg and distcoeftg.
      ng = running_totals(iv, s.idtg, b.line());
      allocate_gate_cells(ng);
      cellcounted = true;
    } else if (c == "CELLS" || c == "DISTRIBUTION_COEFFICIENT") {
      if (!cellcounted) b.fail(c + " comes before NUM_CELL_TIDE_GATE in the tide-gate block");
      if (c == "CELLS") {
        if (!b.ints(ng, iv)) b.fail("Must specify the Cell IDs for each tide gate");
        copy_to(iv, s.celltg);
      } else {
        if (!b.reals(ng, rv)) b.fail("Must specify the distribution coefficient for each tide gate");
        copy_to(rv, s.distcoeftg);
      }
    } else if (c == "ORIENTATION") {
      if (!b.ints(n, iv)) b.fail("Must specify the orientation for each tide gate");
      // Checked before the copy, so that orienttg receives only codes from 1 to 4.
      for (int v : iv) value_check_at(v >= 1 && v <= 4, b.line(), "an orientation code from 1 to 4");
      copy_to(iv, s.orienttg);
      oriented = true;
    } else if (c == "FLOW_COEFFICIENT") {
      if (!b.reals(2 * n, rv)) b.fail("Must specify the flow coefficient for each tide gate");
      for (long k = 1; k <= n; ++k) {
        // The card lists the values in pairs, gate by gate: gate 2 takes rv[2] and rv[3]. Column 1
        // is the bay coefficient and column 2 the sea one, as gate_table prints them.
        s.coeftg(k, 1) = rv[static_cast<size_t>(2 * k - 2)];
        s.coeftg(k, 2) = rv[static_cast<size_t>(2 * k - 1)];
      }
    } else if (c == "OPEN_HEIGHT") {
      if (!b.reals(n, rv)) b.fail("Must specify the gate opening height for each tide gate");
      for (float h : rv) value_check_at(h > 0.0f, b.line(), "an opening height above 0");
      copy_to(rv, s.openhgttg);
    } else if (c == "BOTTOM_ELEVATION") {
      if (!b.reals(n, rv)) b.fail("Must specify the bottom elevation for each tide gate");
      copy_to(rv, s.elevtg);
    } else if (c == "METH") {
      // The face directions are completed as soon as METH is read, and that step needs the
      // orientations.
      if (!oriented) b.fail("METH comes before ORIENTATION in the tide-gate block");
      if (!b.ints(n, iv)) b.fail("Must specify the flux calculation method for each tide gate");
      copy_to(iv, s.methtg);
      finish_gate_directions();
    } else {  // SCHEDULE_BEGIN
      if (scheduled) b.fail("The tide-gate block holds two schedule blocks");
      // The schedule block runs its own reader up to its end card, after which this loop goes on
      // with the next tide-gate card.
      TG_SCHEDULE_BLOCK();
      scheduled = true;
    }
  }
  if (s.ntg > 0 && !scheduled)
    DIAG_PRINT_ERROR("The tide-gate block needs a SCHEDULE_BEGIN block", b.begin_place());
  // Waits until the loop is over, since the flow and distribution coefficients may come in either
  // order.
  warn_inert_gates(b.begin_place());
}

// Reads the schedules of the n gates already counted by TIDE_GATE_BLOCK. The values go into one
// flat list, schedtg, which idschedtg divides among the gates; p counts the places passed so far.
// A value's place follows from the order of the cards, not from the gate or card name.
void TG_SCHEDULE_BLOCK() {
  STRUCT_DEF& s = g_struct;
  const long n = s.ntg;
  s.schedtypetg.resize(n, 0);
  s.idschedtg.resize_bounds(0, n, 0);
  BlockReader b("SCHEDULE_BEGIN", "SCHEDULE_END", true);
  bool counted = false;
  long ns = 0, p = 0;
  std::vector<int> iv;
  std::vector<float> rv;
  std::vector<std::string> words;
  std::string c;
  for (;;) {
    b.next(c);
    if (c == "SCHEDULE_END" || c == "END") return;
    if (c == "OPERATION_TYPE") {
      if (!b.words(n, 100, words)) b.fail("Must specify the operation schedule type for each tide gate");
      for (long k = 1; k <= n; ++k) {
        const std::string w = words[static_cast<size_t>(k - 1)].substr(0, 3);
        // Only the first three letters count, and any word other than these three kinds gives type
        // 4.
        s.schedtypetg(k) = w == "REG" ? 1 : w == "DES" ? 2 : w == "EBB" ? 3 : 4;
      }
    } else if (c == "NUM_CONTROL_ELEMENT") {
      if (counted) b.fail("NUM_CONTROL_ELEMENT is given twice in the schedule block");
      if (!b.ints(n, iv))
        b.fail("Must specify the number of controlling elements for each tide gate");
      ns = running_totals(iv, s.idschedtg, b.line());
      s.schedtg.resize(ns, 0.0f);
      p = 0;
      counted = true;
    } else if (is_one_of(c, {"REG_START_TIME", "REG_OPEN_FREQUENCY", "REG_OPEN_DURATION",
                             "DES_START_TIME", "DES_OPEN_DURATION"})) {
      if (!counted) b.fail(c + " comes before NUM_CONTROL_ELEMENT in the schedule block");
      // With p below ns, m is at least 1 and the last place written is never beyond ns.
      if (p >= ns) b.fail("The schedule list has no place left for " + c);
      const bool des = c[0] == 'D';
      // Designated times interleave start and duration. With ns = 6 and p = 0, DES_START_TIME
      // reads (6 + 1) / 2 = 3 values into places 1, 3 and 5; p becomes 1, and DES_OPEN_DURATION
      // reads 3 more into places 2, 4 and 6. A REG card fills a single place.
      const long m = des ? (ns - p + 1) / 2 : 1;  // places p+1, p+3, ... up to ns
      if (!b.reals(m, rv)) {
        const char* what = c == "REG_START_TIME"       ? "regular start time"
                           : c == "REG_OPEN_FREQUENCY" ? "regular opening frequency"
                           : c == "REG_OPEN_DURATION"  ? "regular opening duration"
                           : c == "DES_START_TIME"     ? "designated start time"
                                                       : "designated opening duration";
        b.fail(std::string("Must specify the ") + what + " (hr) for each tide gate");
      }
      for (long k = 0; k < m; ++k) s.schedtg(p + 1 + (des ? 2 * k : 0)) = rv[static_cast<size_t>(k)];
      ++p;
    } else {
      warn_unknown(c, false);
    }
  }
}

void NEW_TG_BLOCK() {
  STRUCT_DEF& s = g_struct;
  TG_ALLOC();
  // Must follow TG_ALLOC, which provides the record that this reference names.
  TG_TYPE& g = s.tgstruct(s.ntgstruct);
  BlockReader b("TIDEGATE_STRUCT_BEGIN", "TIDEGATE_STRUCT_END", true);
  bool cellsgiven = false, desgiven = false, hgtgiven = false;
  std::string c;
  for (;;) {
    b.next(c);
    if (c == "TIDEGATE_STRUCT_END" || c == "END") break;
    if (c == "CELL_IDS") {
      if (cellsgiven) b.fail("CELL_IDS is given twice in the tide-gate block");
      read_cell_list(b, true, g.ncell, g.icell);
      cellsgiven = true;
      note_cell_place(kTideGates, s.ntgstruct, b.place());
    } else if (c == "DISTRIBUTION_COEFFICIENT") {
      g.distcoef = b.one_real();
    } else if (c == "ORIENTATION_SEA") {
      // Here the orientation is a word turned into a code, whereas the kind block takes the codes
      // 1 to 4 directly.
      g.orient = orientation_word(b);
    } else if (c == "FLOW_COEFFICIENT_FROM_BAY" || c == "FLOW_COEFF_FROM_BAY") {
      g.coefbay = b.one_real();
    } else if (c == "FLOW_COEFFICIENT_FROM_SEA" || c == "FLOW_COEFF_FROM_SEA") {
      g.coefsea = b.one_real();
    } else if (c == "OPENING_HEIGHT") {
      g.openhgt = b.one_real();
      value_check_at(g.openhgt > 0.0f, b.line(), "an opening height above 0");
      hgtgiven = true;
    } else if (c == "BOTTOM_ELEVATION") {
      g.elevbot = b.one_real();
    } else if (c == "METH" || c == "METHOD") {
      g.meth = b.one_int();
      if (g.meth != 1 && g.meth != 2) b.fail("Method must be either 1 or 2");
    } else if (c == "SCHED_OPERATION_TYPE") {
      const std::string w = blockcards::card_text(5).substr(0, 3);
      if (w == "REG") {
        g.schedtype = 1;
        // A regular schedule has three values: start, frequency and duration.
        g.nsched = 3;
      } else if (w == "DES") {
        g.schedtype = 2;
      } else if (w == "EBB") {
        g.schedtype = 3;
      } else if (w == "UNC" || w == "UCG") {
        g.schedtype = 4;
      } else {
        b.fail("Unknown operation schedule type");
      }
    } else if (c == "REG_START_TIME") {
      g.regstart = b.one_int();
    } else if (c == "REG_OPEN_FREQUENCY") {
      g.regfreq = b.one_int();
    } else if (c == "REG_OPEN_DURATION") {
      g.regdur = b.one_int();
    } else if (c == "NUM_DESIGNATED_TIMES") {
      if (desgiven) b.fail("NUM_DESIGNATED_TIMES is given twice in the tide-gate block");
      const int n = b.one_int();
      check_count(n, b.line());
      // Each designated opening has a start and a duration, so 4 openings give nsched = 8.
      g.nsched = 2 * n;
      g.desstart.resize(n, 0);
      g.desdur.resize(n, 0);
      desgiven = true;
    } else if (c == "DES_START_TIME" || c == "DES_OPEN_DURATION") {
      if (!desgiven) b.fail(c + " comes before NUM_DESIGNATED_TIMES in the tide-gate block");
      std::vector<int> iv;
      // The array length set by NUM_DESIGNATED_TIMES tells how many values either card must
      // supply.
      const long m = g.desstart.size();
      if (!b.ints(m, iv)) value_error_at(b.line(), "  Missing Card Value");
      copy_to(iv, c == "DES_START_TIME" ? g.desstart : g.desdur);
    } else {
      warn_unknown(c, false);
    }
  }
  // A height of 0 or less is already refused at its card, so this catches the card being absent.
  if (!hgtgiven)
    DIAG_PRINT_ERROR("The tide gate needs an OPENING_HEIGHT card (an opening height above 0)",
                     b.begin_place());
  // The record holds one distribution coefficient for its cells, so a 0 here means 0 on each of
  // them.
  warn_inert("Tide gate", s.ntgstruct, g.coefbay, g.coefsea, g.distcoef == 0.0f, b.begin_place());
}

}  // namespace tqr
