// The sediment section of the solver-failure dump: the cell's bed and transport state per class.
#include "sediment/sed_diag.h"

#include <string>

#include "flow/flow.h"
#include "sediment/sediment.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Bed-layer fraction pbk(i, ks, layer).
std::string pbk_val(int i, int ks, int layer) {
  // The fractions are held as one cell-by-class array per layer, so the layer must be checked
  // before s.pbk(layer) is formed. A layer outside the bounds, such as 2 where the bed holds only
  // layer 1, gives the not-available text instead.
  const SED_DEF& s = g_sed;
  if (layer < s.pbk.lbound() || layer > s.pbk.ubound()) return diag_not_available();
  return diag_val(s.pbk(layer), i, ks);
}


}  // namespace

DiagBlock sediment_diag_block(int i) {
  const SED_DEF& s = g_sed;
  DiagBlock b;
  b.add("Sediment Iteration:" + fmt::list_int(g_flow.iter));
  // With a single size, class 1 stands for the whole load, so the block ends early, without
  // fractions, layer thicknesses or rsk.
  if (s.singlesize) {
    b.pair("alphat(i),dzb(i)", diag_val(s.alphat, i) + diag_val(s.dzb, i));
    b.pair("wsfall(1),varsigma(i,1),Sb(i,1)", diag_val(s.wsfall, 1) + diag_val(s.varsigma, i, 1) + diag_val(s.Sb, i, 1));
    b.pair("btk(i,1),btk1(i,1)", diag_val(s.btk, i, 1) + diag_val(s.btk1, i, 1));
    b.pair("CtstarP(i,1),Ctkstar(i,1)", diag_val(s.CtstarP, i, 1) + diag_val(s.Ctkstar, i, 1));
    b.pair("Ctk(i,1),Ctk1(i,1)", diag_val(s.Ctk, i, 1) + diag_val(s.Ctk1, i, 1));
    return b;
  }
  // Joins the texts of classes 1 to nsed in class order and adds no separator, so any spacing must
  // come from the item itself. With nsed = 0 the result is an empty string.
  auto classes = [&](auto&& item) {
    std::string t;
    for (int ks = 1; ks <= s.nsed; ++ks) t += item(ks);
    return t;
  };
  auto per_class = [&](const Array2<float>& a) { return classes([&](int ks) { return diag_val(a, i, ks); }); };
  b.pair("alphat(i)", diag_val(s.alphat, i));
  b.pair("(wsfall(ks),ks=1,nsed)", classes([&](int ks) { return diag_val(s.wsfall, ks); }));
  b.pair("(Sb(i,ks),ks=1,nsed)", per_class(s.Sb));
  b.pair("(varsigma(i,ks),ks=1,nsed)", per_class(s.varsigma));
  b.pair("(CtstarP(i,ks),ks=1,nsed)", per_class(s.CtstarP));
  b.pair("(btk(i,ks),ks=1,nsed)", per_class(s.btk));
  b.pair("(btk1(i,ks),ks=1,nsed)", per_class(s.btk1));
  b.pair("(Ctk(i,ks),ks=1,nsed)", per_class(s.Ctk));
  b.pair("(Ctk1(i,ks),ks=1,nsed)", per_class(s.Ctk1));
  b.pair("dzb(i)", diag_val(s.dzb, i));
  b.pair("(dzbk(i,ks),ks=1,nsed)", per_class(s.dzbk));
  // The layered fractions go through pbk_val for its bounds check, while pbk1 below is a plain
  // cell-by-class array and can use per_class.
  b.pair("(pbk(i,ks,1),ks=1,nsed)", classes([&](int ks) { return pbk_val(i, ks, 1); }));
  b.pair("(pbk(i,ks,2),ks=1,nsed)", classes([&](int ks) { return pbk_val(i, ks, 2); }));
  b.pair("(pbk1(i,ks),ks=1,nsed)", per_class(s.pbk1));
  // The second index here is the bed layer, not the class.
  b.pair("db(i,1),db1(i,1)", diag_val(s.db, i, 1) + diag_val(s.db1, i, 1));
  b.pair("db(i,2),db1(i,2)", diag_val(s.db, i, 2) + diag_val(s.db1, i, 2));
  b.pair("(rsk(i,ks),ks=1,nsed)", per_class(s.rsk));
  return b;
}

}  // namespace tqr
