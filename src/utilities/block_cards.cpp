// Inner cards of card blocks: card names and card values on the run's card file.
#include "utilities/block_cards.h"

#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr::blockcards {

bool next_card(std::string& name, bool comments) {
  CardFile& f = card_unit(77);
  std::string raw;
  while (f.read_card_name(raw)) {
    name = rtrim(raw);
    if (name.empty()) continue;
    if (!comments && (name[0] == '!' || name[0] == '#' || name[0] == '*')) continue;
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

void unknown_card(const std::string& name, const std::string& block) {
  DIAG_PRINT_WARNING("Unrecognized Card in a " + block + " block: " + rtrim(name), card_place(name),
                     "  The card is passed over");
}

void too_many(const std::string& what, int limit, const std::string& line) {
  const CardFile& f = card_unit(77);
  DIAG_PRINT_ERROR("Too many " + what + " (at most " + std::to_string(limit) + ")",
                   "  " + rtrim(line),
                   "  Line " + std::to_string(f.line_number()) + " of " + f.name());
}

// A count followed by that many names, which may continue on the following lines, from the card
// line just read. A count of 0 or less gives an empty list; a limit above 0 caps the count.
std::vector<std::string> card_name_list(int limit, const std::string& what) {
  CardFile& f = card_unit(77);
  f.backspace();
  const size_t first = f.line_number() + 1;
  const std::string line = first <= f.lines().size() ? f.lines()[first - 1] : "";
  ListReader r(f);
  int n = 0;
  r.skip();
  r.integer(n);
  if (r.failed()) card_value_error(line, "  Invalid Card Value");
  if (!r.ok()) card_value_error(line, "  Missing Card Value");
  if (limit > 0 && n > limit) too_many(what, limit, line);
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) {
    std::string name;
    if (!r.text(name, 10)) card_value_error(line, "  Missing Card Value");
    names.push_back(rtrim(name));
  }
  return names;
}

ListReader card_list() {
  CardFile& f = card_unit(77);
  f.backspace();
  ListReader r(f);
  r.skip();
  return r;
}

}  // namespace tqr::blockcards
