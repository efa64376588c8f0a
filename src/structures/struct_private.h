// Card reading of the structure module: the helpers that the one-line cards and the block
// readers share.
#pragma once

#include <string>
#include <vector>

#include "structures/structures.h"
#include "utilities/cardfile.h"

namespace tqr::structcards {

enum Kind { kTideGates = 0, kWeirs = 1, kCulverts = 2, kMounds = 3 };
enum Format { kOneLine = 1, kKindBlock = 2, kPerStructure = 3 };

// Line number of the card line last read on the run's card file, and "  <card> on line N of
// <card file>" for a given line.
size_t card_line();
std::string place_at(const std::string& card, size_t line);

// Records that the structures of `kind` come from `card` (on the line last read) in `format`;
// stops the run when the kind was already given by another card or block (per-structure
// blocks may follow one another).
void claim(Kind kind, Format format, const std::string& card);

// The card-value error for the card on `line` (the card file is stepped back to that line so
// that the error names it).
[[noreturn]] void value_error_at(size_t line, const char* what);
// The card-value range error ("The value must be " + `rule`) for the card on `line` when `ok`
// is false.
void value_check_at(bool ok, size_t line, const std::string& rule);

// Console warning of an inner card that the block does not know: " WARNING: Card ", the name
// (padded to 34 characters unless `trimmed`) and " not found".
void warn_unknown(const std::string& name, bool trimmed);

// A count read from the card file: never below 0, and never more than the values of the card
// file could describe (so that no count sizes memory far beyond its data).
void check_count(long n, size_t line);
// Records `place` as the card that gave the cells of record `record` of `kind`.
void note_cell_place(Kind kind, int record, const std::string& place);
// A culvert joins two cells: the same cell at both ends is refused, naming the card on `line`.
void culvert_cells_check(int bay, int sea, size_t line);

// The inner cards of one block: names in turn, values of the card just read as a free-format
// list that may continue on the following lines. A block that reaches the end of the card file
// stops the run naming its begin card. With `comments`, comment lines are returned as card
// names (the block reports them as unknown cards or passes over them itself).
class BlockReader {
 public:
  BlockReader(std::string begincard, std::string endcard, bool comments);
  // Next inner card name (cut to 34 characters).
  void next(std::string& name);
  // Line of the card just read.
  size_t line() const { return line_; }
  const std::string& name() const { return name_; }
  std::string place() const { return place_at(name_, line_); }
  std::string begin_place() const { return place_at(begin_, beginline_); }
  // Reads `n` values of the card just read into `out`; false when they cannot all be read.
  bool ints(long n, std::vector<int>& out);
  bool reals(long n, std::vector<float>& out);
  bool words(long n, size_t width, std::vector<std::string>& out);
  // One value on the card's own line; the card-value error when it cannot be read.
  int one_int();
  float one_real();
  // Stops with `message` naming the card just read.
  [[noreturn]] void fail(const std::string& message) const;

 private:
  std::string begin_, end_, name_;
  size_t beginline_ = 0, line_ = 0;
  bool comments_;
};

// The opposite face direction of an orientation code 1..4.
inline int opposite(int code) { return code == 1 ? 3 : code == 2 ? 4 : code == 3 ? 1 : 2; }
const char* orient_name(int code);
const char* crest_name(int code);

// Allocation of the kind arrays (count and per-cell arrays) and the completion of the face
// directions, shared by the one-line cards and the kind blocks.
void allocate_tide_gates(int n);
void allocate_gate_cells(long ncells);
void finish_gate_directions();
void warn_inert_gates(const std::string& place);
void allocate_weirs(int n);
void allocate_weir_cells(long ncells);
void finish_weir_directions();
void warn_inert_weirs(const std::string& place);
void allocate_culverts(int n);

// Running totals of per-structure `counts` into ptr(0..n), ptr(0) = 0; a negative count (on the
// card of `line`) stops the run. Returns the total.
long running_totals(const std::vector<int>& counts, Array1<int>& ptr, size_t line);
// The count card of a per-structure block (n, then n cell ids when `ids`) into the record's
// count and cell list.
void read_cell_list(const BlockReader& b, bool ids, int& count, Array1<int>& cells);
// The orientation word of the card just read (its first four letters NORT, EAST, SOUT or WEST)
// as a code 1..4; another word stops the run.
int orientation_word(const BlockReader& b);

template <class T, class U>
void copy_to(const std::vector<U>& v, Array1<T>& a) {
  for (size_t k = 0; k < v.size(); ++k) a(static_cast<long>(k) + 1) = static_cast<T>(v[k]);
}

// Start-up warning for a tide gate or weir that carries no water: both flow coefficients 0, or
// a distribution coefficient of 0 on every cell.
void warn_inert(const char* what, int k, float coefbay, float coefsea, bool distzero,
                const std::string& place);

}  // namespace tqr::structcards
