// The model's named text and file-name helpers.
#include "utilities/text_helpers.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "utilities/cardfile.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

// ---------------------------------------------------------------- file names

void FILEPARTS(const std::string& full, std::string& folder, std::string& name, std::string& ext) {
  // The folder is cut off before the dot is sought, so a dot in a folder name is no extension:
  // "run.v2/grid" gives folder "run.v2/", name "grid" and an empty extension. With several dots
  // the last one counts: "b.tar.gz" gives "b.tar" and "gz".
  std::string f = rtrim(full);
  size_t s = f.find_last_of("/\\");
  folder = s == std::string::npos ? std::string() : f.substr(0, s + 1);
  std::string rest = s == std::string::npos ? f : f.substr(s + 1);
  size_t d = rest.find_last_of('.');
  name = d == std::string::npos ? rest : rest.substr(0, d);
  ext = d == std::string::npos ? std::string() : rest.substr(d + 1);
}

std::string FILEPATH(const std::string& full) {
  std::string folder, name, ext;
  FILEPARTS(full, folder, name, ext);
  return folder;
}

std::string FILEEXT(const std::string& full) {
  // The '.' is sought behind the first '\' (or, without one, the first '/'), so a dotted folder
  // name after that point still yields its tail: C:\a\b.old\grid gives "old\grid".
  std::string f = rtrim(full);
  size_t start = f.find('\\');
  if (start == std::string::npos) start = f.find('/');
  size_t dot = f.rfind('.');
  if (dot == std::string::npos) return std::string();
  // A dot ahead of the first separator belongs to the leading folder: "..\grid" has its last dot
  // at 1 and the separator at 2, so there is no extension.
  if (start != std::string::npos && dot < start) return std::string();
  if (dot + 1 >= f.size()) return std::string();
  return f.substr(dot + 1);
}

// A blank name, a missing file and a failed removal all pass silently, so callers that depend on
// the file being gone must check for themselves. An empty folder of that name is removed too.
void DELETE_FILE(const std::string& file) {
  std::error_code ec;
  std::string p = native_path(file);
  if (!p.empty() && std::filesystem::exists(p, ec)) std::filesystem::remove(p, ec);
}

std::string GET_CURRENT_DIR() {
  std::error_code ec;
  std::string d = std::filesystem::current_path(ec).string();
  if (ec) return std::string();
  // A longer path loses its end here, before leading blanks are dropped.
  if (d.size() > 132) d.resize(132);
  return ltrim(d);
}

// ---------------------------------------------------------------- case and characters

void UPPERCASE(std::string& text) { text = upper(text); }
void LOWERCASE(std::string& text) { text = lower(text); }
std::string TOUPPER(const std::string& text) { return upper(text); }
std::string TOLOWER(const std::string& text) { return lower(text); }

void REMOVE_UNDERSCORES(std::string& text) {
  for (char& c : text)
    if (c == '_') c = ' ';
}

int TRIMSPACE(const std::string& text) { return static_cast<int>(rtrim(text).size()); }

// Keeps only what stands between the first two double quotes and drops the text around them: run
// "a b" now becomes a b. Without such a pair the text stays as it was, trailing blanks included.
void REMOVEQUOTES(std::string& text) {
  std::string t = rtrim(text);
  if (t.empty()) return;
  size_t last = t.size() - 1;  // last non-blank character
  size_t q1 = t.find('"');
  // A quote in the last position has no partner behind it, so it cannot open a pair.
  if (q1 == std::string::npos || q1 >= last) return;
  size_t q2 = t.find('"', q1 + 1);
  if (q2 == std::string::npos) return;
  text = t.substr(q1 + 1, q2 - q1 - 1);
}

int COUNTQUOTES(const std::string& text) {
  int n = 0;
  for (char c : rtrim(text)) n += c == '"';
  return n;
}

// These are single quotes, which REMOVEQUOTES and COUNTQUOTES do not look for.
std::string ADDQUOTES(const std::string& text) { return "'" + text + "'"; }

// A width of zero or less means the text's own length, so the text is centred within the blanks it
// already carries. A text longer than the width is cut on the right by fixed.
std::string ADJUSTC(const std::string& text, int width) {
  int w = width > 0 ? width : static_cast<int>(text.size());
  std::string t = trim(text);
  int g = static_cast<int>(t.size());
  std::string r;
  // An odd blank goes to the right: "ab" in width 7 gets (7 - 2) / 2 = 2 blanks in front, and
  // fixed adds 3 behind.
  if (w - g >= 2) r = std::string(static_cast<size_t>((w - g) / 2), ' ');
  r += t;
  return fixed(r, static_cast<size_t>(w));
}

// ---------------------------------------------------------------- cards and numbers

namespace {

// The first line of the card file whose first free-format word is the card.
bool find_card_line(const std::string& cardfile, const std::string& card, std::string& line) {
  // A missing or unreadable file simply has no such card; nothing is created.
  CardFile f;
  if (!f.open(cardfile)) return false;
  while (f.read_line(line)) {
    if (trim(line).empty()) continue;
    std::string word;
    ListReader r{std::string_view(line)};
    if (!r.text(word, 80)) continue;
    // The comparison ignores trailing blanks but not case, and the first matching line wins even
    // if the card appears again.
    if (padded_equal(word, card)) return true;
  }
  return false;
}

}  // namespace

// Gives all the text behind the card name, remarks included, where find_card_value gives a single
// item. When the card is not found, value keeps what it had.
bool FINDCARD(const std::string& cardfile, const std::string& card, std::string& value) {
  std::string line;
  if (!find_card_line(cardfile, card, line)) return false;
  // The value is the line (first 100 characters) after its first blank, leading blanks removed:
  // an indented card name therefore stays part of the value.
  std::string l100 = fixed(line, 100);
  size_t b = l100.find_first_of(" \t");
  // Padding to 100 puts a blank behind a bare card name, so "DT" alone gives an empty value and
  // "DT  10.0 sec" gives "10.0 sec". No blank is found only when the first 100 characters are all
  // filled.
  value = b == std::string::npos ? rtrim(l100) : trim(l100.substr(b + 1));
  return true;
}

bool find_card_value(const std::string& cardfile, const std::string& card, std::string& value) {
  std::string line;
  if (!find_card_line(cardfile, card, line)) return false;
  ListReader r{std::string_view(line)};
  std::string word;
  // This read only steps over the card name, which find_card_line has already read once from the
  // same line.
  r.text(word);
  std::string v;
  // A card without a value still counts as found: value becomes empty and the result stays true.
  if (!r.text(v)) v.clear();
  value = v;
  return true;
}

namespace {

// Formats one value as the edit descriptor in `spec` ("(f0.3)", "(F0.2)", "(1pe10.3)",
// "(es12.4)", "(e12.4)", "(f8.2)"); empty spec: list-directed. Returns false for a descriptor
// this helper does not know.
bool format_value(double v, bool single, const std::string& spec, std::string& out) {
  // As an example, "(1PE10.3)" is lowered, loses its brackets, sets p1 through "1p", and leaves
  // kind "e", w 10 and d 3, which selects the ES form below.
  std::string s = lower(trim(spec));
  if (s.empty()) {
    out = single ? fmt::list_real(static_cast<float>(v)) : fmt::list_double(v);
    return true;
  }
  if (s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  bool p1 = false;
  if (s.rfind("1p", 0) == 0) {
    p1 = true;
    s = s.substr(2);
    if (!s.empty() && s[0] == ',') s = s.substr(1);
  }
  std::string kind;
  size_t i = 0;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) kind += s[i++];
  size_t dot = s.find('.', i);
  // A descriptor needs letters and a point, so "(i5)" is refused here.
  if (kind.empty() || dot == std::string::npos) return false;
  long w = 0, d = 0;
  if (!parse_int(s.substr(i, dot - i), w) || !parse_int(s.substr(dot + 1), d)) return false;
  if (w < 0 || d < 0 || d > 100) return false;
  if (kind == "f") {
    // Under F the scale factor multiplies the printed number by ten, so 0.5 shows as 5. Under E it
    // only moves the point and adjusts the exponent, which is why the value is passed on unchanged
    // there.
    out = p1 ? fmt::F(v * 10.0, static_cast<int>(w), static_cast<int>(d))
             : (w == 0 ? fmt::F0(v, static_cast<int>(d))
                       : fmt::F(v, static_cast<int>(w), static_cast<int>(d)));
    return true;
  }
  // E with the scale factor 1P puts one nonzero digit before the point, which is the ES form.
  if (kind == "es" || (kind == "e" && p1)) {
    out = fmt::ES(v, static_cast<int>(w), static_cast<int>(d));
    return true;
  }
  if (kind == "e") {
    out = fmt::E(v, static_cast<int>(w), static_cast<int>(d));
    return true;
  }
  return false;
}

// Formats first and then repairs the front of the text: "-.25" becomes "-0.25". The length is
// checked after the repair, because the added zero can push a text past 20 characters.
std::string leading_zero(double v, bool single, const std::string& spec) {
  std::string work;
  if (!format_value(v, single, spec, work) || work.size() > 40) return fixed("****", 20);
  std::string r;
  if (!work.empty() && work[0] == '.')
    r = "0" + rtrim(work);
  else if (work.rfind("-.", 0) == 0)
    r = "-0." + rtrim(work.substr(2));
  else if (work.rfind("+.", 0) == 0)
    r = "+0." + rtrim(work.substr(2));
  else
    r = trim(work);
  // A number cut to 20 characters would read as another number: it gets the overflow mark.
  if (r.size() > 20) return fixed("****", 20);
  return fixed(r, 20);
}

}  // namespace

// The single flag matters only for an empty descriptor, where the value is written as a float and
// not with the digits of a widened double.
std::string VSTRLZ4(float value, const std::string& fmt) { return leading_zero(value, true, fmt); }

std::string VSTRLZ8(double value, const std::string& fmt) {
  return leading_zero(value, false, fmt);
}

float RROUND4(float x, int n) {
  float t = std::trunc(x);
  float p = std::pow(10.0f, static_cast<float>(n));
  float r = std::round((x - t) * p);  // halves away from zero
  return t + r / p;
}

double RROUND8(double x, int n) {
  double t = std::trunc(x);
  double p = std::pow(10.0, n);
  double r = std::round((x - t) * p);
  return t + r / p;
}

void SPLIT_REAL_TO_INTEGERS(float value, int& n, int& ipart, int& fpart) {
  // The limits are written back through the reference, so the caller sees the digit count really
  // used. At most seven digits also keep the fraction within an int.
  if (n < 2) n = 2;
  if (n > 7) n = 7;
  std::string s = fmt::F0(value, n);
  size_t dot = s.find('.');
  std::string before = dot == std::string::npos ? s : s.substr(0, dot);
  // Trailing zeros are dropped so that the fraction does not depend on n: 3.25 with n = 3 is
  // written "3.250" and gives 3 and 25. One digit is kept, so a fraction of zeros still reads as
  // 0.
  std::string after = dot == std::string::npos ? std::string() : s.substr(dot + 1);
  while (after.size() > 1 && after.back() == '0') after.pop_back();
  long v = 0;
  ipart = parse_int(before, v) ? static_cast<int>(v) : 0;  // "-" or "" (|value| < 1) give 0
  v = 0;
  fpart = parse_int(after, v) ? static_cast<int>(v) : 0;
}

std::string INT2STR(long long v) { return std::to_string(v); }

void CHECK_TIDALCONSTITUENT(std::string& name) {
  if (name.find('(') == std::string::npos) return;
  // This name must be caught before the general rule, which would turn it into "Lambda2".
  if (rtrim(name) == "Lambda(2)") {
    name = "Lda2";
    return;
  }
  const std::string t = name;
  const size_t p = t.find('(');
  std::string r = rtrim(t.substr(0, p));
  // The one character behind the bracket is joined to the name, so "M(2)" becomes "M2". If the
  // bracket ends the text or a blank follows, nothing is added.
  if (p + 1 < t.size() && t[p + 1] != ' ') r += t[p + 1];
  name = r;
}

}  // namespace tqr
