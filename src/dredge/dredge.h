// Dredging and placement operations: the cards, the operation records, their set-up from the
// source and placement area datasets, and the start-up summary.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "utilities/array.h"

namespace tqr {

// One dredge operation: a source area dredged at a rate once its trigger fires, and the
// placement areas that receive the material. Depths are metres below datum (positive down).
struct DREDGE_OPERATIONS_TYPE {
  bool active = false;
  std::string name = "no_name";
  std::string srcfile, srcpath;
  std::vector<std::string> pafile, papath;  // one per placement area
  int nsrccell = 0;
  Array1<int> srccell;       // (nsrccell) active cell ids in dredging order
  Array1<float> dredgedepth;  // (nsrccell)
  int trigmethod = 1;         // 1 depth, 2 volume, 3 percent, 4 time periods
  int nperiods = 0;
  float trigdepth = 0.0f, trigvol = 0.0f, trigpct = 0.0f;
  std::vector<float> tpstart, tpend;  // (nperiods) hours
  bool periods_read = false;          // a TRIGGER_TIME_PERIODS card was read
  int startmethod = 1;                // 1 shallow, 2 specified cell
  float rate = 0.0f;                  // m^3/day as read, m^3/s after set-up
  int startcell = 1;                  // full-grid id as read, active id after set-up (method 2)
  int icur = 1;
  int npa = 0;
  int distmethod = 1;  // 1 sequential, 2 percent
  std::vector<int> pamethod;     // (npa) 1 uniform, 2 specified cell
  Array1<int> paicur;            // (npa)
  std::vector<int> pastartcell;  // (npa)
  Array2<int> pacell;            // (npa, largest npacell)
  Array1<int> npacell;           // (npa)
  double totdredged = 0.0, totplaced = 0.0, voldredged = 0.0, totexcess = 0.0;
  Array2<float> palim;               // (npa, largest npacell) placement limit depth
  std::vector<float> pathick, padepth, pctpa;  // (npa), -999 when not given
  Array1<double> totvolpa, volpa;    // (npa)
};

struct DREDGE_DEF {
  bool dredgeon = false;  // a dredging block was given
  int ndredgeop = 0;
  float dredgeint = 5.0f;  // update interval: minutes as read, seconds after set-up
  bool dredgediag = false;
  std::string dredgediagfile = "dredge_module_diagnostics.txt";
  std::vector<DREDGE_OPERATIONS_TYPE> ops;  // operation k is ops[k - 1]
  int ipa = 0;
  std::string methodword;  // latest method word read by any method card
  Array2<float> dredgets;  // (ndredgeop, 10)
  // Series file of each operation (diagnostics on only), open for the run.
  std::vector<std::shared_ptr<std::ofstream>> dredgeunit;
  Array1<float> dzdredge;
  Array1<float> pbkdredge;
  double dredgetimer = 0.0;

  DREDGE_OPERATIONS_TYPE& op(int k) { return ops[static_cast<size_t>(k - 1)]; }
};
extern DREDGE_DEF g_dredge;

void DREDGE_DEFAULT();
void DREDGE_CARDS(const std::string& card, bool& found);
void DREDGE_OPERATION_INCREMENT();
void PLACEMENT_AREA_INCREMENT();
void DREDGE_OP_BLOCK();
void DREDGE_SOURCE_BLOCK();
void PLACEMENT_BLOCK();
void DREDGE_INIT();
void DREDGE_PRINT();
void DREDGE_EVAL();

// Shell sort of `keys` ascending, each id moving with its key (gaps 1, 4, 13, ...; an element
// passes another only when that one is strictly greater, so equal keys keep their order in a
// pass).
void SORT2(Array1<float>& keys, Array1<int>& ids, long n);
void SORT2DP(Array1<double>& keys, Array1<int>& ids, long n);

}  // namespace tqr
