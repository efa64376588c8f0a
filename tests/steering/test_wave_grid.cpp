// The coupling's wave grid (set-up from the wave model's record), the flow-to-wave and
// wave-to-flow interpolation tables with their cache files, and the wave-to-flow appliers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "output/output.h"
#include "../geospatial/tel_test_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"
#include "waves/wavemodel.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A file that is missing or can't be opened gives an empty vector rather than an error, so a lost
// cache shows up later as a failed comparison.
Bytes read_bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Replaces the whole file. The stream is closed on return, so a table routine called next sees all
// the bytes.
void write_bytes(const std::string& file, const Bytes& b) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
std::uint32_t le(const Bytes& b, size_t at) {
  // The top byte is widened to unsigned before the shift, since a byte of 128 or more moved up 24
  // bits would not fit in a signed int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void put_le(Bytes& b, size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}
// Data offset and byte count of every record; fails the test on a broken frame.
struct Rec {
  // at is the offset of the first data byte, past the leading length word; n counts data bytes
  // without the two length words.
  size_t at, n;
};
std::vector<Rec> records(const Bytes& b) {
  std::vector<Rec> r;
  size_t p = 0;
  // Each record is a 4-byte length, the data, and the same length again. A record of one word
  // takes 12 bytes: with p = 0, its data is at 4 and the next record starts at 12.
  while (p + 4 <= b.size()) {
    const size_t n = le(b, p);
    EXPECT_LE(p + 8 + n, b.size());
    // The expectation above only notes the failure and carries on, so this break is what keeps the
    // reads below inside the buffer.
    if (p + 8 + n > b.size()) break;
    EXPECT_EQ(le(b, p + 4 + n), n);
    r.push_back({p + 4, n});
    p += n + 8;
  }
  // Bytes left over after the last full record, such as a cut-off length word, fail here.
  EXPECT_EQ(p, b.size());
  return r;
}

// A snapshot of both interpolation tables. The flow-to-wave pair comes from g_steer and the
// wave-to-flow pair from g_wave, so resetting g_steer alone does not touch the second pair.
struct Tables {
  Array2<int> flidx, wfidx;
  Array2<float> flwgt, wfwgt;
  static Tables now() { return {g_steer.intpflwav, g_wave.intpwavfl, g_steer.coefflwav, g_wave.coefwavfl}; }
};
template <class T>
bool same(const Array2<T>& a, const Array2<T>& b) {
  // The first lower bound matters because the flow-to-wave index table keeps its count in row 0,
  // ahead of the cell ids.
  if (a.lbound(1) != b.lbound(1) || a.extent(1) != b.extent(1) || a.extent(2) != b.extent(2)) return false;
  // Elements are compared by bit pattern, so a weight that differs in its last bit fails, 0.0 and
  // -0.0 differ, and two identical NaNs match. This works for int and float alike as both are 32
  // bits wide.
  for (long k = 0; k < a.size(); ++k)
    if (std::bit_cast<std::uint32_t>(a.data()[k]) != std::bit_cast<std::uint32_t>(b.data()[k])) return false;
  return true;
}
bool same(const Tables& a, const Tables& b) {
  return same(a.flidx, b.flidx) && same(a.flwgt, b.flwgt) && same(a.wfidx, b.wfidx) && same(a.wfwgt, b.wfwgt);
}

// Gives each test its own grids and cache folder on top of the program's global state. The saved
// copies are member initialisers, so they are taken before SetUp changes anything, and TearDown
// puts them back. A test that changes another global must save it here as well.
struct WaveGrid : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  RUN_DEF saved_run = g_run;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  STEER_DEF saved_steer = g_steer;
  SED_DEF saved_sed = g_sed;
  BND_DEF saved_bnd = g_bnd;
  void TearDown() override {
    g_run = saved_run;
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_steer = saved_steer;
    g_sed = saved_sed;
    g_bnd = saved_bnd;
    // The wave model record and the wave fields have no saved copy; they go back to their defaults
    // instead.
    g_wm = WAVEMODEL_DEF{};
    WAVE_DEFAULT();
  }

  // A flow grid of 10 x 8 cells of 10 m, 1 m deep, with an open boundary along its west edge,
  // under a wave grid of 8 x 6 cells of 20 m from (-20, -10) that reaches beyond it.
  void SetUp() override {
    WAVE_DEFAULT();
    g_geo = GEO_DEF{};
    GEO_DEFAULT();
    g_run.telfile = dir.write("case.tel", teltest::tel_text(teltest::uniform_recs(10, 8, 10.0f, 10.0f)));
    READ_TEL();
    GEO_INIT(geo_run());
    g_flow = FLOW_DEF{};
    // The size comes from ncellsD, which is known only after GEO_INIT, so the flow arrays can't be
    // set up earlier.
    g_flow.iwet.resize(g_geo.ncellsD, 1);
    g_bnd = BND_DEF{};
    g_bnd.nbndstr = 1;
    g_bnd.bnd_str.resize(1);
    BND_TYPE& s = g_bnd.bnd_str(1);
    s.nbndcells = 8;
    s.cells.resize(8);
    // Cells are numbered along x first with 10 to a row, so the west edge is cells 1, 11, 21 and
    // so on up to 71.
    for (int j = 1; j <= 8; ++j) s.cells(j) = 1 + (j - 1) * 10;
    g_steer = STEER_DEF{};
    wave_grid(8, 6, 20.0f, -20.0f, -10.0f);
    // The paths are set after g_steer is reset, which would wipe them. They point into the test's
    // own folder, so the first call in a test finds no cache and has to build.
    g_steer.intpfileflwav = (dir.path() / "Intpcoef_flwav.bin").string();
    g_steer.intpfilewavfl = (dir.path() / "Intpcoef_wavfl.bin").string();
  }
  // The counts must be set before the three set-up calls, and the widths filled after them.
  // place() comes last because it derives the coordinates from the widths.
  static void wave_grid(int ni, int nj, float d, float x0, float y0) {
    STEER_DEF& s = g_steer;
    s.niwav = ni;
    s.njwav = nj;
    s.ncellwav = ni * nj;
    s.x0wav = x0;
    s.y0wav = y0;
    WAVE_FLGRID_INIT();
    WAVE_WAVEGRID_INIT();
    FLOW_WAVEGRID_INIT();
    s.dxwav.fill(d);
    s.dywav.fill(d);
    place();
  }
  // Computes point centres from the cell widths, measured from the grid's own corner, without
  // x0wav and y0wav. Neighbouring centres are half of each width apart: widths of 20 give 10, 30,
  // 50. Call it again after changing a width, or the coordinates no longer match.
  static void place() {
    STEER_DEF& s = g_steer;
    s.xwav(1) = 0.5f * s.dxwav(1);
    for (long i = 2; i <= s.niwav; ++i) s.xwav(i) = s.xwav(i - 1) + 0.5f * (s.dxwav(i - 1) + s.dxwav(i));
    s.ywav(1) = 0.5f * s.dywav(1);
    for (long j = 2; j <= s.njwav; ++j) s.ywav(j) = s.ywav(j - 1) + 0.5f * (s.dywav(j - 1) + s.dywav(j));
  }
  // Runs both table routines in the fixed order flow-to-wave, wave-to-flow and returns what they
  // print. The tests use that text to tell whether a table was read or calculated.
  static std::string both() {
    return tqrtest::capture_stdout([] {
      INTERP_COEF_FLWAV();
      INTERP_COEF_WAVFL();
    });
  }
  std::string flfile() const { return g_steer.intpfileflwav; }
  std::string wffile() const { return g_steer.intpfilewavfl; }
  // Tables built afresh under the present settings (the caches are removed first).
  Tables fresh() const {
    fs::remove(flfile());
    fs::remove(wffile());
    both();
    return Tables::now();
  }
};

}  // namespace

// ------------------------------------------------------------------ wave grid set-up

TEST_F(WaveGrid, SetUpFromTheWaveModelRecord) {
  // A 3 x 2 depth grid whose first record starts from an odd corner (counts exchanged).
  WAVEMODEL_DEF& wm = g_wm;
  wm.imod = 1;
  // The counts in ni0 and nj0 decide the grid size; the exchanged wmni and wmnj below must not, or
  // the result would be 2 x 3.
  wm.ni0 = 3;
  wm.nj0 = 2;
  wm.wmni = 2;
  wm.wmnj = 3;
  wm.wmdx = Array1<float>(3, 10.0f);
  wm.wmdx(2) = 20.0f;
  wm.wmdy = Array1<float>(2, 5.0f);
  wm.wmdy(2) = 7.0f;
  // The array is larger than the grid and filled with -1, so reading beyond 3 x 2 would show. The
  // values 10 i + j tell the indices apart: point (2, 1) holds 21 and point (1, 2) holds 12.
  wm.wmdep = Array2<float>(4, 4, -1.0f);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) wm.wmdep(i, j) = static_cast<float>(10 * i + j);
  wm.wmx0 = 100.0f;
  wm.wmy0 = 200.0f;
  wm.wmazimuth = 30.0f;
  g_run.flowpath = "runs/";
  g_run.wavepath = "waves/";

  struct Case {
    bool sed;
    int zbopt, expect;
    bool start_depth;
  };
  // Without sediment transport or bathymetry updates the option falls to 0 whatever was asked.
  // With sediment, -1 becomes 1, while an explicit 2 or 0 is kept. The starting depth is stored
  // only where the result is not 0.
  const Case cases[] = {{false, 2, 0, false}, {false, -1, 0, false}, {true, -1, 1, true},
                        {true, 2, 2, true},  {true, 0, 0, false}};
  for (const Case& c : cases) {
    g_steer = STEER_DEF{};
    g_sed.sedtrans = c.sed;
    g_geo.bathyupdate = false;
    g_steer.zbopt = c.zbopt;
    STEER_INIT();
    const STEER_DEF& s = g_steer;
    EXPECT_EQ(s.zbopt, c.expect) << c.sed << " " << c.zbopt;
    EXPECT_EQ(s.depwav0.allocated(), c.start_depth);
    ASSERT_EQ(s.niwav, 3);
    ASSERT_EQ(s.njwav, 2);
    EXPECT_EQ(s.ncellwav, 6);
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(s.depwav(i, j), 10.0f * i + j);
        EXPECT_EQ(s.hwav(i, j), 10.0f * i + j);
        if (c.start_depth) {
          EXPECT_EQ(s.depwav0(i, j), 10.0f * i + j);
        }
        EXPECT_EQ(s.etawav(i, j) + s.whgtwav(i, j) + s.wstrywav(i, j), 0.0f);
      }
    EXPECT_EQ(s.xwav(1), 5.0f);
    // Widths of 10, 20 and 10 put the centres at 5, 5 + 15 = 20 and 20 + 15 = 35. In y, widths of
    // 5 and 7 give 2.5 and 2.5 + 6 = 8.5.
    EXPECT_EQ(s.xwav(2), 20.0f);
    EXPECT_EQ(s.xwav(3), 35.0f);
    EXPECT_EQ(s.ywav(2), 8.5f);
    EXPECT_EQ(s.x0wav, 100.0f);
    EXPECT_EQ(s.y0wav, 200.0f);
    EXPECT_EQ(s.azthwav, 30.0f);
    EXPECT_EQ(s.intpfileflwav, "runs/Intpcoef_flwav.bin");
    EXPECT_EQ(s.intpfilewavfl, "waves/Intpcoef_wavfl.bin");
    EXPECT_EQ(g_wave.Wper(1), 1.0f);  // the flow-cell fields are set up too
  }
  // A bathymetry update lets the bed change as sediment does.
  g_steer = STEER_DEF{};
  g_sed.sedtrans = false;
  g_geo.bathyupdate = true;
  g_steer.zbopt = -1;
  STEER_INIT();
  EXPECT_EQ(g_steer.zbopt, 1);
  // The coordinates are released once the tables no longer need them.
  FREEMEMORY_FL_WAV();
  EXPECT_FALSE(g_steer.xwav.allocated());
  EXPECT_FALSE(g_steer.dywav.allocated());
  EXPECT_TRUE(g_steer.depwav.allocated());
  // Widths that do not cover the grid stop the set-up.
  g_wm.wmdx = Array1<float>(2, 10.0f);
  EXPECT_NE(tqrtest::stop_text([] { STEER_INIT(); }).find("3 x 2"), std::string::npos);
}

// ------------------------------------------------------------------ caches

TEST_F(WaveGrid, TablesAreBuiltSavedAndReadBack) {
  const std::string first = both();
  EXPECT_TRUE(tqrtest::contains_in_order(
      first, {"\n Calculating flow-to-wave interpolation coefficients\n    Extrapolation distance:    20.000 m\n",
              "Percent complete: 100.00", "\n\n Saving flow-to-wave interpolation coefficients\n\n",
              " Calculating wave-to-flow interpolation coefficients\n    Extrapolation distance:    40.000 m\n",
              "Percent complete: 100.00", "\n\n Saving wave-to-flow interpolation coefficients\n\n"}))
      << first;
  EXPECT_EQ(first.rfind("\n Calculating flow-to-wave", 0), 0u) << first;
  // No blank line of its own before the wave-to-flow lines: only the one that ends the saving.
  EXPECT_NE(first.find("Saving flow-to-wave interpolation coefficients\n\n Calculating wave-to-flow"), std::string::npos);
  EXPECT_EQ(first.find("Reading"), std::string::npos);
  EXPECT_FLOAT_EQ(g_steer.flwavextrapdist, 20.0f);  // 2 sqrt(100 m2)
  EXPECT_FLOAT_EQ(g_steer.wavflextrapdist, 40.0f);  // 2 x 20 m
  const Tables built = Tables::now();

  // Inside, outside towards the open boundary (count 0) and outside elsewhere (count -1); each
  // point has max(n, 1) cells and weights in the file.
  const Bytes fl = read_bytes(flfile());
  const std::vector<Rec> r = records(fl);
  // Six header records come first, then three for each of the 48 wave points: the count, the cell
  // ids and the weights.
  ASSERT_EQ(r.size(), 6u + 3u * 48u);
  EXPECT_EQ(le(fl, r[0].at), 7u);
  EXPECT_EQ(le(fl, r[4].at), static_cast<std::uint32_t>(g_geo.nncellmax));
  int counts[3] = {0, 0, 0};
  size_t k = 6;
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 6; ++j, k += 3) {
      // The count is stored as an unsigned word, and the cast brings back -1 for points without
      // cells.
      const int n = static_cast<int>(le(fl, r[k].at));
      EXPECT_EQ(n, built.flidx(0, i + (j - 1) * 8)) << i << " " << j;
      EXPECT_EQ(r[k + 1].n, 4u * std::max(n, 1));
      EXPECT_EQ(r[k + 2].n, 4u * std::max(n, 1));
      ++counts[n >= 1 ? 0 : (n == 0 ? 1 : 2)];
    }
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], 0);

  // The second run reads both files: tables equal element by element.
  g_steer.intpflwav.fill(0);
  g_steer.coefflwav.fill(0.0f);
  g_wave.intpwavfl.fill(0);
  g_wave.coefwavfl.fill(0.0f);
  const std::string second = both();
  // The whole text is compared, so a stray calculating or saving line fails as well.
  EXPECT_EQ(second, "\n Reading flow-to-wave interpolation coefficients\n\n"
                    "\n Reading wave-to-flow interpolation coefficients\n\n");
  EXPECT_TRUE(same(Tables::now(), built));
  EXPECT_EQ(read_bytes(flfile()), fl);
}

// Pins the exact file layout. The table values themselves come from the routine, so this checks
// how they are written, not whether they are right.
TEST_F(WaveGrid, TheWaveToFlowFileByteByByte) {
  both();
  // The file expected from the table, written here word by word in little-endian order.
  Bytes want;
  auto word = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) want.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  // Frames the words as one record with the byte count on both sides; six words give a length of
  // 24 at each end.
  auto rec = [&](const std::vector<std::uint32_t>& words) {
    word(4 * static_cast<std::uint32_t>(words.size()));
    for (auto v : words) word(v);
    word(4 * static_cast<std::uint32_t>(words.size()));
  };
  auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  rec({6});
  rec({0});
  rec({80, static_cast<std::uint32_t>(g_geo.ncellsD), 8, 6});
  rec({f(40.0f)});
  std::vector<std::uint32_t> place = {f(-20.0f), f(-10.0f), f(0.0f), f(0.0f), f(0.0f), f(0.0f)};
  // The 14 widths are the 8 columns followed by the 6 rows, which makes this record 20 words or 80
  // bytes long.
  for (int k = 0; k < 14; ++k) place.push_back(f(20.0f));
  rec(place);
  // The loop runs to ncellsD rather than ncells, with two wave indices and then four weights for
  // each entry.
  for (int c = 1; c <= g_geo.ncellsD; ++c) {
    rec({static_cast<std::uint32_t>(g_wave.intpwavfl(1, c)), static_cast<std::uint32_t>(g_wave.intpwavfl(2, c))});
    rec({f(g_wave.coefwavfl(1, c)), f(g_wave.coefwavfl(2, c)), f(g_wave.coefwavfl(3, c)), f(g_wave.coefwavfl(4, c))});
  }
  const Bytes got = read_bytes(wffile());
  EXPECT_EQ(got, want);
  ASSERT_GE(got.size(), 12u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 12), (Bytes{4, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0}));
}

TEST_F(WaveGrid, StaleCachesAreDeletedAndRebuilt) {
  both();
  const Tables orig = Tables::now();
  const Bytes fl0 = read_bytes(flfile()), wf0 = read_bytes(wffile());
  const std::vector<Rec> rfl = records(fl0), rwf = records(wf0);
  // Taken after the first build, so each case starts again from settings that match the saved
  // files.
  const STEER_DEF steer0 = g_steer;
  const GEO_DEF geo0 = g_geo;
  const auto nan = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());

  // One way of making a cache stale. change may edit the file bytes, the global settings or both,
  // and the flags say which tables must then be rebuilt.
  struct Case {
    const char* what;
    std::function<void(Bytes& fl, Bytes& wf)> change;
    bool flwav, wavfl;            // rebuilt
    bool read_first = false;      // the body was started before the file was found stale
  };
  const Case cases[] = {
      {"version 6 under the flow-to-wave name", [&](Bytes& fl, Bytes&) { put_le(fl, rfl[0].at, 6); }, true, false},
      {"version 7 under the wave-to-flow name", [&](Bytes&, Bytes& wf) { put_le(wf, rwf[0].at, 7); }, false, true},
      {"another grid modification number", [](Bytes&, Bytes&) { g_geo.gridmodnum = 3; }, true, true},
      {"another cell count", [&](Bytes& fl, Bytes&) { put_le(fl, rfl[2].at, 81); }, true, false},
      {"another wave count", [&](Bytes&, Bytes& wf) { put_le(wf, rwf[2].at + 12, 7); }, false, true},
      {"flow-to-wave distance +0.0012 m",
       [](Bytes&, Bytes&) {
         // The option is set to 1 so that the given distance is used; otherwise the automatic 20 m
         // would replace it and nothing would differ.
         g_steer.iextrapflwav = 1;
         g_steer.flwavextrapdist = 20.0012f;
       },
       true, false},
      {"both distances +0.0005 m",
       [](Bytes&, Bytes&) {
         // The two directions differ in tolerance: 0.0005 m leaves the flow-to-wave cache valid,
         // though 0.0012 m does not, while the wave-to-flow cache is rebuilt at 0.0005 m.
         g_steer.iextrapflwav = g_steer.iextrapwavfl = 1;
         g_steer.flwavextrapdist = 20.0005f;
         g_steer.wavflextrapdist = 40.0005f;
       },
       false, true},
      {"another nncellmax", [](Bytes&, Bytes&) { g_geo.nncellmax = 5; }, true, false},
      {"flow-to-wave body cut short", [](Bytes& fl, Bytes&) { fl.resize(fl.size() - 6); }, true, false, true},
      {"wave-to-flow body cut short", [](Bytes&, Bytes& wf) { wf.resize(wf.size() - 30); }, false, true, true},
      {"a count out of range", [&](Bytes& fl, Bytes&) { put_le(fl, rfl[6].at, 5); }, true, false, true},
      {"a count below -1", [&](Bytes& fl, Bytes&) { put_le(fl, rfl[6].at, static_cast<std::uint32_t>(-2)); }, true, false, true},
      {"a cell id out of range",
       [&](Bytes& fl, Bytes&) { put_le(fl, rfl[7].at, static_cast<std::uint32_t>(g_geo.ncellsD + 1)); }, true, false, true},
      {"a wave index out of range", [&](Bytes&, Bytes& wf) { put_le(wf, rwf[5].at, 9); }, false, true, true},
      {"a weight that is not a number", [&](Bytes&, Bytes& wf) { put_le(wf, rwf[6].at + 4, nan); }, false, true, true},
      {"the wave grid moved by one cell width", [](Bytes&, Bytes&) { g_steer.x0wav += 20.0f; }, true, true},
      {"the wave grid turned", [](Bytes&, Bytes&) { g_steer.azthwav = 10.0f; }, true, true},
      {"a cache without the placement record",
       [&](Bytes& fl, Bytes&) { fl.erase(fl.begin() + static_cast<long>(rfl[5].at - 4), fl.begin() + static_cast<long>(rfl[6].at - 4)); },
       true, false},
  };
  for (const Case& c : cases) {
    g_steer = steer0;
    g_geo = geo0;
    Bytes fl = fl0, wf = wf0;
    c.change(fl, wf);
    write_bytes(flfile(), fl);
    write_bytes(wffile(), wf);
    const std::string out = both();
    // Tables and files are copied here because fresh() below replaces them both.
    const Tables got = Tables::now();
    const Bytes flnow = read_bytes(flfile()), wfnow = read_bytes(wffile());
    EXPECT_EQ(out.find("Calculating flow-to-wave") != std::string::npos, c.flwav) << c.what << "\n" << out;
    EXPECT_EQ(out.find("Calculating wave-to-flow") != std::string::npos, c.wavfl) << c.what << "\n" << out;
    if (c.read_first) {
      const std::string dir = c.flwav ? "flow-to-wave" : "wave-to-flow";
      EXPECT_TRUE(tqrtest::contains_in_order(out, {"Reading " + dir, "Calculating " + dir})) << c.what << out;
    }
    // A rebuilt table equals a fresh build and its file was written whole; a kept one is the
    // table and file of the first run.
    const Tables fr = fresh();
    EXPECT_TRUE(same(got.flidx, c.flwav ? fr.flidx : orig.flidx) && same(got.flwgt, c.flwav ? fr.flwgt : orig.flwgt))
        << c.what;
    EXPECT_TRUE(same(got.wfidx, c.wavfl ? fr.wfidx : orig.wfidx) && same(got.wfwgt, c.wavfl ? fr.wfwgt : orig.wfwgt))
        << c.what;
    EXPECT_EQ(flnow, c.flwav ? read_bytes(flfile()) : fl) << c.what;
    EXPECT_EQ(wfnow, c.wavfl ? read_bytes(wffile()) : wf) << c.what;
  }
}

TEST_F(WaveGrid, AutomaticDistancesAndAFileThatCannotBeWritten) {
  g_steer.dxwav(3) = 50.0f;
  place();
  // The automatic flow-to-wave distance is twice the root of the mean cell area, 2 x 20 = 40 m.
  // The other is twice the largest wave cell width, 2 x 50 = 100 m.
  g_geo.areaavg = 400.0f;
  both();
  EXPECT_FLOAT_EQ(g_steer.flwavextrapdist, 40.0f);
  EXPECT_FLOAT_EQ(g_steer.wavflextrapdist, 100.0f);
  // Given distances are kept.
  g_steer.iextrapflwav = g_steer.iextrapwavfl = 1;
  g_steer.flwavextrapdist = 7.5f;
  g_steer.wavflextrapdist = 0.25f;
  EXPECT_NE(both().find("   7.500 m"), std::string::npos);
  EXPECT_FLOAT_EQ(g_steer.wavflextrapdist, 0.25f);

  // The folder does not exist, so no cache can be read and the table is calculated. Saving it then
  // fails, which must stop the run with the path in the message.
  g_steer.intpfileflwav = (dir.path() / "no such folder" / "Intpcoef_flwav.bin").string();
  const std::string out = tqrtest::stop_text([] { INTERP_COEF_FLWAV(); });
  EXPECT_NE(out.find(g_steer.intpfileflwav), std::string::npos) << out;
}

// ------------------------------------------------------------------ appliers

TEST_F(WaveGrid, WaveFieldsOnTheFlowCells) {
  both();
  const STEER_DEF& s = g_steer;
  // A linear field is exact on every flow cell (all lie among the wave-point centres).
  Array2<float> lin(s.niwav, s.njwav), zero(s.niwav, s.njwav, 0.0f);
  auto f = [](float x, float y) { return 3.0f + 0.02f * x - 0.05f * y; };
  for (int j = 1; j <= s.njwav; ++j)
    for (int i = 1; i <= s.niwav; ++i) lin(i, j) = f(s.x0wav + s.xwav(i), s.y0wav + s.ywav(j));
  // Starting from -5 makes a cell that the applier skips stand out.
  Array1<float> cell(g_geo.ncellsD, -5.0f), cy(g_geo.ncellsD, -5.0f);
  INTERP_SCAL_WAVFL(lin, cell);
  for (int c = 1; c <= g_geo.ncells; ++c) EXPECT_NEAR(cell(c), f(g_geo.x(c), g_geo.y(c)), 2e-5f) << c;
  // With a zero second component the result must be exactly 0 there, so nothing of the first
  // component may leak into it.
  INTERP_VEC_WAVFL(lin, zero, cell, cy);
  for (int c = 1; c <= g_geo.ncells; ++c) {
    EXPECT_NEAR(cell(c), f(g_geo.x(c), g_geo.y(c)), 2e-5f) << c;
    EXPECT_EQ(cy(c), 0.0f);
  }
  // An all-zero field passes the check; a positive value that no cell receives stops the run.
  INTERP_SCAL_WAVFL(zero, cell);
  Array2<float> corner = zero;
  // Point (8, 6) is the far corner, with its centre at (130, 100).
  corner(s.niwav, s.njwav) = 1.0f;
  const std::string out = tqrtest::stop_text([&] { INTERP_SCAL_WAVFL(corner, cell); });
  EXPECT_NE(out.find("ERROR: Issue when mapping wave information to flow grid"), std::string::npos) << out;

  // Flow to wave: the flow-cell field on the wave points among the cells.
  Array1<float> flow(g_geo.ncellsD, 0.0f);
  for (int c = 1; c <= g_geo.ncellsD; ++c) flow(c) = f(g_geo.x(c), g_geo.y(c));
  Array2<float> wav(s.niwav, s.njwav, -7.0f), wy(s.niwav, s.njwav, -7.0f);
  INTERP_SCAL_FLWAV(flow, wav, 0);
  // Both components go into the same array. That is harmless here because both inputs are the same
  // field, so either result is the expected one.
  INTERP_VEC_FLWAV(flow, flow, wy, wy, 0);
  // Point (3, 3) has its centre at (30, 40), where the field is 3 + 0.6 - 2 = 1.6.
  EXPECT_NEAR(wav(3, 3), lin(3, 3), 2e-4f);
  EXPECT_NEAR(wy(3, 3), lin(3, 3), 2e-4f);
  EXPECT_EQ(wav(8, 6), -7.0f);  // outside, option 0 keeps the value
}
