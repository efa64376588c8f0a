/*
 * Holds the diagnostics part of the card file: it resets the settings, reads their cards into
 * g_diag and prints the start-up lines. The file name and level keep their earlier values unless a
 * card supplies a readable one.
 */
#include "utilities/diagnostics.h"

#include <iostream>

#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

void DIAG_DEFAULT() {
  g_diag.debugmode = false;
  for (std::string* m : {&g_diag.msg, &g_diag.msg2, &g_diag.msg3, &g_diag.msg4, &g_diag.msg5,
                         &g_diag.msg6, &g_diag.msg7, &g_diag.msg8})
    m->clear();
}

void DIAG_CARDS(const std::string& card, bool& found) {
  constexpr int unit = 77;
  const std::string c = fixed(card, 37);
  found = true;
  if (padded_equal(c, "DEBUG_MODE") || padded_equal(c, "DIAGNOSTIC_MODE")) {
    int status = 0;
    CARD_BOOLEAN(unit, g_diag.debugmode, status);
    return;
  }
  if (padded_equal(c, "DIAGNOSTIC_FILE") || padded_equal(c, "DIAGNOSTIC_LEVEL")) {
    // Free-format file read: a value missing on the card's line is taken from the next line.
    CardFile& f = card_unit(unit);
    // The card loop has already consumed this line, so it is stepped back over and read again;
    // skip then drops the card name and leaves the value as the next token.
    f.backspace();
    ListReader r(f);
    r.skip();
    if (padded_equal(c, "DIAGNOSTIC_FILE")) {
      std::string name;
      if (r.text(name) && !rtrim(name).empty()) g_diag.dgfile = rtrim(name);
    } else {
      int level = g_diag.dglevel;
      if (r.integer(level)) g_diag.dglevel = level;
    }
    return;
  }
  found = false;
}

void DIAG_PRINT() {
  DiagFile& f = diag_file();
  // Opened even when debug mode is off, so the file exists from here on if it can be created.
  f.open_append();
  if (g_diag.debugmode) {
    // The label's 11 characters and 28 blanks put "ON" in column 40, as summary_line does.
    const std::string lines[] = {"", "Debug Mode:" + std::string(28, ' ') + "ON"};
    for (const auto& l : lines) std::cout << l << '\n';
    std::cout.flush();
    for (const auto& l : lines) f.write_line(l);
  }
  f.close();
}

}  // namespace tqr
