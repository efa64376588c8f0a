// The model's named text and file-name helpers. Texts are std::string; "trimmed length" means
// trailing blanks ignored. Results that the callers store in fixed-width texts are returned
// without padding unless a width is named.
#pragma once

#include <string>

namespace tqr {

// Folder (up to and including the last '/' or '\'), name and extension (after the last '.').
void FILEPARTS(const std::string& full, std::string& folder, std::string& name, std::string& ext);
std::string FILEPATH(const std::string& full);
std::string FILEEXT(const std::string& full);
void DELETE_FILE(const std::string& file);
std::string GET_CURRENT_DIR();

void UPPERCASE(std::string& text);
void LOWERCASE(std::string& text);
std::string TOUPPER(const std::string& text);
std::string TOLOWER(const std::string& text);
void REMOVE_UNDERSCORES(std::string& text);
int TRIMSPACE(const std::string& text);
void REMOVEQUOTES(std::string& text);
int COUNTQUOTES(const std::string& text);
std::string ADDQUOTES(const std::string& text);
std::string ADJUSTC(const std::string& text, int width = 0);

// Looks a card up in a card file; value = the rest of its line. Never creates the file.
bool FINDCARD(const std::string& cardfile, const std::string& card, std::string& value);
// The card's value as a card reader takes it: the first free-format item after the card name
// (quotes removed; a comma or blank ends it, and so does an unquoted '/'). Blank when the line
// has none; false when the card is not in the file.
bool find_card_value(const std::string& cardfile, const std::string& card, std::string& value);
// Value to text with a leading zero (".5" becomes "0.5"); fmt is an F, E, ES or 1PE descriptor
// such as "(f0.3)" or "(1pe10.3)", or empty for the list-directed form. Result is 20
// characters, blank-padded; "****" when the value does not fit or the descriptor is unknown.
std::string VSTRLZ4(float value, const std::string& fmt = "");
std::string VSTRLZ8(double value, const std::string& fmt = "");
float RROUND4(float x, int n);
double RROUND8(double x, int n);
void SPLIT_REAL_TO_INTEGERS(float value, int& n, int& ipart, int& fpart);
std::string INT2STR(long long v);  // left-justified digits (no padding)
void CHECK_TIDALCONSTITUENT(std::string& name);

}  // namespace tqr
