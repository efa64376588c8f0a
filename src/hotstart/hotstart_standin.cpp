// STAND-IN: replaced by the real hot-start module. Reads the initial-condition and hot-start
// output cards; "reading" an initial condition only checks that the file exists and starts the
// run at time 0 h.
#include "hotstart/hotstart.h"

#include <algorithm>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

HOT_DEF g_hot;

void HOT_DEFAULT() { g_hot = HOT_DEF{}; }

namespace {

std::string card_text_value() {
  CardFile& cf = card_unit(77);
  cf.backspace();
  std::string line;
  cf.read_line(line);
  ListReader r{std::string_view(line)};
  std::string name, value;
  r.text(name, 37);
  r.text(value, 200);
  return rtrim(value);
}

}  // namespace

void HOT_CARDS(const std::string& card, bool& found) {
  found = true;
  const std::string c = rtrim(card);
  int status = 0;
  if (c == "HOT_START_SIMULATION" || c == "INITIAL_CONDITION_FILE" || c == "INITIAL_STARTUP_FILE") {
    g_hot.icfile = card_text_value();
    std::string u = upper(g_hot.icfile);
    if (u.rfind("DEFAULT", 0) == 0 || u.rfind("NONE", 0) == 0) {
      g_hot.icfile = "NONE";
      g_hot.coldstart = true;
      return;
    }
    g_hot.coldstart = false;
    std::string folder, name, ext;
    FILEPARTS(g_hot.icfile, folder, name, ext);
    if (rtrim(folder).empty()) g_hot.icfile = rtrim(g_run.flowpath) + g_hot.icfile;
  } else if (c == "EXTEND_DURATION_RUN_FOR_HOTSTART") {
    CARD_BOOLEAN(77, g_hot.extendrun, status);
  } else if (c == "HOT_START_OUTPUT_FILE" || c == "HOT_START_FILE") {
    g_hot.hotsinglefile = card_text_value();
  } else if (c == "HOT_START_TIME") {
    CARD_SCALAR(77, "hrs", "hrs", g_hot.hottime, status);
    g_hot.hotsingle = g_hot.hotout = true;
  } else if (c == "AUTO_HOT_START_INTERVAL" || c == "HOT_START_INTERVAL" ||
             c == "HOT_START_OUTPUT_INTERVAL") {
    CARD_SCALAR(77, "hrs", "hrs", g_hot.hotinterval, status);
    g_hot.hotrecur = g_hot.hotout = true;
  } else {
    found = false;
  }
}

void HOT_PRINT() {}
void HOTSTART_FILE_INIT() {}

void HOT_READ() {
  if (!file_exists(g_hot.icfile))
    DIAG_PRINT_ERROR("Initial condition file not found: " + rtrim(g_hot.icfile));
  g_hot.hotstarttime = 0.0f;
  g_hot.icflux = false;
}

void HOT_INIT() { FLOW_UPDATE(); }

float (*g_initial_level_hook)(float x, float y) = nullptr;

void INITIAL_LEVEL_STANDIN() {
  if (!g_initial_level_hook) return;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int i = 1; i <= g.ncellsD; ++i) {
    f.p(i) = f.grav * g_initial_level_hook(g.x(i), g.y(i));
    f.h(i) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
  }
  FLOW_UPDATE();
}
void HOT_WRITE() {}

}  // namespace tqr
