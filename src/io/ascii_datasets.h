// ASCII dataset files (".dat"): the records datasets are read into (IN_DEF) and the readers.
//
// A file holds datasets one after the other, each opened by BEGSCL (scalar) or BEGVEC (vector)
// and closed by ENDDS. Inside a dataset the keyword lines OBJTYPE, ND, NC, NAME, RT_JULIAN,
// TIMEUNITS and TS are taken; every other line is passed over. A TS line ("TS flag time") starts a
// time step: with flag 1 it is followed by nd integer status flags, then by the step's values (nd
// values, nd x/y pairs, or nd groups of ndim values), read in free format over as many lines as
// they need. Keywords are upper case and matched exactly. The reader knows nothing of the grid:
// values are handed over in file order.
#pragma once

#include <string>
#include <vector>

#include "utilities/array.h"
#include "io/ascii_textfile.h"

namespace tqr {

// One scalar dataset.
struct SCALDATTYPE {
  std::string name;               // NAME, at most 50 characters
  int objtype = 0;                // OBJTYPE given inside the dataset
  int nd = 0;                     // ND: values per time step
  int nc = 0;                     // NC
  int nts = 0;                    // time steps read
  bool rtset = false;             // an RT_JULIAN line was read
  float rtjulian = -1.0f;         // RT_JULIAN (Julian day, single precision)
  int tsflag = 0;                 // status flag of the last TS line
  Array1<float> times;            // (nts), in the file's time unit
  std::string timeunits = "seconds";  // TIMEUNITS, at most 10 characters
  Array2<int> tsstat;             // (nd, nts) status flags; allocated by flagged steps only
  Array2<float> values;           // (nd, nts)
};

// One vector dataset: values per point, component (1 x, 2 y) and step, point fastest.
struct VECDATTYPE {
  std::string name;
  int objtype = 0, nd = 0, nc = 0, nts = 0;
  bool rtset = false;
  float rtjulian = -1.0f;
  int tsflag = 0;
  Array1<float> times;
  std::string timeunits = "seconds";
  Array2<int> tsstat;             // (nd, nts)
  Array2<float> values;           // (nd * 2, nts): element (i + (c-1)*nd, k)

  float& value(long i, int c, long k) { return values(i + (c - 1) * static_cast<long>(nd), k); }
  float value(long i, int c, long k) const {
    return values(i + (c - 1) * static_cast<long>(nd), k);
  }
};

// A scalar or vector dataset with `ndim` components per point.
struct DAT_TYPE {
  std::string name;
  int objtype = 0, nd = 0, nc = 0, nts = 0;
  bool rtset = false;
  float rtjulian = -1.0f;
  int tsflag = 0;
  Array1<float> times;
  std::string timeunits = "seconds";
  int ndim = 1;                   // components per point, 1 or 2 (set by the caller)
  Array2<int> tsstat;             // (nd, nts)
  Array2<float> values;           // (nd * ndim, nts): element (i + (c-1)*nd, k)

  float& value(long i, int c, long k) { return values(i + (c - 1) * static_cast<long>(nd), k); }
  float value(long i, int c, long k) const {
    return values(i + (c - 1) * static_cast<long>(nd), k);
  }
};

// Reads every dataset of an ASCII dataset file: scalar datasets into `scal`, vector datasets into
// `vec`, in file order. After the call a list holds exactly its count of records; a list whose
// count is 0 is left as it was (callers look at the counts). A missing or unreadable file yields
// no dataset. A dataset cut short ends the run with "Problem reading scalar dataset: " (or
// "vector") and the dataset's name.
void READ_DAT(const std::string& file, int& nscal, std::vector<SCALDATTYPE>& scal, int& nvec,
              std::vector<VECDATTYPE>& vec);

// Like READ_DAT, with every dataset in one list (scalars with ndim 1, vectors with ndim 2).
void READ_DATNEW(const std::string& file, int& n, std::vector<DAT_TYPE>& dat);

// Each reads one dataset from a file positioned just after its BEGSCL / BEGVEC line up to and
// including its ENDDS line, appends it to the list as record n + 1 and sets n to n + 1 (the list
// is first cut to its n records).
void READ_SCAL(TextInFile& file, int& n, std::vector<SCALDATTYPE>& list);
void READ_VEC(TextInFile& file, int& n, std::vector<VECDATTYPE>& list);
void READ_SCALVEC(TextInFile& file, int ndim, int& n, std::vector<DAT_TYPE>& list);

}  // namespace tqr
