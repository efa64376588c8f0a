// The wave model's solution file: one time step per final record in each dataset of the group
// "Dataset" of a model-data file (height, period, direction, wave vector, forcing, breaking, and
// in a coupled run the depth, water level and currents the wave model was given).
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "modeldata/voqa_calls.h"
#include "output/output.h"
#include "steering/steer_def.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

struct SolDataset {
  const char* name;
  int ncomp;                 // 1 scalar, 2 vector
  int loci, locj;            // data locations set at creation
  std::vector<float> values; // one step, components of a cell adjacent
};

// Closes what is open and stops the run with `text`.
[[noreturn]] void sol_error(VqId file, VqId group, const std::string& text,
                            const std::string& detail = "") {
  VqStatus st = 0;
  if (group >= 0) VQ_CLOSE_GROUP(group, st);
  if (file >= 0) VQ_CLOSE_FILE(file, st);
  if (detail.empty()) DIAG_PRINT_ERROR(text);
  DIAG_PRINT_ERROR(text, detail);
}


// The datasets of the solution file and their values: the fields of the simulation grid, then
// the results of the oriented grid in the simulation grid's cell order.
std::vector<SolDataset> solution_fields() {
  WAVEMODEL_DEF& w = g_wm;
  const bool coupled = g_run.couplingmode == 3;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  const bool by_col = w.imod == 1 || w.imod == 3;
  const int NI = by_col ? nrow : ncol, NJ = by_col ? ncol : nrow;
  const int N = ncol * nrow;
  const float rad = 0.017453292f;
  const float c = std::cos(w.wmazimuth * rad), s = std::sin(w.wmazimuth * rad);

  std::vector<SolDataset> ds;
  ds.push_back({"Wave", 2, 0, 0, {}});
  if (w.irs > 0) ds.push_back({"RadStress", 2, 0, 0, {}});
  ds.push_back({"Height", 1, 0, 0, {}});
  ds.push_back({"Period", 1, 0, 0, {}});
  ds.push_back({"Direction", 1, 0, 0, {}});
  if (w.ibk > 0) ds.push_back({"Breaking-Dissipation", 1, 0, 0, {}});
  if (coupled && g_steer.zbopt > 0) ds.push_back({"Depth", 1, 0, 0, {}});
  if (coupled) {
    ds.push_back({"Water_Level", 1, 0, 0, {}});
    ds.push_back({"Currents", 2, 0, 4, {}});
  }
  auto find = [&](const char* name) -> std::vector<float>* {
    for (SolDataset& d : ds)
      if (std::string(d.name) == name) return &d.values;
    return nullptr;
  };
  for (SolDataset& d : ds) d.values.assign(static_cast<size_t>(std::max(N, 0)) * d.ncomp, 0.0f);

  // Fields of the simulation grid.
  std::vector<float>*depth = find("Depth"), *level = find("Water_Level"), *cur = find("Currents");
  for (int J = 1; J <= NJ; ++J)
    for (int I = 1; I <= NI; ++I) {
      const size_t k = static_cast<size_t>(J - 1) * NI + (I - 1);
      if (depth) (*depth)[k] = w.wmdep(I, J);
      if (level) (*level)[k] = w.wmeta(I, J);
      if (cur) {
        const float u = w.wmu(I, J), v = w.wmv(I, J);
        (*cur)[2 * k] = u * c - v * s;
        (*cur)[2 * k + 1] = u * s + v * c;
      }
    }

  // Results of the oriented grid, in the simulation grid's cell order.
  float C = c, S = s;
  switch (w.imod) {
    case 1: C = -s; S = c; break;
    case 2: C = -c; S = -s; break;
    case 3: C = s; S = -c; break;
    default: break;
  }
  std::vector<float>*wave = find("Wave"), *rs = find("RadStress"), *hgt = find("Height");
  std::vector<float>*per = find("Period"), *dir = find("Direction"), *brk = find("Breaking-Dissipation");
  for (int j = 1; j <= nrow; ++j)
    for (int i = 1; i <= ncol; ++i) {
      int I = i, J = j;
      switch (w.imod) {
        case 1: I = nrow + 1 - j; J = i; break;
        case 2: I = ncol + 1 - i; J = nrow + 1 - j; break;
        case 3: I = j; J = ncol + 1 - i; break;
        default: break;
      }
      const size_t k = static_cast<size_t>(J - 1) * NI + (I - 1);
      const float H = w.wmhgt(i, j);
      (*hgt)[k] = H;
      (*per)[k] = w.wmper(i, j);
      float D = w.wmdir(i, j) + w.wmazimuth;
      if (D < 0.0f) D += 360.0f;
      (*dir)[k] = D;
      (*wave)[2 * k] = H * std::cos(D * rad);
      (*wave)[2 * k + 1] = H * std::sin(D * rad);
      if (rs) {
        const float fx = w.wmfx(i, j), fy = w.wmfy(i, j);
        (*rs)[2 * k] = fx * C - fy * S;
        (*rs)[2 * k + 1] = fx * S + fy * C;
      }
      if (brk) (*brk)[k] = w.ibk == 1 ? static_cast<float>(w.wmbrkidx(i, j)) : w.wmdiss(i, j);
      if (depth && by_col) (*depth)[k] = w.wmdtot(i, j);
    }
  return ds;
}

// Writes one time step of every dataset to the solution file (made when missing, emptied first
// when only the last step is kept).
void write_solution(const std::vector<SolDataset>& ds) {
  const WAVEMODEL_DEF& w = g_wm;
  const bool coupled = g_run.couplingmode == 3;
  const int N = w.wmnic * w.wmnjc;
  double t = 0.0;
  if (coupled)
    t = static_cast<double>(static_cast<float>(g_steer.steercycle - 1) * g_steer.steerinterval / 3600.0f);
  else
    t = static_cast<double>(static_cast<float>(w.wmidate2));

  const std::string name = rtrim(w.files.voqa);
  VqStatus st = 0;
  VQ_INITIALIZE(st);
  namespace fs = std::filesystem;
  std::error_code ec;
  if (w.itms == 1 && fs::exists(native_path(name), ec)) {
    wave_check_not_input(name);
    if (!fs::remove(native_path(name), ec) || ec) DIAG_PRINT_ERROR("Could not access: " + name);
  }
  VqId file = -1, group = -1;
  VQ_OPEN_FILE(name, false, file, st);
  if (st < 0) {
    file = -1;
    wave_check_not_input(name);
    VQ_CREATE_FILE(name, false, file, st);
    std::cout << " \n";
    if (st < 0) {
      std::cout.flush();
      DIAG_PRINT_ERROR("ERROR CREATING VOQA FILE " + name);
    }
    std::cout << " BINARY FILE CREATED: " << name << '\n';
  }
  VQ_OPEN_GROUP(file, "Dataset", group, st);
  if (st < 0) {
    group = -1;
    VQ_CREATE_GENERIC_GROUP(file, "Dataset", group, st);
    if (st < 0) {
      group = -1;
      sol_error(file, group, "COULD NOT CREATE DATASET - Dataset");
    }
  }
  for (const SolDataset& d : ds) {
    VqId id = -1;
    VQ_OPEN_GROUP(group, d.name, id, st);
    if (st < 0) {
      id = -1;
      if (d.ncomp == 1)
        VQ_CREATE_SCALAR_DATASET(group, d.name, "none", "Hours", 0, id, st);
      else
        VQ_CREATE_VECTOR_DATASET(group, d.name, "none", "Hours", 0, id, st);
      if (st <= 0) sol_error(file, group, std::string("COULD NOT CREATE DATASET - ") + d.name);
      std::cout << " CREATED DATASET - " << d.name << '\n';
      if (d.ncomp == 1)
        VQ_SCALAR_DATA_LOCATION(id, d.loci, st);
      else
        VQ_VECTOR_2D_DATA_LOCS(id, d.loci, d.locj, st);
    }
    if (coupled) VQ_DATASET_REFTIME(id, g_out.reftime, st);
    // A step that fails must not leave the dataset silently one step short.
    if (d.ncomp == 1)
      VQ_WRITE_SCALAR_TIMESTEP(id, t, N, d.values.data(), st);
    else
      VQ_WRITE_VECTOR_TIMESTEP(id, t, N, 2, d.values.data(), st);
    if (st < 0) {
      VqStatus s2 = 0;
      VQ_CLOSE_GROUP(id, s2);
      sol_error(file, group, "Could not write the wave solution file: " + name,
                std::string("  Dataset: ") + d.name);
    }
    VQ_CLOSE_GROUP(id, st);
  }
  std::cout.flush();
  VQ_CLOSE_GROUP(group, st);
  VQ_CLOSE_FILE(file, st);
  if (st < 0) {
    // The library still holds the failed flush: flushing it again at exit could damage the file.
    set_stop_skips_cleanup(true);
    DIAG_PRINT_ERROR("Could not write the wave solution file: " + name, "  The file could not be closed");
  }
}

}  // namespace

void VOQAOUT_INLINE() {
  ++g_wm_calls.voqaout;
  write_solution(solution_fields());
}

}  // namespace tqr
