#include "main/tqr2d.h"

#include <fstream>
#include <fenv.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <iostream>

#include "explicit/explicit_driver.h"
#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "io/tools.h"
#include "main/driver.h"
#include "main/stage.h"
#include "output/output.h"
#include "steering/steer_def.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "waves/wave_inline.h"

namespace tqr {

namespace {

// The Tools start from the output settings and the standard names of this program.
TOOLS_SESSION tools_session() {
  TOOLS_SESSION s;
  s.compression = g_out.voqacomp;
  s.reftime = g_out.reftime;
  s.simlabel = g_out.simlabel;
  s.outvarnames = outvarnames;
  s.noutvarnames = noutvarnames;
  s.kwbversion = g_flow.kwbversion;
  return s;
}

constexpr int kCardUnit = 77;
constexpr int kConsoleUnit = 5;

// The wave simulation file as named on the command line or at the prompt. Its existence was
// checked relative to the working folder, so a bare name there must not move into the card
// file's folder later (a bare name from a card does).
struct NamedWaveFile {
  bool set = false;
  std::string path, file;
};
NamedWaveFile g_named_wave;

void remember_named_wave_file() { g_named_wave = {true, g_run.wavepath, g_run.wavesimfile}; }

// The trap is raised by this thread's arithmetic, never inside the message code, so it is
// reported like any other error stop: console and diagnostic file (lines still buffered for
// either are written out, not dropped), the pause of an interactive run, exit status 1. Traps
// are off for the report itself.
// The report names the stage the run last entered, with its step and model time (the time
// loop's marker; a run that has taken no step is in its start-up).
extern "C" void on_arithmetic_trap(int, siginfo_t* info, void*) {
  fedisableexcept(FE_ALL_EXCEPT);
  STAGE_MARK m = g_stage;
  if (m.step == 0 && g_time.ntime > 0) {  // a loop that marks no steps: the step's own clock
    m.step = g_time.ntime;
    m.hours = g_time.timesec8 / 3600.0;
  }
  std::string where = "  In " + std::string(m.stage ? m.stage : "the start-up");
  if (m.step > 0) {
    char t[64];
    std::snprintf(t, sizeof t, ", step %ld, time %.4f hrs", m.step, m.hours);
    where += t;
  }
  if (info && (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF))
    DIAG_PRINT_ERROR("Integer division by zero or overflow", where);
  DIAG_PRINT_ERROR("Floating-point exception (invalid operation, division by zero or overflow)", where);
}

// Invalid operations, divisions by zero and overflows stop the program; underflow and inexact
// results do not. Threads started later inherit the setting.
void enable_floating_point_traps() {
  struct sigaction sa {};
  sa.sa_sigaction = on_arithmetic_trap;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, nullptr);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

// Offers the first token of every line of the card file to the coupling-card reader. Comment
// lines and lines after END_PARAMETERS are offered too.
void prescan_card_file(const std::string& path) {
  CardFile& f = card_unit(kCardUnit);
  if (!f.open(path)) DIAG_PRINT_ERROR("Could not open file: ", path);
  std::string card;
  while (f.read_card_name(card)) STEERING_CARDS(card);
  f.close();
}

// One item typed at the console (at most 200 characters), as a free-format read takes it:
// empty lines are passed over, blanks and commas separate items, quotes keep blanks. A file name
// may hold '/' folder separators without quotes; in any other answer a '/' ends the read and
// leaves the answer blank. Input that has run out stops the run instead of leaving the answer
// undefined.
std::string read_answer(bool file_name) {
  CardFile& con = card_unit(kConsoleUnit);
  std::string line;
  do {
    if (!con.read_line(line)) DIAG_PRINT_ERROR("Console input ended before an answer was given");
  } while (trim(line).empty());
  std::string s;
  if (file_name) {
    std::string l = ltrim(line);
    if (l[0] == '"' || l[0] == '\'') {
      size_t end = l.find(l[0], 1);
      s = l.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
      s = l.substr(0, l.find_first_of(" \t,"));
    }
  } else {
    ListReader r{std::string_view(line)};
    if (!r.text(s)) s.clear();
  }
  return rtrim(s);
}

// First free-format token of a text (a command-line argument or a console answer).
std::string first_token(const std::string& text) {
  ListReader r{std::string_view(text)};
  std::string tok;
  if (!r.text(tok)) return std::string();
  return tok;
}

float read_hours(const std::string& text, const char* what) {
  std::string tok = first_token(text);
  double v = 0.0;
  // Beyond single precision once in seconds: no value (the conversion would overflow).
  if (!parse_real(tok, v) || std::fabs(v) * 3600.0 > FLT_MAX)
    DIAG_PRINT_ERROR(std::string("Invalid ") + what + ": " + text,
                     "  The steering interval is a number of hours");
  return static_cast<float>(v);
}

int read_option(const std::string& text, const char* what) {
  std::string tok = first_token(text);
  long v = 0;
  if (!parse_int(tok, v) || v < INT_MIN || v > INT_MAX)  // not wrapped into another value
    DIAG_PRINT_ERROR(std::string("Invalid ") + what + ": " + text, "  The option is an integer");
  return static_cast<int>(v);
}

bool declines(const std::string& answer) {
  return answer.rfind('0', 0) == 0 || answer.rfind("none", 0) == 0;
}

// One file argument (or the first console answer): a card file, a wave simulation file or the
// word "tools"; anything else stops the run.
void classify_file_argument(const std::string& argument) {
  const std::string arg = rtrim(argument);
  std::string folder, name, ext;
  FILEPARTS(arg, folder, name, ext);
  ext = rtrim(ext);
  const std::string larg = TOLOWER(arg);
  std::string lext = TOLOWER(ext);
  if (larg == "tools") lext = "tools";

  if (lext == "tqcards") {
    g_run.ctlfile = name + "." + ext;
    g_run.flowpath = folder;
    g_run.casename = name;
    const std::string file = folder + g_run.ctlfile;
    if (!file_exists(file)) DIAG_PRINT_ERROR(" " + file + " does not exist");
    g_run.flowon = true;
    prescan_card_file(file);
  } else if (lext == "sim") {
    g_run.wavesimfile = name + "." + ext;
    g_run.wavepath = folder;
    g_run.wavesimname = name;
    if (!file_exists(arg)) DIAG_PRINT_ERROR(" " + larg + " does not exist");
    g_run.waveon = true;
    g_run.couplingmode = 3;
    remember_named_wave_file();
  } else if (lext == "tools") {
    TQR_TOOLS_DIALOG(tools_session());
  } else if (lext == "flp") {
    // Flow files of the older kind carry no cards for the start-up to read.
    DIAG_PRINT_ERROR(" " + larg + ": flow files of the older .flp kind are not supported",
                     "  Start the run with a .tqcards card file");
  } else {
    DIAG_PRINT_ERROR(" File not found: " + larg);
  }
}

// Kind of a file argument by its extension: "tqcards", "sim" or anything else as it stands.
std::string argument_kind(const std::string& argument) {
  std::string folder, name, ext;
  FILEPARTS(rtrim(argument), folder, name, ext);
  return TOLOWER(rtrim(ext));
}

// A coupled run takes one card file and one wave simulation file, in either order.
void check_file_pair(const std::string& a, const std::string& b) {
  const std::string ka = argument_kind(a), kb = argument_kind(b);
  if (ka != kb || (ka != "tqcards" && ka != "sim")) return;
  DIAG_PRINT_ERROR(ka == "sim" ? "Two wave simulation files given: " + a + " and " + b
                               : "Two card files given: " + a + " and " + b,
                   "  A coupled run takes one card file (.tqcards) and one wave simulation "
                   "file (.sim)");
}

const std::vector<std::string>& usage_lines() {
  static const std::vector<std::string> lines = {
      "Usage: tqr2d [card file] [wave simulation file [interval [wse vel zb]]] [--non-interactive]",
      "  tqr2d case.tqcards            flow run from a card file",
      "  tqr2d case.tqcards waves.sim  flow and wave run, steered every interval hours (default 3),",
      "                                wse, vel and zb choosing what the flow passes to the waves",
      "  tqr2d waves.sim               wave run alone",
      "  tqr2d tools                   the Tools menu",
      "  tqr2d                         asks for the files on the console",
      "Options:",
      "  --non-interactive  (last) never wait for <enter> after an error",
      "  -h, --help         this text",
      "  --version          the version line",
  };
  return lines;
}

// An argument that starts with '-' and is not a number (a negative interval or option).
bool is_option(const std::string& argument) {
  double v = 0.0;
  return argument.size() > 1 && argument[0] == '-' && !parse_real(argument, v);
}

void check_options(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (!is_option(a) || a == "--non-interactive") continue;
    std::vector<std::string> lines = {"Unknown option: " + a};
    for (const std::string& l : usage_lines()) lines.push_back(l);
    diag_error_lines(lines);
  }
}

void ask_wave_file() {
  console_line("");
  console_line("Type name of TQR-Wave Sim File");
  console_line("or type 0 for none and Press <RETURN>");
  const std::string a = read_answer(true);
  if (declines(a)) return;
  std::string folder, name, ext;
  FILEPARTS(a, folder, name, ext);
  if (!file_exists(a)) DIAG_PRINT_ERROR(" " + a + " does not exist");
  g_run.wavesimfile = name + ".sim";
  g_run.wavepath = folder;
  g_run.wavesimname = name;
  g_run.waveon = true;
  g_run.couplingmode = 3;
  remember_named_wave_file();
}

void ask_card_file() {
  console_line("");
  console_line("Type name of TQR-Flow Card File");
  console_line("  or type 0 for none and Press <RETURN>");
  console_line("");
  const std::string a = read_answer(true);
  if (declines(a)) return;
  if (!file_exists(a)) DIAG_PRINT_ERROR(" " + a + " does not exist");
  std::string folder, name, ext;
  FILEPARTS(a, folder, name, ext);
  g_run.ctlfile = name + ".tqcards";
  g_run.flowpath = folder;
  g_run.casename = name;
  g_run.flowon = true;
  prescan_card_file(a);
}

void ask_steering_interval() {
  console_line("Type the steering interval");
  console_line("in hours and Press <RETURN>");
  console_line("");
  const float hours = read_hours(read_answer(false), "steering interval");
  g_steer.steerinterval = hours > 0.0f ? hours * 3600.0f : 10800.0f;
}

int ask_option(const std::vector<std::string>& lines) {
  console_line("");
  console_line("Select the method for estimating the wave ");
  for (const auto& l : lines) console_line(l);
  return read_option(read_answer(false), "option");
}

void ask_coupling_options() {
  const int wse = ask_option({"water levels from below and Press <RETURN>",
                              "  0 - wse(wave_time,wave_grid)=0.0",
                              "  1 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid)",
                              "  2 - wse(wave_time,wave_grid)=tide(wave_time,flow_grid)",
                              "  3 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid) ",
                              "        +tide(wave_time)-tide(flow_time)"});
  g_steer.wseopt = std::clamp(wse, 0, 3);
  const int vel = ask_option({"current velocities from below and Press <RETURN>",
                              "  0 - vel(wave_time,wave_grid)=0.0",
                              "  1 - vel(wave_time,wave_grid)=vel(flow_time,flow_grid)"});
  g_steer.velopt = vel > 0 ? 1 : 0;
  const int zb = ask_option({"bed elevations from below and Press <RETURN>",
                             "  0 - zb(wave_grid)=zb(wave_grid)",
                             "  1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)"});
  g_steer.zbopt = zb > 0 ? 1 : 0;
}

// Folders of the diagnostic file and the run's derived file names.
void settle_file_names() {
  const bool named_here = g_named_wave.set && g_run.wavepath == g_named_wave.path &&
                          g_run.wavesimfile == g_named_wave.file;
  if (rtrim(g_run.wavepath).empty() && !rtrim(g_run.flowpath).empty() && !named_here)
    g_run.wavepath = g_run.flowpath;
  if (g_run.flowon && !rtrim(g_run.flowpath).empty())
    g_diag.dgfile = g_run.flowpath + g_diag.dgfile;
  else if (g_run.waveon && !g_run.flowon && !rtrim(g_run.wavepath).empty())
    g_diag.dgfile = g_run.wavepath + g_diag.dgfile;
  if (g_run.couplingmode == 1) return;

  g_run.ctlfile = g_run.flowpath + g_run.ctlfile;
  g_run.mpfile = g_run.flowpath + g_run.casename + "_mp.h5";

  // The grid file as the grid card reader takes it (first item: a comment after it, a comma
  // before it and quotes do not count); its extension decides the reader in any case.
  std::string ext;
  std::string value;
  if (find_card_value(g_run.ctlfile, "GRID_FILE", value)) {
    value = rtrim(value);
    if (FILEPATH(value).empty()) value = g_run.flowpath + value;
    g_run.gridfile = value;
    ext = lower(FILEEXT(value));
  }
  // The telescoping file named after the case: looked for with every grid but a Cartesian one,
  // and taken with a Cartesian one too when it exists (the run is then telescoping).
  const std::string tel = g_run.flowpath + g_run.casename + ".tel";
  if (!padded_equal(ext, "cart") || file_exists(tel)) g_run.telfile = tel;
}

}  // namespace

void SET_VERSION_RECORD() {
  g_run.version = 5.4f;
  g_run.revision = 4;
  g_run.vbuild = 4;
  g_run.builddate = "05/19/2025";
  int ndec = 2;
  SPLIT_REAL_TO_INTEGERS(g_run.version, ndec, g_run.vmajor, g_run.vminor);
  g_run.platform = "Linux";
  g_run.isrelease = true;
  g_run.isdevel = false;
}

std::vector<std::string> HEADER_LINES() {
  const std::string frame = " " + std::string(58, '*');
  std::vector<std::string> lines = {"", frame, ADJUSTC("Coastal Process Modelling Group", 59),
                                    ADJUSTC("Nearshore Processes Programme", 59),
                                    ADJUSTC("TQR2D Coastal Process Model", 59)};
  if (g_run.isdevel || !g_run.isrelease)
    lines.push_back(fixed("      This version is for testing purposes only!", 59));
  std::string v = "       TQR2D, Version " + fmt::I0(g_run.vmajor) + "." + fmt::I0(g_run.vminor) +
                  "." + fmt::I0(g_run.revision);
  if (g_run.vbuild != 0) v += "." + fmt::I0(g_run.vbuild);
  const char* kind =
      g_run.isdevel ? "DEVELOPMENTAL for" : (g_run.isrelease ? "RELEASE for" : "BETA for");
  v += std::string(" ") + kind + " " + rtrim(g_run.platform);
  lines.push_back(v);
  lines.push_back(ADJUSTC("Built with GNU C++ and OpenMP", 59));
  lines.push_back("               Last updated - " + rtrim(g_run.builddate));
  lines.push_back(ADJUSTC("See README.md for release notes and licence terms.", 59));
  lines.push_back(frame);
  lines.push_back("");
  return lines;
}

void PRINT_HEADER() {
  g_diag.dgunit = 9;
  g_diag.dgfile = "TQR_DIAG.txt";
  const std::vector<std::string> lines = HEADER_LINES();
  // The diagnostics file replaces an earlier run's; a file of that name that this program did not
  // write (it does not begin with the banner) is somebody's input: kept, and the run stops.
  {
    std::ifstream old(native_path(g_diag.dgfile), std::ios::binary);
    std::string l;
    bool ours = true, any = false;
    for (size_t k = 0; k < 3 && k < lines.size() && std::getline(old, l); ++k) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      any = any || !l.empty();
      ours = ours && rtrim(l) == rtrim(lines[k]);
    }
    if (any && !ours) {
      console_line("ERROR: The diagnostics file would overwrite a file this program did not write: " +
                   g_diag.dgfile);
      console_line(" It does not begin with the program's banner: an input of the run, or another file, is kept");
      console_line(" Rename that file or run in another folder");
      stop_program(1);
    }
  }
  DiagFile& f = diag_file();
  if (!f.create()) {
    console_line("Could not create the diagnostic file: " + g_diag.dgfile);
    stop_program(1);
  }
  // Lines as composed: the frame, testing and name lines keep their padding to 59 columns.
  for (const auto& l : lines) std::cout << l << '\n';
  std::cout.flush();
  for (const auto& l : lines) f.write_line_as_is(l);
  f.close();
}

void GET_COM_ARG(const std::vector<std::string>& args, std::istream& in) {
  card_unit(kConsoleUnit).attach(in, "console");
  g_named_wave = NamedWaveFile{};
  int n = static_cast<int>(args.size());
  // "--non-interactive" only removes the pause before an error stop; prompts depend on n alone.
  if (n > 0 && args[static_cast<size_t>(n - 1)].find("--non-interactive") != std::string::npos) {
    g_diag.interactive = false;
    --n;
  }

  check_options(args);
  if (n >= 2) check_file_pair(args[0], args[1]);
  if (n == 0) {
    console_line("");
    console_line("Enter TQR-Flow Card File, TQR-Wave Sim File, or \"Tools\" and Press <RETURN>");
    console_line("");
    classify_file_argument(read_answer(true));
  } else {
    for (int k = 0; k < std::min(n, 2); ++k) classify_file_argument(args[static_cast<size_t>(k)]);
  }

  if (n == 0 && g_run.flowon && !g_run.waveon) ask_wave_file();
  if (n == 0 && g_run.waveon && !g_run.flowon) ask_card_file();

  if (g_run.waveon && !g_run.flowon && n < 2) {
    g_run.couplingmode = 1;
    g_run.casename = g_run.wavesimname;
  } else if (g_run.flowon && !g_run.waveon && n < 2) {
    g_run.couplingmode = 2;
  } else if (g_run.waveon && g_run.flowon && n >= 2) {
    g_run.couplingmode = 3;
  }

  if (n >= 3) g_steer.steerinterval = read_hours(args[2], "steering interval argument") * 3600.0f;
  if (g_run.couplingmode == 3 && g_steer.steerinterval < 0.0f) {
    if (n == 0)
      ask_steering_interval();
    else
      g_steer.steerinterval = 10800.0f;
  }

  if (n >= 4) g_steer.wseopt = read_option(args[3], "water level option argument");
  if (n >= 5) g_steer.velopt = read_option(args[4], "current option argument");
  if (n >= 6) g_steer.zbopt = read_option(args[5], "bed option argument");

  if (n == 0 && g_run.couplingmode == 3) {
    if (rtrim(g_run.wavesimfile).empty()) {
      ask_coupling_options();
    } else {
      console_line("");
      console_line("--Using steering card values or wave steering parameter defaults");
    }
  }

  settle_file_names();
  card_unit(kConsoleUnit).close();
}

void GET_COM_ARG(const std::vector<std::string>& args) { GET_COM_ARG(args, std::cin); }

bool INFO_OPTION(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      for (const std::string& l : usage_lines()) std::cout << l << '\n';
      std::cout.flush();
      return true;
    }
    if (a == "--version") {
      for (const std::string& l : HEADER_LINES())
        if (l.find("TQR2D, Version") != std::string::npos) std::cout << trim(l) << '\n';
      std::cout.flush();
      return true;
    }
  }
  return false;
}

void FLOW_SCHEME_DISPATCH(int nfsch) {
  if (static_cast<unsigned>(nfsch) > 1u)
    DIAG_PRINT_ERROR("Cannot determine flow mode (EXP or IMP)",
                     "Solution scheme option nfsch = " + INT2STR(nfsch));
  if (nfsch == 1) {
    // The explicit time loop keeps its own stages: the trap names the step it was in.
    STAGE_ENTER("the explicit time loop");
    TQR_FLOW_EXP_GRIDTYPE();
  } else {
    TQR_FLOW();
  }
}

std::string tunables_with_huge_pages(const char* given) {
  const std::string tunables = given ? given : "";
  if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return std::string();
  return tunables + (tunables.empty() ? "" : ":") + "glibc.malloc.hugetlb=1";
}

int TQR2D(int argc, char** argv) {
  enable_floating_point_traps();
  SET_VERSION_RECORD();
  if (INFO_OPTION(std::vector<std::string>(argv + 1, argv + argc))) return 0;
  STEERING_DEFAULT();
  PRINT_HEADER();
  GET_COM_ARG(std::vector<std::string>(argv + 1, argv + argc));

  if (g_run.couplingmode == 1) {
    // Wave model only: one inline wave run, with the diagnostic file held open throughout.
    SIM_START_PRINT();
    g_steer.steerinterval = 3.0f;
    g_time.timesec = 0.0f;
    g_hot.coldstart = true;
    diag_file().open_append();
    TQR_WAVE_INLINE();
    diag_file().close();
    SIM_END_PRINT();
    return 0;
  }

  SOLUTION_SCHEME_OPTION();
  FLOW_SCHEME_DISPATCH(g_flow.nfsch);
  return 0;
}

}  // namespace tqr
