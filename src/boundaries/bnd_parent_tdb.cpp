// Parent-simulation and tidal-database sub-blocks of a boundary block.
#include "boundaries/bnd_private.h"
#include "flow/flow.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

using bndcards::card_int;
using bndcards::card_text;
using bndcards::input_file;
using bndcards::next_card;

// Reads cards until a closing card or until sub_block_card returns false, and writes each
// recognised one straight into w, so a field whose card is absent keeps the value it came with.
// Cards act in the order they stand: a dataset card builds on the file named before it, and when a
// card is repeated the later one wins.
void PARENT_BLOCK(BndBlockValues& w) {
  const std::string begun = card_place("PARENT_BEGIN");
  std::string c;
  while (sub_block_card(c, "PARENT_END", begun)) {
    if (is_one_of(c, {"PARENT_END", "PARENT_SIMULATION_END", "END"})) {
      break;
    } else if (is_one_of(c, {"CONTROL_FILE", "PARENT_CONTROL_FILE", "PARENT_CTL_FILE",
                             "CTL_FILE"})) {
      w.parctlfile = input_file(card_text(200));
    } else if (is_one_of(c, {"GRID_FILE", "PARENT_GRID_FILE"})) {
      w.pargridfile = input_file(card_text(200));
    } else if (is_one_of(c, {"SOL_FILE", "SOLUTION_FILE"})) {
      w.parwsefile = input_file(card_text(200));
      // One solution file serves levels and velocities until a velocity card names another. Placed
      // after such a card, this one replaces that velocity file again, while the dataset paths
      // stay as they were.
      w.parvelfile = w.parwsefile;
    } else if (is_one_of(c, {"WSE_SOLUTION", "WSE_DATASET", "WSE_FILE", "PARENT_WSE_FILE",
                             "WSE_OUT_FILE", "WSE_SOL_FILE"})) {
      // A path alone names a dataset in the solution file named so far.
      const std::string sofar = w.parwsefile;
      // The copy keeps the earlier file name apart from w.parwsefile, which is handed to the same
      // call for the result.
      CARD_DATASET(77, sofar, g_run.flowpath, w.parwsefile, w.parwsepath, 1);
    } else if (is_one_of(c, {"VEL_SOLUTION", "VEL_DATASET", "VEL_FILE", "PARENT_VEL_FILE",
                             "VEL_OUT_FILE", "VEL_SOL_FILE"})) {
      const std::string sofar = w.parvelfile;
      CARD_DATASET(77, sofar, g_run.flowpath, w.parvelfile, w.parvelpath, 2);
    } else if (is_one_of(c, {"STARTING_DATE_TIME", "START_DATE_TIME",
                             "PARENT_STARTING_DATE_TIME"})) {
      int d[6];
      CARD_DATETIME(77, d[0], d[1], d[2], d[3], d[4], d[5]);
      w.parstart = CALENDAR2JULIAN(d[0], d[1], d[2], d[3], d[4], d[5]);
      // Hours from the calendar fields in double precision: a single-precision day number
      // resolves only a few minutes in present-day years.
      const auto& s = g_time.startdatetime;
      // Hours from the run's start to the parent's start, negative when the parent starts first. A
      // parent starting at 23:00 on the day before a 01:00 run start gives days = -1 and secs =
      // 79200, hence -24 + 22 = -2 hours, so no borrowing between the fields is needed.
      const double days = static_cast<double>(JULDAY(d[0], d[1], d[2])) -
                          static_cast<double>(JULDAY(s[0], s[1], s[2]));
      const double secs = (d[3] - s[3]) * 3600.0 + (d[4] - s[4]) * 60.0 + (d[5] - s[5]);
      w.parreltime = static_cast<float>(days * 24.0 + secs / 3600.0);
    } else if (is_one_of(c, {"RELATIVE_START_TIME", "REFERENCE_TIME", "PARENT_STARTING_TIME"})) {
      int status = 0;
      CARD_SCALAR(77, "hrs", "hrs", w.parreltime, status);
      // The reverse of the calendar card: the hours become days on top of the run's start, 36
      // hours adding 1.5 days. Both cards set parstart and parreltime together, so the two
      // describe the same moment. The run's start is read here and now, so it must be set before
      // this card is met.
      w.parstart = w.parreltime / 24.0f + g_time.startjul;
    } else if (is_one_of(c, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      w.wseorder = bndcards::clamp_order(card_int());
    } else if (is_one_of(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      PROJ_HORIZ_BLOCK(77, w.parproj);
    } else {
      blockcards::unknown_card(c, "PARENT_BEGIN");
    }
  }
}

// Works like PARENT_BLOCK, on the fields of the tidal database: fields without a card keep their
// values.
void TDB_BLOCK(BndBlockValues& w) {
  const std::string begun = card_place("TIDAL_DATABASE_BEGIN");
  std::string c;
  while (sub_block_card(c, "TIDAL_DATABASE_END", begun)) {
    if (is_one_of(c, {"TIDAL_DATABASE_END", "DATABASE_END", "END"})) {
      break;
    } else if (c == "CONSTITUENTS") {
      // The count, then the names, which may continue on the following lines.
      w.tcreq = bndcards::card_name_list(0, "database constituents");
      // Counted from the names returned, so that ntcreq and the length of tcreq agree.
      w.ntcreq = static_cast<int>(w.tcreq.size());
    } else if (is_one_of(c, {"TIDAL_DATABASE_NAME", "DATABASE_NAME", "NAME"})) {
      w.tdbname = card_text(10);
    } else if (is_one_of(c, {"TIDAL_DATABASE_PATH", "DATABASE_PATH", "PATH"})) {
      w.tdbpath = card_text(200);
      // back() is undefined on an empty string, so a blank stands in for the last character.
      const char last = w.tdbpath.empty() ? ' ' : w.tdbpath.back();
      // The folder must end in a separator for a name to be appended. Either slash counts: "tides"
      // becomes "tides/", while a path ending in a backslash is kept.
      if (last != '/' && last != '\\') w.tdbpath += '/';
      // A relative folder is taken from the card file's folder, as every other input is.
      if (!is_absolute_path(w.tdbpath)) w.tdbpath = rtrim(g_run.flowpath) + w.tdbpath;
    } else if (is_one_of(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      PROJ_HORIZ_BLOCK(77, w.tdbproj);
    } else if (is_one_of(c, {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS",
                             "SPATIAL_SMOOTHING_ITERATIONS", "SMOOTHING_ITERATIONS",
                             "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
      w.tdbsmoothiter = card_int();
    } else if (is_one_of(c, {"SPACE_SMOOTH_WIDTH", "SPATIAL_SMOOTHING_WIDTH", "SMOOTHING_WIDTH",
                             "SMOOTH_WIDTH"})) {
      w.tdbsmoothwidth = bndcards::even_width(card_int());
    } else {
      blockcards::unknown_card(c, "TIDAL_DATABASE_BEGIN");
    }
  }
}

}  // namespace tqr
