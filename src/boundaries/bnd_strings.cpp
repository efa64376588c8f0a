// Boundary-string readers: a string of a boundary identity file (".bid"), a cell string of a
// model-data file (".h5") or a node string of the polygonal mesh, turned into (cell, open face)
// pairs; and the list of all strings with the closed boundary faces built from it.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "modeldata/voqa_calls.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// The card line of the string being read ("  Line N of <card file>: <card line>"), added to the
// messages that stop the reading of a string; empty when unknown.
std::vector<std::string>& string_place() {
  // A function-local static is built at the first call, so the order in which the program's
  // globals start does not matter. READ_BNDSTR fills it and empties it on return; a reader called
  // directly finds it empty and its messages carry no card lines.
  static std::vector<std::string> p;
  return p;
}
// The card lines of each string of the list of every string (index = list position).
std::vector<std::vector<std::string>>& list_places() {
  // Entry 0 is an empty placeholder, so that the index agrees with the 1-based position in
  // bnd_str. The list is filled in step with bnd_str by BND_STR_LIST and read when two strings
  // claim one face.
  static std::vector<std::vector<std::string>> p;
  return p;
}
// Each argument becomes one line of the message, followed by the card lines held in string_place.
// Callers rely on it not returning: they use file handles, counts and ids after their tests
// without a further branch.
template <class... T>
[[noreturn]] void string_error(const T&... texts) {
  std::vector<std::string> lines{std::string(texts)...};
  lines.insert(lines.end(), string_place().begin(), string_place().end());
  diag_error_lines(lines);
}

}  // namespace

namespace {

// Only blanks are cut, so a trailing tab stays; text of blanks alone gives an empty string.
std::string rtrim(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The cast to unsigned char matters: std::tolower is undefined for the negative values that a
// plain char may hold for non-ASCII letters.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// std::from_chars takes no leading plus sign, hence the skip. The whole token must be used up:
// "12" passes, while "12a", "3.0", an empty token and a number too large for int give false. After
// false v may still have changed ("12a" leaves 12), so callers must test the result.
bool parse_int(const std::string& tok, int& v) {
  const char* b = tok.data();
  const char* e = b + tok.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  return ec == std::errc() && p == e;
}

// Free-format integer reads of a boundary identity file: every read starts on a new line, blank
// lines are skipped, values are separated by blanks, commas or line ends, and the rest of the
// line on which a read ends is ignored.
class BidReader {
 public:
  // The reader keeps a reference to the stream, which has to outlive it. Line numbers in the
  // messages count from here, so the stream must stand at the start of the file.
  BidReader(std::ifstream& in, const std::string& file) : in_(in), file_(file) {}
  // Reads n integers into out (when given), beginning on the next line.
  void read(int n, std::vector<int>* out) {
    // A count of 0 or less uses up no line, so a string with count 0 is followed directly by the
    // next string's count.
    if (n <= 0) return;
    int got = 0;
    while (got < n) {
      std::string line;
      if (!std::getline(in_, line))
        string_error("Unexpected end of Boundary ID File: " + file_,
                         "  Line " + std::to_string(lineno_) + ", " + std::to_string(got) + " of " +
                             std::to_string(n) + " values read",
                         "  Check the input and rerun");
      ++lineno_;
      size_t p = 0;
      // With n = 3 and the lines "4, 7" and "9 12", the values are 4, 7 and 9; the 12 is dropped
      // and the next read begins on the line after it.
      while (got < n) {
        p = line.find_first_not_of(" \t\r,", p);
        if (p == std::string::npos) break;
        size_t q = line.find_first_of(" \t\r,", p);
        if (q == std::string::npos) q = line.size();
        const std::string tok = line.substr(p, q - p);
        int v = 0;
        if (!parse_int(tok, v))
          string_error("Problem reading Boundary ID File: " + file_,
                           "  Line " + std::to_string(lineno_) + ": \"" + tok + "\" is not an integer",
                           "  Check the input and rerun");
        // Without a target the values are still parsed and counted, so a bad token in a skipped
        // string also stops the run.
        if (out) out->push_back(v);
        ++got;
        p = q;
      }
    }
  }
  int read_one() {
    std::vector<int> v;
    read(1, &v);
    return v[0];
  }

 private:
  std::ifstream& in_;
  std::string file_;
  int lineno_ = 0;
};

// Cell strings need the face directions of Cartesian and telescoping grids.
void no_cellstrings_on_polygons() {
  if (!faces_have_directions(g_geo))
    string_error("Cell strings are not available on polygonal grids", "  Give the boundary as a node string");
}

// Lowest-numbered face of cell c whose direction code is d; 0 when none.
int face_of_direction(int c, int d) {
  const GEO_DEF& g = g_geo;
  for (int m = 1; m <= g.ncface(c); ++m)
    if (g.idirface(m, c) == d) return m;
  return 0;
}

}  // namespace

// The file holds the number of strings, then for each string its count and its ids. Strings before
// the wanted one are read through without being kept, since only their counts tell where the next
// begins. The ids come back as written; READ_BNDSTR turns them into the grid's own numbers.
void BND_READ_STR_BID(const std::string& file, int id, int& n, Array1<int>& ids) {
  const std::string f = rtrim(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(f, ec)) string_error("Could not find the Boundary ID file: " + f);
  std::ifstream in(f);
  if (!in) string_error("Could not find the Boundary ID file: " + f);
  BidReader r(in, f);
  const int nstr = r.read_one();
  // Checking the id against the file's count first gives a clear message instead of running into
  // the end of the file.
  if (id > nstr)
    string_error("Boundary ID number is larger than the number of strings in the Boundary ID File: " + f,
                     "  String " + std::to_string(id) + " asked for; the file holds " + std::to_string(nstr));
  if (id < 1)
    string_error("Boundary ID number must be 1 or more: " + std::to_string(id), "  Boundary ID File: " + f);
  for (int s = 1; s <= nstr; ++s) {
    const int count = r.read_one();
    if (s == id) {
      std::vector<int> v;
      // The reservation is capped at 1048576 values, so that an absurd count in a damaged file
      // does not claim memory ahead of the data; a longer string still fits because the vector
      // grows as values arrive.
      v.reserve(static_cast<size_t>(std::min(std::max(count, 0), 1 << 20)));
      r.read(count, &v);
      n = std::max(count, 0);
      ids.resize(n, 0);
      for (int j = 1; j <= n; ++j) ids(j) = v[static_cast<size_t>(j - 1)];
      return;
    }
    r.read(count, nullptr);
  }
  string_error("Could not read Boundary ID File: " + f);
}

// Takes the ids from the integer property "Cells" of the group at `path`. When its size cannot be
// had or is negative, n becomes 0, which READ_BNDSTR turns into a stop. The ids still need mapping
// to active cells.
void READ_CELLSTR_H5(const std::string& file, const std::string& path, int& n, Array1<int>& cells) {
  const std::string f = rtrim(file), p = rtrim(path);
  VqId fid = 0, gid = 0;
  VqStatus st = 0;
  VQ_OPEN_FILE(f, true, fid, st);
  if (st < 0) string_error("Could not open VOQA Boundary ID File: ", f, "  Check the input and rerun");
  VQ_OPEN_GROUP(fid, p, gid, st);
  if (st < 0) {
    // The file is closed before the stop because string_error does not come back; st may be
    // overwritten here since it has already been tested.
    VQ_CLOSE_FILE(fid, st);
    string_error("Incorrect Boundary ID Path", "  File " + f, "  Path " + p, "  Check the input and rerun");
  }
  n = 0;
  VQ_GET_PROPERTY_NUMBER(gid, "Cells", n, st);
  if (st < 0 || n < 0) n = 0;
  cells.resize(n, 0);
  if (n > 0) {
    std::vector<std::int32_t> v(static_cast<size_t>(n), 0);
    VQ_READ_PROPERTY_INT(gid, "Cells", n, v.data(), st);
    for (int j = 1; j <= n; ++j) cells(j) = v[static_cast<size_t>(j - 1)];
  }
  VQ_CLOSE_GROUP(gid, st);
  VQ_CLOSE_FILE(fid, st);
}

// The mesh's node strings are already held in g_bnd, so no file is opened: id is simply the
// position in nodestr, and the caller gets its own copy of the nodes.
void BND_READ_NODESTR_2DM(int id, int& n, Array1<int>& nodes) {
  const BND_DEF& b = g_bnd;
  if (id < 1 || id > b.nnodestr) string_error("Boundary ID does not exist");
  n = b.nodestr(id).nnode;
  nodes.resize(n, 0);
  for (int j = 1; j <= n; ++j) nodes(j) = b.nodestr(id).inode(j);
}

// Works in place: on entry cells holds n active cells in string order, on return n, cells and
// faces hold one entry per open face. The count can grow, as an inner cell with two open sides
// appears twice, so cell-based positions of the input no longer apply afterwards.
void CELLSTR_BND(int& n, Array1<int>& cells, Array1<int>& faces) {
  const GEO_DEF& g = g_geo;
  no_cellstrings_on_polygons();
  // Neighbour numbers above ncells are ghost cells, so such a face has no active cell behind it.
  auto open = [&](int c, int k) { return g.cell2cell(k, c) > g.ncells; };
  // Pairs are collected apart because cells is still being read while they are found.
  std::vector<int> pc, pf;
  auto add = [&](int c, int k) {
    pc.push_back(c);
    pf.push_back(k);
  };
  // An end cell takes the open sides of its inner neighbour, matched by direction code.
  auto end_cell = [&](int c, int inner) {
    // Matching the inner neighbour keeps the string on one side of the grid. For a string along
    // the north edge that ends in a corner, the last cell is also open to the east; its neighbour
    // is open to the north only, so just the north face is added.
    for (int k = 1; k <= g.ncface(inner); ++k)
      if (open(inner, k)) {
        const int m = face_of_direction(c, g.idirface(k, inner));
        if (m == 0)
          string_error(" Problem at boundary cell: " + std::to_string(CELL_ID(g_geo, c)),
                           "  No face of the direction of the string's open side");
        add(c, m);
      }
  };
  if (n == 1) {
    // A single cell takes its own open faces.
    for (int k = 1; k <= g.ncface(cells(1)); ++k)
      if (open(cells(1), k)) add(cells(1), k);
  } else if (n >= 2) {
    // With two cells each one is the other's inner neighbour, and the loop between the two calls
    // does not run.
    end_cell(cells(1), cells(2));
    for (int i = 2; i <= n - 1; ++i)
      for (int k = 1; k <= g.ncface(cells(i)); ++k)
        if (open(cells(i), k)) add(cells(i), k);
    end_cell(cells(n), cells(n - 1));
  }
  if (pc.empty()) string_error("Cellstring has no cells at boundary edge");
  n = static_cast<int>(pc.size());
  cells.resize(n, 0);
  faces.resize(n, 0);
  for (int j = 1; j <= n; ++j) {
    cells(j) = pc[static_cast<size_t>(j - 1)];
    faces(j) = pf[static_cast<size_t>(j - 1)];
  }
}

// A string of nnodes nodes gives nnodes - 1 segments and one (cell, face) pair for each, in string
// order: nodes 11, 12, 13 give the faces 11-12 and 12-13. Only cells around a segment's first node
// are searched, as a face joining both nodes must belong to one of them. Fewer than two nodes give
// n = 0.
void NODESTR_BND(int nnodes, const Array1<int>& nodes, int& n, Array1<int>& cells, Array1<int>& faces,
                 const std::string& where) {
  const GEO_DEF& g = g_geo;
  n = std::max(nnodes - 1, 0);
  cells.resize(n, 0);
  faces.resize(n, 0);
  for (int i = 1; i <= n; ++i) {
    const int a = nodes(i), b = nodes(i + 1);
    bool found = false;
    // The range is tested before the node arrays are indexed; a node outside it leaves found false
    // and so ends in the message below.
    if (a >= 1 && a <= g.nncell.size() && b >= 1 && b <= g.nncell.size()) {
      for (int j = 1; j <= g.nncell(a) && !found; ++j) {
        const int c = g.node2cell(j, a);
        if (c < 1 || c > g.ncells) continue;
        for (int k = 1; k <= g.ncface(c); ++k) {
          const int n1 = g.cell2node(k, c);
          // Face k runs from the cell's node k to node k + 1, and the last face closes the ring:
          // face 4 of a four-sided cell joins nodes 4 and 1.
          const int n2 = g.cell2node(k == g.ncface(c) ? 1 : k + 1, c);
          // Both directions are accepted, so a node string may run either way along the boundary.
          if ((n1 == a && n2 == b) || (n1 == b && n2 == a)) {
            cells(i) = c;
            faces(i) = k;
            found = true;
            break;
          }
        }
      }
    }
    if (!found)
      string_error("No cell face joins the nodes of a node string segment",
                       "  String: " + where, "  Segment " + std::to_string(i) + ": nodes " + std::to_string(NODE_ID(g_geo, a)) +
                                                 " and " + std::to_string(NODE_ID(g_geo, b)),
                       "  Check the input and rerun");
  }
}

// The file's extension picks the reader, strtype (1 cells, 2 nodes) the route after it: cells are
// checked for repeats, mapped to active numbers and expanded to open faces, nodes are matched to
// cell faces. An id of 0 on entry means that the path names the string, and the number found is
// handed back in id. An extension other than the three leaves both counts at 0 and stops at the
// "No cells found" test.
void READ_BNDSTR(const std::string& file, const std::string& path, int strtype, int& id, int& n,
                 Array1<int>& cells, Array1<int>& faces) {
  string_place() = BID_CARD_PLACES(file, path);
  // The destructor empties the place however the function is left, so that later messages do not
  // quote this string's card.
  struct Clear {
    ~Clear() { string_place().clear(); }
  } clear;
  const std::string ext = lower(rtrim(FILEEXT(rtrim(file))));
  const std::string p = rtrim(path);
  // A non-zero id is kept. Otherwise the path's first word, ended by a blank, tab or comma, must
  // be an integer: "  3, inlet" gives 3.
  auto id_from_path = [&] {
    if (id != 0) return;
    const size_t a = p.find_first_not_of(" \t");
    const size_t e = a == std::string::npos ? a : p.find_first_of(" \t,", a);
    const std::string tok = a == std::string::npos ? std::string() : p.substr(a, e == std::string::npos ? e : e - a);
    if (!parse_int(tok, id))
      string_error("Incorrect Boundary ID Path", "  File " + rtrim(file), "  Path " + p,
                       "  Check the input and rerun");
  };
  if (strtype != 1 && strtype != 2) string_error("Invalid boundary string type");
  n = 0;
  Array1<int> nodes;
  int nnodes = 0;
  if (ext == "h5") {
    if (strtype == 2) string_error("Only cellstrings allowed in *.h5 files");
    READ_CELLSTR_H5(file, path, n, cells);
  } else if (ext == "bid") {
    id_from_path();
    if (strtype == 1)
      BND_READ_STR_BID(file, id, n, cells);
    else
      BND_READ_STR_BID(file, id, nnodes, nodes);
    // The file names a mesh's nodes by the mesh file's ids.
    if (strtype == 2 && polygon_grid(g_geo))
      for (int j = 1; j <= nnodes; ++j) {
        // The search returns 0 for an id that is not in the mesh, which would otherwise be used as
        // a node index. From here on nodes holds the grid's own node numbers.
        const int node = NODE_OF_ID(g_geo, nodes(j));
        if (node == 0)
          string_error("Boundary string names node " + std::to_string(nodes(j)) + ", not a node of the mesh",
                       "  Boundary ID file: " + rtrim(file) + ", string " + std::to_string(id));
        nodes(j) = node;
      }
  } else if (ext == "2dm") {
    if (strtype == 1) string_error("Only nodestrings allowed in *.2dm files");
    id_from_path();
    // A plain number names the string whatever its length (the path reader takes numbers of up
    // to three characters only and gives 1 for others).
    const size_t a = p.find_first_not_of(" \t");
    const std::string word = a == std::string::npos ? std::string() : p.substr(a);
    long long number = id;
    // A number too large for long long still counts as plain, since from_chars then passes over
    // all its digits but leaves `number` unchanged; it is set to 0 below to fail the range test. A
    // path such as "12 inlet" is not plain and keeps id. For "1250" with id = 1, the string
    // becomes 1250.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
    const bool whole = !word.empty() && end == word.data() + word.size();
    const bool plain = whole && (ec == std::errc() || ec == std::errc::result_out_of_range);
    if (!plain) number = id;
    else if (ec != std::errc()) number = 0;  // beyond any count
    if (number < 1 || number > g_bnd.nnodestr)
      string_error("Boundary ID does not exist", "  Mesh file: " + rtrim(file),
                       "  Node string: " + (plain ? word : std::to_string(number)),
                       "  The mesh file holds " + std::to_string(g_bnd.nnodestr) +
                           " node strings: the number must be from 1 to " + std::to_string(g_bnd.nnodestr));
    id = static_cast<int>(number);
    BND_READ_NODESTR_2DM(id, nnodes, nodes);
  }
  if ((strtype == 1 && n <= 0) || (strtype == 2 && nnodes <= 0))
    string_error("No cells found for cellstring: " + p, "Please check boundary setup and restart");
  if (strtype == 1) {
    no_cellstrings_on_polygons();
    // A cell listed twice would open its faces twice and take its share of the forcing twice.
    {
      // Sorting by id and then position brings repeats side by side: cells 7, 9, 7 become (7,1),
      // (7,3), (9,2), and positions 1 and 3 are reported. This runs before the mapping so that the
      // message shows the id as the file gives it.
      std::vector<std::pair<int, int>> seen;  // cell id, position in the string
      seen.reserve(static_cast<size_t>(n));
      for (int j = 1; j <= n; ++j) seen.push_back({cells(j), j});
      std::sort(seen.begin(), seen.end());
      for (size_t k = 1; k < seen.size(); ++k)
        if (seen[k].first == seen[k - 1].first)
          string_error("Boundary string lists a cell twice: " + std::to_string(seen[k].first),
                           "  Boundary ID file: " + rtrim(file) + ", string " + std::to_string(id),
                           "  Positions " + std::to_string(seen[k - 1].second) + " and " +
                               std::to_string(seen[k].second) + " of the string");
    }
    // The mapping has to come before CELLSTR_BND, which looks up faces and neighbours by active
    // cell number.
    MAP_CELL_FULL2ACTIVE(n, cells, "  Boundary ID file: " + rtrim(file) + ", string " + std::to_string(id));
    CELLSTR_BND(n, cells, faces);
  } else {
    NODESTR_BND(nnodes, nodes, n, cells, faces, rtrim(file) + " " + p);
  }
}

// The counter is raised first, so it holds the 1-based position just filled; bnd_str must already
// have room for it. The entry gets its own cells and faces, so a later change to the source record
// does not reach the list.
void COPY2BND(int& counter, int idtype, int nbndcells, const Array1<int>& cells, const Array1<int>& faces,
              int idnum) {
  ++counter;
  BND_TYPE& e = g_bnd.bnd_str(counter);
  e.idtype = idtype;
  e.nbndcells = nbndcells;
  e.idnum = idnum;
  e.cells.resize(std::max(nbndcells, 0), 0);
  e.faces.resize(std::max(nbndcells, 0), 0);
  for (int j = 1; j <= nbndcells; ++j) {
    e.cells(j) = cells(j);
    e.faces(j) = faces(j);
  }
}

// Rebuilds the list from the records' counts, so the records must have their cells and faces by
// now. Positions follow the order of the copy calls: with two flux strings and one tidal string,
// positions 1 and 2 are flux and 3 is tidal. A new kind of string needs both a term in the sum and
// a copy call, or COPY2BND would run past the array.
void BND_STR_LIST() {
  BND_DEF& b = g_bnd;
  b.nbndstr = b.nqstr + b.nthstr + b.nhstr + b.nmhstr + b.nmhvstr + b.ncsstr + b.nnhstr + b.nnhvstr +
              b.nnthstr + b.nnthvstr;
  b.bnd_str = Array1<BND_TYPE>(std::max(b.nbndstr, 0));
  int m = 0;
  list_places().assign(1, std::vector<std::string>());
  auto copy = [&](auto& arr, int count, int code) {
    for (int j = 1; j <= count; ++j) {
      COPY2BND(m, code, arr(j).nbndcells, arr(j).cells, arr(j).faces, arr(j).idnum);
      // Pushed once per copied string, which keeps this list's index equal to m.
      list_places().push_back(BID_CARD_PLACES(arr(j).bidfile, arr(j).bidpath));
    }
  };
  copy(b.q_str, b.nqstr, kBndFlux);
  copy(b.th_str, b.nthstr, kBndTidal);
  copy(b.h_str, b.nhstr, kBndSingleWse);
  copy(b.mh_str, b.nmhstr, kBndMultiWse);
  copy(b.mhv_str, b.nmhvstr, kBndMultiWseVel);
  copy(b.cs_str, b.ncsstr, kBndCrossShore);
  copy(b.nh_str, b.nnhstr, kBndNestWse);
  copy(b.nhv_str, b.nnhvstr, kBndNestWseVel);
  copy(b.nth_str, b.nnthstr, kBndTdbWse);
  copy(b.nthv_str, b.nnthvstr, kBndTdbWseVel);
}

// Walks the list of BND_STR_LIST and notes in a face-by-cell table which string last opened a
// face, 0 meaning none. A second string of another kind on the same face stops the run; strings of
// the same kind may share it, and the later one then becomes the owner.
void BND_CHECK_SHARED_FACES() {
  const BND_DEF& b = g_bnd;
  // Strings of two kinds opening the same face of a cell would each impose their own condition on it:
  // refused. Strings may meet at a corner cell through different faces.
  static const char* const kKinds[] = {"flux", "tidal", "water level", "water level dataset",
                                       "water level and velocity dataset", "cross-shore", "nested water level",
                                       "nested water level and velocity", "tidal database",
                                       "tidal database water level and velocity"};
  auto kind = [&](const BND_TYPE& t) {
    // The kind texts are indexed by type code less one, so their order must follow the codes 1 to
    // 10.
    return std::string(t.idtype >= 1 && t.idtype <= 10 ? kKinds[t.idtype - 1] : "boundary") + " string " +
           std::to_string(t.idnum);
  };
  const GEO_DEF& g = g_geo;
  int maxface = 0;
  for (int i = 1; i <= g.ncells; ++i) maxface = std::max(maxface, g.ncface(i));
  Array2<int> owner(std::max(maxface, 1), std::max(g.ncells, 1), 0);
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int c = str.cells(j), k = str.faces(j);
      // Pairs outside the table are passed over here; BND_CLOSED_FACES has its own test for them.
      if (c < 1 || c > g.ncells || k < 1 || k > maxface) continue;
      const int o = owner(k, c);
      if (o != 0 && o != s && b.bnd_str(o).idtype != str.idtype) {
        std::vector<std::string> lines{
            "Two boundary strings share a cell: " + std::to_string(CELL_ID(g_geo, c)),
            "  The " + kind(b.bnd_str(o)) + " and the " + kind(str) + " open the same face",
            "  A cell face takes its boundary condition from one string only"};
        // Both strings' card lines are added, but a line common to both is printed once.
        for (const int t : {o, s})
          if (static_cast<size_t>(t) < list_places().size())
            for (const std::string& p : list_places()[static_cast<size_t>(t)])
              if (std::find(lines.begin(), lines.end(), p) == lines.end()) lines.push_back(p);
        diag_error_lines(lines);
      }
      owner(k, c) = s;
    }
  }
}

// Marks ghost cells: all start as closed (1), those behind a string's faces are set to 0, and what
// remains gives the list of closed faces. It therefore has to run after BND_STR_LIST, and again
// whenever the strings change.
void BND_CLOSED_FACES() {
  const GEO_DEF& g = g_geo;
  BND_DEF& b = g_bnd;
  Array1<int> flag(g.ncellsD, 1);
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int c = str.cells(j), k = str.faces(j);
      // The tests run from left to right, so cell2cell is read only for a valid cell and face; 0
      // stands for a pair outside the grid.
      const int gc = c >= 1 && c <= g.ncells && k >= 1 && k <= g.ncface(c) ? g.cell2cell(k, c) : 0;
      if (gc == 0) DIAG_PRINT_ERROR(" Problem at boundary cell: " + std::to_string(CELL_ID(g_geo, c)));
      flag(gc) = 0;
    }
  }
  auto closed = [&](int i, int k) {
    const int gc = g.cell2cell(k, i);
    return gc > g.ncells && flag(gc) == 1;
  };
  b.nbndcf = 0;
  // The first pass only counts, to size the two arrays; the second uses the same test in the same
  // order, so m ends at nbndcf. A cell with two closed faces is listed twice, once per face.
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (closed(i, k)) ++b.nbndcf;
  b.ibndcell.resize(b.nbndcf, 0);
  b.ibndface.resize(b.nbndcf, 0);
  int m = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (closed(i, k)) {
        ++m;
        b.ibndcell(m) = i;
        b.ibndface(m) = k;
      }
}

}  // namespace tqr
