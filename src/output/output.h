// Output settings and solution output; statistics live in statistics/.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// One output group: its time list and its file.
struct OUTPUT_TIME_LIST {
  std::string name;
  bool on = false;
  bool defaultfile = true;
  int listno = 0;
  std::string file;
};

struct OUT_DEF {
  bool voqaout = true;    // model-data (VOQA) solution files
  bool asciiout = false;  // ASCII solution files
  bool obsout = false, saveptout = false;
  bool wsemaxout = false;  // write the maximum water level at the end of the run
  bool writeasciiinput = false;  // export the grid and other inputs as text files
  std::string outbase;           // output folder and case name: base of output file names
  std::string simlabel = "Simulation";
  int voqacomp = 0;  // VOQA_COMPRESSION: 1 ON, 0 OFF; compression level of created datasets
  double reftime = 0.0;  // reference time of the run (Julian day), set by the output initialisation
  Array1<OUTPUT_TIME_LIST> outlist = Array1<OUTPUT_TIME_LIST>(14);  // group 1 is the water level

  // ---- Tecplot file names (outbase + "_tecplot.dat" / "_tecplot.his"), composed by the output
  // set-up; added with the Tecplot writers ----
  std::string tecplotdat, tecplothis;
};
extern OUT_DEF g_out;

// The standard output dataset names, in their fixed order (the Tools recognise solution
// datasets by them).
inline constexpr int noutvarnames = 74;
extern const char* const outvarnames[noutvarnames];

void OUT_DEFAULT();
void OUT_CARDS(const std::string& card, bool& found);
void OUT_INIT();
void OUT_PRINT();
void WRITE_OUTPUT();
// Diagnostic dump of the current solution fields.
void WRITE_DEBUG();
void OBS_CELL_INIT();
void SAVE_POINT_INIT();
void SAVE_POINT_CLOSE();

}  // namespace tqr
