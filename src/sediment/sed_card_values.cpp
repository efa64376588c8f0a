// Card-value reading of the sediment cards and blocks.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "utilities/card_readers.h"
#include "utilities/text.h"

namespace tqr::sed {

namespace {

// Reads the values that follow a card's name on unit 77. LineItems works on a copy of the card's
// own line, while ListItems steps the unit back and reads from the file itself. Both skip a name
// field of 37 characters when built, so the values must be asked for in the order they are
// written. CountList builds on the list reading for lists that begin with their count, and the
// remaining helpers check fractions and percentiles.
constexpr size_t kNameWidth = 37;

// After the backspace the unit stands before the card's line, so the list reader meets the name
// again and has to skip it.
CardFile& stepped_back() {
  CardFile& f = card_unit(77);
  f.backspace();
  return f;
}

}  // namespace

// ------------------------------------------------------------------ LineItems

LineItems::LineItems() : line_(reread_card_line()), r_(std::string_view(line_)) {
  std::string name;
  r_.text(name, kNameWidth);
}

void LineItems::fail(const char* what) const { card_value_error(line_, what); }

void LineItems::fail() const {
  fail(r_.failed() ? "  Invalid Card Value" : "  Missing Card Value");
}

float LineItems::real() {
  float v = 0.0f;
  if (!r_.real(v)) fail();
  return v;
}

int LineItems::integer() {
  int v = 0;
  if (!r_.integer(v)) fail();
  return v;
}

// A missing word gives an empty string here, where text() reports an error.
std::string LineItems::word(size_t width) {
  std::string w;
  if (!r_.text(w, width)) return std::string();
  return rtrim(w);
}

std::string LineItems::text(size_t width) {
  std::string w;
  if (!r_.text(w, width)) fail();
  return rtrim(w);
}

bool LineItems::try_real(float& v) {
  // Reading into a copy keeps the caller's value when no number can be read.
  float x = v;
  if (!r_.real(x)) return false;
  v = x;
  return true;
}

// ------------------------------------------------------------------ ListItems

ListItems::ListItems()
    : f_(stepped_back()),
      lineno_(f_.line_number() + 1),
      line_(lineno_ <= f_.lines().size() ? f_.lines()[lineno_ - 1] : std::string()),
      r_(f_) {
  std::string name;
  r_.text(name, kNameWidth);
}

void ListItems::fail(const char* what) const {
  // Back to the card's own line, so that the error names it.
  while (f_.line_number() > lineno_) f_.backspace();
  card_value_error(line_, what);
}

void ListItems::fail() const {
  fail(r_.failed() ? "  Invalid Card Value" : "  Missing Card Value");
}

float ListItems::real() {
  float v = 0.0f;
  if (!r_.real(v)) fail();
  return v;
}

bool ListItems::try_real(float& v) {
  float x = v;
  if (!r_.real(x)) return false;
  v = x;
  return true;
}

int ListItems::integer() {
  int v = 0;
  if (!r_.integer(v)) fail();
  return v;
}

// ------------------------------------------------------------------ helpers

namespace {

int checked_count(int mincount) {
  // LineItems reads the count without moving the list reader, which then reads the same count
  // again as its first item.
  LineItems c;
  const int n = c.integer();
  if (n < mincount) c.fail("  Invalid Card Value");
  return n;
}

}  // namespace

CountList::CountList(int mincount) {
  checked_count(mincount);
  const int n = integer();
  for (int k = 1; k <= n; ++k) values.push_back(real());
}

float scalar(const char* defunits, const char* modunits) {
  float v = 0.0f;
  int status = 0;
  CARD_SCALAR(77, defunits, modunits, v, status);
  return v;
}

bool first_n(const std::string& value, const char* word, size_t n) {
  return fixed(value, n) == fixed(word, n);
}

bool fractions_add_up(const float* f, int n, double sum) {
  // One value of 1 or more marks the list as weights, for which no sum is required: 50, 30, 20
  // passes at once, while 0.5, 0.3, 0.1 sums to 0.9 and fails.
  for (int k = 0; k < n; ++k)
    if (!(f[k] < 1.0f)) return true;
  return std::fabs(sum - 1.0) <= 0.02;
}

std::string short_sum(double sum) {
  char t[32];
  std::snprintf(t, sizeof t, "%.6g", sum);
  return t;
}

int percentile_entry(int p) {
  // The range test comes first because p indexes iper directly; two_digits gives -1 for text that
  // is no number, and that ends here as 0.
  if (p < 1 || p > 99) return 0;
  return g_sed.iper[static_cast<size_t>(p)];
}

int two_digits(const std::string& s, size_t pos) {
  if (pos + 2 > s.size()) return -1;
  const char a = s[pos], b = s[pos + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

void set_percentile(int lay, int k, const std::string& file, const std::string& path, bool given) {
  PER_DSET& d = g_sed.bedlay(lay).perdset[static_cast<size_t>(k)];
  d.file = file;
  d.path = path;
  d.given = given;
}

}  // namespace tqr::sed
