// Pieces shared by the Tools. Console conventions: plain lines (one blank, then the text),
// formatted lines (the text itself), prompts (formatted text that leaves the cursor on the line),
// answers read one line at a time from the console unit, pauses and progress lines. And the
// reading of a chosen VOQA dataset step by step.
#pragma once

#include <string>
#include <vector>

#include "modeldata/voqa.h"

namespace tqr::tools {

// Thrown when console input ends where an answer is expected.
struct InputEnded {};

void plain(const std::string& text);
void formatted(const std::string& text);
void prompt(const std::string& text);

// The next console line that holds more than blanks; throws InputEnded at the end of input.
std::string next_line();
// Puts the next line that holds more than blanks back, so the next read of the console unit
// takes it; throws InputEnded at the end of input.
void skip_empty_lines();
// First free-format item of the next answer line (empty when the line starts with a slash).
std::string answer_item();
// A file name, whole: the first item, where '/' is a folder separator (quotes keep blanks).
std::string answer_file();
// Whole-number and real answers: false when the item is not such a number.
bool answer_int(int& value);
bool answer_double(double& value);
// Reads one console line and ignores it (nothing happens at the end of input).
void pause();

// "Press the Enter key to continue" after an empty line, then a pause.
void press_enter();

// Progress over the steps of a dataset: "  NNN Percent Complete" whenever step/steps*100 reaches
// the threshold, which starts at 0 and rises by `increment` (at most one line per step).
class Progress {
 public:
  explicit Progress(int increment) : increment_(increment) {}
  void step(int i, int steps);
 private:
  int increment_;
  int threshold_ = 0;
};

// One chosen dataset: its file, path and kind (1 scalar; 2 vector; 3 vector with direction).
struct Chosen {
  std::string file, path;
  int kind = 1;
};

// A chosen dataset opened read-only, with its times (hours) and value count.
struct SourceDataset {
  VqHandle file, group;
  std::vector<double> times;
  int nvals = 0;
  int ncomp = 1;

  // Opens file and dataset and reads times and value count (with `reftime` also the reference
  // time into it). False, with a formatted message naming what failed, when the file or the
  // dataset cannot be opened or read.
  bool open(const Chosen& d, double* reftime);
  // Step i (from 1) into values (nvals * ncomp entries). False when it cannot be read.
  bool read(int i, std::vector<float>& values);
  int steps() const { return static_cast<int>(times.size()); }
  void close();

 private:
  bool fail(const std::string& text);
};

}  // namespace tqr::tools
