/*
 * Builds message, warning, error and summary lines and sends them to the console, then to one
 * shared diagnostic file. Message, warning and error texts pass through compose, which adds the
 * leading blank and any prefix, and then emit, which writes them. The routines that open the file
 * for their own lines note whether it was already open, so that a summary holding it open can go
 * on writing. An error also gathers the current card line and the thread's notes, closes the file
 * whoever opened it, and ends the program.
 */
#include "utilities/diag_lib.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "utilities/cardfile.h"
#include "utilities/fortfmt.h"
#include "utilities/stop.h"
#include "utilities/text.h"

namespace tqr {

// The file name is read at each opening, so a changed dgfile takes effect only once the file has
// been closed and opened again.
DIAG_DEF g_diag;

DiagFile& diag_file() {
  static DiagFile f;
  return f;
}

static bool ensure_parent(const std::string& name) {
  std::filesystem::path p(native_path(name));
  if (p.has_parent_path()) {
    // The error code keeps a failed folder creation from throwing; the open that follows then
    // fails and its caller decides what to do.
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
  }
  return true;
}

bool DiagFile::open_append() {
  if (out_.is_open()) return true;
  ensure_parent(g_diag.dgfile);
  out_.open(native_path(g_diag.dgfile), std::ios::app);
  return out_.is_open();
}

bool DiagFile::create() {
  // An ofstream that is already open refuses a second open, so it is closed first.
  if (out_.is_open()) out_.close();
  ensure_parent(g_diag.dgfile);
  out_.open(native_path(g_diag.dgfile), std::ios::trunc);
  return out_.is_open();
}

void DiagFile::close() {
  if (out_.is_open()) out_.close();
}

void DiagFile::write_line(const std::string& line) { write_line_as_is(rtrim(line)); }

void DiagFile::write_line_as_is(const std::string& line) {
  // Lines for a closed file are dropped silently, which lets diag_echo and summary_block write
  // without testing for it.
  if (!out_.is_open()) return;
  out_ << line << '\n';
  // The failure goes straight to the console, because diag_error_lines would write to the same
  // file and come back here.
  if (!out_) {
    std::cout << " Could not write to the diagnostic file: " << g_diag.dgfile << std::endl;
    out_.close();
    stop_program(1);
  }
}

void diag_echo(const std::string& line) {
  std::cout << rtrim(line) << '\n';
  diag_file().write_line(line);
}

void diag_file_append(const std::string& line, bool keep_trailing_blanks) {
  DiagFile& d = diag_file();
  const bool was_open = d.is_open();
  // A file that cannot be opened loses the line but does not stop the run, unlike in emit.
  if (!was_open && !d.open_append()) return;
  if (keep_trailing_blanks) d.write_line_as_is(line);
  else d.write_line(line);
  if (!was_open) d.close();
}

std::string summary_line(const std::string& label, const std::string& value) {
  std::string s = " " + label;
  // The label "Debug Mode:" gives 12 characters with its blank and is filled to 39, so the value
  // starts in column 40. A longer label is not cut; its value follows directly.
  if (s.size() < 39) s.resize(39, ' ');
  return s + rtrim(value);
}

void summary_block(const std::vector<std::string>& lines) {
  DiagFile& f = diag_file();
  const bool opened = !f.is_open();
  // The result is not tested: if the open fails, the block still reaches the console and the file
  // writes do nothing.
  f.open_append();
  for (const auto& l : lines) std::cout << l << '\n';
  std::cout.flush();
  for (const auto& l : lines) f.write_line(l);
  if (opened) f.close();
}

void console_line(const std::string& text) { std::cout << ' ' << rtrim(text) << std::endl; }

namespace {

std::string body_line(const std::string& text) {
  std::string t = rtrim(text);
  // A blank text becomes an empty line, not a line holding one blank.
  return t.empty() ? std::string() : " " + t;
}

std::vector<std::string> compose(const char* prefix, const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  // With the prefix "WARNING: " and the texts "a" and "b" the lines are "", " WARNING: a" and "
  // b"; only the first text carries the prefix.
  if (prefix) {
    lines.emplace_back();
    lines.push_back(std::string(" ") + prefix + (texts.empty() ? std::string() : rtrim(texts[0])));
    for (size_t i = 1; i < texts.size(); ++i) lines.push_back(body_line(texts[i]));
  } else {
    for (const auto& t : texts) lines.push_back(body_line(t));
  }
  return lines;
}

// Writes the lines to console then file; returns whether this call opened the file.
bool emit(const std::vector<std::string>& lines) {
  DiagFile& f = diag_file();
  bool opened = false;
  if (!f.is_open()) {
    if (!f.open_append()) {
      // The lines are shown before the stop, so the message survives even when the file cannot be
      // opened.
      for (const auto& l : lines) std::cout << l << '\n';
      std::cout << " Could not open the diagnostic file: " << g_diag.dgfile << std::endl;
      stop_program(1);
    }
    opened = true;
  }
  // The lines are composed with their texts' trailing blanks removed; a prefix before a blank
  // text keeps its own blank, in the file as on the console.
  for (const auto& l : lines) std::cout << l << '\n';
  std::cout.flush();
  for (const auto& l : lines) f.write_line_as_is(l);
  return opened;
}

// While the card file is read (unit 77 open), a stop that names no line of it gets the line of
// the card last read: every card-value refusal then says where the card stands.
std::vector<std::string> with_card_line(const std::vector<std::string>& texts) {
  const CardFile& f = card_unit(77);
  // A console unit, or a file with no line read yet, has no card line worth naming.
  if (!f.is_open() || f.is_stream() || f.line_number() == 0 || f.name().empty()) return texts;
  const std::string of = " of " + f.name();
  for (const std::string& t : texts)
    if (t.find(of) != std::string::npos) return texts;
  std::vector<std::string> out = texts;
  out.push_back("  Line " + fmt::I0(static_cast<long long>(f.line_number())) + of);
  return out;
}

}  // namespace

void diag_message_lines(const std::vector<std::string>& texts) {
  if (emit(compose(nullptr, texts))) diag_file().close();
}

void diag_warning_lines(const std::vector<std::string>& texts) {
  if (emit(compose("WARNING: ", texts))) diag_file().close();
}

namespace {
// Kept per thread, so an error reports only the notes of the thread that raised it.
thread_local std::vector<std::vector<std::string>> t_notes;
}  // namespace

StopNote::StopNote(std::vector<std::string> lines) { t_notes.push_back(std::move(lines)); }
// Removes the newest note, whichever object is being destroyed, so notes must end in reverse order
// of creation and on the thread that made them.
StopNote::~StopNote() { t_notes.pop_back(); }

void diag_error_lines(const std::vector<std::string>& texts) {
  // Only one thread reports and ends the program; others wait here until it has.
  std::unique_lock<std::mutex> lock(stop_mutex());
  std::vector<std::string> all = with_card_line(texts);
  // Notes run from outermost to innermost and follow the card line.
  for (const std::vector<std::string>& note : t_notes) all.insert(all.end(), note.begin(), note.end());
  emit(compose("ERROR: ", all));
  diag_file().close();
  if (g_diag.interactive) {
    std::cout << " Press <enter> key to continue." << std::endl;
    std::string dummy;
    std::getline(std::cin, dummy);
  }
  stop_program(1);
}

}  // namespace tqr
