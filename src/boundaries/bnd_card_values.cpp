// Card-value helpers of the boundary block readers.
#include <cmath>

#include "boundaries/bnd_private.h"
#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr::bndcards {

bool next_card(std::string& name) {
  CardFile& f = card_unit(77);
  std::string raw;
  while (f.read_card_name(raw)) {
    name = rtrim(raw);
    if (name.empty() || name[0] == '!' || name[0] == '#' || name[0] == '*') continue;
    return true;
  }
  return false;
}

namespace {

// The card's line again and a reader positioned after its name.
struct CardValue {
  std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  CardValue() { r.skip(); }
  void check() {
    if (r.failed()) card_value_error(line, "  Invalid Card Value");
    if (!r.ok()) card_value_error(line, "  Missing Card Value");
  }
};

}  // namespace

int card_int() {
  CardValue c;
  int v = 0;
  c.r.integer(v);
  c.check();
  return v;
}

float card_real() {
  CardValue c;
  float v = 0.0f;
  c.r.real(v);
  c.check();
  return v;
}

std::string card_text(size_t width) {
  CardValue c;
  std::string v;
  c.r.text(v, width);
  c.check();
  return rtrim(v);
}

std::vector<std::string> card_words() {
  const std::string line = reread_card_line();
  std::vector<std::string> words;
  size_t p = 0;
  const size_t n = line.size();
  for (;;) {
    while (p < n && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r' || line[p] == ','))
      ++p;
    if (p >= n) break;
    std::string w;
    if (line[p] == '"' || line[p] == '\'') {
      const char q = line[p++];
      while (p < n && line[p] != q) w += line[p++];
      if (p < n) ++p;
    } else {
      while (p < n && line[p] != ' ' && line[p] != '\t' && line[p] != '\r' && line[p] != ',')
        w += line[p++];
    }
    words.push_back(w);
  }
  return words;
}

float grid_direction(float compass) {
  float a = 90.0f - compass - g_geo.gridangle;
  if (a < 0.0f) a += 360.0f;
  else if (a > 360.0f) a -= 360.0f;
  return a;
}

std::string input_file(const std::string& name) {
  const std::string n = rtrim(name);
  if (n.empty() || file_exists(n)) return n;
  return is_absolute_path(n) ? n : rtrim(g_run.flowpath) + n;
}

}  // namespace tqr::bndcards
