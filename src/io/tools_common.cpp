/*
 * Handles the console dialogue of the Tools and reads a chosen dataset step by step. Answers pass
 * through next_line, which skips blank lines and throws InputEnded when input runs out; pause
 * reads without that check. The output helpers flush, so a question is visible before the program
 * waits. A SourceDataset must be opened with success before read, since open sets the handles,
 * times and sizes that reading relies on.
 */
#include "io/tools_common.h"

#include <iostream>

#include "modeldata/voqa_calls.h"
#include "utilities/cardfile.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr::tools {

namespace {
constexpr int kConsoleUnit = 5;
}

void plain(const std::string& text) { std::cout << ' ' << text << '\n' << std::flush; }
void formatted(const std::string& text) { std::cout << text << '\n' << std::flush; }
void prompt(const std::string& text) { std::cout << text << std::flush; }

std::string next_line() {
  CardFile& con = card_unit(kConsoleUnit);
  std::string line;
  do {
    if (!con.read_line(line)) throw InputEnded{};
  } while (trim(line).empty());
  return line;
}

void skip_empty_lines() {
  next_line();
  card_unit(kConsoleUnit).backspace();
}

std::string answer_item() {
  const std::string line = next_line();
  ListReader r{std::string_view(line)};
  std::string s;
  if (!r.text(s)) s.clear();
  return s;
}

std::string answer_file() {
  const std::string l = ltrim(next_line());
  std::string s;
  if (l[0] == '"' || l[0] == '\'') {
    const size_t end = l.find(l[0], 1);
    // For "a b.h5" x the closing quote is at 7, so six characters from position 1 give a b.h5;
    // without a closing quote the rest of the line is taken.
    s = l.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  } else {
    s = l.substr(0, l.find_first_of(" \t,"));
  }
  return rtrim(s);
}

bool answer_int(int& value) {
  long v = 0;
  // The range is checked before narrowing to int, and value stays untouched on failure.
  if (!parse_int(answer_item(), v) || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool answer_double(double& value) { return parse_real(answer_item(), value); }

void pause() {
  std::string line;
  card_unit(kConsoleUnit).read_line(line);
}

void press_enter() {
  plain("");
  plain("Press the Enter key to continue");
  pause();
}

// The line shows the threshold, not the true percentage, and the threshold rises at most once per
// call: with increment 10 and 4 steps, 25, 50, 75 and 100 percent print 0, 10, 20 and 30.
void Progress::step(int i, int steps) {
  if (steps <= 0) return;
  const float percent = static_cast<float>(i) / static_cast<float>(steps) * 100.0f;
  if (percent >= static_cast<float>(threshold_)) {
    formatted("  " + fmt::I(threshold_, 3) + " Percent Complete");
    threshold_ += increment_;
  }
}

bool SourceDataset::open(const Chosen& d, double* reftime) {
  VqStatus st = 0;
  VqId id = -1;
  VQ_OPEN_FILE(d.file, true, id, st);
  if (st < 0) return fail("Error opening file: " + d.file);
  // Handing each id to its handle at once lets fail release whatever is already open.
  file.reset(id);
  VQ_OPEN_GROUP(file.get(), d.path, id, st);
  if (st < 0) return fail("Error opening dataset: " + d.path + " in file: " + d.file);
  group.reset(id);
  if (reftime) VQ_READ_REFTIME(group.get(), *reftime, st);
  int nt = 0;
  VQ_GET_DATASET_NUM_TIMES(group.get(), nt, st);
  if (st < 0 || nt < 0) return fail("Error reading dataset: " + d.path);
  times.assign(static_cast<size_t>(nt), 0.0);
  if (nt > 0) VQ_GET_DATASET_TIMES(group.get(), nt, times.data(), st);
  if (st < 0) return fail("Error reading dataset: " + d.path);
  VQ_GET_DATASET_NUMVALS(group.get(), nvals, st);
  if (st < 0 || nvals < 0) return fail("Error reading dataset: " + d.path);
  // Kinds 2 and 3 both hold two components; the direction is left to the caller.
  ncomp = d.kind == 1 ? 1 : 2;
  return true;
}

bool SourceDataset::read(int i, std::vector<float>& values) {
  values.resize(static_cast<size_t>(nvals) * static_cast<size_t>(ncomp));
  VqStatus st = 0;
  if (ncomp == 1)
    VQ_READ_SCALAR_VALUES_TIMESTEP(group.get(), i, nvals, values.data(), st);
  else
    VQ_READ_VECTOR_VALUES_TIMESTEP(group.get(), i, nvals, 2, values.data(), st);
  return st >= 0;
}

void SourceDataset::close() {
  group.reset();
  file.reset();
}

bool SourceDataset::fail(const std::string& text) {
  formatted(text);
  close();
  return false;
}

}  // namespace tqr::tools
