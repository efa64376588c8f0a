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
  std::string startcellplace;         // "  START_CELL on line N of <file>"; empty when not given
  int icur = 1;
  int npa = 0;
  int distmethod = 1;  // 1 sequential, 2 percent
  std::vector<int> pamethod;     // (npa) 1 uniform, 2 specified cell
  Array1<int> paicur;            // (npa)
  std::vector<int> pastartcell;  // (npa)
  std::vector<std::string> pastartcellplace;  // (npa) the START_CELL card line; empty when not given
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
  std::string logkept;     // log lines written before the log was opened
  bool logopened = false;  // the log file was started by this run
  std::vector<DREDGE_OPERATIONS_TYPE> ops;  // operation k is ops[k - 1]
  int ipa = 0;
  std::string methodword;  // latest method word read by any method card
  Array2<float> dredgets;  // (ndredgeop, 10)
  // Series file of each operation (diagnostics on only), open for the run.
  std::vector<std::shared_ptr<std::ofstream>> dredgeunit;
  Array1<float> dzdredge;
  Array1<float> pbkdredge;
  double dredgetimer = 0.0;
  bool bedchanged = false;  // the latest update moved the bed

  // Work lists of the update, sized by the set-up so that no update allocates: per listed cell
  // (the length of dzdredge) the cell, its depth in double and single precision before and
  // after, and its limit; per placement area (the most of any operation) the working
  // percentages; per class the removed-material sums and per (class, layer) / layer one cell's
  // bed copy.
  Array1<int> wcell, wpos;
  Array1<double> wd, wd0;
  Array1<float> wf, wf0, wlim, wkey;
  Array1<float> wpct;
  Array1<float> wmk;
  Array2<float> wp;   // (class, layer)
  Array1<float> wdb;  // (layer)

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

// ---- The update (at the dredging interval) ----
void DREDGE_OP();
void TRIGGER_IT(int n);
void CANCEL_IT(int n);
void WRITEDREDGETS(int n);
// Dredges the source cells of operation n and sorts their bed layers.
void DREDGE_IT(int n);
void DREDGE_BED_SORT(long n, const Array1<int>& cells);
// Shares the volume operation n dredged in this update among its placement areas.
void PLACEMENT_ALLOCATION(int n);
void PLACE_IT(int n, int k, double offer, double& placed, double& excess);
void PLACE_BED_SORT(long n, const Array1<int>& cells);

// ---- Bed helpers ----
// Lowers the hard bottom to the bed wherever the bed lies below it.
void DREDGE_HARDBOTTOM();
// Brings the bed gradients, face beds, depths and the boundary dummy cells in line with a bed
// changed by dredging, and clears the sediment bed change of the step.
void DREDGE_IMPLICIT_UPDATE();
// After an update that moved the bed: gradients, face beds and dummy beds, and with sediment
// off also the depths (with sediment on the driver's depth update follows).
void DREDGE_BED_REFRESH();

// ---- Restart state ----
// The state the next update reads (timer, each operation's flag, pointers and totals), as one
// list of doubles; the restore puts it back and answers false when the list does not fit the
// operations of this run.
std::vector<double> DREDGE_HOT_STATE();
bool DREDGE_HOT_RESTORE(const std::vector<double>& v);
// Sizes the work lists of the update (called by the set-up).
void DREDGE_WORK_ALLOC();

// Shell sort of `keys` ascending, each id moving with its key (gaps 1, 4, 13, ...; an element
// passes another only when that one is strictly greater, so equal keys keep their order in a
// pass).
void SORT2(Array1<float>& keys, Array1<int>& ids, long n);
void SORT2DP(Array1<double>& keys, Array1<int>& ids, long n);

}  // namespace tqr
