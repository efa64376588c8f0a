// A continued run's text outputs: the ASCII solution datasets and the Tecplot history of an
// earlier run in the same folder are cut back to the hot-start time, so that the continuation
// appends each later time once, as the uninterrupted run holds it.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "geospatial/geo.h"
#include "output/output.h"
#include "output/own_copies.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

namespace fs = std::filesystem;

bool read_whole(const std::string& file, std::string& text) {
  std::ifstream in(native_path(file), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return static_cast<bool>(in) || in.eof();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string l = text.substr(at, nl - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    at = nl + 1;
  }
  return lines;
}

// Writes `text` to a file beside `file` that replaces it once every start-up check has passed
// (renamed over it, so a stop part-way leaves the file as it was).
void replace_whole(const std::string& file, const std::string& text) {
  const std::string tmp = file + ".cutting";
  {
    std::ofstream out(native_path(tmp), std::ios::binary | std::ios::trunc);
    if (out) out << text;
    if (out) out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(native_path(tmp), ec);
      DIAG_PRINT_ERROR("Could not write file: " + tmp, "  Cutting the output file back to the hot-start time: " + file,
                       "  No output file has been changed");
    }
  }
  OUT_CONTINUE_RENAME(tmp, file, false);
}

// Copies written for changes that wait: removed when the program stops before it makes them.
void remove_waiting_copies() {
  for (const OUT_CONTINUE_CHANGE& c : g_out.continuechanges) {
    if (c.kind != OUT_CONTINUE_CHANGE::kRename) continue;
    std::error_code ec;
    fs::remove(native_path(c.copy), ec);
    if (c.own) own_copy_done(c.copy);
  }
  g_out.continuechanges.clear();
}

void add_change(OUT_CONTINUE_CHANGE c) {
  static const bool registered = std::atexit(remove_waiting_copies) == 0;
  (void)registered;
  g_out.continuechanges.push_back(std::move(c));
}

bool starts_with_word(const std::string& line, const char* word) {
  const std::string t = trim(line);
  const std::string w = word;
  return t.compare(0, w.size(), w) == 0 && (t.size() == w.size() || t[w.size()] == ' ' || t[w.size()] == '\t');
}

// An ASCII dataset file: its header, then records from a "TS <flag> <time>" line to the next
// such line or ENDDS. Records after `start` and a last record cut short (no line after it) are
// dropped; the file ends in ENDDS. Returns whether the file changed.
bool cut_ascii_dataset(const std::string& file, double start) {
  std::string text;
  if (!read_whole(file, text)) DIAG_PRINT_ERROR("Could not read output file at hot start: " + file);
  const std::vector<std::string> lines = split_lines(text);
  std::string kept;
  size_t k = 0;
  for (; k < lines.size() && !starts_with_word(lines[k], "TS") && !starts_with_word(lines[k], "ENDDS"); ++k)
    kept += lines[k] + '\n';
  bool changed = false;
  while (k < lines.size() && starts_with_word(lines[k], "TS")) {
    std::istringstream r(trim(lines[k]));
    std::string ts;
    int flag = 0;
    double t = 0.0;
    r >> ts >> flag >> t;
    size_t end = k + 1;
    while (end < lines.size() && !starts_with_word(lines[end], "TS") && !starts_with_word(lines[end], "ENDDS")) ++end;
    // Times are written to 4 decimals.
    const bool whole = end < lines.size() && static_cast<bool>(r);
    if (!whole || t > start + 5.0e-5 + 1.0e-7) {
      changed = true;
      break;
    }
    for (size_t j = k; j < end; ++j) kept += lines[j] + '\n';
    k = end;
  }
  if (!changed && !(k < lines.size() && starts_with_word(lines[k], "ENDDS"))) changed = true;
  if (!changed) return false;
  kept += "ENDDS\n";
  replace_whole(file, kept);
  return true;
}

// Number of quoted variable names on the lines of a Tecplot section header.
long count_names(const std::string& line) {
  long quotes = 0;
  for (char c : line) quotes += c == '"' ? 1 : 0;
  return quotes / 2;
}

long value_count(const std::string& line) {
  std::istringstream r(line);
  std::string w;
  long n = 0;
  while (r >> w) ++n;
  return n;
}

// The number after `key=` in a zone line (i = n, nodes=n, elements=n); -1 without one.
long zone_number(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  at = text.find('=', at);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + 1, nullptr, 10);
}

// A Tecplot history file: sections of a title line, variable lines, a zone line with its time
// (t="hours"), on a grid an "i = n" line, then the value blocks (on a mesh followed by one line
// of corner nodes per element). Sections after `start` and a last section cut short are dropped.
bool cut_tecplot_history(const std::string& file, double start) {
  std::string text;
  if (!read_whole(file, text)) DIAG_PRINT_ERROR("Could not read output file at hot start: " + file);
  const std::vector<std::string> lines = split_lines(text);
  std::string kept;
  bool changed = false;
  size_t k = 0;
  while (k < lines.size()) {
    if (!starts_with_word(lines[k], "title=")) {
      changed = true;  // not a section this program writes: the rest is dropped
      break;
    }
    size_t end = k + 1;
    while (end < lines.size() && !starts_with_word(lines[end], "title=")) ++end;
    // Names, zone time and extent, and the values the section holds.
    long names = count_names(lines[k]) - 1;  // the title is quoted too
    size_t z = k + 1;
    for (; z < end && !starts_with_word(lines[z], "zone"); ++z) names += count_names(lines[z]);
    bool whole = z < end;
    double t = 0.0;
    long expected = -1, held = 0;
    if (whole) {
      const std::string& zl = lines[z];
      const size_t q = zl.find("t=\"");
      whole = q != std::string::npos;
      if (whole) t = std::strtod(zl.c_str() + q + 3, nullptr);
      size_t data = z + 1;
      const long nodes = zone_number(zl, "nodes"), elements = zone_number(zl, "elements");
      if (nodes >= 0 && elements >= 0) {
        const long corners = zl.find("fequadrilateral") != std::string::npos ? 4 : 3;
        expected = names * nodes + corners * elements;
      } else if (data < end && starts_with_word(lines[data], "i")) {
        expected = names * zone_number(lines[data], "i");
        ++data;
      }
      for (size_t j = data; j < end; ++j) held += value_count(lines[j]);
    }
    // The last section must end its last line and hold every value.
    const bool last_line_ended = end < lines.size() || (!text.empty() && text.back() == '\n');
    whole = whole && expected >= 0 && held == expected && last_line_ended;
    if (!whole || t > start + 1.0e-4) {
      changed = true;
      break;
    }
    for (size_t j = k; j < end; ++j) kept += lines[j] + '\n';
    k = end;
  }
  if (!changed) return false;
  replace_whole(file, kept);
  return true;
}

}  // namespace

void OUT_CUT_TEXT_OUTPUTS(double start) {
  const OUT_DEF& o = g_out;
  std::vector<std::string> cut;
  if (o.asciiout) {
    const std::string maxeta = ascii_prefix() + "_maxeta.dat";
    for (const std::string& file : ascii_output_files()) {
      if (lower(rtrim(FILEEXT(file))) != "dat" || !file_exists(file)) continue;
      if (same_file_name(file, maxeta)) {
        // The maximum level is written at a run's end only: the earlier run's record gives way to
        // this run's.
        OUT_CONTINUE_REMOVE(file);
        cut.push_back(file);
        continue;
      }
      if (cut_ascii_dataset(file, start)) cut.push_back(file);
    }
  }
  if (o.tecplotout && file_exists(rtrim(o.tecplothis)) && cut_tecplot_history(rtrim(o.tecplothis), start))
    cut.push_back(rtrim(o.tecplothis));
  if (cut.empty()) return;
  std::vector<std::string>& lines = g_out.continuelines;
  lines = {"Output files cut back to the hot-start time (" + trim(fmt::F(start, 14, 4)) + " hrs) to continue:"};
  for (const std::string& f : cut) lines.push_back("  " + f);
}

void OUT_CONTINUE_RENAME(const std::string& copy, const std::string& file, bool own) {
  add_change({OUT_CONTINUE_CHANGE::kRename, file, copy, std::string(), own});
}

void OUT_CONTINUE_REPLACE(const std::string& file, std::string text) {
  // A file that cannot be written stops the run now, before any other file is changed.
  if (file_exists(file)) {
    std::ofstream out(native_path(file), std::ios::binary | std::ios::app);
    if (!out)
      DIAG_PRINT_ERROR("Could not write file: " + file, "  Continuing the output file from the hot-start time",
                       "  No output file has been changed");
  }
  add_change({OUT_CONTINUE_CHANGE::kReplace, file, std::string(), std::move(text), false});
}

void OUT_CONTINUE_REMOVE(const std::string& file) {
  add_change({OUT_CONTINUE_CHANGE::kRemove, file, std::string(), std::string(), false});
}

void OUT_CONTINUE_COMMIT() {
  std::vector<OUT_CONTINUE_CHANGE> changes = std::move(g_out.continuechanges);
  g_out.continuechanges.clear();
  for (OUT_CONTINUE_CHANGE& c : changes) {
    if (c.kind == OUT_CONTINUE_CHANGE::kRemove) {
      delete_output_file(c.file);
    } else if (c.kind == OUT_CONTINUE_CHANGE::kReplace) {
      replace_text(c.file, c.text);
    } else {
      std::error_code ec;
      fs::rename(native_path(c.copy), native_path(c.file), ec);
      if (ec) DIAG_PRINT_ERROR("Could not replace file: " + c.file, "  By: " + c.copy, "  " + ec.message());
      if (c.own) own_copy_done(c.copy);
    }
  }
  if (!g_out.continuelines.empty()) diag_message_lines(g_out.continuelines);
  g_out.continuelines.clear();
}

}  // namespace tqr
