// The solver-failure dump: everything the implicit solver knows about one cell, to the console
// and the diagnostic file.
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

namespace tqr {

namespace {

// A field that this run has not allocated (a module not in use, or not built yet) is shown as
// "n/a" instead of being read out of bounds.
const std::string& not_available() {
  static const std::string s = fmt::A("n/a", 15);
  return s;
}

std::string val(const Array1<float>& a, long i) {
  return i >= a.lbound() && i <= a.ubound() ? fmt::list_real(a(i)) : not_available();
}
std::string val(const Array2<float>& a, long i, long j) {
  return i >= a.lbound(1) && i <= a.ubound(1) && j >= a.lbound(2) && j <= a.ubound(2)
             ? fmt::list_real(a(i, j))
             : not_available();
}
std::string ival(const Array1<int>& a, long i) {
  return i >= a.lbound() && i <= a.ubound() ? fmt::list_int(a(i)) : not_available();
}

// One block of free-format lines: each begins with one blank.
struct Block {
  std::vector<std::string> lines;
  void add(const std::string& text) { lines.push_back(" " + text); }
  // A label line and the line of its values.
  void pair(const std::string& label, const std::string& values) {
    add(label);
    add(values);
  }
};

const char* equation_header(int code) {
  switch (code) {
    case 1: return "ERROR in solving the pressure equation";
    case 2: return "ERROR in solving the U-momentum equation";
    case 3: return "ERROR in solving the V-momentum equation";
    case 4: return "ERROR in solving the sediment transport equation";
    case 5: return "ERROR in solving the salinity transport equation";
    case 6: return "ERROR in solving the temperature transfer equation";
    default: return nullptr;
  }
}

Block header_block(int i, int code) {
  const GEO_DEF& g = g_geo;
  Block b;
  b.lines.emplace_back();
  if (const char* h = equation_header(code)) b.add(h);
  b.add("Flow Iteration:" + fmt::list_int(g_flow.iter));
  const bool filenumbers = g.cell2full.allocated() && i >= 1 && i <= g.cell2full.ubound();
  b.add("Cell ID:" + fmt::list_int(filenumbers ? g.cell2full(i) : i));
  if (g.igridtype == 0) {
    b.add("Global Coordinates: " + val(g.lon, i) + val(g.lat, i));
    b.add(" i: " + ival(g.icol, i) + ", j: " + ival(g.jrow, i));
  } else {
    b.add("Global Coordinates: " + val(g.x, i) + val(g.y, i));
  }
  return b;
}

Block flow_block(int i) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int nf = i >= g.ncface.lbound() && i <= g.ncface.ubound() ? g.ncface(i) : 0;
  std::vector<int> nbr;
  for (int k = 1; k <= nf; ++k) {
    const bool have = k <= g.cell2cell.ubound(1) && i <= g.cell2cell.ubound(2);
    nbr.push_back(have ? g.cell2cell(k, i) : 0);
  }
  auto over_nbr = [&](auto&& item) {
    std::string s;
    for (int c : nbr) s += item(c);
    return s;
  };
  auto over_faces = [&](const Array2<float>& a) {
    std::string s;
    for (int k = 1; k <= nf; ++k) s += val(a, k, i);
    return s;
  };
  const bool havep = i >= f.p.lbound() && i <= f.p.ubound();
  const std::string level = havep ? fmt::list_real(f.p(i) * f.gravinv) : not_available();

  Block b;
  b.pair("iwet(i),iwet1(i)", ival(f.iwet, i) + ival(f.iwet1, i));
  b.pair("u(i),v(i),uv(i),u1(i),v1(i)",
         val(f.u, i) + val(f.v, i) + val(f.uv, i) + val(f.u1, i) + val(f.v1, i));
  b.pair("zb(i),p(i)*gravinv,pp(i),h(i),h1(i)",
         val(g.zb, i) + level + val(f.pp, i) + val(f.h, i) + val(f.h1, i));
  b.pair("cell2cell(1:ncface(i),i)", over_nbr([](int c) { return fmt::list_int(c); }));
  b.pair("iwet(cell2cell(1:ncface(i),i))", over_nbr([&](int c) { return ival(f.iwet, c); }));
  b.pair("pp(cell2cell(1:ncface(i),i)", over_nbr([&](int c) { return val(f.pp, c); }));
  b.pair("h(cell2cell(1:ncface(i),i)", over_nbr([&](int c) { return val(f.h, c); }));
  b.pair("p(cell2cell(1:ncface(i),i)", over_nbr([&](int c) { return val(f.p, c); }));
  b.pair("(flux(k,i),k=1,ncface(i))", over_faces(f.flux));
  b.pair("(acoef(k,i),k=1,ncface(i))", over_faces(f.acoef));
  b.pair("(hk(k,i),k=1,ncface(i))", over_faces(f.hk));
  b.pair("(dsxy(k,i),k=1,ncface(i))", over_faces(g.dsxy));
  b.pair("(visk(k,i),k=1,ncface(i))", over_faces(f.visk));
  b.pair("su(i),sp(i)", val(f.su, i) + val(f.sp, i));
  b.pair("cfrict(i)", val(g_fric.cfrict, i));
  b.pair("vis(i),uelwc(i)", val(f.vis, i) + val(g_fric.uelwc, i));
  b.pair("dpx(i),dpy(i)", val(f.dpx, i) + val(f.dpy, i));
  b.pair("dppx(i),dppy(i)", val(f.dppx, i) + val(f.dppy, i));
  b.pair("dux(i),duy(i),dvx(i),dvy(i)", val(f.dux, i) + val(f.duy, i) + val(f.dvx, i) + val(f.dvy, i));
  return b;
}

// Bed-layer fraction pbk(i, ks, layer).
std::string pbk_val(int i, int ks, int layer) {
  const SED_DEF& s = g_sed;
  if (layer < s.pbk.lbound() || layer > s.pbk.ubound()) return not_available();
  return val(s.pbk(layer), i, ks);
}

Block sediment_block(int i) {
  const SED_DEF& s = g_sed;
  Block b;
  b.add("Sediment Iteration:" + fmt::list_int(g_flow.iter));
  if (s.singlesize) {
    b.pair("alphat(i),dzb(i)", val(s.alphat, i) + val(s.dzb, i));
    b.pair("wsfall(1),varsigma(i,1),Sb(i,1)", val(s.wsfall, 1) + val(s.varsigma, i, 1) + val(s.Sb, i, 1));
    b.pair("btk(i,1),btk1(i,1)", val(s.btk, i, 1) + val(s.btk1, i, 1));
    b.pair("CtstarP(i,1),Ctkstar(i,1)", val(s.CtstarP, i, 1) + val(s.Ctkstar, i, 1));
    b.pair("Ctk(i,1),Ctk1(i,1)", val(s.Ctk, i, 1) + val(s.Ctk1, i, 1));
    return b;
  }
  auto classes = [&](auto&& item) {
    std::string t;
    for (int ks = 1; ks <= s.nsed; ++ks) t += item(ks);
    return t;
  };
  auto per_class = [&](const Array2<float>& a) { return classes([&](int ks) { return val(a, i, ks); }); };
  b.pair("alphat(i)", val(s.alphat, i));
  b.pair("(wsfall(ks),ks=1,nsed)", classes([&](int ks) { return val(s.wsfall, ks); }));
  b.pair("(Sb(i,ks),ks=1,nsed)", per_class(s.Sb));
  b.pair("(varsigma(i,ks),ks=1,nsed)", per_class(s.varsigma));
  b.pair("(CtstarP(i,ks),ks=1,nsed)", per_class(s.CtstarP));
  b.pair("(btk(i,ks),ks=1,nsed)", per_class(s.btk));
  b.pair("(btk1(i,ks),ks=1,nsed)", per_class(s.btk1));
  b.pair("(Ctk(i,ks),ks=1,nsed)", per_class(s.Ctk));
  b.pair("(Ctk1(i,ks),ks=1,nsed)", per_class(s.Ctk1));
  b.pair("dzb(i)", val(s.dzb, i));
  b.pair("(dzbk(i,ks),ks=1,nsed)", per_class(s.dzbk));
  b.pair("(pbk(i,ks,1),ks=1,nsed)", classes([&](int ks) { return pbk_val(i, ks, 1); }));
  b.pair("(pbk(i,ks,2),ks=1,nsed)", classes([&](int ks) { return pbk_val(i, ks, 2); }));
  b.pair("(pbk1(i,ks),ks=1,nsed)", per_class(s.pbk1));
  b.pair("db(i,1),db1(i,1)", val(s.db, i, 1) + val(s.db1, i, 1));
  b.pair("db(i,2),db1(i,2)", val(s.db, i, 2) + val(s.db1, i, 2));
  b.pair("(rsk(i,ks),ks=1,nsed)", per_class(s.rsk));
  return b;
}

Block wave_block(int i) {
  const WAVE_DEF& w = g_wave;
  Block b;
  b.pair("Whgt(i),Wper(i),Wlen(i)", val(w.Whgt, i) + val(w.Wper, i) + val(w.Wlen, i));
  b.pair("wavestrx(i),wavestry(i)", val(w.wavestrx, i) + val(w.wavestry, i));
  b.pair("wunitx(i),wunity(i)", val(w.wunitx, i) + val(w.wunity, i));
  b.pair("Worb(i),Worbrep(i)", val(w.Worb, i) + val(w.Worbrep, i));
  b.pair("us(i),vs(i)", val(g_flow.us, i) + val(g_flow.vs, i));
  return b;
}

// Dumps from several threads (the sediment step calls from a parallel loop) do not interleave.
std::mutex& dump_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

void DIAG_PRINT_VAR(int i, int code) {
  std::vector<Block> blocks;
  blocks.push_back(header_block(i, code));
  blocks.push_back(flow_block(i));
  if (code == 4) blocks.push_back(sediment_block(i));
  if (g_run.couplingmode > 2) blocks.push_back(wave_block(i));

  std::lock_guard<std::mutex> lock(dump_mutex());
  DiagFile& file = diag_file();
  const bool opened = !file.is_open();
  if (opened && !file.open_append()) {
    std::cout << " Could not open the diagnostic file: " << g_diag.dgfile << std::endl;
    stop_program(1);
  }
  for (const Block& b : blocks) {
    for (const auto& l : b.lines) std::cout << l << '\n';
    std::cout.flush();
    for (const auto& l : b.lines) file.write_line(l);
  }
  if (opened) file.close();
}

}  // namespace tqr
