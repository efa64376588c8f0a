// Fixed-width number formatting shared by every printed line and text file.
//
// The edit descriptors follow the classic record layouts: Fw.d, F0.d (shortest, "0." dropped:
// ".500"), Ew.d ("0.123E+01"), ESw.d / 1PEw.d ("1.23457E+00"), Iw, and a field of w asterisks
// when the value does not fit. NaN and infinities print as "NaN" / "Infinity" right-justified.
#pragma once

#include <string>

namespace tqr::fmt {

std::string F(double v, int w, int d);   // Fw.d
std::string F0(double v, int d);         // F0.d: minimal width
std::string E(double v, int w, int d);   // Ew.d
std::string ES(double v, int w, int d);  // ESw.d and 1PEw.d
std::string I(long long v, int w);       // Iw
std::string I(long long v, int w, int m); // Iw.m: at least m digits, leading zeros
std::string I0(long long v);             // I0: minimal width
// Iw that widens to the digits the value needs instead of writing asterisks.
std::string Iwide(long long v, int w);
std::string A(const std::string& s, int w);  // Aw: cut or right-justified pad, as written
std::string X(int n);                    // nX: n blanks
std::string L(bool v, int w);            // Lw: "T"/"F" right-justified
// List-directed (free-format) output of a single-precision real, e.g. "   5.400000".
std::string list_real(float v);
// List-directed output of a double-precision real (17 significant digits).
std::string list_double(double v);
// List-directed output of an integer, e.g. "          42".
std::string list_int(long long v);
// Text left-justified and blank-padded (or cut) to width w: the card summaries' label columns.
std::string pad(const std::string& s, size_t w);

}  // namespace tqr::fmt
