/*
 * Turns numbers and text into fixed-width fields in the Fortran manner. The real formats first let
 * NaN and infinities leave early, then take rounded digits from snprintf, through fixed_body for
 * fixed forms and sci for scientific ones. Sign, point and exponent are added afterwards, and
 * right pads the result or replaces it with asterisks when it is too wide. The list formats choose
 * a form and a number of decimals by magnitude and pass them to F or ES. Nothing is kept between
 * calls.
 */
#include "utilities/fortfmt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tqr::fmt {
namespace {

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 1), '*'); }

std::string right(const std::string& s, int w) {
  // A width of zero or less means minimal width: the text comes back unpadded, and no asterisks
  // can appear.
  if (w <= 0) return s;
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

bool special(double v, int w, std::string& out) {
  if (std::isnan(v)) {
    out = right("NaN", w);
    return true;
  }
  if (std::isinf(v)) {
    std::string s = v < 0 ? "-Infinity" : "Infinity";
    // The long spelling gives way to the short one before asterisks do: "-Infinity" needs 9
    // columns, so a width of 8 gets "-Inf" padded to 8.
    if (w > 0 && static_cast<int>(s.size()) > w) s = v < 0 ? "-Inf" : "Inf";
    out = right(s, w);
    return true;
  }
  return false;
}

// Digits of |v| rounded to d decimals, with the leading "0" dropped for |v| < 1 when asked.
std::string fixed_body(double v, int d, bool& negative) {
  // Large enough for the largest double, which has 309 digits before the point, with room left for
  // ordinary numbers of decimals.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(v));
  std::string s = buf;
  // A value that rounds to zero prints without a minus sign.
  bool allzero = s.find_first_not_of("0.") == std::string::npos;
  // So -0.04 with one decimal gives "0.0", not "-0.0".
  negative = std::signbit(v) && !allzero;
  return s;
}

// Mantissa digits and decimal exponent for scientific forms: v = 0.d1d2..dn * 10^e (scale 0)
// or d1.d2..dn * 10^e (scale 1).
void sci(double v, int digits, int scale, std::string& mant, int& expo) {
  double a = std::fabs(v);
  // Zero has no exponent of its own; it gets all-zero digits and exponent 0 in both scales.
  if (a == 0.0) {
    mant = std::string(static_cast<size_t>(digits), '0');
    expo = 0;
    return;
  }
  char buf[64];
  // Rounding happens here, so a carry already shows in the exponent: 9.996 with 3 digits prints as
  // 1.00e+01, giving mantissa "100" and, in scale 0, exponent 2.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, a);  // d.ddde±xx
  std::string s = buf;
  size_t epos = s.find('e');
  int e10 = std::atoi(s.c_str() + epos + 1);
  std::string m;
  for (size_t i = 0; i < epos; ++i)
    if (s[i] != '.') m += s[i];
  mant = m;
  // Scale 0 puts the point before the first digit, which divides the mantissa by ten, so the
  // exponent goes up by one.
  expo = scale == 0 ? e10 + 1 : e10;
}

std::string exponent_field(int expo) {
  char buf[16];
  // Both forms take four characters, the three-digit one by giving up the letter: 5 gives "E+05"
  // and 100 gives "+100". The field width therefore does not depend on the exponent.
  if (std::abs(expo) <= 99)
    std::snprintf(buf, sizeof buf, "E%c%02d", expo < 0 ? '-' : '+', std::abs(expo));
  else
    std::snprintf(buf, sizeof buf, "%c%03d", expo < 0 ? '-' : '+', std::abs(expo));
  return buf;
}

}  // namespace

std::string F(double v, int w, int d) {
  std::string out;
  if (special(v, w, out)) return out;
  bool neg = false;
  std::string s = fixed_body(v, d, neg);
  if (d == 0) s += '.';  // Fw.0 still writes the decimal point: -999.
  std::string full = (neg ? "-" : "") + s;
  if (static_cast<int>(full.size()) <= w) return right(full, w);
  // Drop the optional leading zero of |v| < 1 before giving up.
  if (s.size() > 1 && s[0] == '0' && s[1] == '.') {
    // For example, -0.5 with width 3 and one decimal is too long as "-0.5" but fits as "-.5".
    std::string shorter = (neg ? "-" : "") + s.substr(1);
    if (static_cast<int>(shorter.size()) <= w) return right(shorter, w);
  }
  return stars(w);
}

std::string F0(double v, int d) {
  std::string out;
  if (special(v, 0, out)) return out;
  bool neg = false;
  std::string s = fixed_body(v, d, neg);
  // The leading zero is dropped whenever a point follows it, so -0.25 with two decimals gives
  // "-.25"; with no decimals a plain "0" stays.
  if (s.size() > 1 && s[0] == '0' && s[1] == '.') s = s.substr(1);
  if (d == 0 && s.empty()) s = "0";
  return (neg ? "-" : "") + s;
}

std::string E(double v, int w, int d) {
  std::string out;
  if (special(v, w, out)) return out;
  std::string mant;
  int expo = 0;
  sci(v, d, 0, mant, expo);
  std::string sign = std::signbit(v) && std::fabs(v) > 0 ? "-" : "";
  std::string body = "." + mant + exponent_field(expo);
  std::string with0 = sign + "0" + body;
  // 1.23 with three decimals is "0.123E+01" at width 9 and ".123E+01" at width 8; a width of 7
  // gets asterisks.
  if (static_cast<int>(with0.size()) <= w) return right(with0, w);
  return right(sign + body, w);
}

std::string ES(double v, int w, int d) {
  std::string out;
  if (special(v, w, out)) return out;
  std::string mant;
  int expo = 0;
  // One digit more than d is asked for, because the first stands before the point.
  sci(v, d + 1, 1, mant, expo);
  std::string sign = std::signbit(v) && std::fabs(v) > 0 ? "-" : "";
  std::string s = sign + mant.substr(0, 1) + "." + mant.substr(1) + exponent_field(expo);
  return right(s, w);
}

std::string I(long long v, int w) { return right(std::to_string(v), w); }

std::string I(long long v, int w, int m) {
  // The magnitude is taken in unsigned arithmetic, since negating the smallest long long would
  // overflow.
  unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                 : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(mag);
  if (static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<size_t>(m - static_cast<int>(digits.size())), '0');
  if (m == 0 && v == 0) digits.clear();  // Iw.0 writes a zero value as blanks
  // The sign is not counted in m: -7 with width 5 and m = 3 gives " -007".
  return right((v < 0 ? "-" : "") + digits, w);
}

std::string I0(long long v) { return std::to_string(v); }

std::string Iwide(long long v, int w) {
  std::string s = std::to_string(v);
  return static_cast<int>(s.size()) >= w ? s : right(s, w);
}

std::string A(const std::string& s, int w) {
  if (w <= 0) return s;
  // Text that is too long keeps its leftmost w characters; unlike a number, it never turns into
  // asterisks.
  if (static_cast<int>(s.size()) >= w) return s.substr(0, static_cast<size_t>(w));
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string X(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

std::string L(bool v, int w) { return right(v ? "T" : "F", w); }

std::string list_real(float v) {
  double a = std::fabs(static_cast<double>(v));
  if (std::isnan(v) || std::isinf(v)) return right(std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity"), 15);
  // Seven significant digits: fixed form for 0.1 <= |v| < 1e7 (and zero), else scientific.
  if (a == 0.0 || (a >= 0.1 && a < 1.0e7)) {
    int intdigits = a < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    // 123.4 has three integer digits and so gets four decimals, "123.4000"; below 1 the zero
    // before the point counts as the one integer digit.
    int d = 7 - intdigits;
    if (a < 1.0) d = 6;
    if (d < 0) d = 0;
    return right(F(v, 15, d), 15);
  }
  // One digit before the point and six after keep seven digits: 0.05 gives "5.000000E-02", padded
  // to 15.
  return right(ES(v, 15, 6), 15);
}

std::string list_double(double v) {
  double a = std::fabs(v);
  if (std::isnan(v) || std::isinf(v))
    return right(std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity"), 25);
  if (a == 0.0 || (a >= 0.1 && a < 1.0e16)) {
    int intdigits = a < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    // 12.5 has two integer digits and gets 15 decimals, 17 digits in all; a value below 1 gets 16
    // decimals.
    int d = a < 1.0 ? 16 : 17 - intdigits;
    if (d < 0) d = 0;
    return right(F(v, 25, d), 25);
  }
  return right(ES(v, 25, 16), 25);
}

// A value needing more than 12 characters, sign included, comes out as 12 asterisks.
std::string list_int(long long v) { return right(std::to_string(v), 12); }

std::string pad(const std::string& s, size_t w) {
  if (s.size() >= w) return s.substr(0, w);
  return s + std::string(w - s.size(), ' ');
}

}  // namespace tqr::fmt
