// STAND-IN: the constituent readers (tidal, harmonic and station sub-blocks and the flat tidal
// and harmonic blocks) until the constituent table and the station file reader are built. They
// read their lines through the end card, set the type code 2 and the block's incident direction
// and offset curve, and create the records the card protocol asks for, but keep no constituents
// (count 0): the start-up stops before any of these strings reaches the flow step.
#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

using bndcards::card_real;
using bndcards::is_one_of;
using bndcards::next_card;

namespace {

constexpr float kDegToRad = 0.017453292f;

bool incident_card(const std::string& c, BndBlockValues& w) {
  if (!is_one_of(c, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION", "DIRECTION"})) return false;
  w.incangle = bndcards::grid_direction(card_real()) * kDegToRad;
  return true;
}

// Reads a sub-block through one of its end cards; incident-direction cards are taken.
void constituent_block(BndBlockValues& w, std::initializer_list<const char*> ends) {
  w.typecode = 2;
  w.ntc = 0;
  std::string c;
  while (next_card(c)) {
    if (is_one_of(c, ends)) break;
    incident_card(c, w);
  }
}

}  // namespace

void TIDAL_BLOCK(BndBlockValues& w) {
  w.typecode = 2;
  w.ntc = 0;
  std::string c;
  while (next_card(c)) {
    if (is_one_of(c, {"TIDAL_CONSTITUENTS_END", "TIDAL_END", "END"})) break;
    if (incident_card(c, w)) continue;
    if (is_one_of(c, {"WSE_OFFSET_CURVE", "OFFSET_WSE_CURVE", "OFFSET_CURVE"})) {
      CARD_DATASET(77, "", g_run.flowpath, w.offfile, w.offpath, 1);
      w.offkind = 2;
      w.wseorder = 2;
    }
  }
}

void HARMONIC_BLOCK(BndBlockValues& w) {
  constituent_block(w, {"HARMONIC_CONSTITUENTS_END", "HARMONIC_END", "END"});
}

void TSTA_BLOCK(BndBlockValues& w) {
  constituent_block(w, {"TIDAL_STATION_END", "STATION_END", "END"});
}

// The flat tidal block: at most 37 constituent lines, ended by a line whose name (from its 19th
// character) begins "_END", which is left for the card loop. At the end of the card file nothing
// is stored.
void READ_TIDAL_CONST() {
  CardFile& f = card_unit(77);
  BND_DEF& b = g_bnd;
  std::string line;
  for (int n = 0; n < 37;) {
    if (!f.read_line(line)) return;
    std::string word;
    ListReader r{std::string_view(line)};
    if (!r.text(word, 32)) continue;
    if (word.compare(18, 4, "_END") == 0) {
      f.backspace();
      break;
    }
    ++n;
  }
  if (!b.tidalcardnew) TIDAL_ALLOC();
  b.th_str(b.nthstr).ntc = 0;
}

// The flat harmonic block: at most 37 lines; comments are skipped, an end card is left for the
// card loop; the end of the card file ends the block.
void READ_HARMONICS() {
  CardFile& f = card_unit(77);
  BND_DEF& b = g_bnd;
  std::string name;
  for (int n = 0; n < 37; ++n) {
    if (!f.read_card_name(name)) break;
    name = rtrim(name);
    if (!name.empty() && (name[0] == '!' || name[0] == '#' || name[0] == '*')) continue;
    if (is_one_of(name, {"HARMONIC_END", "HARMONICS_END", "HARMONIC_COMPONENTS_END", "END"})) {
      f.backspace();
      break;
    }
  }
  if (!b.tidalcardnew) TIDAL_ALLOC();
  TH_TYPE& r = b.th_str(b.nthstr);
  r.istidal = false;
  r.ntc = 0;
}

}  // namespace tqr
