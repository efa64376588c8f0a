// Card-value reading shared by the sediment card reader and the two block readers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "utilities/array.h"
#include "utilities/cardfile.h"

namespace tqr::sed {

// The items after the name of the card line just read from the card file (unit 77), read from
// that line only. A required item that is missing or malformed stops the run with the
// card-value error (the line, the card file and the line number).
class LineItems {
 public:
  LineItems();
  float real();
  int integer();
  // The next item as a text cut to `width`, trailing blanks removed; "" when the line has none.
  std::string word(size_t width = 37);
  // As word(), but a missing item stops the run.
  std::string text(size_t width);
  // Optional reads: false (value unchanged) when the item is missing or malformed.
  bool try_real(float& v);
  [[noreturn]] void fail(const char* what) const;
  [[noreturn]] void fail() const;  // "Invalid" or "Missing Card Value" by the last read
  const std::string& line() const { return line_; }

 private:
  std::string line_;
  ListReader r_;
};

// The items after the name of the card line just read, read on over the following lines when
// the line does not hold them all (count-and-list and parameter-list cards). The card file is
// left behind the last line read; an error names the card's own line.
class ListItems {
 public:
  ListItems();
  float real();
  int integer();
  bool try_real(float& v);  // false (value unchanged) when the item is missing or malformed
  [[noreturn]] void fail(const char* what) const;
  [[noreturn]] void fail() const;  // "Invalid" or "Missing Card Value" by the last read

 private:
  CardFile& f_;
  size_t lineno_;
  std::string line_;
  ListReader r_;
};

// A count-and-list card: the count (at least `mincount`), then that many reals. The values are
// collected as they are read, so a count beyond the values written sizes nothing.
class CountList : public ListItems {
 public:
  explicit CountList(int mincount);
  std::vector<float> values;
};

// The card's value with units, converted from its units (or `defunits`) to `modunits`.
float scalar(const char* defunits, const char* modunits);

// First `n` characters of `value` and `word` (both blank-padded) agree.
bool first_n(const std::string& value, const char* word, size_t n);

// Class fractions written as fractions (every value below 1) add up to 1 within 0.02; values of
// 1 or more are weights and may add up to anything. `sum` is their sum.
bool fractions_add_up(const float* f, int n, double sum);
// A sum of fractions for a message, to six significant digits ("2.7").
std::string short_sum(double sum);

// Position of the percentile p in the percentile list, 0 when it is not there.
int percentile_entry(int p);
// The two digits of `s` at 0-based position `pos` as a percentile; -1 when they are not digits.
int two_digits(const std::string& s, size_t pos);

// Fills the percentile entry k of bed layer `lay` from a dataset card.
void set_percentile(int lay, int k, const std::string& file, const std::string& path, bool given);

// Reads a per-cell dataset (sized to ncellsD) by the extension of its file, h5 or txt; any other
// extension stops the run naming the file. `status` is the reader's.
void read_cell_dataset(const std::string& file, const std::string& path, Array1<float>& field,
                       int& status);
// Reads a median or percentile dataset (mm, h5 or txt) into `field` (sized to ncellsD); a read
// failure, another extension or a negative value stops the run naming the dataset.
void read_percentile_field(const std::string& file, const std::string& path, Array1<float>& field);

// The transport iteration limit the start-up takes when none is given.
int default_maxitersed(long ncells, int nsed, float morfac);

// BEDGRAD after MIXING_LAYER_TAKES: layer 2 has taken the movement of the mixing layer's bottom;
// it is split or merged to stay between dbmin and dbmax.
void split_merge_layers();

// Stops the run: `routine` left cell i (active-cell index) out of range, `what` says how; class
// ks and bed layer lay (0 none); names the cell's id, the class, the layer and the time.
[[noreturn]] void state_error(const char* routine, const std::string& what, int i, int ks, int lay = 0);

// Warns once for each cell and class whose column ran out in this step (flagged in `exhausted`),
// books what the classes lacked (`exhshort`) and clears it.
void report_exhausted_columns();
// Sizes the exhausted-column flags, the classes' shortfalls and their totals for the grid.
void column_flags_alloc();

// A mixture's class change of the step in double: dzbk holds it in float and dzbkr what the float
// misses (when sized). `set_class_change` sets it, `add_class_change` adds to it, `class_change`
// reads it.
void set_class_change(int i, int k, double x);
void add_class_change(int i, int k, double x);
double class_change(int i, int k);
// A number as the messages write times and depths (four decimals, no leading blanks).
std::string number4(double h);

}  // namespace tqr::sed
