// Cartesian grid text file (.cart) as a plain record, for the flow grid and for a parent run's grid.
#pragma once

#include <string>
#include <vector>

namespace tqr {

// What a .cart file gives. Edges are the far edges of the columns (rows), from 0; depths and cell
// types are in full-grid order (i fastest). Without an activity block a depth of -999 marks an
// inactive cell (type 0), any other depth an active one (type 1).
struct CART_GRID {
  int ni = 0, nj = 0;
  long long ncellsfull = 0;
  std::vector<float> xedge, yedge;
  std::vector<float> depthfull;
  std::vector<int> celltype;
  float angle = 0.0f;  // as written: the caller turns it for a card file of version 13 or less
  bool hasangle = false;
  float xorigin = 0.0f, yorigin = 0.0f;
  bool hasxorigin = false, hasyorigin = false;
};

struct CART_READ_OPTIONS {
  // An origin line that differs from the card file's origin (card_xorigin, card_yorigin) is warned
  // of, both values named.
  bool warn_origin = false;
  float card_xorigin = 0.0f, card_yorigin = 0.0f;
  // Refuse at its line a cell count that is not 1 or more, a block before the counts, a width that
  // is not a positive number and edges that do not increase from 0 (for a grid that no later step
  // checks).
  bool strict = false;
};

// Reads the .cart file `file` into `grid`; a missing, damaged or incomplete file stops the run with
// an error naming the file (and the line where there is one).
void READ_CART_FILE(const std::string& file, CART_GRID& grid, const CART_READ_OPTIONS& options = {});

}  // namespace tqr
