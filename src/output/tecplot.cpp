#include "output/tecplot.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "interpolation/interpolation.h"
#include "io/ascii_textfile.h"
#include "meteorological/met.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Blocks of values are broken into lines of about this many characters.
constexpr size_t kLineLength = 100;

std::ofstream& his_unit() {
  static std::ofstream out;
  return out;
}

// Name of the history file open on the unit (a later run in the same process may name another).
std::string& his_name() {
  static std::string name;
  return name;
}

// Shortest decimal text that reads back as the same single-precision value.
std::string number(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Appends values as free-form lines: each line begins with one blank, values separated by one.
class BlockWriter {
 public:
  explicit BlockWriter(std::string& out) : out_(out) {}
  void value(const std::string& v) {
    if (len_ > 0 && len_ + 1 + v.size() > kLineLength) end();
    out_ += ' ';
    out_ += v;
    len_ += 1 + v.size();
  }
  void end() {
    if (len_ > 0) out_ += '\n';
    len_ = 0;
  }
 private:
  std::string& out_;
  size_t len_ = 0;
};

void require_extent(long size, long n, const char* variable, const std::string& file) {
  if (size < n)
    DIAG_PRINT_ERROR("Tecplot output: no values of the variable " + std::string(variable),
                     "  File: " + rtrim(file));
}

// One block of n values, the text of value i given by text_of(i); `size` is the extent of the
// field behind it.
template <class F>
void block(std::string& out, long size, const char* variable, long n, const std::string& file, F&& text_of) {
  require_extent(size, n, variable, file);
  BlockWriter w(out);
  for (long i = 1; i <= n; ++i) w.value(text_of(i));
  w.end();
}

void float_block(std::string& out, const Array1<float>& a, const char* variable, long n,
                 const std::string& file) {
  block(out, a.size(), variable, n, file, [&](long i) { return number(a(i)); });
}

// On a mesh: the node values of one variable, as the model-data files take them (the cell values
// weighted by the inverse of the cell areas; with `wet` only the wet cells of the record count and
// a node without one holds -999). Kept between calls so that later writes reuse the storage.
Array1<float>& node_values(const Array1<float>& cells, bool wet) {
  static Array1<float> node, file;
  if (node.size() != g_geo.nnodes) node.resize(g_geo.nnodes, 0.0f);
  if (file.size() != g_geo.nnodes) file.resize(g_geo.nnodes, 0.0f);
  INTERP_SCAL_CELL2NODE(cells, node, wet ? 0 : 1, out_datasets().node_cells);
  NODES_TO_FILE_ORDER(node.data(), file.data());
  return file;
}

// Node coordinates in the mesh file's order, kept between calls like node_values'.
const Array1<float>& file_order(const Array1<float>& nodes, Array1<float>& file) {
  if (file.size() != g_geo.nnodes) file.resize(g_geo.nnodes, 0.0f);
  NODES_TO_FILE_ORDER(nodes.data(), file.data());
  return file;
}

// Text of the last section, kept so that later writes of the run reuse its storage.
std::string& text_buffer() {
  static std::string text;
  return text;
}

// The zone of a mesh: one finite-element zone of the mesh's nodes and elements, values at the
// nodes. A mesh of triangles only is a triangle zone; any quadrilateral makes it a quadrilateral
// zone in which each triangle repeats its last corner.
const std::string& mesh_zone(std::string& s, bool history, const std::string& file, bool sed, bool sal,
                             bool heat, bool waves, bool wind, bool pres) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const long nn = g.nnodes;
  bool quads = false;
  for (int i = 1; i <= g.ncells && !quads; ++i) quads = g.ncface(i) == 4;
  s += " zone";
  if (history) {
    s += " t=\"";
    s += number(g_time.timesec / 3600.0f);
    s += "\",";
  }
  s += " nodes=" + std::to_string(nn) + ", elements=" + std::to_string(g.ncells) +
       ", datapacking=block, zonetype=" + (quads ? "fequadrilateral" : "fetriangle") + '\n';
  auto nodes = [&](const Array1<float>& cells, const char* variable, bool wet) {
    require_extent(cells.size(), g.ncells, variable, file);
    float_block(s, node_values(cells, wet), variable, nn, file);
  };
  static Array1<float> xfile, yfile;
  float_block(s, file_order(g.xnode, xfile), "x", nn, file);
  float_block(s, file_order(g.ynode, yfile), "y", nn, file);
  nodes(f.u, "u", true);
  nodes(f.v, "v", true);
  nodes(f.uv, "uv", true);
  {
    // The wet flag of a node: a wet cell of the record around it.
    require_extent(f.h.size(), g.ncells, "h", file);
    const Array1<float>& h = node_values(f.h, true);
    float_block(s, h, "h", nn, file);
    static Array1<float> wetnode;
    if (wetnode.size() != nn) wetnode.resize(nn, 0.0f);
    for (long k = 1; k <= nn; ++k) wetnode(k) = h(k) == kNodeFill ? 0.0f : 1.0f;
    static Array1<float> zs;
    if (zs.size() != g.ncellsD) zs.resize(g.ncellsD, 0.0f);
    for (long i = 1; i <= g.ncellsD && i <= f.p.size(); ++i) zs(i) = f.p(i) * f.gravinv;
    nodes(zs, "zs", true);
    nodes(g.zb, "zb", false);
    nodes(g_fric.taub, "taub", true);
    nodes(f.vis, "vis", false);
    block(s, nn, "iwet", nn, file, [&](long k) { return wetnode(k) > 0.0f ? std::string("1") : std::string("0"); });
  }
  if (sed) nodes(g_sed.Ct, "sed", true);
  if (sal) nodes(g_sal.sal, "sal", true);
  if (heat) nodes(g_heat.heat, "temperature", true);
  if (waves) {
    const WAVE_DEF& w = g_wave;
    nodes(w.wavestrx, "wavestrx", false);
    nodes(w.wavestry, "wavestry", false);
    nodes(w.Whgt, "waveh", false);
    nodes(w.Wper, "wavet", false);
    nodes(w.Worb, "waveob", false);
    nodes(w.waveangle, history ? "wavangle" : "waveangle", false);
    nodes(w.wavediss, "wavediss", false);
  }
  if (wind) {
    nodes(g_met.tauwindx, "tauwindx", false);
    nodes(g_met.tauwindy, "tauwindy", false);
  }
  if (pres) nodes(g_met.pressatm, "pressatm", false);
  // Connectivity: one line per element in the mesh file's order, its corner nodes in order around it.
  for (int e = 1; e <= g.ncells; ++e) {
    const int i = CELL_OF_ID(g_geo, e);
    const int nc = g.ncface(i);
    for (int k = 1; k <= (quads ? 4 : 3); ++k) {
      s += ' ';
      s += std::to_string(NODE_ID(g_geo, g.cell2node(std::min(k, nc), i)));
    }
    s += '\n';
  }
  return s;
}

// The whole section of one call: header lines, zone lines and data blocks, in the text buffer.
const std::string& section(bool history, const std::string& file) {
  const long n = g_geo.ncellsD;
  const bool sed = g_sed.sedtrans, sal = g_sal.saltrans, heat = g_heat.heattrans;
  const bool waves = g_run.couplingmode == 3;
  const bool wind = g_met.windcurveon || g_met.windfieldon;
  const bool pres = g_met.presfieldon;

  std::string& s = text_buffer();
  s.clear();
  s += " title= \"TQR2D Results\"\n";
  s += " variables = \"x\",\"y\",\"u\",\"v\",\n";
  s += " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n";
  if (sed) s += " ,\"sed\"\n";
  if (sal) s += " ,\"sal\"\n";
  if (heat) s += " ,\"temperature\"\n";
  if (waves) {
    s += " ,\"wavestrx\",\"wavestry\",\"waveh\",\"wavet\",\"waveob\",";
    s += history ? "\"wavangle\"" : "\"waveangle\"";
    s += ",\"wavediss\"\n";
  }
  if (wind) s += " ,\"tauwindx\",\"tauwindy\"\n";
  if (pres) s += " ,\"pressatm\"\n";
  // A mesh is written with its elements (node values and connectivity); a Cartesian or
  // telescoping grid as a list of cell centres.
  if (solutions_on_nodes(g_geo)) return mesh_zone(s, history, file, sed, sal, heat, waves, wind, pres);
  if (history) {
    s += " zone t=\"";
    s += number(g_time.timesec / 3600.0f);
    s += "\",    f=block,\n";
  } else {
    s += " zone f=block,\n";
  }
  s += " i = ";
  s += std::to_string(n);
  s += '\n';

  const FLOW_DEF& f = g_flow;
  float_block(s, g_geo.x, "x", n, file);
  float_block(s, g_geo.y, "y", n, file);
  float_block(s, f.u, "u", n, file);
  float_block(s, f.v, "v", n, file);
  float_block(s, f.uv, "uv", n, file);
  float_block(s, f.h, "h", n, file);
  block(s, f.p.size(), "zs", n, file, [&](long i) { return number(f.p(i) * f.gravinv); });
  float_block(s, g_geo.zb, "zb", n, file);
  float_block(s, g_fric.taub, "taub", n, file);
  float_block(s, f.vis, "vis", n, file);
  block(s, f.iwet.size(), "iwet", n, file, [&](long i) { return std::to_string(f.iwet(i)); });
  if (sed) float_block(s, g_sed.Ct, "sed", n, file);
  if (sal) float_block(s, g_sal.sal, "sal", n, file);
  if (heat) float_block(s, g_heat.heat, "temperature", n, file);
  if (waves) {
    const WAVE_DEF& w = g_wave;
    float_block(s, w.wavestrx, "wavestrx", n, file);
    float_block(s, w.wavestry, "wavestry", n, file);
    float_block(s, w.Whgt, "waveh", n, file);
    float_block(s, w.Wper, "wavet", n, file);
    float_block(s, w.Worb, "waveob", n, file);
    float_block(s, w.waveangle, history ? "wavangle" : "waveangle", n, file);
    float_block(s, w.wavediss, "wavediss", n, file);
  }
  if (wind) {
    float_block(s, g_met.tauwindx, "tauwindx", n, file);
    float_block(s, g_met.tauwindy, "tauwindy", n, file);
  }
  if (pres) float_block(s, g_met.pressatm, "pressatm", n, file);
  return s;
}

}  // namespace

void WRITE_TECPLOT_DAT() {
  const std::string file = rtrim(g_out.tecplotdat);
  const std::string& text = section(false, file);
  std::ofstream out;
  open_or_stop(out, file, std::ios::trunc);
  out << text;
  close_or_stop(out, file);
}

void OPEN_TECPLOT_HIS() {
  std::ofstream& out = his_unit();
  if (out.is_open()) out.close();
  his_name() = rtrim(g_out.tecplothis);
  open_or_stop(out, his_name(), std::ios::trunc);
}

void CLOSE_TECPLOT_HIS() {
  std::ofstream& out = his_unit();
  if (out.is_open()) close_or_stop(out, his_name());
}

void WRITE_TECPLOT_HIS() {
  const std::string file = rtrim(g_out.tecplothis);
  const std::string& text = section(true, file);
  std::ofstream& out = his_unit();
  if (out.is_open() && his_name() != file) CLOSE_TECPLOT_HIS();
  // Opened at the first zone when the run did not open it at step 0 (a hot-started run): the
  // zones continue the history of the earlier run.
  if (!out.is_open()) {
    his_name() = file;
    open_or_stop(out, file, std::ios::app);
  }
  out << text;
  out.flush();
  if (!out) DIAG_PRINT_ERROR("Could not write file: ", file);
}

}  // namespace tqr
