// The flow section of the solver-failure dump: the cell's flow state, its neighbours and faces.
#include "flow/flow_diag.h"

#include <string>
#include <vector>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "utilities/fortfmt.h"

namespace tqr {

// Builds the labelled text rows that describe cell i in a solver-failure dump. The neighbour
// numbers are gathered once, then each row joins formatted values of the cell, its neighbours or
// its faces into one string. It only reads the shared geometry, flow and friction state, so the
// rows show whatever the step had left there.
DiagBlock flow_diag_block(int i) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  // An i outside ncface gives nf = 0, so the neighbour and face rows come out empty while the
  // single-cell rows are still built.
  const int nf = i >= g.ncface.lbound() && i <= g.ncface.ubound() ? g.ncface(i) : 0;
  std::vector<int> nbr;
  for (int k = 1; k <= nf; ++k) {
    // A missing table entry becomes 0 rather than being dropped: with nf = 4 and three table rows,
    // the fourth entry is 0 and still lines up with face 4.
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
    for (int k = 1; k <= nf; ++k) s += diag_val(a, k, i);
    return s;
  };
  // The level is a product formed here from p(i), so the index must be checked before the read.
  const bool havep = i >= f.p.lbound() && i <= f.p.ubound();
  const std::string level = havep ? fmt::list_real(f.p(i) * f.gravinv) : diag_not_available();

  DiagBlock b;
  b.pair("iwet(i),iwet1(i)", diag_ival(f.iwet, i) + diag_ival(f.iwet1, i));
  b.pair("u(i),v(i),uv(i),u1(i),v1(i)",
         diag_val(f.u, i) + diag_val(f.v, i) + diag_val(f.uv, i) + diag_val(f.u1, i) + diag_val(f.v1, i));
  b.pair("zb(i),p(i)*gravinv,pp(i),h(i),h1(i)",
         diag_val(g.zb, i) + level + diag_val(f.pp, i) + diag_val(f.h, i) + diag_val(f.h1, i));
  b.pair("cell2cell(1:ncface(i),i)", over_nbr([](int c) { return fmt::list_int(c); }));
  b.pair("iwet(cell2cell(1:ncface(i),i))", over_nbr([&](int c) { return diag_ival(f.iwet, c); }));
  b.pair("pp(cell2cell(1:ncface(i),i)", over_nbr([&](int c) { return diag_val(f.pp, c); }));
  b.pair("h(cell2cell(1:ncface(i),i)", over_nbr([&](int c) { return diag_val(f.h, c); }));
  b.pair("p(cell2cell(1:ncface(i),i)", over_nbr([&](int c) { return diag_val(f.p, c); }));
  b.pair("(flux(k,i),k=1,ncface(i))", over_faces(f.flux));
  b.pair("(acoef(k,i),k=1,ncface(i))", over_faces(f.acoef));
  b.pair("(hk(k,i),k=1,ncface(i))", over_faces(f.hk));
  b.pair("(dsxy(k,i),k=1,ncface(i))", over_faces(g.dsxy));
  b.pair("(visk(k,i),k=1,ncface(i))", over_faces(f.visk));
  // The u solve and the pressure-correction solve both take su, so its meaning depends on where
  // the step stopped; sp goes with the pressure correction only.
  b.pair("su(i),sp(i)", diag_val(f.su, i) + diag_val(f.sp, i));
  b.pair("cfrict(i)", diag_val(g_fric.cfrict, i));
  b.pair("vis(i),uelwc(i)", diag_val(f.vis, i) + diag_val(g_fric.uelwc, i));
  b.pair("dpx(i),dpy(i)", diag_val(f.dpx, i) + diag_val(f.dpy, i));
  b.pair("dppx(i),dppy(i)", diag_val(f.dppx, i) + diag_val(f.dppy, i));
  b.pair("dux(i),duy(i),dvx(i),dvy(i)", diag_val(f.dux, i) + diag_val(f.duy, i) + diag_val(f.dvx, i) + diag_val(f.dvy, i));
  return b;
}

}  // namespace tqr
