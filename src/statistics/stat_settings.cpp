// Statistics settings: defaults, cards, set-up of the active groups and their windows, summary.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "output/output.h"
#include "output/schedule.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/stat_private.h"
#include "statistics/statistics.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/units.h"

namespace tqr {

STAT_DEF g_stat;

namespace {

const char* const kGroupNames[nstatgroups] = {"Flow", "Sediment", "Salinity", "Waves"};

// Card names and the window each sets (0 the global window, else a group number).
struct StatCard {
  const char* name;
  int group;
};
constexpr std::array<StatCard, 8> kCards = {{{"GLOBAL_STATISTICS", 0},
                                             {"HYDRO_STATISTICS", kStatFlow},
                                             {"FLOW_STATISTICS", kStatFlow},
                                             {"SEDIMENT_STATISTICS", kStatSed},
                                             {"SED_STATISTICS", kStatSed},
                                             {"SALINITY_STATISTICS", kStatSal},
                                             {"SALT_STATISTICS", kStatSal},
                                             {"WAVE_STATISTICS", kStatWave}}};

}  // namespace

void stat_complete_window(STAT_GROUP_TYPE& g, bool waves) {
  const float dt0 = static_cast<float>(g_time.dtime0);
  if (!waves)
    g.tinterval = std::max(g.tinterval, dt0);
  else if (g.tinterval < 0.0f)
    g.tinterval = dt0;  // a positive interval below the time step stays
  if (g.tend < 0.0f) {
    g.tstart = g_stat.globalwin.tstart;
    g.tend = g_stat.globalwin.tend;
    g.tinterval = g_stat.globalwin.tinterval;
  }
}

void STAT_DEFAULT() {
  g_stat = STAT_DEF{};
  g_stat.statfile = rtrim(g_run.flowpath) + rtrim(g_run.casename) + "_stat.h5";
}

void STAT_CARDS(const std::string& card, bool& found) {
  found = true;
  const std::string c = rtrim(card.substr(0, 37));
  const auto it = std::find_if(kCards.begin(), kCards.end(), [&](const StatCard& k) { return c == k.name; });
  if (it == kCards.end()) {
    found = false;
    return;
  }
  STAT_GROUP_TYPE& w = it->group == 0 ? g_stat.globalwin : g_stat.statgroup(it->group);
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name, units = "hrs";
  float t[3] = {w.tstart, w.tend, w.tinterval};
  // Items are read in order up to the first one missing or unreadable; the rest keep their values.
  bool both = false;  // the card gives its start and its end
  if (r.text(name, 37) && r.real(t[0]) && (both = r.real(t[1])) && r.real(t[2])) {
    std::string word;
    if (r.text(word) && !rtrim(word).empty() && word[0] != '!' && word[0] != '#') units = word;
  }
  // A time that is no number (or none within single precision: 1e308, Infinity) is refused,
  // not left at its earlier value.
  if (r.failed()) card_value_error(line, "  Invalid Card Value");
  if (it->group == 0)
    g_stat.globalstat = true;
  else
    w.on = true;
  // Times beyond this (about 114 years) overflow the window arithmetic in seconds: checked in
  // double precision before the conversion, which would otherwise overflow.
  float factor = 1.0f, offset = 0.0f;
  {
    UnitErrorPlace where(card_place(c));
    UNITCONV_VAR(rtrim(units), "sec", factor, offset);
  }
  for (float v : t)
    card_value_check(std::fabs(static_cast<double>(v) * factor + offset) <= 3.6e9,
                     "times of at most 1000000 hrs in size");
  // A window that ends before it starts gathers nothing and writes no file.
  if (both) card_value_check(t[0] <= t[1], "a start time no later than the end time");
  UNITCONV_VEC(rtrim(units), "sec", 3, t);
  w.tstart = t[0];
  w.tend = t[1];
  w.tinterval = t[2];
}

void STAT_INIT() {
  STAT_DEF& s = g_stat;
  s.statpath = rtrim(g_out.simlabel) + "/";
  // A cold start begins a new file; one that cannot be removed would take this run's records
  // after the old ones, so that stops the run.
  if (outputs_start_afresh() && file_exists(s.statfile)) {
    std::error_code ec;
    std::filesystem::remove(native_path(s.statfile), ec);
    if (ec) DIAG_PRINT_ERROR("Could not delete output file- " + s.statfile);
  }
  Array1<STAT_GROUP_TYPE>& gr = s.statgroup;
  const bool waves = g_run.couplingmode > 2;
  if (s.globalstat) {
    gr(kStatFlow).on = true;
    if (waves) gr(kStatWave).on = true;
    s.globalwin.tinterval = std::max(s.globalwin.tinterval, static_cast<float>(g_time.dtime0));
    if (g_sed.sedtrans) gr(kStatSed).on = true;
    if (g_sal.saltrans) gr(kStatSal).on = true;
    STAT_INIT_FLOW();
  } else if (gr(kStatFlow).on) {
    STAT_INIT_FLOW();
  }
  if (!g_sed.sedtrans)
    gr(kStatSed).on = false;
  else if (gr(kStatSed).on)
    STAT_INIT_SED();
  if (!g_sal.saltrans)
    gr(kStatSal).on = false;
  else if (gr(kStatSal).on)
    STAT_INIT_SAL();
  if (!waves)
    gr(kStatWave).on = false;
  else if (gr(kStatWave).on)
    STAT_INIT_WAVE();

  // A window that ends after the run is cut short there (or never opens): said once per group.
  const double runend = static_cast<double>(g_time.simdur) +
                        (g_hot.extendrun ? 3600.0 * std::max(0.0f, g_hot.ictime) : 0.0);
  for (int k = 1; k <= gr.size(); ++k) {
    if (!gr(k).on) continue;
    const float tend = gr(k).tend < 0.0f ? s.globalwin.tend : gr(k).tend;
    const float tstart = gr(k).tend < 0.0f ? s.globalwin.tstart : gr(k).tstart;
    if (static_cast<double>(tend) <= runend + 1.0) continue;
    const bool opens = static_cast<double>(tstart) < runend;
    char a[48], b[48];
    std::snprintf(a, sizeof a, "%.6g", tend / 3600.0);
    std::snprintf(b, sizeof b, "%.6g", runend / 3600.0);
    DIAG_PRINT_WARNING("Statistics window ends after the run: " + std::string(kGroupNames[k - 1]) + " statistics",
                       "  The window ends at " + std::string(a) + " hrs; the run ends at " + b + " hrs",
                       opens ? "  The window is closed and written at the end of the run"
                             : "  Its statistics are never written");
  }
}

namespace {

std::vector<std::string> group_lines(const std::string& name, float tstart, float tend, float tinterval) {
  auto least = [](float seconds) { return fmt::F0(seconds / 3600.0f, 2) + " hrs"; };
  return {"",
          summary_line(name + " Statistics:", "ON"),
          summary_line("  Starting at:", rtrim(VSTRLZ4(tstart / 3600.0f, "(f0.3)")) + " hrs"),
          summary_line("  Ending at:", least(tend)),
          summary_line("  Duration:", least(tend - tstart)),
          summary_line("  Update Interval:", least(tinterval))};
}

}  // namespace

std::vector<std::string> stat_print_lines() {
  std::vector<std::string> lines;
  for (int k = 1; k <= nstatgroups; ++k) {
    const STAT_GROUP_TYPE& g = g_stat.statgroup(k);
    if (!g.on) continue;
    const auto b = group_lines(kGroupNames[k - 1], g.tstart, g.tend, g.tinterval);
    lines.insert(lines.end(), b.begin(), b.end());
    const double len = static_cast<double>(g.tend) - static_cast<double>(g.tstart);
    if (len > 0.0 && !schedule_on_steps(len, g_time.dtime0))
      lines.push_back(summary_line("  Written at:", "the first step at or after each window end"));
  }
  if (!lines.empty())
    lines.push_back(summary_line("Statistics File:", g_out.voqaout ? std::filesystem::path(g_stat.statfile).filename().string()
                                                                    : STAT_TEXT_FOLDER() + "/"));
  return lines;
}

void STAT_PRINT_GROUP(int unit, const std::string& name, float tstart, float tend, float tinterval) {
  const auto lines = group_lines(name, tstart, tend, tinterval);
  if (unit == 6) {
    for (const auto& l : lines) std::cout << l << '\n';
    std::cout.flush();
    return;
  }
  DiagFile& f = diag_file();
  const bool opened = !f.is_open();
  if (opened) f.open_append();
  for (const auto& l : lines) f.write_line(l);
  if (opened) f.close();
}

void STAT_PRINT() {
  const auto lines = stat_print_lines();
  if (!lines.empty()) summary_block(lines);
}

}  // namespace tqr
