// The interactive Tools menu (started with the word "tools" on the command line): stand-alone
// conversions of dates and solution files. The Tools run no model; they read a grid freely.
#pragma once

#include <string>

namespace tqr {

// What the Tools take from the program and keep from one tool to the next of a menu session.
struct TOOLS_SESSION {
  int compression = -1;          // compression level of the datasets the Tools create
  double reftime = 0.0;          // reference time (Julian day): set by tools 1 and 2 and by the
                                 // files read, stamped on the files written
  std::string simlabel;          // simulation label of the last file whose datasets were listed
  const char* const* outvarnames = nullptr;  // the standard output dataset names
  int noutvarnames = 0;
  float kwbversion = -1.0f;      // interface version the grid cards are read with
};

// Shows the Tools menu and runs the chosen conversions until the user exits (choice 9, or the
// end of console input); ends the program.
[[noreturn]] void TQR_TOOLS_DIALOG(TOOLS_SESSION session);

// Menu entries 1 and 2: a calendar date to its reference time (Julian day) and back.
void TQR_DATE2REFTIME(TOOLS_SESSION& s);
void TQR_REFTIME2DATE(TOOLS_SESSION& s);

// Menu entry 3: the highest water level of every cell over all steps of a solution file
// (*_wse.h5 or *_eta.dat), written to a new file beside it.
void TQR_MAXWSE(TOOLS_SESSION& s);
void TQR_MAXWSE_DAT(TOOLS_SESSION& s, const std::string& file);
void TQR_MAXWSE_H5(TOOLS_SESSION& s, const std::string& file);

// Menu entries 4 and 5: chosen datasets of several VOQA files merged into one new file, and one
// cell's values at every step of chosen datasets extracted to a text file.
void MULTIDATASETS_TOONE(TOOLS_SESSION& s);
void EXTRACTMULTIDATASETS_TOTEXT(TOOLS_SESSION& s);

// Index (1-based) of the first standard output name that occurs in `text`; 0 when none does.
void FIND_IN_OUTPUT_STRINGS(const TOOLS_SESSION& s, const std::string& text, int& index);
// Display name of a per-class ("Fraction...") dataset path: "Datasets/" + the path before its
// first '_', the three characters from that '_', a blank and the path's first "(...)".
void GET_CORRECT_FRACTION_DSET_NAME(const std::string& text, std::string& name);

// Clears the console (an ANSI sequence, only when standard output is a terminal).
void CLEAR_SCREEN();

}  // namespace tqr
