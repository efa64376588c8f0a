// Step readers for the ASCII global output of an external circulation model used to force a
// boundary: water levels (fort.63) and depth-averaged velocities (fort.64).
//
// The caller opens each file (on a unit, 63 or 64, with extmodel_unit(u).open(path), or on a
// TextInFile of its own), reads its two header lines with read_line, and keeps it open; each
// READSTEP call then reads one output step from the current position:
//   fort.63: a line whose first number is the time (s), then node-count pairs "node level" in
//            free format (any number of pairs per line);
//   fort.64: a line whose first number is the time (s), then one line per node "node u v".
// Velocity components of magnitude 99999 or more mark dry or missing nodes: both become 0.
#pragma once

#include "io/ascii_textfile.h"
#include "utilities/array.h"

namespace tqr {

// The step file open on unit 63 (fort.63) or 64 (fort.64); any other unit number is an error.
TextInFile& extmodel_unit(int unit);

// Reads one step of the fort.63 file: time in seconds and n water levels (node order) into
// eta(1..n). Status 0 after a complete read; a failed read ends the run.
void READSTEP63(int n, float& time, Array1<float>& eta, int& status);

// Reads one step of the fort.64 file: time in seconds and the n nodes' velocities into u, v.
// A component above 5 m/s in magnitude is kept and warned about.
void READSTEP64(int n, float& time, Array1<float>& u, Array1<float>& v, int& status);

// The same from a file that the caller keeps open (one per parent simulation).
void READSTEP63(TextInFile& f, int n, float& time, Array1<float>& eta, int& status);
void READSTEP64(TextInFile& f, int n, float& time, Array1<float>& u, Array1<float>& v, int& status);

}  // namespace tqr
