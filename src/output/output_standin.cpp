// STAND-IN: replaced by the real output module and dataset writers. Reads the output switches
// the run frame needs; writes nothing but records every call in g_output_standin_calls.
#include "output/output.h"

#include <filesystem>
#include <system_error>

#include "io/ascii_solutions.h"
#include "io/voqa_datasets.h"
#include "utilities/diag_lib.h"

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "output/output_standin.h"
#include "utilities/card_readers.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

OUT_DEF g_out;
OutputStandinCalls g_output_standin_calls;

void OUT_DEFAULT() {
  Array1<OUTPUT_TIME_LIST> keep = g_out.outlist;  // the groups' records are not reset here
  g_out = OUT_DEF{};
  g_out.outlist = keep;
}

void OUT_CARDS(const std::string& card, bool& found) {
  found = true;
  const std::string c = rtrim(card);
  int status = 0;
  if (c == "ELAPSED_TIME_INTERVAL") {
    CARD_SCALAR(77, "sec", "sec", g_time.elapsedint, status);
  } else if (c == "MAXIMUM_WATER_LEVEL_OUTPUT") {
    CARD_BOOLEAN(77, g_out.wsemaxout, status);
  } else if (c == "ASCII_OUTPUT") {
    CARD_BOOLEAN(77, g_out.asciiout, status);
  } else if (c == "VOQA_OUTPUT") {
    CARD_BOOLEAN(77, g_out.voqaout, status);
  } else if (c == "WRITE_ASCII_INPUT_FILES" || c == "OUTPUT_ASCII_INPUT") {
    CARD_BOOLEAN(77, g_out.writeasciiinput, status);
  } else {
    found = false;
  }
}

// The output base is the card file's folder followed by the case name; the water-level group's
// file receives the maximum water level. ASCII output gets its folder, super file and
// scatter-point file before any dataset file is written.
void OUT_INIT() {
  g_out.outbase = rtrim(g_run.flowpath) + rtrim(g_run.casename);
  if (g_out.outlist(1).file.empty()) g_out.outlist(1).file = g_out.outbase + "_wse.h5";
  INIT_CF_VAR_LIST();
  if (g_out.asciiout) {
    const std::string folder = rtrim(g_run.flowpath) + "ASCII_Solutions";
    std::error_code ec;
    std::filesystem::create_directories(native_path(folder), ec);
    if (ec) DIAG_PRINT_ERROR("Failed to create subdirectory- " + folder);
    const std::string base = folder + "/" + rtrim(g_run.casename);
    WRITE_SUP_FILE(base);
    WRITE_XY_FILE(base, rtrim(g_run.casename));
  }
}
void OUT_PRINT() {}

void WRITE_OUTPUT() {
  if (g_output_standin_calls.write_output++ == 0)
    g_output_standin_calls.first_output_time = g_time.timesec8;
}

void WRITE_DEBUG() { ++g_output_standin_calls.write_debug; }

void OBS_CELL_INIT() {}
void SAVE_POINT_INIT() {}
void SAVE_POINT_CLOSE() { ++g_output_standin_calls.save_point_close; }

}  // namespace tqr
