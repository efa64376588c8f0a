// What a run keeps of its initial condition between reading it and putting it back once the
// start-up has set its own state (HOT_DEF::kept, emptied by HOT_DEFAULT).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "utilities/array.h"

namespace tqr {

struct HOT_KEPT {
  static constexpr int kDummyArrays = 8, kRampArrays = 3, kScalarRampArrays = 2, kXshoreArrays = 3;
  // The state of a continued run as written (the last step's end): velocities, wet flags, face
  // fluxes, the water the dry cells keep and the open dummy cells' wet flags and levels.
  struct Written {
    Array1<float> u, v, hheld, hfilm;
    Array1<int> wet;
    Array2<float> flux;
    std::vector<std::pair<int, int>> dummy_wet;   // open dummy cell, its wet flag
    std::vector<std::pair<int, float>> dummy_eta;  // open dummy cell, its level
  };
  // The clock and the step-size control as the last step left them.
  struct Clock {
    bool read = false;
    double timesec8 = 0.0, dtime0 = 0.0, dtime8 = 0.0;
    int ndtred = 0, nstep = 0, convstat = 1;
    float resp = 0.0f;
  };

  Array1<float> vis_read, dummy_vis_read[1];  // cell eddy viscosities, the dummy cells' too
  Array2<float> visk_read;                    // face eddy viscosities
  Array2<float> pk_read, hk_read;             // face pressures and depths
  bool face_ok = false;
  std::map<std::string, Array1<float>> step_read;  // fields the first iteration of a step reads
  Written written;
  Array1<int> wet_written;  // wet flags as written, for the previous-wet flags
  Array1<float> dummy_read[kDummyArrays];  // the open dummy cells' boundary values, packed
  bool dummy_ok = false;
  Array1<float> ramp_read[kRampArrays];  // ramp start values of the water-level strings
  bool ramp_ok = false;
  Array1<float> sal_ramp_read[kScalarRampArrays], heat_ramp_read[kScalarRampArrays];
  bool sal_ramp_ok = false, heat_ramp_ok = false;
  bool held_ok = false, btk_ok = false;
  // Three time levels: the transported quantities of the level before the last one.
  Array2<float> prev_ctk, prev_btk;
  Array1<float> prev_sal, prev_heat;
  bool prev_ok = false, prev_sal_ok = false, prev_heat_ok = false;
  Array1<float> struct_read[1];  // the structures' discharges and derivatives
  bool struct_ok = false;
  Array1<float> xshore_read[kXshoreArrays];  // the cross-shore strings' velocities
  std::map<std::string, std::vector<float>> double_read;  // group name -> h, r, q of every value
  bool dredge_state_ok = false;  // the dredging state was read and fits this run
  Clock clock;
  bool balance_ok = false;  // the water balance sums were read
};

}  // namespace tqr
