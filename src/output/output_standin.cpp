// STAND-IN: replaced by the real output module and dataset writers. Reads the output switches
// the run frame needs; writes nothing but records every call in g_output_standin_calls.
#include "output/output.h"

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "output/output_standin.h"
#include "utilities/card_readers.h"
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
  } else {
    found = false;
  }
}

void OUT_INIT() {}
void OUT_PRINT() {}

void WRITE_OUTPUT() {
  if (g_output_standin_calls.write_output++ == 0)
    g_output_standin_calls.first_output_time = g_time.timesec8;
}

void OBS_CELL_INIT() {}
void SAVE_POINT_INIT() {}
void SAVE_POINT_CLOSE() { ++g_output_standin_calls.save_point_close; }

static void record(const std::string& file, const std::string& group, const std::string& name,
                   const std::string& units, float time, const Array1<float>& values) {
  OutputStandinCalls& c = g_output_standin_calls;
  c.last_file = file;
  c.last_group = group;
  c.last_name = name;
  c.last_units = units;
  c.last_time = time;
  c.last_values.assign(values.begin(), values.begin() + g_geo.ncells);
}

void WRITESCALH5(const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int) {
  ++g_output_standin_calls.writescalh5;
  record(file, group, name, units, time, values);
}

void WRITE_SCAL_DAT_FILE(const std::string& base, const std::string& name,
                         const std::string& suffix, const Array1<float>& values) {
  ++g_output_standin_calls.write_scal_dat_file;
  record(base, suffix, name, "", g_time.timehrs, values);
}

}  // namespace tqr
