// Tidal constituents: the table of 37 named constituents with their yearly nodal factors and
// equilibrium arguments, and the astronomical factors for any start instant.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// The whole constituent table for one calendar year, arrays (re)sized to 37 in table order:
// names (10 characters, blank-padded), speeds (degrees per hour), species, nodal factors f and
// equilibrium arguments V0 + u (degrees). Years 1850..2050 come from the built-in tables; any
// other year is evaluated from the astronomical formulas by the same rule (00:00 on 1 January),
// with a warning at the first such call of the run.
void TIDAL_DATA(int year, Array1<std::string>& name, Array1<float>& speed, Array1<int>& species,
                Array1<float>& f, Array1<float>& vu);

// Position 1..37 of a constituent in the table (exact, case-sensitive comparison of the trimmed
// name), 0 when the table has no such name.
int tidal_constituent_index(const std::string& name);

// Nodal factors and equilibrium arguments of n named constituents for a run starting at `hour`
// of year/month/day and lasting `rundays` days: V0 at the start, f and u at the middle of the
// run. Names follow the astronomical list (constituent 16 is "LAMBDA2"); an unknown name stops
// with "Constituent not found". Arrays are (re)sized to n; names are rewritten as listed.
void TIDE_FAC(int year, int month, int day, float hour, float rundays, int n,
              Array1<std::string>& names, Array1<float>& speed, Array1<float>& f,
              Array1<float>& vu);

}  // namespace tqr
