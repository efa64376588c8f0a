// The structure module's run-time work: what its hooks keep between calls within a run (face
// classes of a mesh, the discharge updates' memory, the draw limits and pocket searches, the
// transport's per-unit faces). One record, reset with the module by STRUCT_DEFAULT, so a second
// run in the same process starts clean.
#pragma once

#include <vector>

#include "utilities/array.h"

namespace tqr::structhooks {

// Per face of every cell on a polygonal mesh; empty on other grids.
struct MeshFaces {
  Array2<int> dir;
  Array2<float> width;
  Array1<int> group;                     // (ncellsD) structure group of a gate or weir cell, 0 none
  std::vector<std::vector<int>> groups;  // cells of each group
};

// What the last discharge update of a gate or weir cell read and gave, and the model time and step
// size of the last update: a second update of the same attempt that reads the same law and finds
// the discharge it gave finds the levels unmoved. For the measured level response: the assembled
// discharge per metre and the head (bay less sea level) at the first update after an assembly,
// that assembly's number and attempt, and the last measured head change per discharge (m per
// m2/s, negative before any).
struct LawMemory {
  float law = 0.0f, out = 0.0f;
  float qa = 0.0f, head = 0.0f, b = -1.0f;
  float least = 0.0f;  // the head change per discharge per metre of the storage within reach
  float last = 0.0f, damp = 1.0f;  // the last update's undamped step, the damping of the steps
  long assembly = -1;
  int nth = 0;  // the assemblies of the attempt this cell has seen
  double time = -1.0, dt = -1.0;
};
struct UpdateWork {
  Array1<LawMemory> tg, wr;
  double time = -1.0, dt = -1.0;
  bool same_attempt = false;
  LawMemory spare;  // for a list position beyond the memory (structures set up without it)
  // Pressure-correction assemblies so far, and the model time and step size of the last one.
  long assemblies = 0;
  double assembled_time = -1.0, assembled_dt = -1.0;
  // 1 on method-1 gate and weir cells; a search stamp per cell for the storage about the sides.
  Array1<int> instruct, seen, queue;
  int stamp = 0;
};

// A pocket beside a mesh gate or weir (see pocket_takes): its search mark, its cells
// found(first .. last), its room below the level it may fill to over the step (m3/s), what the
// structure brings in and what the pocket gives back (m3/s), the part of the structure's draws its
// faces receive, and the share of its part it takes.
struct Pocket {
  int id = 0, first = 0, last = 0;
  double room = 0.0, in = 0.0, out = 0.0, part = 0.0, share = 1.0;
};

// Water the structures draw from each cell within a step, by cell (ncellsD): what the draws in
// force (the discharges the levels now reflect) take, and what the new discharges would take; at
// the end of a step, what the step's draws took and the water each cell gains by their return.
struct DrawWork {
  Array1<double> inforce, demand;
  Array1<float> ratio;
  // Model time and step size of the last pressure-correction assembly: the levels reflect the
  // assembled discharges only from an assembly of the present attempt at the step on.
  double assembled_time = -1.0, assembled_dt = -1.0;
  // The search for pockets beside a mesh structure: a mark per cell (the search that reached it),
  // the cells the searches found, and the pockets of one structure.
  Array1<int> mark, found;
  int mark_next = 0;
  Array1<int> pocket;  // (ncellsD) 1 on the cells of the pockets the last search found
  std::vector<Pocket> pockets;  // in the order of their marks
};

// One face of a structure unit: the neighbour nb across face k of structure cell c and the water
// the structure brings into nb (in) and takes out of it (out) through that face, m3/s.
struct UnitFace {
  int c = 0, k = 0, nb = 0;
  float in = 0.0f, out = 0.0f;
};

// The work record of the module (g_struct_work).
struct STRUCT_WORK {
  MeshFaces faces;
  UpdateWork update;
  DrawWork draw;
  // The faces of the transport unit being gathered, and per cell the sediment all structures
  // draw from it in a step.
  std::vector<UnitFace> unit;
  Array1<double> want;
};
extern STRUCT_WORK g_struct_work;

}  // namespace tqr::structhooks
