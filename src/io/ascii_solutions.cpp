#include "io/ascii_solutions.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

namespace fs = std::filesystem;

// Degrees to radians in single precision, as every grid rotation of the output uses it.
constexpr float kDeg2Rad = 0.017453292f;
constexpr float kMissing = -999.0f;

// Points per file: the active cells, or active and dummy cells in debug mode.
long point_count() { return g_diag.debugmode ? g_geo.ncellsD : g_geo.ncells; }

// Meshes number their files' points by element id; other grids by cell.
bool by_element_id() { return polygon_grid(g_geo); }

bool contains(const std::string& s, const std::string& sub) {
  return s.find(sub) != std::string::npos;
}

void check_extent(const Array1<float>& a, long n, const std::string& file) {
  if (a.size() < n) DIAG_PRINT_ERROR("Too few values for ASCII dataset file: ", file);
}

std::string count_line(const char* key, long n) { return std::string(key) + " " + fmt::Iwide(n, 6); }

// Solution values carry six significant digits; hot-start values carry nine, so a continued run
// reads back the very values the run left.
std::string value_field(float v, bool exact = false) {
  if (std::isnan(v)) return fmt::F(kMissing, 12, 0);
  // A hot start keeps the sign of a zero too (a maximum taken from a velocity of -0 writes -0).
  if (exact && v == 0.0f && std::signbit(v)) {
    std::string z = fmt::ES(0.0f, 16, 8);
    const size_t at = z.find_first_not_of(' ');
    if (at != std::string::npos && at > 0) z[at - 1] = '-';
    return z;
  }
  return exact ? fmt::ES(v, 16, 8) : fmt::ES(v, 12, 5);
}

std::string ts_line(int flag, double time) {
  return "TS " + fmt::I(flag, 1) + " " + fmt::F(time, 12, 4);
}

void write_header(std::ostream& o, bool vector, const std::string& name, long nd, long nc,
                  double reftime, const std::string& timeunits) {
  o << "DATASET\n"
    << "OBJTYPE \"scat2d\"\n"
    << (vector ? "BEGVEC\nVECTYPE 0\n" : "BEGSCL\n")
    << "OBJID " << ASCII_SCATTER_ID << '\n'
    << count_line("ND", nd) << '\n'
    << count_line("NC", nc) << '\n'
    << "NAME \"" << rtrim(name) << "\"\n"
    << "RT_JULIAN " << fmt::F(reftime, 15, 3) << '\n'
    << "TIMEUNITS " << timeunits << '\n';
}

// Opens an existing dataset file for one more step. When its last non-blank line is the ENDDS
// that closed the previous step, that line is cut off so the new step takes its place; a file
// that does not end in ENDDS (cut short) keeps everything it holds and the step follows it.
void open_for_next_step(std::ofstream& out, const std::string& file) {
  const std::string p = native_path(file);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(p, ec);
  if (ec) DIAG_PRINT_ERROR("Could not open file: ", file);

  std::string tail;
  std::uintmax_t tail_start = 0;
  if (size > 0) {
    const std::uintmax_t chunk = size < 4096 ? size : 4096;
    tail_start = size - chunk;
    std::ifstream in(p, std::ios::binary);
    if (!in) DIAG_PRINT_ERROR("Could not open file: ", file);
    in.seekg(static_cast<std::streamoff>(tail_start));
    tail.resize(static_cast<size_t>(chunk));
    in.read(tail.data(), static_cast<std::streamsize>(chunk));
    tail.resize(static_cast<size_t>(in.gcount()));
  }

  size_t end = tail.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(tail[end - 1]))) --end;
  const size_t nl = end > 0 ? tail.rfind('\n', end - 1) : std::string::npos;
  const bool whole = nl != std::string::npos || tail_start == 0;  // the line lies in the tail
  const size_t start = nl == std::string::npos ? 0 : nl + 1;
  const bool ends_closed = end > 0 && whole && trim(tail.substr(start, end - start)) == "ENDDS";

  if (ends_closed) {
    fs::resize_file(p, tail_start + start, ec);
    if (ec) DIAG_PRINT_ERROR("Could not write file: ", file);
  }
  open_or_stop(out, file, std::ios::app);
  // The step must begin on a line of its own.
  if (!ends_closed && !tail.empty() && tail.back() != '\n') out << '\n';
}

// The folder part (up to and including its last separator) of the quoted name on a super-file
// line, whole; empty when the line names no file or a file without a folder.
std::string quoted_folder(const std::string& line) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return {};
  const size_t close = line.find('"', open + 1);
  const std::string name = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  const size_t sep = name.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
}

// Enters a new dataset file in the super file unless a line already names it. `full_name`: the
// DATA line names the dataset file as written; otherwise a file outside the solution folder is
// named after the folder of the name on the super file's last line.
void enter_in_super_file(const std::string& sup, const std::string& datfile, bool full_name) {
  std::ifstream in(native_path(sup));
  if (!in) DIAG_PRINT_ERROR("Could not open super file: ", sup);
  std::string line, last;
  bool any = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (contains(line, datfile)) return;  // already listed
    last = line;
    any = true;
  }
  in.close();

  std::string entry = datfile;
  if (!full_name && any) {
    entry = quoted_folder(last) + datfile;
  }
  std::ofstream out;
  open_or_stop(out, sup, std::ios::app);
  out << "DATA    \"" << entry << "\"\n";
  close_or_stop(out, sup);
}

// The super file must exist before a dataset file is created in it.
void require_super_file(const std::string& sup) {
  if (!file_exists(sup))
    DIAG_PRINT_ERROR("Could not find super file: ", sup,
                     "  The super file is written before its dataset files.");
}

// Shared frame of the two dataset writers: mode, header and super-file entry, then the step
// lines produced by `write_values`, at `time` hours after the reference time `reftime`.
template <class F>
void write_dat_step(double reftime, float time, const std::string& base, const std::string& name,
                    const std::string& suffix, bool vector, long n, F&& write_values) {
  const std::string b = rtrim(base);
  const std::string datfile = b + "_" + rtrim(suffix) + ".dat";
  const bool hotstart = contains(datfile, "HotStart");
  const std::string sup = hotstart ? b + ".sup" : b + "_sol.sup";

  // A hot-start dataset always starts afresh; any other starts afresh at time 0.0, and so does
  // an empty file left behind (it has no header to continue).
  std::error_code ec;
  const bool exists = file_exists(datfile);
  const bool empty = exists && fs::file_size(native_path(datfile), ec) == 0 && !ec;
  const bool create = !exists || hotstart || empty || time == 0.0f;

  // Solution and hot-start datasets are named in full; the vector writer always names in full.
  const bool full = vector || contains(datfile, "ASCII_Solutions") || hotstart;
  std::ofstream out;
  if (create) {
    // The super file is checked before an old file is dropped, so a stop loses nothing.
    require_super_file(sup);
    fs::remove(native_path(datfile), ec);
    open_or_stop(out, datfile, std::ios::trunc);
    write_header(out, vector, name, n, n, reftime, "hours");
    enter_in_super_file(sup, datfile, full);
  } else {
    // A continued file is listed too when the super file lacks it: the output initialisation
    // starts the super file afresh at every run, so a restarted run (or a result written only at
    // the end of a run, such as the maximum water level) would otherwise drop out of it.
    if (file_exists(sup)) enter_in_super_file(sup, datfile, full);
    open_for_next_step(out, datfile);
  }

  std::string text = ts_line(0, time) + '\n';
  text.reserve(text.size() + static_cast<size_t>(n) * (vector ? 26 : 13) + 8);
  write_values(text);
  text += "ENDDS\n";
  out << text;
  close_or_stop(out, datfile);
}

}  // namespace

long ASCII_POINT_CELL(long e) {
  return by_element_id() && e >= 1 && e <= g_geo.ncells ? CELL_OF_ID(g_geo, e) : e;
}

long ASCII_CELL_POINT(long i) {
  return by_element_id() && i >= 1 && i <= g_geo.ncells ? CELL_ID(g_geo, i) : i;
}

void WRITE_SUP_FILE(const std::string& base) {
  const std::string b = rtrim(base);
  const std::string sup = b + "_sol.sup";
  std::ofstream out;
  open_or_stop(out, sup, std::ios::trunc);
  out << "SUPER\n" << "SCAT2D    \"" << b << ".xy\"\n";
  close_or_stop(out, sup);
}

void WRITE_XY_FILE(const std::string& base, const std::string& name) {
  const std::string file = rtrim(base) + ".xy";
  const long n = point_count();
  if (g_geo.x.size() < n || g_geo.y.size() < n)
    DIAG_PRINT_ERROR("Too few cell centres for scatter-point file: ", file);

  const float a = g_geo.gridangle * kDeg2Rad;
  const float ca = std::cos(a), sa = std::sin(a);
  std::string text;
  text.reserve(static_cast<size_t>(n) * 35 + 100);
  text += "SCAT2D\nBEGSET\n";
  text += "NAME  \"" + rtrim(name) + "\"\n";
  text += "ID " + std::to_string(ASCII_SCATTER_ID) + "\n";
  text += "DELEV 0.0\n";
  text += count_line("IXY", n) + "\n";
  for (long e = n; e >= 1; --e) {
    const long i = ASCII_POINT_CELL(e);
    const float x = g_geo.x(i), y = g_geo.y(i);
    const float xw = g_geo.xorigin + x * ca - y * sa;
    const float yw = g_geo.yorigin + x * sa + y * ca;
    text += fmt::Iwide(e, 8) + " " + fmt::F(xw, 12, 3) + " " + fmt::F(yw, 12, 3) + "\n";
  }
  text += "ENDSET\n";

  std::ofstream out;
  open_or_stop(out, file, std::ios::trunc);
  out << text;
  close_or_stop(out, file);
}

void WRITE_SCAL_DAT_FILE(double reftime, float time, const std::string& base, const std::string& name,
                         const std::string& suffix, const Array1<float>& values) {
  const long n = point_count();
  check_extent(values, n, rtrim(base) + "_" + rtrim(suffix) + ".dat");
  const bool exact = contains(rtrim(base) + "_" + rtrim(suffix) + ".dat", "HotStart");
  write_dat_step(reftime, time, base, name, suffix, false, n, [&](std::string& text) {
    for (long e = 1; e <= n; ++e) {
      text += value_field(values(ASCII_POINT_CELL(e)), exact);
      text += '\n';
    }
  });
}

void WRITE_VEC_DAT_FILE(double reftime, float time, const std::string& base, const std::string& name,
                        const std::string& suffix, const Array1<float>& u, const Array1<float>& v) {
  const long n = point_count();
  const std::string datfile = rtrim(base) + "_" + rtrim(suffix) + ".dat";
  check_extent(u, n, datfile);
  check_extent(v, n, datfile);
  const float a = g_geo.gridangle * kDeg2Rad;
  const float ca = std::cos(a), sa = std::sin(a);
  const bool exact = contains(datfile, "HotStart");
  write_dat_step(reftime, time, base, name, suffix, true, n, [&](std::string& text) {
    const std::string missing = value_field(NAN) + " " + value_field(NAN);
    for (long e = 1; e <= n; ++e) {
      const long i = ASCII_POINT_CELL(e);
      const float ui = u(i), vi = v(i);
      // A vector with a missing component is missing as a whole: a rotated NaN would otherwise
      // reach the file as text that no reader takes for a number.
      if (std::isnan(ui) || std::isnan(vi)) {
        text += missing;
      } else {
        const float xw = ui * ca - vi * sa;
        const float yw = ui * sa + vi * ca;
        text += value_field(xw, exact) + " " + value_field(yw, exact);
      }
      text += '\n';
    }
  });
}

void KWB_WRITE_DAT_SCAL(const std::string& base, const std::string& suffix,
                        const std::string& dsetname, double reftime, double time, int nvals,
                        int ndnc, const float* values, const int* flags) {
  const std::string datfile = rtrim(dsetname) + "_" + rtrim(suffix) + ".dat";
  std::ofstream out;
  if (time < 0.000001) {
    const std::string sup = rtrim(base) + "_sol.sup";
    require_super_file(sup);
    open_or_stop(out, datfile, std::ios::trunc);
    write_header(out, false, dsetname, ndnc, ndnc, reftime, "hours");
    std::ofstream s;
    open_or_stop(s, sup, std::ios::app);
    s << "DATA    \"" << datfile << "\"\n";
    close_or_stop(s, sup);
  } else if (file_exists(datfile)) {
    open_for_next_step(out, datfile);
  } else {
    DIAG_PRINT_ERROR("Could not find file: ", datfile);
  }

  std::string text = ts_line(flags ? 1 : 0, time) + '\n';
  if (flags)
    for (int i = 0; i < nvals; ++i) text += fmt::I(flags[i], 1) + '\n';
  for (int i = 0; i < nvals; ++i) text += value_field(values[i]) + '\n';
  text += "ENDDS\n";
  out << text;
  close_or_stop(out, datfile);
}

}  // namespace tqr
