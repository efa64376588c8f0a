// Tools menu entries 4 and 5: datasets of several VOQA files merged into one file, and one
// cell's values of several datasets extracted to a text file.
#include <cmath>
#include <fstream>
#include <vector>

#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "io/tools.h"
#include "io/tools_common.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

using namespace tools;

namespace {

// Scalar and vector dataset paths of an open file, from the file itself or, when it holds none
// there, from its group "Datasets".
struct DatasetPaths {
  std::vector<std::string> scalars, vectors;
};

bool collect_paths(VqId start, DatasetPaths& out) {
  VqStatus st = 0;
  int ns = 0, ls = 0, nv = 0, lv = 0;
  VQ_GET_SCALAR_DATASETS_INFO(start, ns, ls, st);
  if (st < 0) ns = 0;
  VQ_GET_VECTOR_DATASETS_INFO(start, nv, lv, st);
  if (st < 0) nv = 0;
  out = DatasetPaths{};
  if (ns > 0) {
    out.scalars.resize(static_cast<size_t>(ns));
    VQ_GET_SCALAR_DATASET_PATHS(start, ns, ls, out.scalars, st);
    if (st < 0) out.scalars.clear();
  }
  if (nv > 0) {
    out.vectors.resize(static_cast<size_t>(nv));
    VQ_GET_VECTOR_DATASET_PATHS(start, nv, lv, out.vectors, st);
    if (st < 0) out.vectors.clear();
  }
  return !out.scalars.empty() || !out.vectors.empty();
}

// Display name of a path under the standard-name rule: the path cut to the simulation label's
// length plus that of the first standard name it holds (the whole path when it holds none).
std::string standard_display_name(const TOOLS_SESSION& s, const std::string& path) {
  int index = 0;
  FIND_IN_OUTPUT_STRINGS(s, path, index);
  if (index == 0) return path;
  const size_t n = rtrim(s.simlabel).size() + std::string(s.outvarnames[index - 1]).size();
  return path.substr(0, std::min(n, path.size()));
}

// A whole-number answer within [lo, hi], asked again until one is given.
int ask_number(const std::string& question, int lo, int hi) {
  for (;;) {
    prompt(question);
    int v = 0;
    if (answer_int(v) && v >= lo && v <= hi) return v;
    formatted("Please enter a whole number from " + fmt::I0(lo) + " to " + fmt::I0(hi));
  }
}

// Asks for c datasets, one file at a time. False (after the message and a pause) when a file
// holds no dataset: the tool then ends.
bool choose_datasets(TOOLS_SESSION& s, int c, bool extraction, std::vector<Chosen>& chosen) {
  chosen.clear();
  for (int k = 1; k <= c; ++k) {
    Chosen pick;
    DatasetPaths paths;
    plain("");
    for (;;) {
      if (extraction)
        prompt(std::string("Enter the ") + (c >= 2 ? (k == 1 ? "first " : "next ") : "") +
               "filename which holds a dataset to merge: ");
      else
        prompt(std::string("Enter ") + (k == 1 ? "first" : "next") +
               " filename which holds a dataset to merge: ");
      pick.file = answer_file();
      if (!file_exists(pick.file)) {
        formatted("File not found, try again");
        continue;
      }
      VqStatus st = 0;
      VqId fid = -1;
      VQ_OPEN_FILE(pick.file, true, fid, st);
      if (st < 0) {
        formatted("Error opening file, try again");
        continue;
      }
      VqHandle file(fid);
      if (!collect_paths(fid, paths)) {
        VqId gid = -1;
        VQ_OPEN_GROUP(fid, "Datasets", gid, st);
        VqHandle group(gid);
        if (st < 0 || !collect_paths(gid, paths)) {
          DIAG_PRINT_MESSAGE("Error: No datasets found within the selected file. Try again");
          plain("Press the Enter key to continue");
          pause();
          return false;
        }
      }
      break;
    }

    // The simulation label is the first scalar path up to and including its first '/' (the
    // first vector path's in a file without scalars, whose names would be cut short otherwise).
    s.simlabel.clear();
    if (!paths.scalars.empty() || !paths.vectors.empty()) {
      const std::string& first = paths.scalars.empty() ? paths.vectors.front() : paths.scalars.front();
      const size_t slash = first.find('/');
      if (slash != std::string::npos) s.simlabel = first.substr(0, slash + 1);
    }
    plain("");
    plain(" Datasets contained in " + rtrim(pick.file) + ": ");
    std::vector<std::string> names;
    const bool fractions = !paths.scalars.empty() && paths.scalars.front().starts_with("Fraction");
    for (const auto& p : paths.scalars) {
      std::string name;
      if (fractions)
        GET_CORRECT_FRACTION_DSET_NAME(p, name);
      else
        name = standard_display_name(s, p);
      names.push_back(name);
    }
    for (const auto& p : paths.vectors) names.push_back(standard_display_name(s, p));
    for (size_t m = 0; m < names.size(); ++m)
      formatted("  " + fmt::I(static_cast<long long>(m + 1), 2) + " - " + rtrim(names[m]));

    plain("");
    const int total = static_cast<int>(names.size());
    const int number = ask_number("Enter number of the dataset to merge: ", 1, total);
    // The listed name is a display name: cut after a standard name it may be a different or no
    // dataset (Simulation/Pred_Water_Ele), so the dataset read is the one the file listed.
    const size_t m = static_cast<size_t>(number - 1);
    pick.path = m < paths.scalars.size() ? paths.scalars[m] : paths.vectors[m - paths.scalars.size()];
    if (number <= static_cast<int>(paths.scalars.size())) {
      pick.kind = 1;
    } else if (!extraction) {
      pick.kind = 2;
    } else {
      prompt("  Do you want to compute direction from U/V components? Y/n: ");
      const std::string a = answer_item();
      pick.kind = !a.empty() && (a[0] == 'n' || a[0] == 'N') ? 2 : 3;
    }
    chosen.push_back(pick);
  }
  return true;
}

void saved(const std::string& name) {
  plain("Saved file: " + rtrim(name));
  plain("");
  plain("Press the Enter key to continue");
  pause();
}

// Reads the grid named by the card file: its GRID_FILE, BATHYMETRY_DATASET and GRID_CELL_TYPES
// cards, in this order. False (with a message) when one of them is missing.
bool read_grid_from_cards(const std::string& cardfile, float kwbversion) {
  GEO_DEFAULT();  // the three cards below set the paths it keeps
  g_run.telfile.clear();
  g_run.gridfile.clear();
  g_run.flowpath = FILEPATH(cardfile);  // a grid file named without a folder lies beside the cards
  CardFile& cf = card_unit(77);
  if (!cf.open(cardfile)) {
    formatted("Error opening file: " + cardfile);
    return false;
  }
  for (const char* wanted : {"GRID_FILE", "BATHYMETRY_DATASET", "GRID_CELL_TYPES"}) {
    std::string card;
    bool found = false;
    while (cf.read_card_name(card)) {
      if (rtrim(card) == wanted) {
        GEO_CARDS(card, found, false, kwbversion);
        break;
      }
    }
    if (!found) {
      DIAG_PRINT_MESSAGE("Card " + std::string(wanted) + " not found in " + cardfile,
                         "The cards GRID_FILE, BATHYMETRY_DATASET and GRID_CELL_TYPES are read in this order");
      cf.close();
      return false;
    }
  }
  cf.close();
  if (lower(rtrim(FILEEXT(g_run.gridfile))) == "cart")
    READ_GRID_CART(kwbversion);
  else
    READ_GRID_VOQA();
  return true;
}

// An output name that leads to one of the inputs (after folders, "." and ".." and separators are
// resolved) is refused before anything is deleted or written: the tool ends with a message and
// the input stays as it was. True when the name was refused.
bool refuse_input_name(const std::string& name, const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs) {
    if (!same_file_name(name, in)) continue;
    formatted("Output file is one of the input files: " + rtrim(name));
    formatted("  Input file: " + rtrim(in));
    formatted("  Nothing was written; choose another name for the output");
    press_enter();
    return true;
  }
  return false;
}

std::string header_line(int k, int steps, const Chosen& d) {
  std::string s = fmt::I0(k) + "  " + fmt::I0(steps) + "  ";
  if (d.kind == 2) s += "U and V   ";
  if (d.kind == 3) s += "U, V, and Dir   ";
  return s + rtrim(d.path);
}

}  // namespace

void FIND_IN_OUTPUT_STRINGS(const TOOLS_SESSION& s, const std::string& text, int& index) {
  index = 0;
  for (int m = 0; m < s.noutvarnames; ++m) {
    if (text.find(s.outvarnames[m]) != std::string::npos) {
      index = m + 1;
      return;
    }
  }
}

void GET_CORRECT_FRACTION_DSET_NAME(const std::string& text, std::string& name) {
  const size_t u = text.find('_');
  if (u == std::string::npos) {
    name = text;
    return;
  }
  name = "Datasets/" + text.substr(0, u) + rtrim(text.substr(u, 3)) + " ";
  const size_t open = text.find('('), close = text.find(')');
  if (open != std::string::npos && close != std::string::npos && close > open)
    name += text.substr(open, close - open + 1);
}

void MULTIDATASETS_TOONE(TOOLS_SESSION& s) {
  plain("");
  const int c = ask_number("How many solution datasets to merge into one file? ", 1, 9999);
  std::vector<Chosen> chosen;
  if (!choose_datasets(s, c, false, chosen)) return;

  plain("");
  prompt("Enter name of new file to create with merged datasets: ");
  std::string name = answer_file();
  if (rtrim(FILEEXT(name)).empty()) name += ".h5";
  std::vector<std::string> inputs;
  for (const Chosen& d : chosen) inputs.push_back(d.file);
  if (refuse_input_name(name, inputs)) return;
  DELETE_FILE(name);
  VqStatus st = 0;
  VqId fid = -1;
  VQ_CREATE_FILE(name, false, fid, st);
  if (st < 0) {
    formatted("Error creating file: " + name);
    press_enter();
    return;
  }
  VQ_CLOSE_FILE(fid, st);

  std::vector<float> values;
  for (const Chosen& d : chosen) {
    VqId out = -1;
    VQ_OPEN_FILE(name, false, out, st);
    if (st < 0) {
      formatted("Error opening file: " + name);
      break;
    }
    VqHandle target(out);
    SourceDataset src;
    if (!src.open(d, &s.reftime)) continue;
    VqId ds = -1;
    OPEN_CREATE_DATASET(DatasetOutput{nullptr, nullptr, s.compression, s.reftime}, out, d.path, ds, d.kind == 1 ? 1 : 2, "",
                        st, name);
    VqHandle copy(ds);
    plain("");
    formatted(" Copying dataset: " + rtrim(d.path));
    Progress progress(10);
    for (int i = 1; i <= src.steps(); ++i) {
      bool ok = src.read(i, values);
      const double t = src.times[static_cast<size_t>(i - 1)];
      if (ok) {
        if (d.kind == 1)
          VQ_WRITE_SCALAR_TIMESTEP(ds, t, src.nvals, values.data(), st);
        else
          VQ_WRITE_VECTOR_TIMESTEP(ds, t, src.nvals, 2, values.data(), st);
        ok = st >= 0;
      }
      if (!ok) {
        formatted("Error copying time step " + fmt::I0(i) + " of dataset: " + rtrim(d.path));
        break;
      }
      progress.step(i, src.steps());
    }
    copy.reset();
    src.close();
    VQ_CLOSE_FILE(target.release(), st);
    if (st < 0) formatted("Error closing file: " + name);
  }
  saved(name);
}

void EXTRACTMULTIDATASETS_TOTEXT(TOOLS_SESSION& s) {
  std::string cardfile;
  plain("");
  for (;;) {
    prompt("Enter name of parameter file (*.tqcards): ");
    cardfile = answer_file();
    if (file_exists(cardfile)) break;
    DIAG_PRINT_MESSAGE("File not found, try again", " ");
  }
  if (!read_grid_from_cards(cardfile, s.kwbversion)) {
    press_enter();
    return;
  }

  if (g_geo.ncells < 1) {
    formatted("The grid has no active cells");
    press_enter();
    return;
  }
  plain("");
  // The id is the grid file's (a mesh's element id), which is also the place in the file.
  const int cell = ask_number("Enter Cell ID for which to extract data: ", 1, CELL_ID_COUNT(g_geo));
  const int index = cell;
  plain("");
  const int c = ask_number("How many datasets to extract information for? ", 1, 9999);
  std::vector<Chosen> chosen;
  if (!choose_datasets(s, c, true, chosen)) return;

  plain("");
  prompt("Enter name of text file to export information to: ");
  const std::string name = answer_file();
  std::vector<std::string> inputs = {cardfile, g_run.gridfile};
  for (const Chosen& d : chosen) inputs.push_back(d.file);
  if (refuse_input_name(name, inputs)) return;
  DELETE_FILE(name);
  std::ofstream out;
  open_or_stop(out, name, std::ios::trunc);
  out << c << '\n';

  std::vector<float> values;
  for (int k = 1; k <= c; ++k) {
    const Chosen& d = chosen[static_cast<size_t>(k - 1)];
    SourceDataset src;
    if (!src.open(d, nullptr)) {
      out << header_line(k, 0, d) << '\n';
      continue;
    }
    if (index > src.nvals) {
      formatted("Cell " + fmt::I0(cell) + " lies beyond the values of dataset: " + rtrim(d.path));
      out << header_line(k, 0, d) << '\n';
      continue;
    }
    out << header_line(k, src.steps(), d) << '\n';
    plain("");
    formatted("Extracting " + fmt::I0(src.steps()) + " times from dataset: " + rtrim(d.path));
    Progress progress(5);
    for (int i = 1; i <= src.steps(); ++i) {
      if (!src.read(i, values)) {
        formatted("Error reading time step " + fmt::I0(i) + " of dataset: " + rtrim(d.path));
        break;
      }
      std::string line = fmt::F(src.times[static_cast<size_t>(i - 1)], 13, 3);
      if (d.kind == 1) {
        line += "  " + fmt::F(values[static_cast<size_t>(index - 1)], 13, 8);
      } else {
        const float u = values[2 * static_cast<size_t>(index - 1)];
        const float v = values[2 * static_cast<size_t>(index - 1) + 1];
        line += "  " + fmt::F(u, 13, 8) + "  " + fmt::F(v, 13, 8);
        if (d.kind == 3) {
          // Direction from the second component's axis towards the first's, in degrees.
          const float dir = u == 0.0f && v == 0.0f ? 0.0f : std::atan2(u, v) * 57.295776f;
          line += "  " + fmt::F(dir, 13, 8);
        }
      }
      out << line << '\n';
      progress.step(i, src.steps());
    }
    src.close();
  }
  close_or_stop(out, name);
  saved(name);
}

}  // namespace tqr
