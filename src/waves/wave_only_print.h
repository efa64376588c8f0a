// Settings report of a wave-only run: the simulation file, the run mode and one labelled line per
// wave option, to the console and then to the diagnostic file, which also gets the start line.
#pragma once

#include <string>
#include <vector>

namespace tqr {

// The report lines (each with its leading blank), in order.
std::vector<std::string> wave_only_report(const std::string& simfile, int iprp, int icur, int ibk, int irs,
                                          int kout, int ibnd, int iwet, int ibf, int iark, int iarkr,
                                          float akap, float bf, float ark, float arkr, int iwvbk, int nonln,
                                          int igrav, int irunup, int imud, int iwnd, int isolv, int ivoqa,
                                          int iproc, int iview, int iroll);

// Prints the report to the console, appends it and the start line to the diagnostic file and
// leaves that file closed.
void WAVE_ONLY_PRINT(const std::string& simfile, int iprp, int icur, int ibk, int irs, int kout, int ibnd,
                     int iwet, int ibf, int iark, int iarkr, float akap, float bf, float ark, float arkr,
                     int iwvbk, int nonln, int igrav, int irunup, int imud, int iwnd, int isolv, int ivoqa,
                     int iproc, int iview, int iroll);

}  // namespace tqr
