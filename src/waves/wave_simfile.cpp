// The wave simulation file: grid placement and the names of the wave model's files.
#include <cmath>

#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Character k (1-based) of a blank-padded text; blank beyond its end.
char at(const std::string& s, long k) {
  return k >= 1 && k <= static_cast<long>(s.size()) ? s[static_cast<size_t>(k - 1)] : ' ';
}

std::string cols(const std::string& s, long from, long to) {
  std::string r;
  for (long k = from; k <= to; ++k) r += at(s, k);
  return r;
}

// End of the name: position of its first pair of blanks, as if the name were blank-padded (names
// are kept whole, so a long name ends where it ends).
long name_end(const std::string& path) {
  const size_t b = path.find("  ");
  if (b != std::string::npos) return static_cast<long>(b) + 1;
  return static_cast<long>(path.size()) + 1;
}

// A name from the simulation file placed in its folder. Everything up to the last backslash is
// dropped (a folder written for another machine); a forward slash stays part of the name, which
// is always taken relative to the simulation file's folder, never as an absolute path.
std::string join_folder(const std::string& folder, const std::string& name) {
  std::string n = name;
  const size_t b = n.find_last_of('\\');
  if (b != std::string::npos) n.erase(0, b + 1);
  if (folder.empty() && !n.empty() && n.front() == '/') return "./" + n;
  return folder + n;
}

}  // namespace

bool steering_run_name(const std::string& path) {
  const long p = std::max<long>(name_end(path), 12);
  return cols(path, p - 11, p - 5) == "swsteer";
}

bool first_cycle_name(const std::string& path) {
  const long p = std::max<long>(name_end(path), 14);
  const std::string c = cols(path, p - 13, p - 5);
  return c == "\\1swsteer" || c == "/1swsteer";
}

bool second_cycle_name(const std::string& path) {
  const long p = std::max<long>(name_end(path), 14);
  const std::string c = cols(path, p - 13, p - 5);
  return c == "\\2swsteer" || c == "/2swsteer";
}

int steering_cycle_number(const std::string& path) {
  const long p = std::max<long>(name_end(path), 12);
  long from = std::max<long>(p - 18, 1);
  for (long k = p - 12; k >= std::max<long>(p - 18, 1); --k) {
    const char c = at(path, k);
    if (c == '\\' || c == '/') {
      from = k + 1;
      break;
    }
  }
  const std::string digits = trim(cols(path, from, p - 12));
  long v = 0;
  if (digits.empty() || !parse_int(digits, v) || v < 0 || v > 2147483647L) return 0;
  return static_cast<int>(v);
}

void RDLFILES_INLINE(const std::string& path) {
  WAVEMODEL_DEF& w = g_wm;
  w.files = WAVE_FILES{};
  if (path.compare(0, 4, "none") == 0) return;

  std::string folder, name, ext;
  FILEPARTS(path, folder, name, ext);
  if (!file_exists(path)) DIAG_PRINT_ERROR("Wave file not found: " + rtrim(path));

  TextInFile f;
  if (!f.open(path)) DIAG_PRINT_ERROR("Wave file not found: " + rtrim(path));
  std::string line;
  auto fall_back = [&]() {
    DIAG_PRINT_WARNING("Wave simulation file " + rtrim(path) +
                           ": the header line does not give x0, y0 and azimuth from column 11",
                       "  Default file names are used, in the working folder");
    f.close();
  };
  // A file without a line to read names no input: the default names would send the search to
  // files the user never gave.
  auto empty = [&]() {
    DIAG_PRINT_ERROR("Wave simulation file is empty: " + rtrim(path),
                     "  It has no entries naming the wave model's input files (OPTS, DEP, SPEC, ...)");
  };
  if (!f.read_line(line)) empty();
  if (trim(line).empty()) {
    std::string more;
    bool any = false;
    while (!any && f.read_line(more)) any = !trim(more).empty();
    if (!any) empty();
    return fall_back();
  }

  const std::string word = cols(line, 1, 6);
  ListReader r{std::string_view(cols(line, 11, 90))};
  float x0 = w.wmx0, y0 = w.wmy0, az = w.wmazimuth;
  const bool got = r.real(x0) && r.real(y0) && r.real(az);
  // Values read before a failure stay.
  w.wmx0 = x0;
  w.wmy0 = y0;
  w.wmazimuth = az;
  if (!got) return fall_back();
  const float rad = static_cast<float>(M_PI) / 180.0f;
  w.wmcosaz = std::cos(w.wmazimuth * rad);
  w.wmsinaz = std::sin(w.wmazimuth * rad);

  WAVE_FILES& fl = w.files;
  if (word.compare(0, 6, "RODELA") == 0 || word.compare(0, 5, "KOLUM") == 0 ||
      word.compare(0, 3, "TQR") == 0) {
    while (f.read_line(line)) {
      const std::string key = cols(line, 1, 6);
      const std::string value = line.size() > 6 ? trim(line.substr(6)) : std::string();
      auto is = [&](const char* k) { return key.compare(0, std::char_traits<char>::length(k), k) == 0; };
      if (is("OPTS")) fl.opts = value;
      else if (is("DEP")) fl.dep = value;
      else if (is("CURR")) fl.curr = value;
      else if (is("SPEC ")) fl.spec = value;
      else if (is("WAVE")) fl.wave = value;
      else if (is("OBSE")) fl.obse = value;
      else if (is("SELHT")) fl.selht = value;
      else if (is("NEST")) fl.nest = value;
      else if (is("BREAK")) fl.brk = value;
      else if (is("RADS")) fl.rads = value;
      else if (is("STRUC")) fl.struc = value;
      else if (is("SUR") || is("ETA")) fl.sur = value;
      else if (is("MUD")) fl.mud = value;
      else if (is("FRIC")) fl.fric = value;
      else if (is("FREF")) fl.fref = value;
      else if (is("BREF")) fl.bref = value;
      else if (is("WIND")) fl.wind = value;
      else if (is("SPEC2")) fl.spec2 = value;
      else if (is("SHIPW")) fl.shipw = value;
      else if (is("VOQA")) fl.voqa = value;
    }
  }

  for (std::string* s : {&fl.opts, &fl.dep, &fl.curr, &fl.spec, &fl.wave, &fl.selht, &fl.obse,
                         &fl.nest, &fl.brk, &fl.rads, &fl.struc, &fl.sur, &fl.mud, &fl.fric,
                         &fl.fref, &fl.bref, &fl.spec2, &fl.wind, &fl.voqa, &fl.shipw})
    *s = join_folder(folder, *s);
  f.close();
}

}  // namespace tqr
