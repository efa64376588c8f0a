// Tecplot snapshot and history files: header lines, optional variable groups, zone lines and
// the data blocks read back value by value.
#include <gtest/gtest.h>

#include <sstream>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "output/tecplot.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "temperature/temperature.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

using namespace tqr;

namespace {

// A file split into its header lines (up to and including "i = N") and the values after them.
struct Section {
  std::vector<std::string> header;
  std::vector<std::string> values;
};

std::vector<Section> sections(const std::string& text) {
  std::vector<Section> out;
  std::istringstream in(text);
  std::string line;
  bool in_header = false;
  while (std::getline(in, line)) {
    EXPECT_TRUE(!line.empty() && line[0] == ' ') << line;
    if (line.rfind(" title=", 0) == 0) {
      out.emplace_back();
      in_header = true;
    }
    if (out.empty()) continue;
    if (in_header) {
      out.back().header.push_back(line);
      if (line.rfind(" i =", 0) == 0) in_header = false;
      continue;
    }
    std::istringstream s(line);
    std::string w;
    while (s >> w) out.back().values.push_back(w);
  }
  return out;
}

struct TecplotTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  TIME_DEF saved_time = g_time;
  FRIC_DEF saved_fric = g_fric;
  SED_DEF saved_sed = g_sed;
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  WAVE_DEF saved_wave = g_wave;
  MET_DEF saved_met = g_met;
  RUN_DEF saved_run = g_run;
  OUT_DEF saved_out = g_out;
  static constexpr int n = 30;  // blocks run over several lines

  // Value of field number `f` in cell i: tells the block and the cell apart.
  static void fill(Array1<float>& a, int f) {
    a.resize(n);
    for (int i = 1; i <= n; ++i) a(i) = static_cast<float>(f * 1000 + i) + 0.25f;
  }

  void SetUp() override {
    g_geo.ncellsD = n;
    fill(g_geo.x, 1);
    fill(g_geo.y, 2);
    fill(g_flow.u, 3);
    fill(g_flow.v, 4);
    fill(g_flow.uv, 5);
    fill(g_flow.h, 6);
    fill(g_flow.p, 7);
    g_flow.gravinv = 0.5f;
    fill(g_geo.zb, 8);
    fill(g_fric.taub, 9);
    fill(g_flow.vis, 10);
    g_flow.iwet.resize(n, 1);
    g_flow.iwet(3) = 0;
    fill(g_sed.Ct, 11);
    fill(g_sal.sal, 12);
    fill(g_heat.heat, 13);
    fill(g_wave.wavestrx, 14);
    fill(g_wave.wavestry, 15);
    fill(g_wave.Whgt, 16);
    fill(g_wave.Wper, 17);
    fill(g_wave.Worb, 18);
    fill(g_wave.waveangle, 19);
    fill(g_wave.wavediss, 20);
    fill(g_met.tauwindx, 21);
    fill(g_met.tauwindy, 22);
    fill(g_met.pressatm, 23);
    g_sed.sedtrans = g_sal.saltrans = g_heat.heattrans = false;
    g_met.windcurveon = g_met.windfieldon = g_met.presfieldon = false;
    g_run.couplingmode = 2;
    g_out.tecplotdat = (dir.path() / "case_tecplot.dat").string();
    g_out.tecplothis = (dir.path() / "case_tecplot.his").string();
  }
  void TearDown() override {
    CLOSE_TECPLOT_HIS();
    g_geo = saved_geo, g_flow = saved_flow, g_time = saved_time, g_fric = saved_fric;
    g_sed = saved_sed, g_sal = saved_sal, g_heat = saved_heat, g_wave = saved_wave;
    g_met = saved_met, g_run = saved_run, g_out = saved_out;
  }

  // Checks that the values are the blocks of the given field numbers in order.
  static void expect_blocks(const Section& s, const std::vector<int>& fields) {
    ASSERT_EQ(s.values.size(), fields.size() * n);
    for (size_t b = 0; b < fields.size(); ++b) {
      for (int i = 1; i <= n; ++i) {
        const std::string& v = s.values[b * n + static_cast<size_t>(i - 1)];
        const int f = fields[b];
        if (f == 0) {  // iwet, as integers
          EXPECT_EQ(v, i == 3 ? "0" : "1");
        } else if (f == 7) {  // zs = p / g
          EXPECT_FLOAT_EQ(std::stof(v), (7000.0f + static_cast<float>(i) + 0.25f) * 0.5f);
        } else {
          EXPECT_FLOAT_EQ(std::stof(v), static_cast<float>(f * 1000 + i) + 0.25f) << "block " << b;
        }
      }
    }
  }
};

const std::vector<std::string> kFixedHeader = {" title= \"TQR2D Results\"", " variables = \"x\",\"y\",\"u\",\"v\",",
                                              " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\""};

}  // namespace

TEST_F(TecplotTest, FlowOnlySnapshotHasElevenBlocks) {
  WRITE_TECPLOT_DAT();
  auto s = sections(tqrtest::read_file(g_out.tecplotdat));
  ASSERT_EQ(s.size(), 1u);
  std::vector<std::string> header = kFixedHeader;
  header.push_back(" zone f=block,");
  header.push_back(" i = 30");
  EXPECT_EQ(s[0].header, header);
  expect_blocks(s[0], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
  // The snapshot is replaced at every call.
  fill(g_flow.u, 99);
  WRITE_TECPLOT_DAT();
  s = sections(tqrtest::read_file(g_out.tecplotdat));
  ASSERT_EQ(s.size(), 1u);
  expect_blocks(s[0], {1, 2, 99, 4, 5, 6, 7, 8, 9, 10, 0});
}

TEST_F(TecplotTest, OptionalGroupsInOrderAndWaveNamesPerFile) {
  g_sed.sedtrans = g_sal.saltrans = g_heat.heattrans = true;
  g_met.windfieldon = g_met.presfieldon = true;
  g_run.couplingmode = 3;
  WRITE_TECPLOT_DAT();
  OPEN_TECPLOT_HIS();
  g_time.timesec = 5400.0f;
  WRITE_TECPLOT_HIS();
  CLOSE_TECPLOT_HIS();
  const std::vector<std::string> groups = {
      " ,\"sed\"", " ,\"sal\"", " ,\"temperature\"",
      " ,\"wavestrx\",\"wavestry\",\"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"",
      " ,\"tauwindx\",\"tauwindy\"", " ,\"pressatm\""};
  auto dat = sections(tqrtest::read_file(g_out.tecplotdat));
  ASSERT_EQ(dat.size(), 1u);
  std::vector<std::string> header = kFixedHeader;
  header.insert(header.end(), groups.begin(), groups.end());
  header.push_back(" zone f=block,");
  header.push_back(" i = 30");
  EXPECT_EQ(dat[0].header, header);
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  expect_blocks(dat[0], all);

  auto his = sections(tqrtest::read_file(g_out.tecplothis));
  ASSERT_EQ(his.size(), 1u);
  header[6] = " ,\"wavestrx\",\"wavestry\",\"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"";
  header[9] = " zone t=\"1.5\",    f=block,";
  EXPECT_EQ(his[0].header, header);
  expect_blocks(his[0], all);
}

TEST_F(TecplotTest, WavesOnlyWhenCoupledAndWindFromACurve) {
  g_met.windcurveon = true;
  for (int mode : {4, 5}) {
    g_run.couplingmode = mode;
    WRITE_TECPLOT_DAT();
    auto s = sections(tqrtest::read_file(g_out.tecplotdat));
    ASSERT_EQ(s.size(), 1u);
    std::vector<std::string> header = kFixedHeader;
    header.push_back(" ,\"tauwindx\",\"tauwindy\"");
    header.push_back(" zone f=block,");
    header.push_back(" i = 30");
    EXPECT_EQ(s[0].header, header) << mode;
    expect_blocks(s[0], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 21, 22});
  }
}

TEST_F(TecplotTest, HistoryGainsOneSectionPerCall) {
  OPEN_TECPLOT_HIS();
  for (float t : {0.0f, 5400.0f, 7200.0f}) {
    g_time.timesec = t;
    WRITE_TECPLOT_HIS();
  }
  CLOSE_TECPLOT_HIS();
  auto s = sections(tqrtest::read_file(g_out.tecplothis));
  ASSERT_EQ(s.size(), 3u);
  const std::vector<std::string> zones = {" zone t=\"0\",    f=block,", " zone t=\"1.5\",    f=block,",
                                          " zone t=\"2\",    f=block,"};
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(s[k].header.size(), 5u);
    EXPECT_EQ(s[k].header[3], zones[k]);
    EXPECT_EQ(s[k].header[4], " i = 30");
    expect_blocks(s[k], {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
  }
  // A new run starts the history afresh.
  OPEN_TECPLOT_HIS();
  WRITE_TECPLOT_HIS();
  CLOSE_TECPLOT_HIS();
  EXPECT_EQ(sections(tqrtest::read_file(g_out.tecplothis)).size(), 1u);
}

TEST_F(TecplotTest, MissingFieldOrUnwritableFileStopsNamingIt) {
  g_fric.taub.clear();
  std::string out = tqrtest::capture_stdout([] { EXPECT_THROW(WRITE_TECPLOT_DAT(), StopRequest); });
  EXPECT_NE(out.find("taub"), std::string::npos);
  fill(g_fric.taub, 9);
  g_out.tecplotdat = (dir.path() / "no_such_folder" / "x_tecplot.dat").string();
  out = tqrtest::capture_stdout([] { EXPECT_THROW(WRITE_TECPLOT_DAT(), StopRequest); });
  EXPECT_NE(out.find("x_tecplot.dat"), std::string::npos);
}
