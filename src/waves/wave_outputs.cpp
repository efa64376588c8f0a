// Text output files of the wave model that the start-up opens and heads.
#include <filesystem>

#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

// Opens the wave model's text outputs, writes their header lines and stops the run when a write
// fails. The functions that open files go through open_out, which refuses a name that is also an
// input before the stream can truncate it. What is opened follows from the options in g_wm, and
// wave_open_grid_files itself changes irs and iwet before later decisions use them.
// wave_write_spectrum_headers comes after the observation and nest files are open, since it skips
// a closed one.
void wave_write_line(WaveOutFile& f, const std::string& line) {
  f.out << rtrim(line) << '\n';
  if (!f.out) DIAG_PRINT_ERROR("Could not write file: " + f.name);
}

// Output is buffered, so a failed write may only show once the buffer is forced out; hence the
// second check here.
void wave_flush(WaveOutFile& f) {
  f.out.flush();
  if (!f.out) DIAG_PRINT_ERROR("Could not write file: " + f.name);
}

// An output never replaces one of the run's input files.
void wave_check_not_input(const std::string& name) {
  const WAVE_FILES& fl = g_wm.files;
  namespace fs = std::filesystem;
  const fs::path out(native_path(name));
  std::error_code ec;
  // A file that does not exist yet cannot be one of the inputs.
  if (!fs::exists(out, ec)) return;
  const std::vector<std::string> inputs = {fl.opts, fl.dep,   fl.curr, fl.spec, fl.struc,
                                           fl.sur,  fl.mud,   fl.fric, fl.fref, fl.bref,
                                           fl.spec2, fl.wind, fl.shipw, g_wm.simfile};
  for (const std::string& in : inputs) {
    const fs::path p(native_path(in));
    // Compares the files themselves and not their spelling, so another path to the same file is
    // caught too. With the error code a failed lookup counts as no match instead of throwing.
    if (fs::exists(p, ec) && fs::equivalent(out, p, ec))
      DIAG_PRINT_ERROR("Wave output file is also an input file: " + name,
                       "  Simulation file: " + g_wm.simfile);
  }
  // These two inputs have fixed names and are looked up in the working directory.
  for (const char* in : {"std.dat", "struct.dat"})
    if (fs::exists(in, ec) && fs::equivalent(out, in, ec))
      DIAG_PRINT_ERROR("Wave output file is also an input file: " + name,
                       "  Simulation file: " + g_wm.simfile);
}

namespace {

// The input check has to come before the open, because truncating would already have emptied the
// file. A stream still open is closed first, which lets a caller open the same output twice.
void open_out(WaveOutFile& f, const std::string& name, bool append) {
  wave_check_not_input(name);
  if (f.out.is_open()) f.out.close();
  open_or_stop(f.out, name, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
  f.name = name;
}

void grid_header(WaveOutFile& f) {
  const WAVEMODEL_DEF& w = g_wm;
  wave_write_line(f, ff_line(fmt::list_int(w.wmni) + fmt::list_int(w.wmnj) + fmt::list_real(w.wmdx0)));
}

}  // namespace

void wave_frequency_lines(WaveOutFile& f) {
  const WAVEMODEL_DEF& w = g_wm;
  std::string line;
  for (int i = 1; i <= w.wmnf; ++i) {
    line += fmt::E(w.wmfreq0(i), 15, 7);
    // Five values to a line: 12 frequencies give lines of 5, 5 and 2, and 10 give two lines with
    // no blank one after them.
    if (i % 5 == 0 || i == w.wmnf) {
      wave_write_line(f, line);
      line.clear();
    }
  }
}

void wave_open_observation_files() {
  WAVEMODEL_DEF& w = g_wm;
  if (steering_run_name(w.simfile)) w.ivoqa = 0;
  if (w.kout != 0 && w.ivoqa != 2) {
    // A negative kout, the limited form, gets only the second file, which is appended to and so
    // keeps its earlier content.
    if (w.kout > 0) open_out(w.obse, w.files.obse, false);
    open_out(w.selht, w.files.selht, true);
  }
}

void wave_open_nest_file() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.inest != 0) open_out(w.nest, w.files.nest, false);
}

void wave_open_grid_files() {
  WAVEMODEL_DEF& w = g_wm;
  // Coupling mode 3 overrides the chosen irs, and must do so before irs decides about the files
  // below.
  if (g_run.couplingmode == 3) w.irs = w.wmnrunup > 0 ? 2 : 1;
  if (w.ivoqa == 0) {
    open_out(w.wave, w.files.wave, false);
    grid_header(w.wave);
  }
  const bool steer = steering_run_name(w.simfile);
  const bool first = first_cycle_name(w.simfile);
  if (w.ivoqa <= 0) {
    if (w.ibk > 0) {
      open_out(w.brk, w.files.brk, false);
      grid_header(w.brk);
    }
    // Files already present select the mode, so this must precede their opening. If both exist,
    // the swell file wins with -3.
    if (file_exists(w.files.total)) w.iwet = -2;
    if (file_exists(w.files.swell)) w.iwet = -3;
    if (steer) {
      w.isteer = 1;
      w.iidate = steering_cycle_number(w.simfile);
    }
    // Steering cycles after the first add to the files of the earlier ones, and the header is then
    // left out.
    const bool append = steer && !first;
    auto open_headed = [&](WaveOutFile& f, const std::string& name) {
      open_out(f, name, append);
      if (!append) grid_header(f);
    };
    if (w.iwet < 0) {
      // iwet -1 opens swell and sea, -2 only the total, and -3 all three.
      if (w.iwet != -1) open_headed(w.total, w.files.total);
      if (w.iwet != -2) {
        open_headed(w.swell, w.files.swell);
        open_headed(w.sea, w.files.sea);
      }
    }
  }
  if (w.kout >= 0 && w.irs > 0 && w.ivoqa == 0) {
    open_out(w.rads, w.files.rads, false);
    grid_header(w.rads);
    if (w.irs > 1) {
      if (w.iwet == -2) {
        // Appending keeps existing content. The first steering cycle reopens the file truncated
        // and writes a new header; later cycles go on without one.
        open_out(w.setup, w.files.setup, true);
        if (!steer) {
          grid_header(w.setup);
        } else if (first) {
          open_out(w.setup, w.files.setup, false);
          grid_header(w.setup);
        }
      } else {
        open_out(w.setup, w.files.setup, false);
        grid_header(w.setup);
      }
    }
  }
}

void wave_write_spectrum_headers() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.kout > 0 && w.ivoqa != 2 && w.obse.is_open()) {
    // With backward reflection on, the observation spectra have twice the directions; the nest
    // header below keeps the single number.
    const int nd = w.iarkr != 0 ? 2 * w.wmnd : w.wmnd;
    wave_write_line(w.obse, ff_line(fmt::list_int(w.wmnf) + fmt::list_int(nd)));
    wave_frequency_lines(w.obse);
  }
  if (w.inest > 0 && w.nest.is_open()) {
    wave_write_line(w.nest, ff_line(fmt::list_int(w.wmnf) + fmt::list_int(w.wmnd) +
                               fmt::list_int(w.inest) + fmt::list_real(w.wmazimuth)));
    wave_frequency_lines(w.nest);
  }
}

}  // namespace tqr
