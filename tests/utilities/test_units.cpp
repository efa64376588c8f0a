// Unit table lookups, conversions against known answers, the error texts, and the parallel
// array conversion.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "support/test_support.h"
#include "utilities/units.h"

using namespace tqr;

namespace {

// Relative comparison, so a tiny answer such as 1.1574074e-8 is still held to about six digits;
// one absolute limit would pass almost anything there. The 1e-6 leaves room for a few float
// rounding steps.
bool close_rel(double got, double want) {
  // A wanted value of zero would make the relative limit zero as well, so it gets an absolute one.
  if (want == 0.0) return std::fabs(got) < 1e-6;
  return std::fabs(got - want) <= 1e-6 * std::fabs(want);
}

// The console text of a call that ends in an error stop.
template <class F>
std::string stop_output(F&& f) {
  // The throw is caught inside the captured call, so the capture ends normally and hands back the
  // text. If f does not throw, the test is marked failed but the text is still compared.
  return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
}

}  // namespace

TEST(Units, ConversionTable) {
  struct Case {
    float value;
    const char* from;
    const char* to;
    double want;
  };
  const Case cases[] = {
      {2, "days", "hours", 48},
      {90, "min", "hrs", 1.5},
      {1, "yr", "days", 365},
      {10, "knots", "m/s", 5.1444445},
      {1, "mph", "cm/s", 44.704},
      {60, "ft/min", "m/min", 18.288},
      {1, "m/hr", "ft/hr", 3.28084},
      {68, "f", "c", 20},
      {20, "c", "f", 68},
      {300, "k", "c", 26.85},
      {671.67f, "r", "f", 212},
      {100, "c", "k", 373.15},
      {1, "psi", "pa", 6894.7573},
      {1, "psf", "pa", 47.880259},
      {1013, "mb", "hpa", 1013},
      {1, "bar", "kpa", 100},
      {1, "ton", "kg", 1016.0469},
      {1, "lb/yd^3", "kg/m^3", 0.59327642},
      {1, "ton/yd^3", "g/cm^3", 1.3289392},
      {1, "gal", "l", 3.7854118},
      {1, "cfs", "cms", 0.028316847},
      {1, "l/d", "cms", 1.1574074e-8},
      // spellings: case, two-word units, the degree sign as one byte and as UTF-8
      {5, "M/S", "m/s", 5},
      {180, "deg", "rad", 3.14159265},
      {68, "deg f", "DEG C", 20},
      {68,
       "\xBA"
       "F",
       "c", 20},
      {68,
       "\xC2\xBA"
       "F",
       "c", 20},
      {90, "\xC2\xBA", "rad", 1.57079633},
      {1, "centimeter", "m", 0.01},
      {1, "ppt", "kg/kg", 0.001},
      {1, "cu ft/s", "l/s", 28.316847},
      {1, "kg/(m^2/s)", "lb/ft^2/s^2", 1 / 4.8824276},
      {1, "ft^2/s", "m^2/s", 0.09290304},
      {2, "!", "-", 2},
  };
  for (const Case& c : cases) {
    // The conversion overwrites its argument, so it works on a copy and the failure message can
    // still show the input.
    float v = c.value;
    UNITCONV_SCAL(c.from, c.to, v);
    EXPECT_TRUE(close_rel(v, c.want))
        << c.value << " " << c.from << " -> " << c.to << " gave " << v << ", want " << c.want;
  }
}

// Codes repeat across types: 3 is the code of "k" (type 5), "m/s" (type 4) and "Kg/M^3" (type 7),
// so only the pair identifies a unit. Trailing blanks are ignored, but a leading blank makes the
// text unknown, with status -1.
TEST(Units, CodesAndTypes) {
  struct Case {
    const char* text;
    int code, type, status;
  };
  const Case cases[] = {
      {"deg", 2, 1, 0},
      {"deg c", 1, 5, 0},
      {"c", 1, 5, 0},
      {"k", 3, 5, 0},
      {"", 0, 0, 0},
      {"   ", 0, 0, 0},
      {"#", 0, 0, 0},
      {"m/s   ", 3, 4, 0},
      {" m/s", 0, 0, -1},
      {"furlong", 0, 0, -1},
      {"Kg/M^3", 3, 7, 0},
      {"\xBA"
       "c",
       1, 5, 0},
  };
  for (const Case& c : cases) {
    // No row expects -5, so an output that the call leaves unset fails the comparison.
    int code = -5, type = -5, status = -5;
    UNITCODES(c.text, code, type, status);
    EXPECT_EQ(code, c.code) << "'" << c.text << "'";
    EXPECT_EQ(type, c.type) << "'" << c.text << "'";
    EXPECT_EQ(status, c.status) << "'" << c.text << "'";
  }
  // Both start away from the expected 1 and 0, which shows that the call writes them.
  float f = 0, o = 5;
  UNITCONV_VAR("!", "-", f, o);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(o, 0.0f);
  UNITCONV_VAR("f", "c", f, o);
  // The factor applies before the offset: 68 f gives 68 x 5/9 - 17.7778 = 20 c.
  EXPECT_FLOAT_EQ(f, 5.0f / 9.0f);
  EXPECT_FLOAT_EQ(o, -17.777779f);
  EXPECT_FLOAT_EQ(UNITCONV_FAC("ft", "m"), 0.3048f);
}

TEST(Units, ErrorTexts) {
  tqrtest::StopGuard guard;
  // The second space after the colon is the unit's own leading blank, echoed untrimmed.
  EXPECT_EQ(stop_output([] {
              float v = 1;
              UNITCONV_SCAL(" m/s", "m/s", v);
            }),
            "\n ERROR:  Unit conversion error: Unknown \"from\" unit type:  m/s\n");
  EXPECT_EQ(stop_output([] {
              float v = 1;
              UNITCONV_SCAL("m", "furlong", v);
            }),
            "\n ERROR:  Unit conversion error: Unknown \"to\" unit type: furlong\n");
  // A blank text is "no unit", so blank to metres is a type mismatch.
  EXPECT_EQ(stop_output([] {
              float v = 1;
              UNITCONV_SCAL(" ", "m", v);
            }),
            "\n ERROR:  Unit conversion error: \"To\" and \"from\" units do not match\n"
            "     \"To\" Units:   m\n"
            "     \"From\" Units:\n");
  // Both units are known here, but their types differ; asking only for the factor stops with the
  // same text as converting a value.
  EXPECT_EQ(stop_output([] {
              float f;
              UNITCONV_VAR("kg", "kg/m^3", f);
            }),
            "\n ERROR:  Unit conversion error: \"To\" and \"from\" units do not match\n"
            "     \"To\" Units:   kg/m^3\n"
            "     \"From\" Units: kg\n");
}

TEST(Units, ArrayConversionSerialAndParallelAgree) {
  // Empty, tiny, exactly at the threshold, one past it, and well beyond.
  for (long n : {0L, 3L, kUnitConvParallelMin, kUnitConvParallelMin + 1, 20000L}) {
    std::vector<float> v(static_cast<size_t>(n)), want(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) v[i] = want[i] = 0.37f * static_cast<float>(i) - 911.5f;
    for (float& w : want) UNITCONV_SCAL("deg f", "c", w);
    UNITCONV_VEC("deg f", "c", v);
    // Exact equality is intended: the array path must round each element just as the scalar call
    // does, whichever thread handles it.
    for (long i = 0; i < n; ++i) ASSERT_EQ(v[i], want[i]) << "n=" << n << " i=" << i;
  }
  // The parallel path is taken only above the threshold, on the run's thread team.
  int saved = omp_get_max_threads();
  omp_set_num_threads(4);
  std::vector<float> a(kUnitConvParallelMin, 1.0f), b(kUnitConvParallelMin + 1, 1.0f);
  UNITCONV_VEC("hrs", "sec", a);
  // The size describes the latest array call, so it has to be read before the next one.
  EXPECT_EQ(unitconv_vec_team_size(), 1);
  UNITCONV_VEC("hrs", "sec", b);
  EXPECT_EQ(unitconv_vec_team_size(), 4);
  // The last element would expose a loop or thread share that ends short.
  EXPECT_EQ(a.back(), 3600.0f);
  EXPECT_EQ(b.back(), 3600.0f);
  // The thread count outlives this test, so it is put back for those that follow.
  omp_set_num_threads(saved);
  // n <= 0 converts nothing but still checks the units.
  float x = 7;
  // A stray conversion of the one element would turn 7 into 25200.
  UNITCONV_VEC("hrs", "sec", -1, &x);
  EXPECT_EQ(x, 7.0f);
}
