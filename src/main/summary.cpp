/*
 * Writes the run's plain-text reports: the set-up, the start and end banners, and the progress in
 * between. The set-up and the banners are gathered as a list of lines and written in one go, while
 * progress goes out as separate messages. The clocks in g_time tie them together: the start banner
 * sets them, a progress report moves clocklast and timesecprt on, and the end banner measures from
 * clockstart and cpustart. The start-up sets these clocks too, so a run that stops before its
 * start banner still has a time to measure from.
 */
#include "main/summary.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "main/driver.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// One blank, the label, and the value from column 30 on (directly behind a longer label).
std::string label_line(const std::string& label, const std::string& value = "") {
  std::string s = " " + label;
  // "TQR-Flow Path:" makes 15 characters with its blank, so 14 more are added. A label without a
  // value gets no padding and serves as a heading.
  if (!value.empty() && s.size() < 29) s.resize(29, ' ');
  return s + rtrim(value);
}

std::string text_line(const std::string& text) { return " " + text; }

// A block goes to the console first and then to the diagnostic file.
void write_block(const std::vector<std::string>& lines) { summary_block(lines); }

// The dot is put in here whatever FILEPARTS returns, so a name with an empty extension ends in a
// dot.
std::string name_and_ext(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  return rtrim(name) + "." + rtrim(ext);
}

// A version number such as 5.4 written as "5.4" (integer part and two-decimal fraction digits).
std::string version_text(float v) {
  int n = 2, ipart = 0, fpart = 0;
  SPLIT_REAL_TO_INTEGERS(v, n, ipart, fpart);
  return fmt::I0(ipart) + "." + fmt::I0(fpart);
}

// Pads with a zero, 7 to "07", to keep dates and times at a fixed width.
std::string two(int v) { return fmt::I(v, 2, 2); }

// Only words the choice made by wseopt. Option 3 shifts the flow level by the tide's change since
// the flow time: a level of 1.2 with the tide going from 0.5 to 0.8 gives 1.5. Another value
// yields no lines, leaving the heading alone.
std::vector<std::string> wse_lines(int opt) {
  switch (opt) {
    case 0: return {"      wse(wave_time,wave_grid) = 0.0"};
    case 1: return {"      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)"};
    case 2: return {"      wse(wave_time,wave_grid) = tide(wave_time,flow_grid)"};
    case 3:
      return {"      wse(wave_time,wave_grid) = wse(flow_time,flow_grid) ",
              "             + tide(wave_time) - tide(flow_time)"};
    default: return {};
  }
}

std::vector<std::string> vel_lines(int opt) {
  switch (opt) {
    case 0: return {"      vel(wave_time,wave_grid) = 0.0"};
    case 1: return {"      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)"};
    default: return {};
  }
}

// Option 2 adds the flow grid's bed change to the wave grid's own starting bed: 5.0 there, with
// the flow bed going from 4.0 to 4.3, gives 5.3.
std::vector<std::string> zb_lines(int opt) {
  switch (opt) {
    case 0: return {"      zb(wave_grid) = zb(wave_grid)"};
    case 1: return {"      zb(wave_time,wave_grid) = zb(flow_time,flow_grid)"};
    case 2:
      return {"      zb(wave_time,wave_grid) = zb(start_time,wave_grid) ",
              "           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)"};
    default: return {};
  }
}

}  // namespace

// The coupling mode picks the sections: above 1 the flow lines, 1 and 3 the wave files, 3 also the
// steering options, and 4 the datasets of the single wave condition.
void TQR_PRINT() {
  const std::string cwd = GET_CURRENT_DIR();
  const LocalDateTime now = DATE_AND_TIME();
  const DateTimeValues& d = now.values;
  // d[3] is passed over: the hour and minute are d[4] and d[5].
  const std::string start = two(d[1]) + "/" + two(d[2]) + "/" + fmt::I(d[0], 4, 4) + " " +
                            two(d[4]) + ":" + two(d[5]) + " " + now.zone;
  const int mode = g_run.couplingmode;

  std::vector<std::string> L;
  L.emplace_back();
  L.push_back(label_line("Actual Start Date/Time: ", start));
  if (mode > 1) {
    L.push_back(label_line("Working Directory:  ", "'" + rtrim(cwd) + "'"));
    if (!rtrim(g_run.flowpath).empty()) L.push_back(label_line("TQR-Flow Path:", g_run.flowpath));
    L.push_back(label_line("TQR-Flow Card File:", name_and_ext(g_run.ctlfile)));
    L.push_back(label_line("TQR Input Version:", version_text(g_run.cardversion)));
    // -1 marks an unknown version; it has an exact float form, so the equality test holds.
    L.push_back(label_line("KWB Version used:", g_flow.kwbversion == -1.0f
                                                    ? "Unknown (13.0 or previous)"
                                                    : version_text(g_flow.kwbversion)));
  }
  if (g_run.advused) L.push_back(label_line("Advanced Card File used:", name_and_ext(g_flow.advfile)));
  if (mode == 1 || mode == 3) {
    L.push_back(label_line("TQR-Wave Path:", g_run.wavepath));
    L.push_back(label_line("TQR-Wave Sim File:", name_and_ext(g_run.wavesimfile)));
  }
  if (mode == 3) {
    L.push_back(label_line("Steering Mode:", "ON"));
    // The interval is kept in seconds: 5400 becomes 1.5 hours.
    L.push_back(label_line("Steering Interval:",
                           rtrim(VSTRLZ4(g_steer.steerinterval / 3600.0f, "(F0.3)")) + " hrs"));
    L.push_back(label_line("Wave-to-Flow Coupling:"));
    L.push_back(label_line("  Temporal Interpolation:", "LINEAR"));
    L.push_back(label_line("  Temporal Extrapolation: "));
    L.push_back(label_line("    Water Level: "));
    for (const auto& l : wse_lines(g_steer.wseopt)) L.push_back(text_line(l));
    L.push_back(label_line("    Current Velocities:"));
    for (const auto& l : vel_lines(g_steer.velopt)) L.push_back(text_line(l));
    L.push_back(label_line("    Bed Elevation: "));
    for (const auto& l : zb_lines(g_steer.zbopt)) L.push_back(text_line(l));
  }
  if (mode == 4) {
    L.emplace_back();
    L.push_back(label_line("Forcing with Single Wave Condition:", g_steer.wavedatafile));
    L.push_back(label_line("  Wave Height Dataset:", "- " + rtrim(g_steer.whgtpath)));
    L.push_back(label_line("  Wave Period Dataset:", "- " + rtrim(g_steer.wperpath)));
    L.push_back(label_line("  Wave Direction Dataset:", "- " + rtrim(g_steer.wdirpath)));
    L.push_back(label_line("  Wave Dissipation Dataset:", "- " + rtrim(g_steer.wdisspath)));
    L.push_back(label_line("  Radiation Stress Dataset:", "- " + rtrim(g_steer.wavestrpath)));
  }
  write_block(L);
}

void SIM_START_PRINT() {
  TIME_DEF& t = g_time;
  t.cpustart = TIME_CPU();
  const LocalDateTime now = DATE_AND_TIME();
  // The same clock reading gives the origin and the printed date, so the two agree.
  t.clockstart = t.clocklast = TIME_JUL(now.values);
  // Needs the model time already set by a hot start: from 36000 s, a first report at 36600 s then
  // counts 600 s, not 36600.
  t.timesecprt = t.timesec;
  const DateTimeValues& d = now.values;
  const std::string date = TIME_CAL2STR(d[0], d[1], d[2], d[4], d[5], d[6]);
  const std::string stars = " " + std::string(25, '*');
  write_block({"", stars, "    START OF SIMULATION   ", "  " + rtrim(date), stars});
}

void SIM_END_PRINT(bool stepped) {
  const TIME_DEF& t = g_time;
  const LocalDateTime now = DATE_AND_TIME();
  const double elapsed = TIME_JUL(now.values) - t.clockstart;
  const std::string clock = TIME_SEC2STR(elapsed);
  const DateTimeValues& d = now.values;
  const std::string date = TIME_CAL2STR(d[0], d[1], d[2], d[4], d[5], d[6]);
  // Model seconds per clock second: 86400 s run in 120 s gives 720. The floor keeps a zero elapsed
  // time from dividing.
  const double speed = static_cast<double>(t.simdur) / std::max(elapsed, 1.0e-5);
  const std::string cpu = TIME_SEC2STR(TIME_CPU() - t.cpustart);
  const std::string stars = " " + std::string(33, '*');
  std::vector<std::string> L = {"", stars, "         END OF SIMULATION        ", "  " + rtrim(date),
                                "  - Clock time: " + rtrim(clock)};
  // A run that stopped before its first step simulated no time: it has no speed.
  if (g_run.flowon && stepped) L.push_back("  - Computational Speed: " + fmt::F0(speed, 2));
  L.push_back("  - CPU time:   " + rtrim(cpu));
  // A run that had to cut its step says so: how often, and where it first struggled.
  if (const std::string cuts = flow_cut_summary(); !cuts.empty()) L.push_back(cuts);
  if (g_sed.sedtrans)
    for (const std::string& l : SED_END_LINES()) L.push_back(l);
  L.push_back(stars);
  write_block(L);
}

void PROGRESS_REPORT() {
  TIME_DEF& t = g_time;
  const double now = TIME_JUL();
  // Speed is taken since the last report, not since the start, so clocklast must be read before it
  // is overwritten; the same goes for timesecprt below.
  const double interval = now - t.clocklast;
  t.clocklast = now;
  const double elapsed = now - t.clockstart;
  const float siminterval = t.timesec - t.timesecprt;
  t.timesecprt = t.timesec;

  // Two reports within one clock reading give no measurable interval: the speed shows 0 and the
  // remaining time stays blank rather than dividing by zero.
  double speed = 0.0;
  std::string remaining;
  if (interval > 0.0) {
    // With 600 model seconds in 30 clock seconds the speed is 20; at 4200 s of an 86400 s run,
    // 4110 clock seconds remain.
    speed = siminterval / interval;
    if (speed > 0.0)
      remaining = rtrim(TIME_SEC2STR(static_cast<double>(t.simdur - t.timesec) / speed, false));
  }

  g_diag.msg = "Elapsed Simulation Time:       " + rtrim(TIME_SEC2STR(t.timesec8, false));
  // g_diag outlives the call, so an earlier text must be cleared for runs that set none below.
  g_diag.msg2.clear();
  // With a factor of 10, two days of flow stand for twenty days of bed change.
  if (g_sed.morfac > 1.0f)
    g_diag.msg2 = "- Effective Morphologic Time:  " +
                  rtrim(TIME_SEC2STR(static_cast<double>(g_sed.morfac) * t.timesec8, false));
  DIAG_PRINT_MESSAGE(" ", g_diag.msg, g_diag.msg2);
  DIAG_PRINT_MESSAGE("Elapsed Clock Time:            " + rtrim(TIME_SEC2STR(elapsed, false)));
  DIAG_PRINT_MESSAGE("Computational Speed:           " + fmt::F0(speed, 3));
  DIAG_PRINT_MESSAGE("Remaining Clock Time:          " + remaining);
}

}  // namespace tqr
