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
  std::string simlabel = "Simulation";
  double reftime = 0.0;  // reference time of the run (Julian day), set by the output initialisation
  Array1<OUTPUT_TIME_LIST> outlist = Array1<OUTPUT_TIME_LIST>(14);  // group 1 is the water level
};
extern OUT_DEF g_out;

void OUT_DEFAULT();
void OUT_CARDS(const std::string& card, bool& found);
void OUT_INIT();
void OUT_PRINT();
void WRITE_OUTPUT();
void OBS_CELL_INIT();
void SAVE_POINT_INIT();
void SAVE_POINT_CLOSE();

// Dataset writers of the data-file layer that the implicit driver calls for the maximum water
// level (scalar field over the active cells into a model-data file / an ASCII dataset file).
void WRITESCALH5(const std::string& file, const std::string& group, const std::string& name,
                 const Array1<float>& values, const std::string& units, float time, int mode);
void WRITE_SCAL_DAT_FILE(const std::string& base, const std::string& name,
                         const std::string& suffix, const Array1<float>& values);

}  // namespace tqr
