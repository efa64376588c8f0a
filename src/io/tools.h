// The interactive Tools menu (started with the word "tools" on the command line): stand-alone
// conversions of dates and solution files. The Tools run no model; they overwrite the run's
// reference time (g_out.reftime), simulation label and grid freely.
#pragma once

#include <string>

namespace tqr {

// Shows the Tools menu and runs the chosen conversions until the user exits (choice 9, or the
// end of console input); ends the program.
[[noreturn]] void TQR_TOOLS_DIALOG();

// Menu entries 1 and 2: a calendar date to its reference time (Julian day) and back.
void TQR_DATE2REFTIME();
void TQR_REFTIME2DATE();

// Menu entry 3: the highest water level of every cell over all steps of a solution file
// (*_wse.h5 or *_eta.dat), written to a new file beside it.
void TQR_MAXWSE();
void TQR_MAXWSE_DAT(const std::string& file);
void TQR_MAXWSE_H5(const std::string& file);

// Menu entries 4 and 5: chosen datasets of several VOQA files merged into one new file, and one
// cell's values at every step of chosen datasets extracted to a text file.
void MULTIDATASETS_TOONE();
void EXTRACTMULTIDATASETS_TOTEXT();

// Index (1-based) of the first standard output name that occurs in `text`; 0 when none does.
void FIND_IN_OUTPUT_STRINGS(const std::string& text, int& index);
// Display name of a per-class ("Fraction...") dataset path: "Datasets/" + the path before its
// first '_', the three characters from that '_', a blank and the path's first "(...)".
void GET_CORRECT_FRACTION_DSET_NAME(const std::string& text, std::string& name);

// Clears the console (an ANSI sequence, only when standard output is a terminal).
void CLEAR_SCREEN();

}  // namespace tqr
