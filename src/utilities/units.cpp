/*
 * Turns unit texts into (type, code) pairs and those pairs into the factor and offset that convert
 * values. UNITCODES finds a text in kSpellings, and conversion does this for both texts, checks
 * that the types agree and reads kSizes, or kTemp for temperatures. The public UNITCONV routines
 * differ in whether they hand back these numbers or apply them to values. A failed conversion goes
 * to unit_error, which adds the innermost non-empty UnitErrorPlace text held for the current
 * thread before ending the run.
 */
#include "utilities/units.h"

#include <omp.h>

#include <atomic>
#include <string>
#include <vector>
#include <numbers>

#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// One accepted spelling and the unit it names. Several spellings may share a pair, as "ft", "feet"
// and "foot" all give type 3, code 7.
struct Spelling {
  const char* text;
  // First index into kSizes, and the value compared to decide whether two units can be converted
  // into each other. Type 5 is handled through kTemp instead.
  int type;
  // Second index into kSizes, or 1-based index into kTemp. Renumbering a unit means moving its
  // table entry as well, since nothing else ties the two together.
  int code;
};

// Every spelling is lower case; "\xBA" is the degree sign byte (split from a following hex-like
// letter so the escape ends where intended).
// clang-format off
constexpr Spelling kSpellings[] = {
    // no unit
    {" ", 0, 0}, {"!", 0, 0}, {"#", 0, 0}, {"-", 0, 0},
    // angle
    {"rad", 1, 1}, {"radian", 1, 1}, {"radians", 1, 1},
    {"deg", 1, 2}, {"\xBA", 1, 2}, {"degree", 1, 2}, {"degrees", 1, 2},
    // time
    {"s", 2, 1}, {"sec", 2, 1}, {"second", 2, 1}, {"seconds", 2, 1},
    {"min", 2, 2}, {"minute", 2, 2}, {"minutes", 2, 2},
    {"h", 2, 3}, {"hr", 2, 3}, {"hrs", 2, 3}, {"hour", 2, 3}, {"hours", 2, 3},
    {"d", 2, 4}, {"dy", 2, 4}, {"day", 2, 4}, {"days", 2, 4},
    {"w", 2, 5}, {"wk", 2, 5}, {"week", 2, 5}, {"weeks", 2, 5}, {"wks", 2, 5},
    {"y", 2, 6}, {"yr", 2, 6}, {"yrs", 2, 6}, {"year", 2, 6}, {"years", 2, 6},
    // length
    {"um", 3, 1}, {"micron", 3, 1}, {"microns", 3, 1},
    {"mm", 3, 2}, {"millimeter", 3, 2}, {"millimeters", 3, 2},
    {"cm", 3, 3}, {"centimeter", 3, 3}, {"centimeters", 3, 3},
    {"m", 3, 4}, {"meter", 3, 4}, {"meters", 3, 4},
    {"km", 3, 5}, {"kilometer", 3, 5}, {"kilometers", 3, 5},
    {"in", 3, 6}, {"inch", 3, 6}, {"inches", 3, 6},
    {"ft", 3, 7}, {"feet", 3, 7}, {"foot", 3, 7},
    {"yd", 3, 8}, {"yds", 3, 8}, {"yard", 3, 8}, {"yards", 3, 8},
    {"sm", 3, 9}, {"smi", 3, 9}, {"mile", 3, 9}, {"mi", 3, 9}, {"statutemile", 3, 9},
    {"statmi", 3, 9},
    {"nm", 3, 10}, {"nmi", 3, 10}, {"nauticalmile", 3, 10}, {"nautmi", 3, 10},
    // velocity
    {"mmps", 4, 1}, {"mm/s", 4, 1}, {"mm/sec", 4, 1}, {"millimeter/second", 4, 1},
    {"millimeters/second", 4, 1},
    {"cmps", 4, 2}, {"cm/s", 4, 2}, {"cm/sec", 4, 2}, {"centimeter/second", 4, 2},
    {"centimeters/second", 4, 2},
    {"mps", 4, 3}, {"m/s", 4, 3}, {"m/sec", 4, 3}, {"meter/second", 4, 3}, {"meters/second", 4, 3},
    {"kph", 4, 4}, {"km/hr", 4, 4}, {"km/h", 4, 4}, {"kilometer/hour", 4, 4},
    {"kilometers/hour", 4, 4},
    {"fps", 4, 5}, {"ftps", 4, 5}, {"ft/s", 4, 5}, {"ft/sec", 4, 5}, {"feet/sec", 4, 5},
    {"feet/second", 4, 5}, {"foot/second", 4, 5},
    {"knot", 4, 6}, {"knots", 4, 6},
    {"mph", 4, 7}, {"mile/hr", 4, 7}, {"mi/hr", 4, 7}, {"miles/hour", 4, 7}, {"mile/hour", 4, 7},
    {"m/min", 4, 8}, {"meter/minute", 4, 8}, {"meters/minute", 4, 8},
    {"m/hr", 4, 9}, {"m/hrs", 4, 9}, {"meter/hour", 4, 9}, {"meters/hour", 4, 9},
    {"meters/hours", 4, 9},
    {"ft/min", 4, 10}, {"fpm", 4, 10}, {"feet/min", 4, 10}, {"foot/min", 4, 10},
    {"ft/hr", 4, 11}, {"ft/hour", 4, 11}, {"feet/hr", 4, 11}, {"feet/hour", 4, 11},
    // temperature
    {"\xBA" "c", 5, 1}, {"c", 5, 1}, {"celcius", 5, 1}, {"cel", 5, 1}, {"centigrade", 5, 1},
    {"cen", 5, 1}, {"deg c", 5, 1},
    {"\xBA" "f", 5, 2}, {"f", 5, 2}, {"fahrenheit", 5, 2}, {"fah", 5, 2}, {"deg f", 5, 2},
    {"\xBA" "k", 5, 3}, {"k", 5, 3}, {"kelvin", 5, 3}, {"kel", 5, 3},
    {"\xBA" "r", 5, 4}, {"r", 5, 4}, {"rankine", 5, 4}, {"ran", 5, 4},
    // mass
    {"mg", 6, 1}, {"milligram", 6, 1},
    {"cg", 6, 2}, {"centigram", 6, 2},
    {"g", 6, 3}, {"gram", 6, 3},
    {"kg", 6, 4}, {"kilogram", 6, 4},
    {"oz", 6, 5}, {"once", 6, 5},
    {"lb", 6, 6}, {"pound", 6, 6},
    {"ton", 6, 7},
    // density
    {"g/cm^3", 7, 1}, {"g/cm3", 7, 1}, {"gram/cm^3", 7, 1}, {"gram/centimeter^3", 7, 1},
    {"g/m^3", 7, 2}, {"g/m3", 7, 2}, {"gram/meter^3", 7, 2},
    {"kg/m^3", 7, 3}, {"kg/m3", 7, 3}, {"kilogram/meter^3", 7, 3},
    {"oz/gal", 7, 4},
    {"oz/in^3", 7, 5}, {"oz/in3", 7, 5}, {"oz/cin", 7, 5},
    {"lb/in^3", 7, 6}, {"lbs/in^3", 7, 6}, {"lb/in3", 7, 6}, {"lbs/in3", 7, 6}, {"lb/cin", 7, 6},
    {"lbs/cin", 7, 6},
    {"lb/ft^3", 7, 7}, {"lb/ft3", 7, 7}, {"lb/cft", 7, 7}, {"lb/cf", 7, 7}, {"lbs/ft^3", 7, 7},
    {"lbs/ft3", 7, 7}, {"lbs/cft", 7, 7}, {"lbs/cf", 7, 7},
    {"lb/yd^3", 7, 8}, {"lb/yd3", 7, 8}, {"lb/cyd", 7, 8}, {"lbs/yd^3", 7, 8}, {"lbs/yd3", 7, 8},
    {"lbs/cyd", 7, 8},
    {"ton/yd^3", 7, 9}, {"ton/yd3", 7, 9}, {"ton/cyd", 7, 9}, {"tons/yd^3", 7, 9},
    {"tons/yd3", 7, 9}, {"tons/cyd", 7, 9},
    // pressure
    {"pa", 8, 1}, {"pascal", 8, 1}, {"pascals", 8, 1},
    {"hpa", 8, 2}, {"heptopascal", 8, 2}, {"heptopascals", 8, 2},
    {"kpa", 8, 3}, {"kilopascal", 8, 3}, {"kilopascals", 8, 3},
    {"kg/cm^2", 8, 4},
    {"kg/m^2", 8, 5},
    {"mb", 8, 6}, {"milibar", 8, 6},
    {"b", 8, 7}, {"bar", 8, 7},
    {"mmhg", 8, 8},
    {"inhg", 8, 9},
    {"psf", 8, 10}, {"lb/ft^2", 8, 10}, {"lb/ft2", 8, 10}, {"lb/foot^2", 8, 10},
    {"lb/foot2", 8, 10},
    {"psi", 8, 11}, {"lb/in^2", 8, 11}, {"lb/inch^2", 8, 11}, {"lb/in2", 8, 11},
    {"lb/inch2", 8, 11},
    // concentration (mass fraction)
    {"pph", 9, 1}, {"%", 9, 1},
    {"ppt", 9, 2}, {"g/kg", 9, 2}, {"psu", 9, 2},
    {"ppm", 9, 3}, {"mg/kg", 9, 3}, {"mgr/kg", 9, 3},
    {"kg/kg", 9, 4}, {"g/g", 9, 4},
    // discharge
    {"cms", 10, 1}, {"m^3/s", 10, 1}, {"cu m/s", 10, 1}, {"m^3/sec", 10, 1},
    {"meter^3/second", 10, 1}, {"meter^3/seconds", 10, 1},
    {"cmh", 10, 2}, {"m^3/hr", 10, 2}, {"cu m/hr", 10, 2}, {"m^3/hour", 10, 2},
    {"meter^3/hour", 10, 2}, {"meter^3/hours", 10, 2},
    {"cmd", 10, 3}, {"m^3/d", 10, 3}, {"cu m/d", 10, 3}, {"m^3/day", 10, 3}, {"meter^3/day", 10, 3},
    {"meter^3/days", 10, 3},
    {"cfs", 10, 4}, {"ft^3/s", 10, 4}, {"cu ft/s", 10, 4}, {"ft^3/sec", 10, 4},
    {"feet^3/second", 10, 4}, {"feet^3/seconds", 10, 4},
    {"cfh", 10, 5}, {"ft^3/hr", 10, 5}, {"cu ft/hr", 10, 5}, {"ft^3/hour", 10, 5},
    {"feet^3/hour", 10, 5}, {"feet^3/hours", 10, 5},
    {"cfd", 10, 6}, {"ft^3/d", 10, 6}, {"cu ft/d", 10, 6}, {"ft^3/day", 10, 6},
    {"feet^3/day", 10, 6}, {"feet^3/days", 10, 6},
    {"ls", 10, 7}, {"l/s", 10, 7}, {"l/sec", 10, 7}, {"l/second", 10, 7}, {"l/seconds", 10, 7},
    {"lh", 10, 8}, {"l/h", 10, 8}, {"l/hr", 10, 8}, {"l/hour", 10, 8}, {"l/hours", 10, 8},
    {"ld", 10, 9}, {"l/d", 10, 9}, {"l/day", 10, 9}, {"l/days", 10, 9},
    {"cys", 10, 10}, {"yd^3/s", 10, 10}, {"cu yd/s", 10, 10}, {"yd^3/sec", 10, 10},
    {"yard^3/second", 10, 10}, {"yard^3/seconds", 10, 10},
    {"cyh", 10, 11}, {"yd^3/hr", 10, 11}, {"cu yd/hr", 10, 11}, {"yard^3/hour", 10, 11},
    {"yard^3/hours", 10, 11},
    {"cyd", 10, 12}, {"yd^3/d", 10, 12}, {"cu yd/d", 10, 12}, {"yd^3/day", 10, 12},
    {"yard^3/day", 10, 12}, {"yard^3/days", 10, 12},
    // volume
    {"mm^3", 11, 1}, {"millimeter^3", 11, 1}, {"cu millimeter", 11, 1}, {"cu millimeters", 11, 1},
    {"cm^3", 11, 2}, {"centimeter^3", 11, 2}, {"cu centimeter", 11, 2}, {"cu centimeters", 11, 2},
    {"m^3", 11, 3}, {"cu m", 11, 3}, {"cu meter", 11, 3}, {"cu meters", 11, 3},
    {"km^3", 11, 4}, {"cu kilometer", 11, 4}, {"cu kilometers", 11, 4},
    {"in^3", 11, 5}, {"inch^3", 11, 5}, {"cu inch", 11, 5}, {"cu inches", 11, 5},
    {"ft^3", 11, 6}, {"feet^3", 11, 6}, {"foot^3", 11, 6},
    {"yd^3", 11, 7}, {"yds^3", 11, 7}, {"yard^3", 11, 7}, {"cu yards", 11, 7},
    {"sm^3", 11, 8}, {"smi^3", 11, 8}, {"mile^3", 11, 8}, {"cu mile", 11, 8}, {"mi^3", 11, 8},
    {"cu mi", 11, 8}, {"statutemile^3", 11, 8}, {"statmi^3", 11, 8},
    {"nm^3", 11, 9}, {"nmi^3", 11, 9}, {"nauticalmile^3", 11, 9}, {"cu nauticalmile", 11, 9},
    {"nautmi^3", 11, 9},
    {"gal", 11, 10}, {"gallon", 11, 10}, {"gallons", 11, 10},
    {"ml", 11, 11}, {"mililiter", 11, 11}, {"mililitre", 11, 11},
    {"l", 11, 12}, {"liter", 11, 12}, {"litre", 11, 12},
    // acceleration
    {"m/s^2", 12, 1}, {"meter/second^2", 12, 1}, {"m/sec^2", 12, 1},
    {"ft/s^2", 12, 2}, {"feet/second^2", 12, 2}, {"ft/sec^2", 12, 2},
    // area per time
    {"m^2/s", 13, 1}, {"meter^2/second", 13, 1}, {"m^2/sec", 13, 1},
    {"ft^2/s", 13, 2}, {"feet^2/second", 13, 2}, {"ft^2/sec", 13, 2},
    // stress
    {"kg/m^2/s^2", 14, 1}, {"kg/m^2/sec^2", 14, 1}, {"kg/(m^2/s)", 14, 1}, {"kg/(m^2/sec)", 14, 1},
    {"lb/ft^2/s^2", 14, 2}, {"lb/ft^2/sec^2", 14, 2}, {"lb/(ft^2/s)", 14, 2},
    {"lb/(ft^2/sec)", 14, 2},
};
// clang-format on

constexpr double kPi = std::numbers::pi;
// Cubic metres in a cubic foot, shared by the discharge and volume rows so that ft^3/s and ft^3
// rest on the same rounded number.
constexpr double kCfs = 0.028316847;
// Cubic metres in a cubic yard, shared by the discharge and volume rows in the same way.
constexpr double kCyd = 0.76455486;

// Size of each unit in its type's base unit, indexed [type][code] (code 0 unused). The mass
// type also carries the short ton (8) and the metric tonne (9), which no spelling reaches.
constexpr double kSizes[15][13] = {
    {1},
    {0, 1, kPi / 180.0},
    {0, 1, 60, 3600, 86400, 604800, 31536000},
    {0, 0.000001, 0.001, 0.01, 1, 1000, 0.0254, 0.3048, 0.9144, 1609.344, 1852},
    {0, 0.001, 0.01, 1, 1 / 3.6, 0.3048, 1852.0 / 3600.0, 1609.344 / 3600.0, 1.0 / 60.0,
     1.0 / 3600.0, 0.3048 / 60.0, 0.3048 / 3600.0},
    {0, 1, 1, 1, 1},  // temperature: see kTemp
    {0, 0.000001, 0.00001, 0.001, 1, 0.028349523125, 0.45359237, 1016.0469088, 907.18474, 1000},
    {0, 1000, 0.001, 1, 7.4891517, 1729.994, 27679.905, 16.018463, 0.59327642, 1328.9392},
    {0, 1, 100, 1000, 98066.5, 9.80665, 100, 100000, 133.322, 3386.39, 47.880259, 6894.7573},
    {0, 0.01, 0.001, 0.000001, 1},
    {0, 1, 1 / 3600.0, 1 / 86400.0, kCfs, kCfs / 3600.0, kCfs / 86400.0, 0.001, 0.001 / 3600.0,
     0.001 / 86400.0, kCyd, kCyd / 3600.0, kCyd / 86400.0},
    {0, 1.0e-9, 0.000001, 1, 1.0e9, 0.000016387064, kCfs, kCyd, 4.1681818e9, 6.3521804e9,
     0.003785411784, 0.000001, 0.001},
    {0, 1, 0.3048},
    {0, 1, 0.09290304},
    {0, 1, 4.8824276},
};

// A linear conversion, source * factor + offset. Since scaling comes first, the offset is
// expressed in the target unit.
struct Affine {
  float factor, offset;
};

// Temperature conversions [source code - 1][target code - 1]: Celsius, Fahrenheit, Kelvin,
// Rankine.
constexpr float k59 = static_cast<float>(5.0 / 9.0);
// The codes count from 1 and the array from 0, hence the "- 1" in both indexes. Row 2, column 1
// turns Fahrenheit into Celsius: 212 * 5/9 gives about 117.78, and adding -17.777779 gives about
// 100. The diagonal is the identity, so converting a temperature to its own unit changes nothing.
constexpr Affine kTemp[4][4] = {
    {{1.0f, 0.0f}, {1.8f, 32.0f}, {1.0f, 273.15f}, {1.8f, 491.67f}},
    {{k59, -17.777779f}, {1.0f, 0.0f}, {k59, 255.37222f}, {1.0f, 459.67f}},
    {{1.0f, -273.15f}, {1.8f, -459.67f}, {1.0f, 0.0f}, {1.8f, 0.0f}},
    {{k59, -273.15f}, {1.0f, -459.67f}, {k59, 0.0f}, {1.0f, 0.0f}},
};

// The one conversion expression of both the serial and the parallel loop, so they agree bit
// for bit.
inline float apply(float v, float factor, float offset) {
  float scaled = v * factor;
  return scaled + offset;
}

// Thread count of the latest UNITCONV_VEC call that had values to convert. It is atomic because
// that routine may itself be called from several threads; each such call overwrites the number.
std::atomic<int> g_team_size{1};

// Where the units being converted came from, innermost last (UnitErrorPlace).
thread_local std::vector<std::string> t_places;

// Takes the lines by value so that the place can be appended without touching the caller's list.
// conversion relies on this not returning: after a failed lookup it has no valid codes to go on
// with.
[[noreturn]] void unit_error(std::vector<std::string> lines) {
  // Walks from the newest place to the oldest and stops at the first non-empty one. With places
  // "A", "B" and "" the line added is "B".
  for (auto it = t_places.rbegin(); it != t_places.rend(); ++it)
    if (!it->empty()) {
      lines.push_back(*it);
      break;
    }
  diag_error_lines(lines);
}

// Does the lookups and checks for all the UNITCONV routines, so they report the same errors in the
// same order: unknown source, unknown target, then differing types. For "hr" to "min" the codes
// are (2, 3) and (2, 2), and the factor is 3600 / 60 = 60 with offset 0.
Affine conversion(const std::string& from, const std::string& to) {
  int fcode, ftype, fstat, tcode, ttype, tstat;
  UNITCODES(from, fcode, ftype, fstat);
  if (fstat == -1) {
    // The text is also left in g_diag, besides being passed on as the line to print.
    g_diag.msg = " Unit conversion error: Unknown \"from\" unit type: " + rtrim(from);
    unit_error({g_diag.msg});
  }
  UNITCODES(to, tcode, ttype, tstat);
  if (tstat == -1) {
    g_diag.msg = " Unit conversion error: Unknown \"to\" unit type: " + rtrim(to);
    unit_error({g_diag.msg});
  }
  // A "no unit" text has type 0, so pairing it with a real unit such as "m" ends here as a
  // mismatch; it is not treated as a factor of 1.
  if (ftype != ttype) {
    g_diag.msg = " Unit conversion error: \"To\" and \"from\" units do not match ";
    g_diag.msg2 = "    \"To\" Units:   " + rtrim(to);
    g_diag.msg3 = "    \"From\" Units: " + rtrim(from);
    unit_error({g_diag.msg, g_diag.msg2, g_diag.msg3});
  }
  // The types are equal by now and code 0 occurs just with type 0, so both texts are "no unit"
  // here. Returning the identity also avoids dividing by the zeros that fill column 0 of the real
  // types.
  if (fcode == 0 || tcode == 0) return {1.0f, 0.0f};
  // Temperature scales have different zero points, so a ratio of sizes is not enough and the pair
  // has its own factor and offset.
  if (ftype == 5) return kTemp[fcode - 1][tcode - 1];
  // Size of the source unit over size of the target unit. The division runs in double and is
  // rounded to float once, at the end; "mph" to "m/s" gives 1609.344 / 3600 = 0.44704.
  return {static_cast<float>(kSizes[ftype][fcode] / kSizes[ttype][tcode]), 0.0f};
}

}  // namespace

// Works on a trimmed, lower-cased copy, so the caller's text keeps its form for error messages.
// "Km/Hr" becomes "km/hr" and gives type 4, code 4. A UTF-8 degree sign loses its C2 byte, so that
// sign followed by "C" matches the Celsius spelling that starts with BA.
void UNITCODES(const std::string& text, int& code, int& type, int& status) {
  // Set before the search because a match returns from inside the loop.
  status = 0;
  std::string t = rtrim(text);
  LOWERCASE(t);
  // A card file saved as UTF-8 writes the degree sign as C2 BA.
  for (size_t k = t.find("\xC2\xBA"); k != std::string::npos; k = t.find("\xC2\xBA", k))
    t.erase(k, 1);
  // A linear scan that stops at the first match, so if a spelling were entered twice the earlier
  // entry would win. A new spelling must be lower case, or the lower-cased text can't match it.
  for (const Spelling& s : kSpellings) {
    if (padded_equal(t, s.text)) {
      code = s.code;
      type = s.type;
      return;
    }
  }
  // All three outputs are defined on failure too. Callers have to test status, because type 0 and
  // code 0 alone look like a valid "no unit".
  code = 0;
  type = 0;
  status = -1;
}

// Drops the offset. For temperatures the factor alone converts differences, not readings: a rise
// of 10 degrees from "c" to "f" is 18, while a reading of 10 is 50.
void UNITCONV_VAR(const std::string& from, const std::string& to, float& factor) {
  factor = conversion(from, to).factor;
}

// The caller must multiply by factor first and add offset afterwards; the offsets in kTemp hold
// for that order.
void UNITCONV_VAR(const std::string& from, const std::string& to, float& factor, float& offset) {
  Affine a = conversion(from, to);
  factor = a.factor;
  offset = a.offset;
}

// Overwrites value with the converted one, so calling it twice converts twice. A value of 20 from
// "c" to "f" becomes 20 * 1.8 + 32 = 68.
void UNITCONV_SCAL(const std::string& from, const std::string& to, float& value) {
  Affine a = conversion(from, to);
  value = apply(value, a.factor, a.offset);
}

// Resolves the units once for the whole array and then applies the same factor and offset to each
// element in place.
void UNITCONV_VEC(const std::string& from, const std::string& to, long n, float* values) {
  // Runs before the count is checked and before any threads start. Bad units therefore end the run
  // even for an empty array, and the error can still use the places of the calling thread, which
  // worker threads would not see.
  Affine a = conversion(from, to);
  if (n <= 0) return;
  // Plain local copies, which the threads of the loop below share and read without changing.
  const float factor = a.factor, offset = a.offset;
  // Strictly more than the limit: 5000 values are converted serially, 5001 in parallel.
  if (n > kUnitConvParallelMin) {
#pragma omp parallel
    {
#pragma omp master
      // One thread records the size for the whole team. The master construct has no barrier, so
      // the other threads go straight on to the loop.
      g_team_size = omp_get_num_threads();
#pragma omp for schedule(static)
      // Each index belongs to one thread and each element depends on nothing but its own old
      // value, so the way the range is split can't alter the result.
      for (long i = 0; i < n; ++i) values[i] = apply(values[i], factor, offset);
    }
  } else {
    g_team_size = 1;
    for (long i = 0; i < n; ++i) values[i] = apply(values[i], factor, offset);
  }
}

// An empty span gives n = 0, so the pointer is not read, though the units are still checked.
void UNITCONV_VEC(const std::string& from, const std::string& to, std::span<float> values) {
  UNITCONV_VEC(from, to, static_cast<long>(values.size()), values.data());
}

// Returns the same number as the three-argument UNITCONV_VAR, for use inside an expression. It too
// leaves out the temperature offset.
float UNITCONV_FAC(const std::string& from, const std::string& to) {
  return conversion(from, to).factor;
}

int unitconv_vec_team_size() { return g_team_size; }

// An empty text is pushed as well, so that the destructor has an entry of its own to remove;
// unit_error skips it when it looks for a place.
UnitErrorPlace::UnitErrorPlace(std::string where) { t_places.push_back(std::move(where)); }
// Removes the newest entry whatever it holds, so places must end in the reverse order of their
// creation and on the thread that made them. Local objects in nested scopes do this by themselves.
UnitErrorPlace::~UnitErrorPlace() { t_places.pop_back(); }

}  // namespace tqr
