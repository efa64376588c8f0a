// Helpers of the scalar-transport twins (salinity and temperature) that do not depend on the
// twin's record types: card-value reading, the open-boundary strings in record order, point
// location, the scatter-file reader and the summary and console formats.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "utilities/array.h"
#include "utilities/cardfile.h"

namespace tqr::scalar {

// The items after the name of the card line just read from the run's card file (unit 77). A
// required item that is missing or malformed stops the run with the card-value error (the line,
// its number and the card file).
class CardItems {
 public:
  CardItems();
  float real();
  int integer();
  std::string text(size_t width);  // trailing blanks removed

 private:
  [[noreturn]] void fail() const;
  std::string line_;
  ListReader r_;
};

// A file name from a card, as written; a name not found as written is looked up in the card
// file's folder (as the dataset cards do).
std::string card_file_name(const std::string& name);

// One open-boundary string as the scalar records see it.
struct BndString {
  const std::string* file;
  const std::string* path;
  int n;
  const Array1<int>* cells;
  const Array1<int>* faces;
  int kind;     // boundary kind code 1..10
  int ibndstr;  // entry in the boundary module's list of every string (kinds in code order)
  int strtype;  // 1 cell string, 2 node string
  int idnum;    // number of the string in its boundary file (0 when given by a path)
};
// The string as its card names it, with its kind: `NODESTRING "bay.2dm" 2 (flux string)`.
std::string string_card(const BndString& s);
// Every open-boundary string in record order: the strings the card pass noted (SAL_DEF::bndorder)
// in card order, then any string it did not note in the fixed order of the ten kinds (flux,
// tidal, single level, multiple level, multiple level and velocity, cross-shore, nested level,
// nested level and velocity, tidal-database level, with velocity), each kind in list order.
std::vector<BndString> boundary_strings();
// The number of strings of each kind (index 0 for kind code 1).
std::array<int, 10> boundary_string_counts();

// Index of the active cells by their boxes |x - xc| <= dx / 2, |y - yc| <= dy / 2 (inclusive),
// so that a point is located without a scan over every cell.
class CellLocator {
 public:
  CellLocator();
  // The lowest active cell id whose box holds (x, y); 0 when none does.
  int find(float x, float y) const;

 private:
  float x0_ = 0.0f, y0_ = 0.0f, size_ = 1.0f;
  long nx_ = 0, ny_ = 0;
  std::vector<long> start_;  // (nx_ * ny_ + 1) offsets into cells_
  std::vector<int> cells_;   // cells of each bucket, increasing ids
};

// Scattered points of an initial-condition file: the first line is skipped, then at most
// `maxpoints` lines of x, y and value (free format; empty lines are passed over). A line that
// does not start with three numbers stops the run naming the file and the line; a file without
// a data line stops naming the file.
std::vector<std::array<float, 3>> read_scatter_points(const std::string& file, const std::string& word,
                                                      size_t maxpoints);

// Wet flags of the initial fill for as long as it lives: a cell is wet when its depth at the
// current water level reaches the drying depth; dummy cells behind closed walls are dry. The
// flow's own flags at this stage of the start-up may still be those of the pond rule, which dries
// a closed basin until the start-up settles its first wet state. The flow's flags come back
// afterwards.
class FillWetFlags {
 public:
  FillWetFlags();
  ~FillWetFlags();
  FillWetFlags(const FillWetFlags&) = delete;
  FillWetFlags& operator=(const FillWetFlags&) = delete;

 private:
  Array1<int> saved_;
};

// Summary values: a real with three decimals in the narrowest field, an integer likewise.
std::string real3(float v);
// Console line of the initial fill: 5 blanks, iteration in 10 columns, 4 blanks, the residual as
// E13.4 (mantissa below 1), 1 blank.
std::string fill_iteration_line(int w, float residual);

}  // namespace tqr::scalar
