// Shared set-up of the boundary card tests: a case folder with identity and data files, and
// the card pass of the boundary reader over card text.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bndpath2id.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace bndtest {

struct BndCase : ::testing::Test {
  tqrtest::TempDir dir;
  tqrtest::StopGuard guard;
  std::string folder;  // the card folder with its separator

  void SetUp() override {
    tqr::g_bnd = tqr::BND_DEF{};
    tqr::BND_DEFAULT();
    tqr::g_bndblock = tqr::BNDBLOCK_DEF{};
    folder = dir.str() + "/";
    tqr::g_run.flowpath = folder;
    tqr::g_run.mpfile = folder + "case_mp.h5";
    tqr::g_run.dsetlist.clear();
    tqr::g_geo.gridangle = 0.0f;
    tqr::g_time.startjul = 0.0f;
    for (const char* f :
         {"bay.bid", "bay.h5", "wse.h5", "vel.h5", "flux.h5", "parent_grid.h5", "parent.tqcards"})
      dir.write(f, "");
  }

  // Offers every line of `text` to BND_CARDS as the card pass does; returns the names it did
  // not take.
  static std::vector<std::string> cards(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return tqrtest::offer_cards(lines, [](const std::string& c) {
      bool found = false;
      tqr::BND_CARDS(c, found);
      return found;
    });
  }
  // The console text of a card pass that must go through.
  static std::string cards_output(const std::string& text) {
    std::vector<std::string> unknown;
    std::string out = tqrtest::capture_stdout([&] { unknown = cards(text); });
    EXPECT_TRUE(unknown.empty()) << text;
    return out;
  }
  // The console text of a card pass that must stop.
  static std::string stop(const std::string& text) {
    return tqrtest::stop_text([&] { cards(text); });
  }
};

// A boundary block on string 12 of bay.bid around `body`.
inline std::string block(const std::string& body, const std::string& bid = "bay.bid 12") {
  return "BOUNDARY_BEGIN\n  CELLSTRING " + bid + "\n" + body + "BOUNDARY_END\n";
}

// Code of the one kind that holds records (0 when none does, -1 when several do).
inline int created_code() {
  const tqr::BND_DEF& b = tqr::g_bnd;
  const int counts[] = {b.nqstr,  b.nthstr, b.nhstr,   b.nmhstr,  b.nmhvstr,
                        b.ncsstr, b.nnhstr, b.nnhvstr, b.nnthstr, b.nnthvstr};
  int code = 0;
  for (int k = 0; k < 10; ++k)
    if (counts[k] > 0) code = code == 0 ? k + 1 : -1;
  return code;
}

}  // namespace bndtest
