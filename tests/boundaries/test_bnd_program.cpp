// The example basin with one boundary block of every kind and every flat string card: the
// program takes all of them, then stops before the flow step on the kinds it does not serve yet
// (cross-shore, nested, tidal database); the records the cards make are dumped and compared.
#include <filesystem>
#include <sstream>

#include "bnd_test_util.h"
#include "modeldata/voqa_calls.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

const char* const kBoundaryCards = R"(VELOCITY_DAMPING 20
BOUNDARY_BEGIN
  NAME "River, constant"
  CELLSTRING basin.bid 1
  FLUX_BEGIN
    FLUX_VALUE 25.0 m^3/s
    INFLOW_DIRECTION 0
  FLUX_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 2
  FLUX_BEGIN
    FLUX_CURVE flux.h5 "Flux/curve"
    CONVEYANCE 0.9
  FLUX_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 3
  FLUX_BEGIN
    RATING_CURVE flux.h5 "Flux/rating"
    FLUX_UNITS ft^3/s
  FLUX_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 4
  WSE_BEGIN
    WSE_CONSTANT 0.5 ft
    WSE_GRADIENTS 1e-5 0
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 5
  WSE_BEGIN
    WSE_CURVE wse.h5 "Wse/curve"
    WSE_OFFSET 0.1
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 6
  WSE_BEGIN
    WSE_DATASET wse.h5 "Wse/dataset"
    SPACE_SMOOTH_WIDTH 3
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 7
  WSE_BEGIN
    WSE_DATASET wse.h5 "Wse/dataset"
  WSE_END
  VEL_BEGIN
    VEL_DATASET vel.h5 "Vel/dataset"
  VEL_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 8
  WSE_BEGIN
    WSE_OUTPUT ON
  WSE_END
  PARENT_BEGIN
    CONTROL_FILE parent.tqcards
    ORDER 3
  PARENT_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING basin.bid 9
  WSE_BEGIN
    WSE_CONSTITUENTS TIDAL_DATABASE
  WSE_END
  DATABASE_BEGIN
    NAME ADCIRC
    PATH tides
    CONSTITUENTS 2 M2 K1
  DATABASE_END
BOUNDARY_END
QDRIVER_CELLSTRING flux.h5 River
HDRIVER_CELLSTRING basin.bid 11
MULTI_HDRIVER_CELLSTRING basin.bid 12
MULTI_VDRIVER_CELLSTRING basin.bid 13
CROSS_SHORE_CELLSTRING basin.bid 14
)";

const char* const kDump = R"(veldamp 20
Q 1 id 1 kind 1 mode 1 q 25 units 1 angle 90 set 1 conv 0.667 order 1 file '' ''
Q 2 id 2 kind 1 mode 2 q 0 units 0 angle -999 set 0 conv 0.9 order 1 file '<case>/flux.h5' 'Flux/curve'
Q 3 id 3 kind 1 mode 3 q 0 units 2 angle -999 set 0 conv 0.667 order 1 file '<case>/flux.h5' 'Flux/rating'
Q 4 id 1 kind 1 mode 2 q 0 units 0 angle -999 set 0 conv 0.667 order 1 file '<case>/flux.h5' 'River'
H 1 id 4 kind 1 const 0.1524 offset 0 offkind 0 grad 1e-05 0 order 0 file '' ''
H 2 id 5 kind 1 const 0 offset 0.1 offkind 1 grad 0 0 order 2 file '<case>/wse.h5' 'Wse/curve'
H 3 id 11 kind 1 const 0 offset 0 offkind 0 grad 0 0 order 2 file '<case>/basin.bid' '11'
MH 1 id 6 kind 1 order 2 swidth 4 file '<case>/wse.h5' 'Wse/dataset'
MH 2 id 12 kind 1 order 2 swidth 0 file '<case>/basin.bid' '12'
MHV 1 id 7 kind 1 file '<case>/wse.h5' 'Wse/dataset' vel '<case>/vel.h5' 'Vel/dataset'
MHV 2 id 13 kind 1 file '<case>/basin.bid' '13' vel '<case>/basin.bid' '13'
CS 1 id 14 kind 1 bid '<case>/basin.bid' '14'
NH 1 id 8 kind 1 order 3 out 1 '<case>/Nest_bnd_wse8.tsd' parent 1
NTH 1 id 9 kind 1 name 'ADCIRC' path 'tides/' req 2 M2 K1 smooth -999 -999
PARSIM 1 grid '<case>/parent_grid.h5' ctl '<case>/parent.tqcards' wseorder 3 needvel 0
)";

// Shortest general form (6 significant digits): 20, 0.667, 1e-05.
std::string num(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

std::string dump(const std::string& folder) {
  const BND_DEF& b = g_bnd;
  std::ostringstream o;
  auto q = [&](const std::string& s) {
    std::string t = s;
    if (t.rfind(folder, 0) == 0) t = "<case>/" + t.substr(folder.size());
    return "'" + t + "'";
  };
  o << "veldamp " << num(b.veldamp) << "\n";
  for (int k = 1; k <= b.nqstr; ++k) {
    const Q_TYPE& r = b.q_str(k);
    o << "Q " << k << " id " << r.idnum << " kind " << r.istrtype << " mode " << r.ifluxmode
      << " q " << num(r.qvalue) << " units " << r.iunits << " angle " << num(r.angle) << " set "
      << r.angleset << " conv " << num(r.convcoef) << " order " << r.order << " file "
      << q(r.datafile) << " " << q(r.datapath) << "\n";
  }
  for (int k = 1; k <= b.nhstr; ++k) {
    const H_TYPE& r = b.h_str(k);
    o << "H " << k << " id " << r.idnum << " kind " << r.istrtype << " const " << num(r.wseconst)
      << " offset " << num(r.wseoffset) << " offkind " << r.offkind << " grad " << num(r.wsegradx)
      << " " << num(r.wsegrady) << " order " << r.order << " file " << q(r.datafile) << " "
      << q(r.datapath) << "\n";
  }
  for (int k = 1; k <= b.nmhstr; ++k) {
    const MH_TYPE& r = b.mh_str(k);
    o << "MH " << k << " id " << r.idnum << " kind " << r.istrtype << " order " << r.order
      << " swidth " << r.ssmoothwidth << " file " << q(r.datafile) << " " << q(r.datapath) << "\n";
  }
  for (int k = 1; k <= b.nmhvstr; ++k) {
    const MHV_TYPE& r = b.mhv_str(k);
    o << "MHV " << k << " id " << r.idnum << " kind " << r.istrtype << " file " << q(r.datafile)
      << " " << q(r.datapath) << " vel " << q(r.veldatafile) << " " << q(r.veldatapath) << "\n";
  }
  for (int k = 1; k <= b.ncsstr; ++k) {
    const CS_TYPE& r = b.cs_str(k);
    o << "CS " << k << " id " << r.idnum << " kind " << r.istrtype << " bid " << q(r.bidfile) << " "
      << q(r.bidpath) << "\n";
  }
  for (int k = 1; k <= b.nnhstr; ++k) {
    const NH_TYPE& r = b.nh_str(k);
    o << "NH " << k << " id " << r.idnum << " kind " << r.istrtype << " order " << r.order
      << " out " << r.wseout << " " << q(r.wseoutfile) << " parent " << r.iparsim << "\n";
  }
  for (int k = 1; k <= b.nnthstr; ++k) {
    const NTH_TYPE& r = b.nth_str(k);
    o << "NTH " << k << " id " << r.idnum << " kind " << r.istrtype << " name " << q(r.tdbname)
      << " path " << q(r.tdbpath) << " req " << r.ntcreq;
    for (const std::string& n : r.tcreq) o << " " << n;
    o << " smooth " << r.tdbsmoothiter << " " << r.tdbsmoothwidth << "\n";
  }
  for (int k = 1; k <= b.nparsim; ++k) {
    const PARSIM_TYPE& r = b.parsim(k);
    o << "PARSIM " << k << " grid " << q(r.pargridfile) << " ctl " << q(r.parctlfile)
      << " wseorder " << r.parwseorder << " needvel " << r.needvel << "\n";
  }
  return o.str();
}

// The discharge series and rating curve of the flux strings, and a flat flux string with its
// cells and series in one group.
void write_flux_file(const std::string& file) {
  VqId f = 0, g = 0;
  VqStatus st = 0;
  VQ_CREATE_FILE(file, true, f, st);
  ASSERT_GE(st, 0);
  const float times[2] = {0.0f, 1.0f}, flow[2] = {1.0f, 2.0f};
  const std::int32_t cells[3] = {91, 92, 93};
  for (const char* group : {"Flux/curve", "Flux/rating", "River"}) {
    VQ_CREATE_GENERIC_GROUP(f, group, g, st);
    ASSERT_GE(st, 0) << group;
    VQ_OPEN_GROUP(f, group, g, st);
    ASSERT_GE(st, 0) << group;
    VQ_WRITE_PROPERTY_FLOAT(g, "Times", 2, times, 1, st);
    VQ_WRITE_PROPERTY_FLOAT(g, "Flow", 2, flow, 1, st);
    if (std::string(group) == "River") VQ_WRITE_PROPERTY_INT(g, "Cells", 3, cells, 1, st);
    ASSERT_GE(st, 0) << group;
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
}

struct BndProgram : bndtest::BndCase {
  void SetUp() override {
    BndCase::SetUp();
    for (const char* f : {"basic.tqcards", "basic_grid.cart", "basic_ic.sup", "basic_ic_eta.dat"})
      fs::copy_file(fs::path(TQR_SOURCE_DIR) / "examples/basic" / f, dir.path() / f);
    dir.write("parent_grid.h5", "");
    write_flux_file(dir.str() + "/flux.h5");
    // Fourteen strings of three cells along the south edge of the basin.
    dir.write("basin.bid", "14\n3\n7 8 9\n3\n13 14 15\n3\n19 20 21\n3\n25 26 27\n3\n31 32 33\n3\n37 38 39\n3\n43 44 45\n3\n49 50 51\n3\n55 56 57\n3\n61 62 63\n3\n67 68 69\n3\n73 74 75\n3\n79 80 81\n3\n85 86 87\n");
  }
};

TEST_F(BndProgram, EveryBoundaryCardIsTakenAndTheStartUpStopsBeforeTheFlowStep) {
  std::string cards = tqrtest::read_file(dir.path() / "basic.tqcards");
  const size_t end = cards.find("END_PARAMETERS");
  ASSERT_NE(end, std::string::npos);
  cards.insert(end, kBoundaryCards);
  dir.write("basic.tqcards", cards);

  const tqrtest::RunResult run =
      tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out.find("Unknown cards found"), std::string::npos) << run.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      run.out,
      {"Reading Grid", "ERROR: Open boundary strings are not yet supported by the flow step",
       "   Boundary type 6: 1 string(s)", "   Boundary type 7: 1 string(s)",
       "   Boundary type 9: 1 string(s)"}))
      << run.out;
  EXPECT_EQ(tqrtest::count_of(run.out, "string(s)"), 3u) << run.out;
  EXPECT_NE(tqrtest::read_file(dir.path() / "TQR_DIAG.txt")
                .find("Open boundary strings are not yet supported by the flow step"),
            std::string::npos);

  // The same cards read in this process: the records they make.
  EXPECT_TRUE(cards_output(kBoundaryCards).empty());
  EXPECT_EQ(dump(folder), kDump);
}

}  // namespace
