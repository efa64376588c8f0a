/*
 * Reads and writes fields as plain text, and curves of x, y points. A field reader checks the
 * header against the value count of the layout, gathers the numbers in file order in a temporary
 * array, and only then hands them to dataset_to_cells. A field writer goes the other way: it
 * checks its input, has cells_to_dataset fill the temporary array, formats the whole text in
 * memory and writes it in one go. Problems end the run through the diagnostic calls, so the code
 * after a check relies on it having passed.
 */
#include "io/text_datasets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

namespace fs = std::filesystem;

// Counts values for a scalar field and (x, y) pairs for a vector field, so a full vector line
// holds 50 numbers.
constexpr int kPerLine = 25;

// Datasets on Cartesian and telescoping grids are exchanged with the full grid through
// full2cell; polygonal grids keep theirs on the mesh nodes.
void require_full_grid_map(const std::string& file) {
  if (g_geo.ncellpoly == 0 && g_geo.full2cell.size() < g_geo.ncellsfull)
    DIAG_PRINT_ERROR("Grid has no full-grid cell map for text dataset: ", file);
}

// Opens a text dataset and checks its first line against the grid; `f` is left after line 1.
void open_text_dataset(TextInFile& f, const std::string& file, int ndim, DatasetLayout layout) {
  if (!file_exists(file) || !f.open(file)) DIAG_PRINT_ERROR("Could not open file: ", file);
  TextListReader r(f);
  int count = 0, dims = 0;
  r.integer(count);
  r.integer(dims);
  if (!r.good()) DIAG_PRINT_ERROR("Problem reading header of text dataset: ", file);
  if (dims != ndim) DIAG_PRINT_ERROR("Wrong number of dimensions listed for file: ", file);
  const long want = dataset_value_count(layout);
  if (count != want) {
    const char* each = dataset_on_nodes(layout)  ? "one value per mesh node"
                       : g_geo.ncellpoly > 0     ? "one value per mesh element"
                                                 : "one value per full-grid cell";
    DIAG_PRINT_ERROR("Wrong number of values in text dataset: " + file,
                     "  Line 1 gives " + std::to_string(count) + " values; the grid needs " + std::to_string(want) +
                         " (" + each + ")");
  }
}

// Reads `n` numbers following line 1 into `out`, in free format over any lines.
void read_numbers(TextInFile& f, const std::string& file, long n, Array1<float>& out) {
  out.resize(n, 0.0f);
  TextListReader r(f);
  // A slash ends free-format input early without an error, and the values after it stay at the 0
  // that a newly sized `out` was filled with.
  for (long i = 1; i <= n && !r.slashed(); ++i) {
    if (r.real(out(i)) || r.slashed()) continue;
    // Tells an unreadable number, reported with its line, from a file that ran out, reported with
    // the count reached: if value 8 of 10 is absent, the message says 7 of 10.
    if (r.failed())
      DIAG_PRINT_ERROR("Problem reading data in text dataset: ", file,
                       " " + std::string("  at line") + fmt::list_int(f.line_number()));
    DIAG_PRINT_ERROR("Problem reading data in text dataset: ", file,
                     "  Too few values: " + std::to_string(i - 1) + " of " + std::to_string(n));
  }
}

void check_cells(const Array1<float>& a, const std::string& what) {
  if (a.size() < g_geo.ncells) DIAG_PRINT_ERROR("Too few cell values for text dataset: ", what);
}

// Writers of wet cells only need the wet flags of every active cell.
void check_wet_flags(int mode, const DatasetOutput& out, const std::string& what) {
  // Mode 1 takes every active cell and never needs the flags, so a null `wet` is accepted there.
  if (mode != 1 && (!out.wet || out.wet->size() < g_geo.ncells))
    DIAG_PRINT_ERROR("No wet flags for text dataset: ", what);
}

// Output name and folder of the text-dataset writers.
std::string text_output_name(const std::string& file, const std::string& subdir,
                             const std::string& dsetname) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  // The folder and extension of `file` are dropped: "case/run.dat" with dataset "eta" and
  // subfolder "out" gives "out/run_eta.txt".
  const std::string out = name + "_" + rtrim(dsetname) + ".txt";
  const std::string sub = rtrim(subdir);
  if (sub.empty()) return out;
  std::error_code ec;
  const fs::path p(native_path(sub));
  if (!fs::is_directory(p, ec)) {
    fs::create_directories(p, ec);
    // The outcome is judged by whether the folder now exists, not by the error code, so a folder
    // that something else created in the meantime is accepted.
    if (!fs::is_directory(p, ec)) DIAG_PRINT_ERROR("Failed to create subdirectory- " + sub);
  }
  return sub + "/" + out;
}

void write_text(const std::string& file, const std::string& text) {
  std::ofstream out(native_path(file), std::ios::trunc);
  if (!out) DIAG_PRINT_ERROR("Could not open file: ", file);
  out << text;
  // Closing flushes the buffered text, so a full disk may show up only here; the stream state is
  // therefore tested after the close.
  out.close();
  if (out.fail()) DIAG_PRINT_ERROR("Could not write file: ", file);
}

std::string header(long count, int ndim) {
  return fmt::I0(count) + " " + fmt::I0(ndim) + "     !Number of cells, Number of dimensions\n";
}

}  // namespace

void READSCALTXT(const std::string& file, Array1<float>& values, int& status, DatasetLayout layout) {
  status = 0;
  TextInFile f;
  open_text_dataset(f, file, 1, layout);
  Array1<float> full;
  read_numbers(f, file, dataset_value_count(layout), full);
  f.close();
  // The grid map and the extent of `values` are tested before the conversion, which would skip
  // cells beyond a short array without a message.
  require_full_grid_map(file);
  check_cells(values, file);
  dataset_to_cells(layout, full, values);
}

void READVECTXT(const std::string& file, Array1<float>& x, Array1<float>& y, int& status, DatasetLayout layout) {
  status = 0;
  TextInFile f;
  open_text_dataset(f, file, 2, layout);
  Array1<float> full;
  // Two numbers per value place, x before y, which is the interleaved order that the vector
  // dataset_to_cells expects.
  read_numbers(f, file, 2L * dataset_value_count(layout), full);
  f.close();
  require_full_grid_map(file);
  check_cells(x, file);
  check_cells(y, file);
  dataset_to_cells(layout, full, x, y);
}

void WRITESCALTXT(const DatasetOutput& to, const std::string& file, const std::string& subdir,
                  const std::string& dsetname, const Array1<float>& values, int mode, DatasetLayout layout) {
  const std::string out = text_output_name(file, subdir, dsetname);
  require_full_grid_map(out);
  check_cells(values, out);
  // Must precede cells_to_dataset, which passes the wet flags on without looking at them.
  check_wet_flags(mode, to, out);
  Array1<float> full;
  cells_to_dataset(layout, values, full, mode, to);
  const long n = dataset_value_count(layout);
  std::string text = header(n, 1);
  // 12 characters per value, 10 for the number and 2 blanks, plus the line ends. This only avoids
  // regrowing the string; a wrong estimate would not change the text.
  text.reserve(text.size() + static_cast<size_t>(n) * 12 + static_cast<size_t>(n / kPerLine) + 2);
  for (long j = 1; j <= n; ++j) {
    text += fmt::E(full(j), 10, 3) + "  ";
    // One condition covers both cases, so no blank line follows a full last line: 30 values break
    // after 25 and 30, 50 values after 25 and 50.
    if (j % kPerLine == 0 || j == n) text += '\n';
  }
  write_text(out, text);
}

void WRITEVECTXT(const DatasetOutput& to, const std::string& file, const std::string& subdir,
                 const std::string& dsetname, const Array1<float>& x, const Array1<float>& y, int mode,
                 DatasetLayout layout) {
  const std::string out = text_output_name(file, subdir, dsetname);
  require_full_grid_map(out);
  check_cells(x, out);
  check_cells(y, out);
  check_wet_flags(mode, to, out);
  Array1<float> full;
  cells_to_dataset(layout, x, y, full, mode, to);
  const long n = dataset_value_count(layout);
  std::string text = header(n, 2);
  // 23 characters per pair: two numbers of 10, one blank between them and two after.
  text.reserve(text.size() + static_cast<size_t>(n) * 23 + static_cast<size_t>(n / kPerLine) + 2);
  for (long j = 1; j <= n; ++j) {
    text += fmt::E(full(2 * j - 1), 10, 3) + " " + fmt::E(full(2 * j), 10, 3) + "  ";
    if (j % kPerLine == 0 || j == n) text += '\n';
  }
  write_text(out, text);
}

void READ_XYS(const std::string& file, int& n, Array1<float>& x, Array1<float>& y) {
  if (!file_exists(file)) DIAG_PRINT_ERROR(" Could not find file: " + rtrim(file));
  TextInFile f;
  if (!f.open(file)) DIAG_PRINT_ERROR(" Could not find file: " + rtrim(file));
  {
    TextListReader r(f);
    std::string word;
    int unused = 0;
    r.text(word, 3);
    r.integer(unused);
    r.integer(n);
    if (!r.good())
      DIAG_PRINT_ERROR("Problem reading header of XYS file: ", file,
                       "  Line " + std::to_string(f.line_number()));
  }
  // The points are gathered as they are read: a count the file does not hold ends at the
  // file's end with a read error, never in an allocation of its size.
  const long count = n > 0 ? n : 0;
  // The arrays grow with the points really read, and x and y are sized only after the loop.
  std::vector<float> px, py;
  if (count > 0) {
    TextListReader r(f);
    for (long i = 1; i <= count && !r.slashed(); ++i) {
      float xi = 0.0f, yi = 0.0f;
      r.real(xi);
      // Kept before y is read, because last_null tells only about the latest field. An empty field
      // is no read error in free format and would otherwise pass as a coordinate of 0.
      const bool emptyx = r.last_null();
      r.real(yi);
      const bool empty = emptyx || r.last_null();
      if (!r.good() || empty)
        DIAG_PRINT_ERROR("Problem reading data in XYS file: ", file,
                         "  Point " + std::to_string(i) + " of " + std::to_string(count) +
                             ", line " + std::to_string(f.line_number()) +
                             (empty && r.good() ? ": an empty field (two commas in a row)" : ""));
      px.push_back(xi);
      py.push_back(yi);
    }
  }
  // Points after a slash are taken as 0.
  x.resize(count, 0.0f);
  y.resize(count, 0.0f);
  std::copy(px.begin(), px.end(), x.data());
  std::copy(py.begin(), py.end(), y.data());
}

void WRITE_XYS(int id, const std::string& dir, const std::string& prefix, const std::string& label,
               int n, const Array1<float>& x, Array1<float>& y) {
  const std::string file =
      rtrim(dir) + "/" + rtrim(prefix) + rtrim(label) + fmt::I0(id) + ".xys";
  // With n zero or less the extents do not matter and the file gets its header line only.
  if (n > 0 && (x.size() < n || y.size() < n))
    DIAG_PRINT_ERROR("Too few points for XYS file: ", file);
  std::string text = "XYS 2 " + fmt::I0(n) + " \"\"\n";
  for (long i = 1; i <= n; ++i) {
    // Negative zero compares equal to 0.0f, so the assignment replaces it by positive zero and
    // leaves other values alone. This is why `y` is not const.
    if (y(i) == 0.0f) y(i) = 0.0f;  // no negative zero, in the file or in the caller's curve
    text += ltrim(fmt::F(x(i), 10, 2)) + " " + ltrim(fmt::F(y(i), 10, 2)) + "\n";
  }
  write_text(file, text);
}

}  // namespace tqr
