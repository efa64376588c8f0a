// Card-value readers: every module reads the value of its cards through these.
//
// `unit` is a card-format unit of card_unit() (77: the run's card files). Each reader steps the
// unit back over the card line just read and reads it again (on the console, unit 5, which
// cannot step back, the next typed line is read). Errors end the run through DIAG_PRINT_ERROR.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace tqr {

// Number with optional units, converted from the card's units (or `defunits`) to `modunits`.
// A second units word adds its first letter ("deg F"); a units word starting with "!" or "#"
// is a comment. status 0, or -1 after the missing-value error (which ends the run).
void CARD_SCALAR(int unit, const std::string& defunits, const std::string& modunits, float& value,
                 int& status);
// ON/OFF switch: a word starting "ON" or "OFF". status 0, -1 (line unreadable; flag unchanged)
// or -2 (neither ON nor OFF; flag unchanged), both with a warning. A card without a value takes
// the next line's first word.
void CARD_BOOLEAN(int unit, bool& flag, int& status);
// Data file and dataset path; registers model-data datasets in g_run.dsetlist. A single token
// without an extension is a path in `deffile`. A file not found as named is looked up in
// `flowpath` (and returned with it). With `useblockfile` the file and path passed in (the current
// boundary block's identity file and path) are the presets, and a card without a path is no fault.
void CARD_DATASET(int unit, const std::string& deffile, const std::string& flowpath,
                  std::string& file, std::string& path, int kind, bool useblockfile = false);
// Date and time written YYYY-MM-DD HH:MM:SS (a field may have a leading blank for a zero).
void CARD_DATETIME(int unit, int& year, int& month, int& day, int& hour, int& minute, int& second);
// Boundary identity file (*.h5, *.2dm, *.bid), string path and string number; reads unit 77.
void CARD_BID(const std::string& flowpath, std::string& file, std::string& path, int& id);
// The card lines that named the boundary string (file, path) as CARD_BID returned them, in card
// order: "  Line N of <card file>: <card line>" each; empty when no card named it.
std::vector<std::string> BID_CARD_PLACES(const std::string& file, const std::string& path);
void ADDUNKNOWNCARD2LIST(int unit);

// True when the card name is one of `names` (exact match).
bool is_one_of(const std::string& card, std::initializer_list<const char*> names);

// The card line just read from the run's card file (unit 77), read again; empty when none.
std::string reread_card_line();
// The value word of that card line as written (up to 37 characters, no change of case, trailing
// blanks removed); empty when the card has no value.
std::string card_word();
// Stops the run: "Invalid Card Specification: ", the card line, `what` ("  Missing Card Value"
// or "  Invalid Card Value") and the line number and name of the card file.
[[noreturn]] void card_value_error(const std::string& line, const char* what);
// Range check of a value just read from the card line last read on unit 77: when `ok` is false
// the run stops with that line, "  Invalid Card Value", "  The value must be " + `rule`, and the
// line number and name of the card file. Values that would overflow or divide by zero later
// are refused here, where the card can still be named.
void card_value_check(bool ok, const std::string& rule);
// "  <card> on line N of <card file>" for the card line last read on unit 77.
std::string card_place(const std::string& card);
// A file name from a card: prefixed with the card file's folder when it has no folder of its own.
std::string with_flowpath(const std::string& file);
void ADDVOQADATASET2LIST(const std::string& file, const std::string& path, int kind);

}  // namespace tqr
