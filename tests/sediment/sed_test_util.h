// Sediment card tests: a settings dump, and a fixture that offers card lines to the card chain.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit_sed.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

namespace sedtest {

// Depths of a channel of nx by 3 cells of dx metres whose bed falls by `slope` towards the east
// edge, where the depth is h0 (rows from the south, cells from the west).
inline std::vector<float> sloping_channel_depths(int nx, float dx, float h0, float slope) {
  std::vector<float> d;
  const float L = nx * dx;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < nx; ++i) d.push_back(h0 - slope * (L - (i + 0.5f) * dx));
  return d;
}

// The records a sediment step test changes besides the flow's, put back when the test ends.
struct SavedRecords {
  tqr::SED_DEF sed = tqr::g_sed;
  tqr::GEO_DEF geo = tqr::g_geo;
  tqr::FRIC_DEF fric = tqr::g_fric;
  tqr::WAVE_DEF wave = tqr::g_wave;
  tqr::RUN_DEF run = tqr::g_run;
  tqr::BND_DEF bnd = tqr::g_bnd;
  tqr::OUT_DEF out = tqr::g_out;
  ~SavedRecords() {
    tqr::g_sed = sed;
    tqr::g_geo = geo;
    tqr::g_fric = fric;
    tqr::g_wave = wave;
    tqr::g_run = run;
    tqr::g_bnd = bnd;
    tqr::g_out = out;
  }
};

using Dump = std::map<std::string, std::string>;

inline std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.7g", v);
  return b;
}
inline std::string num(int v) { return std::to_string(v); }
inline std::string num(bool v) { return v ? "on" : "off"; }

inline Dump fields(const tqr::SEDCLASS& c) {
  return {{"name", c.name},
          {"idiaminput", num(c.idiaminput)},
          {"diamchar", num(c.diamchar)},
          {"diamlower", num(c.diamlower)},
          {"diamupper", num(c.diamupper)},
          {"ifallvel", num(c.ifallvel)},
          {"fallvel", num(c.fallvel)},
          {"icritshear", num(c.icritshear)},
          {"shieldscrit", num(c.shieldscrit)},
          {"taucrit", num(c.taucrit)},
          {"coreyshape", num(c.coreyshape)}};
}

inline Dump fields(const tqr::BED_LAYER& b) {
  Dump d = {{"ithickinput", num(b.ithickinput)}, {"thickconst", num(b.thickconst)},
            {"thickfile", b.thickfile},          {"thickpath", b.thickpath},
            {"specified", num(b.specified)},     {"icompinput", num(b.icompinput)},
            {"sigma", num(b.sigma)},             {"fracfile", b.fracfile},
            {"fracpath", b.fracpath}};
  for (long k = 1; k <= b.fractions.size(); ++k) d["fractions(" + num(int(k)) + ")"] = num(b.fractions(k));
  for (int k = 1; k <= 13; ++k) {
    const tqr::PER_DSET& e = b.perdset[size_t(k)];
    const std::string q = "perdset(" + num(k) + ").";
    d[q + "file"] = e.file;
    d[q + "path"] = e.path;
    d[q + "given"] = num(e.given);
  }
  return d;
}

// Every setting of the sediment module (and those of other modules that its cards write) as
// name -> value text; records appear as sedclass(k).field and bedlay(l).field.
inline Dump dump() {
  const tqr::SED_DEF& s = tqr::g_sed;
  Dump d;
#define SED_DUMP(f) d[#f] = num(s.f)
  SED_DUMP(sedtrans); SED_DUMP(sedmodel); SED_DUMP(icapac); SED_DUMP(scalebed); SED_DUMP(scalesus);
  SED_DUMP(cmax); SED_DUMP(awatanabe); SED_DUMP(effb); SED_DUMP(blp); SED_DUMP(slp);
  SED_DUMP(nsed); SED_DUMP(singlesize); SED_DUMP(diamconst); SED_DUMP(constgrain);
  SED_DUMP(transgrain); SED_DUMP(d50grain); SED_DUMP(vard50); SED_DUMP(rhosed); SED_DUMP(poros);
  SED_DUMP(sedcorey); SED_DUMP(concprofile); SED_DUMP(btkprofile); SED_DUMP(btkconst);
  SED_DUMP(schmidt); SED_DUMP(constmix); SED_DUMP(sedmixconst); SED_DUMP(bldisp);
  SED_DUMP(morfac); SED_DUMP(morfac0); SED_DUMP(morfacramp); SED_DUMP(tmorfacramp);
  SED_DUMP(morfacrampinfo); SED_DUMP(calcmorph); SED_DUMP(tmorphstart); SED_DUMP(dzbmax);
  SED_DUMP(calcbedcomp); SED_DUMP(tbedcompstart); SED_DUMP(ihidexp); SED_DUMP(hidexpcoef);
  SED_DUMP(hidexpmin); SED_DUMP(hidexpmax); SED_DUMP(bedslope); SED_DUMP(slopecoef);
  SED_DUMP(ibedslope); SED_DUMP(slopecoefbed); SED_DUMP(slopecoefsus); SED_DUMP(avalanche);
  SED_DUMP(reposeangle); SED_DUMP(avalmaxiter); SED_DUMP(avalrelax); SED_DUMP(iadapttot);
  SED_DUMP(lentot); SED_DUMP(lenerostot); SED_DUMP(lendepotot); SED_DUMP(ttot);
  SED_DUMP(iadaptsus); SED_DUMP(lensus); SED_DUMP(lenerossus); SED_DUMP(lendeposus);
  SED_DUMP(tsus); SED_DUMP(alphasus); SED_DUMP(iadaptbed); SED_DUMP(lenbed); SED_DUMP(lenerosbed);
  SED_DUMP(lendepobed); SED_DUMP(tbed); SED_DUMP(depthfacbed); SED_DUMP(iadaptdiam);
  SED_DUMP(nlay); SED_DUMP(nlayspec); SED_DUMP(dmconston); SED_DUMP(dmconst); SED_DUMP(dmmin);
  SED_DUMP(dbmin); SED_DUMP(dbmax); SED_DUMP(hardbottom); SED_DUMP(nhardbottom);
  SED_DUMP(iinflowbc); SED_DUMP(qtinflow); SED_DUMP(inflowfac); SED_DUMP(nsedflux);
  SED_DUMP(nsedsrc); SED_DUMP(nsedbnd); SED_DUMP(wavesedtrans); SED_DUMP(scaleonshore);
  SED_DUMP(scaleoffshore); SED_DUMP(scaleasym); SED_DUMP(scaleroller); SED_DUMP(scaleundertow);
  SED_DUMP(maxitersed); SED_DUMP(maxiterbed); SED_DUMP(sedcoupling); SED_DUMP(tolconc);
  SED_DUMP(tolcomp); SED_DUMP(sedbalance); SED_DUMP(nperdset); SED_DUMP(dryerosfrac);
  SED_DUMP(dryslopemin); SED_DUMP(dryslopemax); SED_DUMP(seddryon); SED_DUMP(cohesive);
  SED_DUMP(consolidation);
#undef SED_DUMP
  d["morfacfile"] = s.morfacfile;
  d["hbfile"] = s.hbfile;
  d["hbpath"] = s.hbpath;
  d["adaptlenfile"] = s.adaptlenfile;
  d["adaptlenpath"] = s.adaptlenpath;
  d["sedfluxname"] = s.sedfluxname;
  d["sedsrcname"] = s.sedsrcname;
  for (size_t k = 0; k < s.sedfluxpath.size(); ++k) d["sedfluxpath(" + num(int(k) + 1) + ")"] = s.sedfluxpath[k];
  for (size_t k = 0; k < s.sedsrcpath.size(); ++k) d["sedsrcpath(" + num(int(k) + 1) + ")"] = s.sedsrcpath[k];
  for (int k = 1; k <= 13; ++k) d["perflag(" + num(k) + ")"] = num(s.perflag[size_t(k)]);
  for (int k = 1; k <= 19; ++k)
    if (s.cohespar[size_t(k)] != 0.0f) d["cohespar(" + num(k) + ")"] = num(s.cohespar[size_t(k)]);
  if (s.consolidation) {
    for (int k = 0; k < 6; ++k) d["consolpar.head(" + num(k + 1) + ")"] = num(s.consolpar.head[size_t(k)]);
    for (long k = 1; k <= s.consolpar.layer.size(); ++k)
      d["consolpar.layer(" + num(int(k)) + ")"] = num(s.consolpar.layer(k));
    d["consolpar.ival"] = num(s.consolpar.ival);
    for (int k = 0; k < 4; ++k) d["consolpar.tail(" + num(k + 1) + ")"] = num(s.consolpar.tail[size_t(k)]);
  }
  // Records: their count, and each field that differs from a new record's.
  auto add = [&d](const std::string& prefix, const Dump& fields, const Dump& defaults) {
    for (const auto& [k, v] : fields) {
      auto it = defaults.find(k);
      if (it == defaults.end() || it->second != v) d[prefix + k] = v;
    }
  };
  d["sedclass.size"] = num(int(s.sedclass.size()));
  for (long k = 1; k <= s.sedclass.size(); ++k)
    add("sedclass(" + num(int(k)) + ").", fields(s.sedclass(k)), fields(tqr::SEDCLASS{}));
  d["bedlay.size"] = num(int(s.bedlay.size()));
  for (long l = 1; l <= s.bedlay.size(); ++l)
    add("bedlay(" + num(int(l)) + ").", fields(s.bedlay(l)), fields(tqr::BED_LAYER{}));
  // Settings of other modules that sediment cards write.
  d["dun2martrans"] = num(tqr::g_run.dun2martrans);
  d["maxitsolv(4)"] = num(tqr::g_flow.maxitsolv(4));
  d["maxitsolv0(4)"] = num(tqr::g_flow.maxitsolv0(4));
  d["isedform"] = num(tqr::g_expsed.isedform);
  d["dtsed"] = num(tqr::g_expsed.dtsed);
  d["dtmorph"] = num(tqr::g_expsed.dtmorph);
  d["awatanabeexp"] = num(tqr::g_expsed.awatanabeexp);
  d["thetacritexp"] = num(tqr::g_expsed.thetacritexp);
  d["avalrateexp"] = num(tqr::g_expsed.avalrateexp);
  return d;
}

// Entries of `after` that differ from `before` or are new, and entries that disappeared ("-").
inline Dump changes(const Dump& before, const Dump& after) {
  Dump c;
  for (const auto& [k, v] : after) {
    auto it = before.find(k);
    if (it == before.end() || it->second != v) c[k] = v;
  }
  for (const auto& [k, v] : before)
    if (!after.count(k)) c[k] = "-";
  return c;
}

// A case folder as the working folder (card file "case.tqcards" there) with the flow, sediment,
// run and explicit settings restored after each test; errors become exceptions.
struct SedCards : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  std::filesystem::path old_cwd = std::filesystem::current_path();
  tqr::SED_DEF saved_sed = tqr::g_sed;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::EXPSED_DEF saved_expsed = tqr::g_expsed;

  void SetUp() override {
    std::filesystem::current_path(dir.path());
    reset();
  }
  void TearDown() override {
    tqr::diag_file().close();
    std::filesystem::current_path(old_cwd);
    tqr::g_sed = saved_sed;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_run = saved_run;
    tqr::g_expsed = saved_expsed;
  }
  // Settings as the defaults stage leaves them.
  static void reset() {
    tqr::FLOW_DEFAULT();
    tqr::g_run = tqr::RUN_DEF{};
    tqr::g_run.flowpath = "";
    tqr::g_expsed = tqr::EXPSED_DEF{};
    tqr::SED_DEFAULT();
  }
  // Offers the lines to the flow and sediment card readers, as the card pass does (the flow
  // reader first); returns the names neither recognised.
  static std::vector<std::string> read(const std::vector<std::string>& lines) {
    return tqrtest::offer_cards(lines, [](const std::string& name) {
      bool found = false;
      tqr::FLOW_CARDS(name, found, true);
      if (!found) tqr::SED_CARDS(name, found);
      return found;
    });
  }
};

// One row of the console's sediment balance tables: storage, net efflux, erosion, deposition,
// balance and % error.
struct BalanceRow {
  double v[7] = {};  // storage, efflux, erosion, deposition, balance, % error, rounding booked to the bed
};
// Every balance row with the given label (" Net           ", " Cumulative    ", ...), in step order.
inline std::vector<BalanceRow> balance_rows(const std::string& out, const std::string& label) {
  std::vector<BalanceRow> r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(label, 0) != 0) continue;
    BalanceRow row;
    std::istringstream f(line.substr(label.size()));
    for (double& x : row.v) f >> x;
    if (f) r.push_back(row);
  }
  return r;
}

}  // namespace sedtest
