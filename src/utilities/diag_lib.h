// Messages, warnings and errors to the console and the diagnostic file TQR_DIAG.txt.
//
// Every line written by these routines is empty or one blank followed by its text. Warnings and
// errors start with an empty line and a "WARNING: " / "ERROR: " prefix. Lines go to the console
// first, then to the diagnostic file, which is opened for appending unless it is already open
// (a module summary may hold it open) and closed again only by whoever opened it. An error always
// closes the file and ends the program.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace tqr {

struct DIAG_DEF {
  int dgunit = 9;
  std::string dgfile = "TQR_DIAG.txt";
  bool debugmode = false;
  int dglevel = 0;
  bool interactive = true;
  // Shared message buffers; a caller fills them right before its call.
  std::string msg, msg2, msg3, msg4, msg5, msg6, msg7, msg8;
};
extern DIAG_DEF g_diag;

// The diagnostic file as one shared handle, so "is it already open" has one answer.
class DiagFile {
 public:
  bool is_open() const { return out_.is_open(); }
  // Opens dgfile for appending (creating it and its folder if missing). Returns false on failure.
  bool open_append();
  // Creates dgfile afresh (the banner does this once at program start).
  bool create();
  void close();
  void write_line(const std::string& line);  // trailing blanks removed
  void write_line_as_is(const std::string& line);  // trailing blanks kept
 private:
  std::ofstream out_;
};
DiagFile& diag_file();

// Writes one line to the console and, when the diagnostic file is open, to it: the pattern the
// module summaries use while they hold the file open.
void diag_echo(const std::string& line);
// Appends one line to the diagnostic file, opening it for the line when it is closed (trailing
// blanks removed unless kept).
void diag_file_append(const std::string& line, bool keep_trailing_blanks = false);

void diag_message_lines(const std::vector<std::string>& texts);
void diag_warning_lines(const std::vector<std::string>& texts);
[[noreturn]] void diag_error_lines(const std::vector<std::string>& texts);

// While one is alive, every error stop of this thread adds the note's lines after its own (the
// innermost note last): what the stop leaves undone and how to make it up, said where the stop
// itself cannot know it (a write that fails while the run's end is written, say).
class StopNote {
 public:
  explicit StopNote(std::vector<std::string> lines);
  ~StopNote();
  StopNote(const StopNote&) = delete;
  StopNote& operator=(const StopNote&) = delete;
};

template <class... T>
void DIAG_PRINT_MESSAGE(const T&... texts) {
  diag_message_lines(std::vector<std::string>{std::string(texts)...});
}
template <class... T>
void DIAG_PRINT_WARNING(const T&... texts) {
  diag_warning_lines(std::vector<std::string>{std::string(texts)...});
}
template <class... T>
[[noreturn]] void DIAG_PRINT_ERROR(const T&... texts) {
  diag_error_lines(std::vector<std::string>{std::string(texts)...});
}

// One value line of a settings summary: one blank, the label, blanks up to column 39 and the
// value (trailing blanks removed) from column 40 on.
std::string summary_line(const std::string& label, const std::string& value);
// Writes a summary block to the console, then to the diagnostic file (opened for appending unless
// it is already open, and then left open).
void summary_block(const std::vector<std::string>& lines);

// Solver-failure dump of active cell i for equation `code` (1 pressure, 2 U-momentum,
// 3 V-momentum, 4 sediment transport, 5 salinity, 6 temperature; any other code writes no
// equation line): the cell's identity, its flow, face and neighbour values, then its sediment
// values (code 4) and wave values (coupling modes above 2), to the console and the diagnostic
// file, headed by the flow's outer iteration `iter`. Returns normally; the caller decides how the
// run goes on.
void DIAG_PRINT_VAR(int i, int code, int iter);

// Free-format console line: one blank then the text (the frame's prompts and stage lines).
void console_line(const std::string& text);

}  // namespace tqr
