// Steering cycles of a wave run: the counter files that carry the number of cycles already run,
// the second wave file of full-plane runs, the nested input "nest.dat", the skip of the spectra
// a hot-started coupled run has already used, and the spectrum files of the nest output cells.
#include <cmath>
#include <iostream>
#include <string>

#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// One integer in free format; a counter file that holds none stops naming the file.
int read_counter(const std::string& name) {
  TextInFile f;
  if (!f.open(name)) DIAG_PRINT_ERROR("Could not open file: " + name);
  TextListReader r(f);
  long v = 0;
  if (!r.integer(v) || v < 0 || v > 100000000L) wave_read_error(f, "Cycle count expected");
  return static_cast<int>(v);
}

// Rewrites a counter file with `value` and shows the reminder that it must match the cycle of the
// outside steering process.
void write_counter(const std::string& name, int value) {
  wave_check_not_input(name);
  WaveOutFile f;
  open_or_stop(f.out, name, std::ios::out | std::ios::trunc);
  f.name = name;
  wave_write_line(f, ff_line(fmt::list_int(value)));
  f.out.close();
  console_line(" ");
  console_line(" *** Please check Cycle Number ***");
  console_line("     You are in Cycle" + fmt::list_int(value));
  console_line("     Check Cycle Number is correct not!!");
  console_line(" *** Modify " + name + " for correct cycle?");
  console_line(" ");
}

// First item of a record header line of the second wave file: a number (the rest is ignored).
bool spectrum_first_line(TextInFile& f) {
  std::string line;
  if (!f.read_line(line)) return false;
  ListReader r{std::string_view(line)};
  double d = 0.0;
  return r.real(d);
}

// Steps over the wmnf x wmnd values of one spectrum; false at the end of the file or a bad value.
bool skip_matrix(TextInFile& f) {
  const WAVEMODEL_DEF& w = g_wm;
  TextListReader r(f);
  for (long k = 0; k < static_cast<long>(w.wmnf) * w.wmnd; ++k) {
    float v = 0.0f;
    if (!r.real(v)) return false;
  }
  return true;
}

// Steps over n records of the second wave file; false when they run out.
bool skip_second_records(int n) {
  WAVEMODEL_DEF& w = g_wm;
  for (int c = 1; c <= n; ++c)
    for (int k = 1; k <= std::max(w.nspec2, 1); ++k)
      if (!spectrum_first_line(w.spec2in) || !skip_matrix(w.spec2in)) return false;
  return true;
}

// Header line and frequency line of the second wave file.
bool second_header(bool with_count) {
  WAVEMODEL_DEF& w = g_wm;
  std::string line;
  if (!w.spec2in.read_line(line)) return false;
  ListReader r{std::string_view(line).substr(0, std::min<size_t>(line.size(), 80))};
  if (!r.integer(w.wmnf) || !r.integer(w.wmnd) || w.wmnf < 1 || w.wmnd < 1 || w.wmnf > 100000 ||
      w.wmnd > 100000)
    wave_read_error(w.spec2in, "Header of the second wave file (nf nd nspec) expected");
  if (with_count) {
    int n = 1;
    if (r.integer(n)) {
      if (n < 1 || n > 100000) wave_read_error(w.spec2in, "Spectra per record must be 1 or more");
      w.nspec2 = n;
    }
    console_line("2nd Wave File header =" + fmt::list_int(w.wmnf) + fmt::list_int(w.wmnd) +
                 fmt::list_int(w.nspec2));
  }
  TextListReader fr(w.spec2in);
  for (int i = 1; i <= w.wmnf; ++i) {
    float v = 0.0f;
    if (!fr.real(v)) wave_read_error(w.spec2in, "Frequency " + fmt::I0(i) + " of the second wave file expected");
  }
  return true;
}

// After a skip: at the end of the file the second wave file starts again at its first record,
// otherwise the next read starts with the record that follows.
void second_look_ahead(int& cycles) {
  WAVEMODEL_DEF& w = g_wm;
  if (spectrum_first_line(w.spec2in)) {
    w.spec2in.backspace();
    return;
  }
  w.spec2in.rewind();
  second_header(false);
  cycles = 0;
}

// The end-of-file rule at start-up: the second wave file is closed and the call returns.
void input_ended() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.ispec2 == 1) w.spec2in.close();
  w.input_ended = true;
}

// ---- Hot-start skip of nested records

// Header line (first 150 characters) of a nested spectrum: false at the end of the file or when
// its date cannot be decoded.
bool nested_header(TextInFile& f) {
  std::string line;
  if (!f.read_line(line)) return false;
  ListReader r{std::string_view(line).substr(0, std::min<size_t>(line.size(), 150))};
  double d = 0.0;
  return r.real(d);
}

enum class Skip { ok, reset, ended };

// One nested record of nspec1 spectra.
Skip skip_nested_record() {
  WAVEMODEL_DEF& w = g_wm;
  for (int k = 1; k <= std::max(w.nspec1, 1); ++k) {
    if (!nested_header(w.specin)) return Skip::reset;
    if (!skip_matrix(w.specin)) {
      if (w.nestdat) return Skip::reset;
      console_line("end of file encountered reading boundary spectrum");
      return Skip::ended;
    }
  }
  return Skip::ok;
}

// The nested input ran out while record k was read: back to record k - 1, the last complete one.
void reset_nested(int k) {
  WAVEMODEL_DEF& w = g_wm;
  if (k <= 1)
    DIAG_PRINT_ERROR("The nested spectral input holds no complete record: " + w.specin.name(),
                     "  Its first record cannot be read");
  console_line(" ");
  console_line(" *** Reset Input Spectrum to No." + fmt::list_int(k - 1));
  console_line(" ");
  w.specin.rewind();
  std::string line;
  w.specin.read_line(line);
  TextListReader fr(w.specin);
  for (int i = 1; i <= w.wmnf; ++i) {
    float v = 0.0f;
    if (!fr.real(v)) wave_read_error(w.specin, "Frequency " + fmt::I0(i) + " expected");
  }
  for (int c = 1; c <= k - 2; ++c)
    if (skip_nested_record() != Skip::ok)
      DIAG_PRINT_ERROR("The nested spectral input changed while it was read: " + w.specin.name());
}

// Plain boundary spectrum record: five header values, then the matrix.
bool skip_plain_record() {
  WAVEMODEL_DEF& w = g_wm;
  TextListReader h(w.specin);
  double d = 0.0;
  float v[4] = {0, 0, 0, 0};
  if (!h.real(d)) return false;
  for (float& x : v)
    if (!h.real(x)) return false;
  if (d >= 1.0e8) {
    w.wmidate1 = static_cast<int>(d / 100000.0);
    w.wmidate2 = static_cast<int>(std::fmod(d, 100000.0));
  } else {
    w.wmidate1 = 0;
    w.wmidate2 = static_cast<int>(std::min(d, 2.0e9));
  }
  if (!skip_matrix(w.specin)) {
    console_line("end of file encountered reading boundary spectrum");
    return false;
  }
  return true;
}

}  // namespace

void wave_wind_counter() {
  WAVEMODEL_DEF& w = g_wm;
  w.iwindcyc = 0;
  if (w.iwindf == 0) return;
  if (file_exists("wind1.dat")) {
    w.iwindcyc = read_counter("wind1.dat");
    if (first_cycle_name(w.simfile)) {
      w.iwindcyc = 0;
      console_line("*** Wind Steering No.1 Cycle ***");
    }
  }
  write_counter("wind1.dat", w.iwindcyc + 1);
}

void wave_second_input() {
  WAVEMODEL_DEF& w = g_wm;
  w.ispec2 = 0;
  w.nspec1 = 1;
  w.nspec2 = 1;
  if (w.iview <= 0) return;
  bool found = false;
  if (w.iview != 1 && file_exists(w.files.spec2)) {
    console_line(" *** 2nd Wave FILE FOUND ***");
    console_line("     Read 2nd wave file");
    console_line(" ");
    w.ispec2 = 1;
    found = true;
    if (!w.spec2in.open(w.files.spec2)) DIAG_PRINT_ERROR("Could not open file: " + w.files.spec2);
    second_header(true);
  }
  int cycles = 0;
  if (file_exists("wave1.dat")) cycles = read_counter("wave1.dat");
  if (first_cycle_name(w.simfile)) {
    cycles = 0;
    console_line("*** 2nd Wave Steering No.1 Cycle ***");
  }
  if (!found) return;
  if (second_cycle_name(w.simfile)) cycles = 1;
  if (steering_run_name(w.simfile) && !skip_second_records(cycles)) {
    console_line("end of file encountered reading boundary spectrum");
    input_ended();
    return;
  }
  second_look_ahead(cycles);
  write_counter("wave1.dat", cycles + 1);
}

void wave_nested_input() {
  WAVEMODEL_DEF& w = g_wm;
  w.nestdat = false;
  w.inestcyc = 0;
  if (w.ibnd == 0) return;
  if (file_exists("nest.dat")) {
    w.nestdat = true;
    w.specin.close();
    if (!w.specin.open("nest.dat")) DIAG_PRINT_ERROR("Could not open file: nest.dat");
    console_line(" ");
    console_line(" *** nest.dat FILE FOUND ***");
    console_line("     Read new nested spectral input file");
    console_line(" ");
  }
  if (file_exists("nest1.dat")) {
    w.inestcyc = read_counter("nest1.dat");
    if (first_cycle_name(w.simfile)) {
      w.inestcyc = 0;
      console_line("*** Start Steering No.1 Cycle ***");
    }
  }
  if (w.nestdat) write_counter("nest1.dat", w.inestcyc + 1);
}

void wave_hot_start_skip() {
  WAVEMODEL_DEF& w = g_wm;
  w.itms = 0;
  if (!(g_run.couplingmode == 3 && g_steer.steercycle == 1 && !g_hot.coldstart)) return;
  // A run continued from its coupling state skips the records its earlier part used.
  const float q = g_steer.steerinterval > 0.0f ? g_time.timesec / g_steer.steerinterval : 0.0f;
  int n = 0;
  if (g_steer.hotskip >= 0) n = g_steer.hotskip;
  else if (std::isfinite(q) && q >= 0.0f && q < 2.0e9f) n = static_cast<int>(q);
  const std::string line = ff_line("Skipping " + fmt::list_int(n) + " spectra");
  std::cout << " \n" << line << '\n';
  std::cout.flush();
  DiagFile& dg = diag_file();
  const bool opened = !dg.is_open();
  if (opened) dg.open_append();
  dg.write_line_as_is(" ");
  dg.write_line(line);
  if (opened) dg.close();

  if (w.ibnd == 0) {
    for (int k = 1; k <= n; ++k)
      if (!skip_plain_record()) return input_ended();
  } else {
    for (int k = 1; k <= n; ++k) {
      const Skip s = skip_nested_record();
      if (s == Skip::ended) return input_ended();
      if (s == Skip::reset) {
        reset_nested(k);
        break;
      }
    }
    // The record that follows must be readable: nest.dat starts again at its last complete
    // record, the boundary spectrum file ends the run.
    if (!nested_header(w.specin)) {
      if (!w.nestdat) return input_ended();
      reset_nested(n + 1);
      if (!nested_header(w.specin))
        DIAG_PRINT_ERROR("The nested spectral input holds no complete record: " + w.specin.name());
    }
    w.specin.backspace();
  }
  if (w.iview == 2 && w.ispec2 == 1) {
    if (!skip_second_records(n)) {
      console_line("end of file encountered reading boundary spectrum");
      return input_ended();
    }
    int unused = 0;
    second_look_ahead(unused);
  }
  w.itms = n;
}

void wave_nest_spectrum_files() {
  WAVEMODEL_DEF& w = g_wm;
  w.nstopen = 0;
  if (w.inest <= 0) return;
  const bool first = first_cycle_name(w.simfile);
  auto header = [&](WaveOutFile& f, float az) {
    wave_write_line(f, ff_line(fmt::list_int(w.wmnf) + fmt::list_int(w.wmnd) + fmt::list_int(w.inest) +
                               fmt::list_real(az)));
    wave_frequency_lines(f);
  };
  auto open = [&](WaveOutFile& f, const std::string& name, bool append) {
    wave_check_not_input(name);
    if (f.out.is_open()) f.out.close();
    open_or_stop(f.out, name, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    f.name = name;
  };
  if (w.iview > 0) {
    float az = w.wmazimuth + 180.0f;
    if (az >= 360.0f) az -= 360.0f;
    const bool append = file_exists("wav.spc") && steering_run_name(w.simfile) && !first;
    open(w.wavspc, "wav.spc", append);
    if (!append) header(w.wavspc, az);
    wave_flush(w.wavspc);
  }
  if (first) {
    open(w.nstdat, "nst.dat", false);
    header(w.nstdat, w.wmazimuth);
    w.nstdat.out.close();
  }
  if (file_exists("nst.dat")) {
    open(w.nstdat, "nst.dat", true);
    w.nstopen = 1;
  }
}

}  // namespace tqr
