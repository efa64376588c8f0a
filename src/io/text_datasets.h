// Text datasets (".txt": one field over the full grid) and XYS curves (".xys": x, y pairs).
//
// Every reader and writer takes the file's layout (io/dataset_order.h); every caller names it.
// Text dataset: line 1 holds the cell count (ncellsfull), the number of components (1 scalar,
// 2 vector) and a comment; then the values in full-grid order, read in free format. The writers
// put 25 values (or pairs) per line, each in an E10.3 field followed by two blanks.
// XYS curve: a header "XYS 2 <count> """ and one "x y" line per point.
#pragma once

#include <string>

#include "io/dataset_order.h"
#include "utilities/array.h"

namespace tqr {

// Reads a scalar text dataset into the active cells of `values` (extent ncellsD); cells without
// a full-grid value keep theirs. Status is 0; every failure ends the run with a message naming
// the file.
void READSCALTXT(const std::string& file, Array1<float>& values, int& status,
                 DatasetLayout layout);
void READVECTXT(const std::string& file, Array1<float>& x, Array1<float>& y, int& status,
                DatasetLayout layout);

// Writes a cell field as a text dataset named after the name part of `file` (its folder is not
// used): [subdir + "/"] + name + "_" + dsetname + ".txt", relative to the working folder. A
// missing subfolder is created. Mode 1 writes every active cell; other modes write the cells
// that are not wet in `out` as -999 (inactive cells are -999 always).
void WRITESCALTXT(const DatasetOutput& out, const std::string& file, const std::string& subdir,
                  const std::string& dsetname, const Array1<float>& values, int mode, DatasetLayout layout);
void WRITEVECTXT(const DatasetOutput& out, const std::string& file, const std::string& subdir,
                 const std::string& dsetname, const Array1<float>& x, const Array1<float>& y, int mode,
                 DatasetLayout layout);

// Reads an XYS curve: n points into x and y (allocated here to n, empty when n is not positive).
void READ_XYS(const std::string& file, int& n, Array1<float>& x, Array1<float>& y);

// Writes the curve dir + "/" + prefix + label + id + ".xys". A y value equal to zero is set to
// positive zero in `y` as well as in the file, so no negative zero is written.
void WRITE_XYS(int id, const std::string& dir, const std::string& prefix, const std::string& label,
               int n, const Array1<float>& x, Array1<float>& y);

}  // namespace tqr
