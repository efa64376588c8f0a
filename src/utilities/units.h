// Unit codes and unit conversion.
//
// A unit text names a (type, code) pair of the constant unit table: type is the physical kind
// (1 angle, 2 time, 3 length, 4 velocity, 5 temperature, 6 mass, 7 density, 8 pressure,
// 9 concentration, 10 discharge, 11 volume, 12 acceleration, 13 area per time, 14 stress),
// code the unit within it; type 0 / code 0 is "no unit" (blank, "!", "#", "-"). Texts are
// compared after lower-casing A-Z; trailing blanks are ignored, leading blanks are not.
// The degree sign of spellings such as "ºc" is the byte 0xBA; its UTF-8 form (C2 BA) is
// accepted as the same sign.
//
// Conversion between two units of one type: target = source * factor + offset, in single
// precision. Every failure (unknown unit, units of different types) ends the run.
#pragma once

#include <span>
#include <string>

namespace tqr {

// Code and type of a unit text; status 0, or -1 with code 0 and type 0 for an unknown text.
void UNITCODES(const std::string& text, int& code, int& type, int& status);

// Factor (and offset) converting values in `from` units to `to` units.
void UNITCONV_VAR(const std::string& from, const std::string& to, float& factor);
void UNITCONV_VAR(const std::string& from, const std::string& to, float& factor, float& offset);

// Converts one value in place.
void UNITCONV_SCAL(const std::string& from, const std::string& to, float& value);

// Converts n values in place; more than kUnitConvParallelMin values run as a parallel loop
// (static split), with the same results as the serial loop. n <= 0 converts nothing.
inline constexpr long kUnitConvParallelMin = 5000;
void UNITCONV_VEC(const std::string& from, const std::string& to, long n, float* values);
void UNITCONV_VEC(const std::string& from, const std::string& to, std::span<float> values);

// Conversion factor without offset.
float UNITCONV_FAC(const std::string& from, const std::string& to);

// While one is alive, a unit error (unknown unit, units of different types) adds the line
// `where` (say "  HYDRO_TIMESTEP on line 6 of run.tqcards") after its own lines; the innermost
// place counts. An empty text adds nothing.
class UnitErrorPlace {
 public:
  explicit UnitErrorPlace(std::string where);
  ~UnitErrorPlace();
  UnitErrorPlace(const UnitErrorPlace&) = delete;
  UnitErrorPlace& operator=(const UnitErrorPlace&) = delete;
};

// Number of threads that converted the values of the last UNITCONV_VEC call (1 when serial).
int unitconv_vec_team_size();

}  // namespace tqr
