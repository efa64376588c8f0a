// Structure cards: the module's reset, the card dispatch, the one-line cards that give all
// structures of a kind as one list of values, and the helpers that the block readers share.
#include <cmath>
#include <iostream>

#include "flow/flow.h"
#include "structures/struct_private.h"
#include "structures/struct_work.h"
#include "utilities/block_cards.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

// The card readers share this object. Its source entries tell which card format has claimed each
// kind, and tgschedpending tells whether gates still wait for their schedules.
STRUCT_DEF g_struct;

structhooks::STRUCT_WORK structhooks::g_struct_work;

// Assigning fresh objects drops arrays, records, format claims and a pending schedule at once. If
// old claims stayed, claim could report a kind of the next card file as given twice.
void STRUCT_DEFAULT() {
  g_struct = STRUCT_DEF{};
  structhooks::g_struct_work = structhooks::STRUCT_WORK{};
}

namespace structcards {

namespace {

// claim uses the Kind as index here, so the order must follow the values of that enum.
const char* const kKindNames[] = {"Tide gates", "Weirs", "Culverts", "Rubble mounds"};

// Steps the card file back to `line` (the last line read becomes that line).
void seek_line(size_t line) {
  // Reading `line` lines from the top makes that line the last one read; the loop's condition does
  // the work and its body stays empty. It stops early at the end of the file, and a line of 0 just
  // rewinds.
  CardFile& f = card_unit(77);
  f.rewind();
  std::string text;
  for (size_t k = 0; k < line && f.read_line(text); ++k) {
  }
}

// Upper bound of the values that the card file can hold: every value takes a character and a
// separator.
long values_in_file() {
  // The extra 1 per line stands for the line end as a separator. Lines of 9 and 5 characters give
  // 10 + 6 = 16 and a bound of 16 / 2 + 1 = 9.
  size_t chars = 0;
  for (const std::string& l : card_unit(77).lines()) chars += l.size() + 1;
  return static_cast<long>(chars / 2 + 1);
}

}  // namespace

size_t card_line() { return card_unit(77).line_number(); }

std::string place_at(const std::string& card, size_t line) {
  return "  " + rtrim(card) + " on line " + fmt::I0(static_cast<long long>(line)) + " of " +
         card_unit(77).name();
}

void claim(Kind kind, Format format, const std::string& card) {
  // The first card of a kind fixes its format and place. After that only a per-structure card
  // following another is let through, because each block adds a record; repeating another format,
  // or mixing formats, is an error that names both places.
  STRUCT_SOURCE& src = g_struct.source[kind];
  const std::string here = place_at(card, card_line());
  if (src.format == 0) {
    src.format = format;
    src.place = here;
    return;
  }
  if (format == kPerStructure && src.format == kPerStructure) return;
  DIAG_PRINT_ERROR(std::string(kKindNames[kind]) + " are given twice: one card format per kind",
                   here, "  after " + ltrim(src.place));
}

void note_cell_place(Kind kind, int record, const std::string& place) {
  std::vector<std::string>& v = g_struct.cellplace[kind];
  if (record < 1) return;
  // Grows the list up to this record, so earlier records without a cell card keep an empty place.
  // Records count from 1: record 3 goes to index 2.
  if (v.size() < static_cast<size_t>(record)) v.resize(static_cast<size_t>(record));
  v[static_cast<size_t>(record - 1)] = place;
}

void value_error_at(size_t line, const char* what) {
  // Reading values may have moved the file on to later lines, so the card's line must be made the
  // last one read before reread_card_line is called.
  seek_line(line);
  card_value_error(reread_card_line(), what);
}

void value_check_at(bool ok, size_t line, const std::string& rule) {
  // The file is moved only on failure; when the rule holds, reading goes on from where it was.
  if (ok) return;
  seek_line(line);
  card_value_check(false, rule);
}

void check_count(long n, size_t line) {
  const long most = values_in_file();
  value_check_at(n >= 0 && n <= most, line,
                 "a count from 0 to " + fmt::I0(most) +
                     " (the values of the card file cannot describe more)");
}

void culvert_cells_check(int bay, int sea, size_t line) {
  value_check_at(bay != sea, line, "two different cells for each culvert (bay side, sea side)");
}

void warn_unknown(const std::string& name, bool trimmed) {
  std::cout << " WARNING: Card " << (trimmed ? rtrim(name) : fixed(name, 34)) << " not found"
            << std::endl;
  std::cout << card_place(name) << std::endl;
}

const char* orient_name(int code) {
  // Names are five characters wide, filled with a blank, and an unknown code gives five blanks.
  // orientation_word finds its code by searching these names, comparing the first four letters.
  switch (code) {
    case 1: return "NORTH";
    case 2: return "EAST ";
    case 3: return "SOUTH";
    case 4: return "WEST ";
    default: return "     ";
  }
}

const char* crest_name(int code) { return code == 1 ? "SHARP" : code == 2 ? "BROAD" : "     "; }

void warn_inert(const char* what, int k, float coefbay, float coefsea, bool distzero,
                const std::string& place) {
  const std::string who = std::string(what) + " " + fmt::I0(k);
  // Both flow coefficients must be 0 for this warning; one alone raises none. It is tested first,
  // so a structure gets at most one warning.
  if (coefbay == 0.0f && coefsea == 0.0f)
    DIAG_PRINT_WARNING(who + " has flow coefficients of 0 and carries no water", place);
  else if (distzero)
    DIAG_PRINT_WARNING(who + " has a distribution coefficient of 0 and carries no water", place);
}

// ---------------------------------------------------------------- block reader

BlockReader::BlockReader(std::string begincard, std::string endcard, bool comments)
    : begin_(std::move(begincard)), end_(std::move(endcard)), beginline_(card_line()),
      comments_(comments) {}

void BlockReader::next(std::string& name) {
  if (!blockcards::next_card(name, comments_))
    DIAG_PRINT_ERROR("The card file ends inside a block: no " + end_ + " card", begin_place());
  if (name.size() > 34) name.resize(34);
  name_ = name;
  // The line is kept now because reading a value list may move the file on; errors found later
  // still point at this card.
  line_ = card_line();
}

bool BlockReader::ints(long n, std::vector<int>& out) {
  // Stops at the first value that cannot be read and returns false with the shorter list, so
  // callers use the values only after a true result. With n = 0 no value is read and the list is
  // empty. reals and words work the same way.
  ListReader r = blockcards::card_list();
  int v = 0;
  out.clear();
  for (long k = 0; k < n && r.integer(v); ++k) out.push_back(v);
  return r.ok();
}

bool BlockReader::reals(long n, std::vector<float>& out) {
  ListReader r = blockcards::card_list();
  float v = 0.0f;
  out.clear();
  for (long k = 0; k < n && r.real(v); ++k) out.push_back(v);
  return r.ok();
}

bool BlockReader::words(long n, size_t width, std::vector<std::string>& out) {
  ListReader r = blockcards::card_list();
  std::string w;
  out.clear();
  for (long k = 0; k < n && r.text(w, width); ++k) out.push_back(w);
  return r.ok();
}

long running_totals(const std::vector<int>& counts, Array1<int>& ptr, size_t line) {
  const long n = static_cast<long>(counts.size());
  // With ptr(0) = 0 the members of structure k are ptr(k-1)+1 to ptr(k), with no special case for
  // the first. Counts of 4, 0, 2 give 0, 4, 4, 6 and a total of 6; structure 2 has no members.
  ptr.resize_bounds(0, n, 0);
  long total = 0;
  for (int c : counts) {
    value_check_at(c >= 0, line, "a count of 0 or more");
    total += c;
  }
  check_count(total, line);
  for (long k = 1; k <= n; ++k) ptr(k) = ptr(k - 1) + counts[static_cast<size_t>(k - 1)];
  return total;
}

void read_cell_list(const BlockReader& b, bool ids, int& count, Array1<int>& cells) {
  ListReader r = blockcards::card_list();
  auto check = [&] {
    if (!r.ok()) value_error_at(b.line(), r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
  };
  int n = 0;
  r.integer(n);
  // The count must be known to be readable and in range before it sizes the cell list. With ids
  // false the cells then stay 0 until a CELLS card fills them.
  check();
  check_count(n, b.line());
  count = n;
  cells.resize(n, 0);
  if (!ids) return;
  for (int k = 1; k <= n; ++k) r.integer(cells(k));
  check();
}

int orientation_word(const BlockReader& b) {
  const std::string w = blockcards::card_text(5).substr(0, 4);
  for (int code = 1; code <= 4; ++code)
    if (w == std::string(orient_name(code)).substr(0, 4)) return code;
  // No return follows this call, so the function relies on fail not coming back.
  b.fail("Orientation value must be one of the four main cardinal directions");
}

int BlockReader::one_int() { return blockcards::card_int(); }
float BlockReader::one_real() { return blockcards::card_real(); }

void BlockReader::fail(const std::string& message) const { DIAG_PRINT_ERROR(message, place()); }

}  // namespace structcards

using namespace structcards;

bool forchheimer_coefs(int method, float d, float n, float& a, float& b) {
  // The diameter d and porosity n must be above 0, as they serve as divisors or as bases of
  // negative powers; read_rubble_mound_card checks this first. Methods 2 and 3 take gravity and
  // viscosity from g_flow, method 1 uses neither. An unknown method returns false and leaves a and
  // b as they were.
  const float g = g_flow.grav, nu = g_flow.viscos;
  switch (method) {
    case 1:
      a = 0.00333f * std::pow(d, -1.5f) * std::pow(n, 0.06f);
      b = 0.194f * std::pow(d, -1.265f) * std::pow(n, -1.14f);
      return true;
    case 2:
      a = 255.0f * nu * (1.0f - n) / (g * std::pow(n, 3.7f) * d * d);
      b = 2.0f * (1.0f - n) / (g * n * n * n * d);
      return true;
    case 3:
      a = 360.0f * nu / (g * d * d);
      b = 10.44f / (g * d);
      return true;
    default:
      return false;
  }
}

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

// Read `n` values into a(1..n); false at the first that cannot be read.
bool read_reals(ListReader& r, Array1<float>& a, long n) {
  for (long k = 1; k <= n; ++k)
    if (!r.real(a(k))) return false;
  return true;
}
bool read_ints(ListReader& r, Array1<int>& a, long n) {
  for (long k = 1; k <= n; ++k)
    if (!r.integer(a(k))) return false;
  return true;
}
void skip_ints(ListReader& r, long n) {
  int v = 0;
  for (long k = 0; k < n; ++k) r.integer(v);
}

// The values of a one-line card: every reading but the last takes its values from the card's
// own line; the last goes on over the following lines.
struct OneLine {
  // The line is copied while the card is still the last line read, so a OneLine must be made
  // before any list reading moves the file on. The copy lets count and pointers each start again
  // from the beginning of the card.
  std::string text = reread_card_line();
  size_t line = card_line();
  ListReader own() const {
    // The reader only views text, so the OneLine must outlive it. The skip passes the card name,
    // which makes the next value the first of the card.
    ListReader r{std::string_view(text)};
    r.skip();
    return r;
  }
  ListReader all() const { return blockcards::card_list(); }
  void check(const ListReader& r) const {
    if (r.failed()) value_error_at(line, "  Invalid Card Value");
    if (!r.ok()) value_error_at(line, "  Missing Card Value");
  }
  // The count of the card (its first value).
  int count() const {
    ListReader r = own();
    int n = 0;
    r.integer(n);
    check(r);
    check_count(n, line);
    return n;
  }
  // The count and the `n` running totals after it, from the card's own line, as a pointer list
  // 0..n; the totals must not decrease.
  void pointers(int n, Array1<int>& ptr, long skip = 1) const {
    // skip is the number of values ahead of the totals: 1 for the count, or n on the schedule
    // card, which has n types there. With n = 2 and skip = 1, the values 2 3 5 give ptr = 0, 3, 5.
    ListReader r = own();
    int v = 0;
    for (long k = 0; k < skip; ++k) r.integer(v);
    ptr.resize_bounds(0, n, 0);
    for (int k = 1; k <= n; ++k) r.integer(ptr(k));
    check(r);
    // The first total is compared with ptr(0) = 0, so a negative one is refused. As the totals do
    // not decrease, the last is the largest, and the check_count after this loop bounds them all.
    for (int k = 1; k <= n; ++k)
      value_check_at(ptr(k) >= ptr(k - 1), line,
                     "a running total of counts, never below the total before it");
    check_count(ptr(n), line);
  }
  // The count, pointer list, cells and distribution coefficients of a gate or weir card (the
  // cell arrays allocated by `allocate`); the reader is left at the per-structure values.
  ListReader cells(int n, Array1<int>& ptr, void (*allocate)(long), Array1<int>& cellids,
                   Array1<float>& dist) const {
    // Goes over the card twice. The totals on its own line first give the number of cells to
    // allocate; then a new reader starts at the beginning and skips the count and the n totals to
    // reach the cells. The arrays must have their size before they are read into, and the caller
    // checks the reader after its own values.
    pointers(n, ptr);
    const long ncells = ptr(n);
    allocate(ncells);
    ListReader r = all();
    skip_ints(r, n + 1);
    read_ints(r, cellids, ncells);
    read_reals(r, dist, ncells);
    return r;
  }
};

void orientations_in_range(const Array1<int>& orient, size_t line) {
  for (int v : orient) value_check_at(v >= 1 && v <= 4, line, "an orientation code from 1 to 4");
}

bool all_zero(const Array1<float>& a, long from, long to) {
  for (long k = from; k <= to; ++k)
    if (a(k) != 0.0f) return false;
  return true;
}

// The sea side is the orientation; the bay side its opposite (codes 1..4 only).
void set_directions(const Array1<int>& orient, Array1<int>& dirsea, Array1<int>& dirbay) {
  for (long k = 1; k <= orient.size(); ++k) {
    dirsea(k) = orient(k);
    if (orient(k) >= 1 && orient(k) <= 4) dirbay(k) = opposite(orient(k));
  }
}

// The structures of a kind that carry no water (cell lists through `ptr`, whose cells may not
// have their coefficients yet).
void warn_inert_all(const char* what, const Array1<int>& ptr, const Array2<float>& coef,
                    const Array1<float>& dist, const std::string& place) {
  for (long k = 1; k <= coef.extent(1); ++k) {
    // ptr has n + 1 entries, so a size above k means that entry k exists; the second test makes
    // sure that dist reaches that far. Otherwise only the flow coefficients are judged. With ptr =
    // 0, 2, 5, structure 2 is tested over entries 3 to 5.
    const bool cells = ptr.size() > k && dist.size() >= ptr(k);
    warn_inert(what, static_cast<int>(k), coef(k, 1), coef(k, 2),
               cells && all_zero(dist, ptr(k - 1) + 1, ptr(k)), place);
  }
}

}  // namespace

namespace structcards {

void allocate_tide_gates(int n) {
  STRUCT_DEF& s = g_struct;
  s.ntg = n;
  s.idtg.resize_bounds(0, n, 0);
  s.orienttg.resize(n, 0);
  s.methtg.resize(n, 0);
  s.coeftg.resize(n, 2, 0.0f);
  s.elevtg.resize(n, 0.0f);
  s.dirbaytg.resize(n, 0);
  s.dirseatg.resize(n, 0);
  s.openhgttg.resize(n, 0.0f);
  s.qtottg.resize(n, 0.0f);
}

void allocate_gate_cells(long ncells) {
  STRUCT_DEF& s = g_struct;
  s.celltg.resize(ncells, 0);
  s.opentg.resize(ncells, 0);
  s.qtg.resize(ncells, 0.0f);
  s.distcoeftg.resize(ncells, 0.0f);
  s.dqtg1.resize(ncells, 0.0f);
  s.dqtg2.resize(ncells, 0.0f);
}

void finish_gate_directions() {
  STRUCT_DEF& s = g_struct;
  s.dqtg1.fill(0.0f);
  s.dqtg2.fill(0.0f);
  set_directions(s.orienttg, s.dirseatg, s.dirbaytg);
}

void warn_inert_gates(const std::string& place) {
  const STRUCT_DEF& s = g_struct;
  warn_inert_all("Tide gate", s.idtg, s.coeftg, s.distcoeftg, place);
}

void allocate_weirs(int n) {
  STRUCT_DEF& s = g_struct;
  s.nwr = n;
  s.idwr.resize_bounds(0, n, 0);
  s.orientwr.resize(n, 0);
  s.cresttypewr.resize(n, 0);
  s.methwr.resize(n, 0);
  s.coefwr.resize(n, 2, 0.0f);
  s.elevwr.resize(n, 0.0f);
  s.dirbaywr.resize(n, 0);
  s.dirseawr.resize(n, 0);
  s.qtotwr.resize(n, 0.0f);
  s.crestnamewr.resize(n, "     ");
  s.orientnamewr.resize(n, "     ");
}

void allocate_weir_cells(long ncells) {
  STRUCT_DEF& s = g_struct;
  s.cellwr.resize(ncells, 0);
  s.qwr.resize(ncells, 0.0f);
  s.distcoefwr.resize(ncells, 0.0f);
  s.dqwr1.resize(ncells, 0.0f);
  s.dqwr2.resize(ncells, 0.0f);
}

void finish_weir_directions() {
  STRUCT_DEF& s = g_struct;
  s.dqwr1.fill(0.0f);
  s.dqwr2.fill(0.0f);
  set_directions(s.orientwr, s.dirseawr, s.dirbaywr);
  // The names come from the codes stored so far, so a crest type read after this call needs its
  // name set again, as WEIR_BLOCK does at its end.
  for (int k = 1; k <= s.nwr; ++k) {
    s.orientnamewr(k) = orient_name(s.orientwr(k));
    s.crestnamewr(k) = crest_name(s.cresttypewr(k));
  }
}

void warn_inert_weirs(const std::string& place) {
  const STRUCT_DEF& s = g_struct;
  warn_inert_all("Weir", s.idwr, s.coefwr, s.distcoefwr, place);
}

void allocate_culverts(int n) {
  STRUCT_DEF& s = g_struct;
  s.ncv = n;
  s.cellcv.resize(n, 2, 0);
  // Type 2 and the name BOX belong together, so a culvert without a TYPE card is a box. The real
  // values below start at 0, and CULVERT_BLOCK then puts its own defaults over the losses and
  // friction factors.
  s.typecv.resize(n, 2);
  s.typenamecv.resize(n, "BOX");
  s.flapcv.resize(n, 0);
  for (Array1<float>* a : {&s.radcv, &s.widthcv, &s.hgtcv, &s.elevbaycv, &s.elevseacv, &s.lengthcv,
                           &s.entrybaycv, &s.exitbaycv, &s.entryseacv, &s.exitseacv, &s.darcycv,
                           &s.manncv, &s.qcv, &s.dqcv1, &s.dqcv2, &s.velcv, &s.anglebaycv,
                           &s.angleseacv})
    a->resize(n, 0.0f);
}

}  // namespace structcards

namespace {

void read_tide_gate_card() {
  STRUCT_DEF& s = g_struct;
  const OneLine c;
  const int n = c.count();
  // A count of 0 returns before claim, so the kind stays free and a card of another format may
  // still give the gates.
  if (n == 0) {
    s.ntg = 0;
    return;
  }
  claim(kTideGates, kOneLine, "TIDE_GATE");
  allocate_tide_gates(n);
  ListReader r = c.cells(n, s.idtg, allocate_gate_cells, s.celltg, s.distcoeftg);
  for (int k = 1; k <= n; ++k) {
    r.integer(s.orienttg(k));
    r.real(s.coeftg(k, 1));
    r.real(s.coeftg(k, 2));
    r.real(s.openhgttg(k));
    r.real(s.elevtg(k));
    r.integer(s.methtg(k));
  }
  // This one check covers the cell lists and the values per gate. It has to precede the range
  // checks, or a missing value, still at its start value of 0, would be reported as out of range.
  c.check(r);
  orientations_in_range(s.orienttg, c.line);
  for (float h : s.openhgttg) value_check_at(h > 0.0f, c.line, "an opening height above 0");
  for (int m : s.methtg) value_check_at(m == 1 || m == 2, c.line, "a method of 1 or 2 for each gate");
  finish_gate_directions();
  // Marks the gates as waiting for schedules. read_schedule_card clears the mark, and
  // STRUCT_CARDS_CHECK reports it if it is still set.
  s.tgschedpending = place_at("TIDE_GATE", c.line);
  warn_inert_gates(s.tgschedpending);
}

void read_schedule_card() {
  // The card holds n types, n running totals and then the schedule values, with no count in front:
  // n comes from the TIDE_GATE card before it. For two gates, 1 3 4 6 means types 1 and 3, with
  // schedule values 1 to 4 for gate 1 and 5 to 6 for gate 2.
  STRUCT_DEF& s = g_struct;
  const OneLine c;
  const std::string here = place_at("TIDE_GATE_OPERATION_SCHEDULE", c.line);
  if (s.source[kTideGates].format != kOneLine) {
    if (s.source[kTideGates].format == 0 && s.ntg == 0) return;  // no gates: nothing to schedule
    DIAG_PRINT_ERROR("TIDE_GATE_OPERATION_SCHEDULE belongs to the gates of a TIDE_GATE card", here);
  }
  // The TIDE_GATE card set this mark, so an empty one means that a schedule card has already been
  // read.
  if (s.tgschedpending.empty())
    DIAG_PRINT_ERROR("The tide-gate schedules are given twice", here);
  const int n = s.ntg;
  s.schedtypetg.resize(n, 0);
  {
    ListReader r = c.own();
    read_ints(r, s.schedtypetg, n);
    c.check(r);
  }
  for (int t : s.schedtypetg)
    value_check_at(t >= 1 && t <= 4, c.line,
                   "a schedule type from 1 to 4 for each gate (1 regular, 2 designated, 3 open on "
                   "ebb, 4 uncontrolled)");
  c.pointers(n, s.idschedtg, n);
  const long ns = s.idschedtg(n);
  s.schedtg.resize(ns, 0.0f);
  ListReader r = c.all();
  skip_ints(r, 2L * n);
  read_reals(r, s.schedtg, ns);
  c.check(r);
  s.tgschedpending.clear();
}

void read_weir_card() {
  STRUCT_DEF& s = g_struct;
  const OneLine c;
  const int n = c.count();
  if (n == 0) {
    s.nwr = 0;
    return;
  }
  claim(kWeirs, kOneLine, "WEIR");
  allocate_weirs(n);
  ListReader r = c.cells(n, s.idwr, allocate_weir_cells, s.cellwr, s.distcoefwr);
  for (int k = 1; k <= n; ++k) {
    r.integer(s.orientwr(k));
    r.integer(s.cresttypewr(k));
    r.real(s.coefwr(k, 1));
    r.real(s.coefwr(k, 2));
    r.real(s.elevwr(k));
    r.integer(s.methwr(k));
  }
  c.check(r);
  orientations_in_range(s.orientwr, c.line);
  finish_weir_directions();
  warn_inert_weirs(place_at("WEIR", c.line));
}

void read_culvert_card() {
  STRUCT_DEF& s = g_struct;
  const OneLine c;
  const int n = c.count();
  if (n == 0) {
    s.ncv = 0;
    return;
  }
  claim(kCulverts, kOneLine, "CULVERT");
  allocate_culverts(n);
  ListReader r = c.all();
  skip_ints(r, 1);
  for (int k = 1; k <= n; ++k) {
    r.integer(s.cellcv(k, 1));
    r.integer(s.cellcv(k, 2));
    r.integer(s.typecv(k));
    r.integer(s.flapcv(k));
    // The order of this list is the order of the values on the card; moving an entry would put
    // numbers into the wrong arrays.
    for (float* v : {&s.widthcv(k), &s.hgtcv(k), &s.elevbaycv(k), &s.elevseacv(k), &s.lengthcv(k),
                     &s.entrybaycv(k), &s.exitbaycv(k), &s.entryseacv(k), &s.exitseacv(k),
                     &s.darcycv(k), &s.manncv(k), &s.anglebaycv(k), &s.angleseacv(k)})
      r.real(*v);
  }
  c.check(r);
  for (int k = 1; k <= n; ++k) {
    value_check_at(s.widthcv(k) > 0.0f && s.hgtcv(k) > 0.0f && s.lengthcv(k) > 0.0f, c.line,
                   "a width, height and length above 0 for every culvert");
    culvert_cells_check(s.cellcv(k, 1), s.cellcv(k, 2), c.line);
    s.radcv(k) = 0.5f * s.widthcv(k);
    s.anglebaycv(k) *= kDegToRad;
    s.angleseacv(k) *= kDegToRad;
    s.typenamecv(k) = s.typecv(k) == 1 ? "CIR" : "BOX";
  }
}

void read_rubble_mound_card() {
  STRUCT_DEF& s = g_struct;
  const OneLine c;
  const int n = c.count();
  if (n == 0) {
    s.nrm = 0;
    return;
  }
  claim(kMounds, kOneLine, "RUBBLE_MOUND");
  s.nrm = n;
  c.pointers(n, s.idrm);
  const long nr = s.idrm(n);
  s.cellrm.resize(nr, 0);
  s.diamrm.resize(n, 0.0f);
  s.porrm.resize(n, 0.0f);
  s.methrm.resize(n, 0);
  s.forcharm.resize(n, 0.0f);
  s.forchbrm.resize(n, 0.0f);
  ListReader r = c.all();
  skip_ints(r, n + 1);
  read_ints(r, s.cellrm, nr);
  for (int k = 1; k <= n; ++k) {
    r.real(s.diamrm(k));
    r.real(s.porrm(k));
    r.integer(s.methrm(k));
  }
  c.check(r);
  // The checks come before forchheimer_coefs, which cannot work with a diameter or porosity of 0.
  // With the method between 1 and 3 it returns true, so its result is not looked at.
  for (int k = 1; k <= n; ++k) {
    value_check_at(s.diamrm(k) > 0.0f, c.line, "a rock diameter above 0");
    value_check_at(s.porrm(k) > 0.0f && s.porrm(k) <= 1.0f, c.line,
                   "a porosity above 0 and at most 1");
    value_check_at(s.methrm(k) >= 1 && s.methrm(k) <= 3, c.line,
                   "a Forchheimer coefficient method from 1 to 3");
    forchheimer_coefs(s.methrm(k), s.diamrm(k), s.porrm(k), s.forcharm(k), s.forchbrm(k));
  }
}

void read_rubble_mound_id_card() {
  STRUCT_DEF& s = g_struct;
  const OneLine c;
  // The per-structure claim lets this card stand beside RUBBLE_MOUND_BEGIN blocks, but not beside
  // a RUBBLE_MOUND card that has claimed the mounds.
  claim(kMounds, kPerStructure, "RUBBLE_MOUND_ID_DATASET");
  ListReader r = c.own();
  std::string file, path;
  r.text(file);
  r.text(path);
  c.check(r);
  s.rmidfile = rtrim(file);
  s.rmidpath = rtrim(path);
}

}  // namespace

void STRUCT_CARDS(const std::string& card, bool& found) {
  // The cards in the order they are tested; a block claims its kind before it is read (a
  // one-line card claims it once its count is known to be positive).
  struct Entry {
    const char* name;
    int kind;  // -1: the reader claims
    Format format;
    void (*read)();
  };
  // A new card needs a row here. The null reader marks the rubble-mound block, whose reader has
  // another signature because it may set found to false after an unknown card.
  static const Entry kEntries[] = {
      {"TIDE_GATE", -1, kOneLine, read_tide_gate_card},
      {"TIDE_GATE_OPERATION_SCHEDULE", -1, kOneLine, read_schedule_card},
      {"TIDE_GATE_BEGIN", kTideGates, kKindBlock, TIDE_GATE_BLOCK},
      {"TIDEGATE_STRUCT_BEGIN", kTideGates, kPerStructure, NEW_TG_BLOCK},
      {"WEIR", -1, kOneLine, read_weir_card},
      {"WEIR_BEGIN", kWeirs, kKindBlock, WEIR_BLOCK},
      {"WEIR_STRUCT_BEGIN", kWeirs, kPerStructure, NEW_WEIR_BLOCK},
      {"CULVERT", -1, kOneLine, read_culvert_card},
      {"CULVERT_BEGIN", kCulverts, kKindBlock, CULVERT_BLOCK},
      {"CULVERT_STRUCT_BEGIN", kCulverts, kPerStructure, NEW_CULVERT_BLOCK},
      {"RUBBLE_MOUND", -1, kOneLine, read_rubble_mound_card},
      {"RUBBLE_MOUND_ID_DATASET", -1, kPerStructure, read_rubble_mound_id_card},
      {"RUBBLE_MOUND_BEGIN", kMounds, kPerStructure, nullptr},
  };
  found = true;
  const std::string c = rtrim(card);
  for (const Entry& e : kEntries) {
    // Whole names are compared, so WEIR does not catch WEIR_BEGIN.
    if (c != e.name) continue;
    if (e.kind >= 0) claim(static_cast<Kind>(e.kind), e.format, c);
    if (e.read) e.read();
    else READ_RUBBLE_MOUND(found);
    return;
  }
  found = false;
}

void STRUCT_CARDS_CHECK() {
  // Belongs after the last card, since until then a TIDE_GATE card may still be waiting for its
  // schedule.
  if (!g_struct.tgschedpending.empty())
    DIAG_PRINT_ERROR("A TIDE_GATE card needs a TIDE_GATE_OPERATION_SCHEDULE card after it",
                     g_struct.tgschedpending);
}

}  // namespace tqr
