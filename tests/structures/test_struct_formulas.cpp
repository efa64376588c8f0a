// The structure formulas on their own: gate schedules, and the discharge of gates, weirs and
// culverts with their derivatives, against hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "structures/struct_hooks.h"

using namespace tqr;
using namespace tqr::structhooks;

namespace {

constexpr float kG = 9.81f;

TEST(StructSchedule, OpenStatesByScheduleType) {
  const std::vector<float> reg = {13.0f, 12.0f, 3.0f};
  const std::vector<float> always = {0.0f, 12.0f, 12.0f};
  const std::vector<float> zero = {0.0f, 0.0f, 3.0f};
  const std::vector<float> negative = {0.0f, -12.0f, 3.0f};
  const std::vector<float> des = {1.0f, 2.0f, 10.0f, 1.0f};
  const std::vector<float> one = {1.0f};
  struct Case {
    int type;
    const std::vector<float>* vals;
    float hours;
    float bay, sea;
    bool open;
  } cases[] = {
      // Regular: open at the start of every period, also before the start time.
      {1, &reg, 0.99f, 0, 0, false}, {1, &reg, 1.0f, 0, 0, true},   {1, &reg, 4.0f, 0, 0, true},
      {1, &reg, 4.01f, 0, 0, false}, {1, &reg, 12.99f, 0, 0, false}, {1, &reg, 13.0f, 0, 0, true},
      {1, &reg, 16.0f, 0, 0, true},  {1, &reg, 16.5f, 0, 0, false}, {1, &reg, 25.0f, 0, 0, true},
      {1, &reg, 28.0f, 0, 0, true},  {1, &reg, 28.1f, 0, 0, false},
      // A duration of at least the period is always open; a period of 0 or less never.
      {1, &always, 5.3f, 0, 0, true}, {1, &always, 11.99f, 0, 0, true},
      {1, &zero, 0.0f, 0, 0, false},  {1, &zero, 1.0f, 0, 0, false},
      {1, &negative, 1.0f, 0, 0, false},
      // Designated pairs (1, 2) and (10, 1), ends included.
      {2, &des, 0.99f, 0, 0, false}, {2, &des, 1.0f, 0, 0, true},  {2, &des, 3.0f, 0, 0, true},
      {2, &des, 3.01f, 0, 0, false}, {2, &des, 10.0f, 0, 0, true}, {2, &des, 11.0f, 0, 0, true},
      {2, &des, 11.01f, 0, 0, false},
      // One designated value never opens.
      {2, &one, 1.0f, 0, 0, false},
      // Open on ebb: strictly higher bay level.
      {3, &one, 0.0f, 1.0f, 0.5f, true}, {3, &one, 0.0f, 0.5f, 0.5f, false},
      {3, &one, 0.0f, 0.5f, 1.0f, false},
      // Uncontrolled and unknown types.
      {4, &one, 7.0f, 0, 0, true}, {0, &reg, 1.0f, 0, 0, false}, {5, &reg, 1.0f, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.hours << " h");
    EXPECT_EQ(schedule_open(c.type, c.vals->data(), static_cast<int>(c.vals->size()), c.hours,
                            c.hours * 3600.0f, c.bay, c.sea, true),
              c.open);
  }
  // Open on ebb without levels on one side stays closed.
  EXPECT_FALSE(schedule_open(3, nullptr, 0, 0.0f, 0.0f, 1.0f, 0.0f, false));
}

TEST(StructDischarge, GateOrificeAndItsLimits) {
  // Bay 1.0, sea 0.5, C 0.6, mu 1, opening 1 m, bottom -2 m (the cell bed raised to it).
  const GateFlow q = gate_discharge(1.0f, 0.5f, 1.0f, -2.0f, 0.6f, 0.6f, 1.0f, 1.0f, -2.0f, kG);
  EXPECT_NEAR(q.q, 0.6f * std::sqrt(2.0f * kG * 0.5f), 1e-5f);
  EXPECT_NEAR(q.q, 1.8793f, 2e-4f);
  // The derivative is the chord slope q / dh (a Newton step lands on equal levels, not beyond).
  EXPECT_NEAR(q.dup, q.q / 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(q.ddown, -q.dup);
  // Flow from the sea: the sea coefficient, negative discharge, derivatives by the sea level
  // (upstream) negative.
  const GateFlow r = gate_discharge(0.5f, 1.0f, 1.0f, -2.0f, 0.6f, 0.3f, 1.0f, 1.0f, -2.0f, kG);
  EXPECT_NEAR(r.q, -0.3f * std::sqrt(2.0f * kG * 0.5f), 1e-5f);
  EXPECT_LT(r.dup, 0.0f);
  EXPECT_GT(r.ddown, 0.0f);
  // Equal levels: no discharge, derivatives bounded by the smallest level difference.
  const GateFlow e = gate_discharge(0.5f, 0.5f, 1.0f, -2.0f, 0.6f, 0.6f, 1.0f, 1.0f, -2.0f, kG);
  EXPECT_EQ(e.q, 0.0f);
  const float c1 = std::sqrt(2.0f * kG) * 0.6f;
  EXPECT_NEAR(e.dup, c1 / std::sqrt(kDeltaMin), 1e-3f);
  EXPECT_TRUE(std::isfinite(e.dup));
  // A dry side neighbour, an upstream level below the bed: nothing.
  EXPECT_EQ(gate_discharge(1.0f, 0.5f, 0.0f, -2.0f, 0.6f, 0.6f, 1.0f, 1.0f, -2.0f, kG).q, 0.0f);
  EXPECT_EQ(gate_discharge(-2.5f, -3.0f, 1.0f, -2.0f, 0.6f, 0.6f, 1.0f, 1.0f, -2.0f, kG).q, 0.0f);
  // Water over the gate only partly up its opening: the wetted part of the opening.
  const GateFlow p = gate_discharge(-1.5f, -1.8f, 1.0f, -2.0f, 0.6f, 0.6f, 1.0f, 1.0f, -2.0f, kG);
  EXPECT_NEAR(p.q, 0.6f * 0.5f * std::sqrt(2.0f * kG * 0.3f), 1e-5f);
}

TEST(StructDischarge, WeirFreeAndDrownedOverflow) {
  const float C = std::pow(2.0f / 3.0f, 1.5f), sg = std::sqrt(kG);
  // Free overflow of 1 m over the crest: the broad-crested weir's critical flow.
  const GateFlow f = weir_discharge(1.0f, -1.0f, 1.0f, 0.0f, C, C, 1.0f, sg);
  EXPECT_NEAR(f.q, 1.7049f, 2e-4f);
  EXPECT_NEAR(f.q, (2.0f / 3.0f) * std::sqrt(2.0f * kG / 3.0f), 2e-4f);
  // Drowned: the discharge goes to 0 smoothly with the level difference.
  const GateFlow a = weir_discharge(1.0f, 1.0f - 1e-3f, 1.0f, 0.0f, C, C, 1.0f, sg);
  const GateFlow b = weir_discharge(1.0f, 1.0f - 1e-4f, 1.0f, 0.0f, C, C, 1.0f, sg);
  EXPECT_GT(a.q, b.q);
  EXPECT_GT(b.q, 0.0f);
  EXPECT_LT(b.q, 2e-3f);
  EXPECT_EQ(weir_discharge(1.0f, 1.0f, 1.0f, 0.0f, C, C, 1.0f, sg).q, 0.0f);
  // Reverse flow takes the sea coefficient.
  const GateFlow r = weir_discharge(-1.0f, 1.0f, 1.0f, 0.0f, C, 0.5f * C, 1.0f, sg);
  EXPECT_NEAR(r.q, -0.5f * f.q, 1e-4f);
  // The derivative by the upstream level against a difference quotient.
  const float dl = 1e-3f;
  const GateFlow up = weir_discharge(1.0f + dl, 0.9f, 1.0f, 0.0f, C, C, 1.0f, sg);
  const GateFlow dn = weir_discharge(1.0f - dl, 0.9f, 1.0f, 0.0f, C, C, 1.0f, sg);
  const GateFlow mid = weir_discharge(1.0f, 0.9f, 1.0f, 0.0f, C, C, 1.0f, sg);
  EXPECT_NEAR(mid.dup, (up.q - dn.q) / (2 * dl), 0.02f * std::fabs(mid.dup));
  const GateFlow su = weir_discharge(1.0f, 0.9f + dl, 1.0f, 0.0f, C, C, 1.0f, sg);
  const GateFlow sd = weir_discharge(1.0f, 0.9f - dl, 1.0f, 0.0f, C, C, 1.0f, sg);
  EXPECT_NEAR(mid.ddown, (su.q - sd.q) / (2 * dl), 0.02f * std::fabs(mid.ddown));
}

CulvertData circle(float r, float length, float darcy, float entry, float exit) {
  CulvertData c;
  c.type = 1;
  c.rad = r;
  c.width = c.hgt = 2.0f * r;
  c.length = length;
  c.darcy = darcy;
  c.mann = 0.02f;
  c.entrybay = c.entrysea = entry;
  c.exitbay = c.exitsea = exit;
  return c;
}

// The converged (fully relaxed) discharge: repeated calls with unchanged levels.
CulvertFlow settled(const CulvertData& c, float bay, float sea) {
  CulvertFlow q;
  for (int k = 0; k < 60; ++k) q = culvert_discharge(c, bay, sea, 1.0f, q.q, kG, 0.05f);
  return q;
}

TEST(StructDischarge, CulvertRegimes) {
  // Full flow, outlet submerged: the energy equation with Darcy friction and both losses.
  const CulvertData c = circle(0.5f, 20.0f, 0.02f, 0.5f, 1.0f);
  const CulvertFlow full = settled(c, 2.0f, 1.5f);
  EXPECT_NEAR(full.q, 1.7846f, 2e-4f);
  EXPECT_NEAR(full.vel, full.q / (3.1415927f * 0.25f), 1e-4f);
  EXPECT_NEAR(full.dq2, full.q / 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(full.dq1, -full.dq2);
  // With the kind block's defaults (Darcy 0.04, losses 0.5).
  EXPECT_NEAR(settled(circle(0.5f, 20.0f, 0.04f, 0.5f, 0.5f), 2.0f, 1.5f).q, 1.8335f, 2e-4f);
  // Reverse: negative discharge, derivative by the sea level (now upstream) negative.
  const CulvertFlow back = settled(c, 1.5f, 2.0f);
  EXPECT_NEAR(back.q, -1.7846f, 2e-4f);
  EXPECT_LT(back.dq1, 0.0f);
  EXPECT_GT(back.dq2, 0.0f);

  // Inlet control, free outfall: box 2 m by 1 m, 0.9 m of head, the sea below the invert.
  CulvertData box;
  box.type = 2;
  box.width = 2.0f;
  box.rad = 1.0f;
  box.hgt = 1.0f;
  box.length = 20.0f;
  box.darcy = 0.02f;
  box.mann = 0.02f;
  const CulvertFlow crit = settled(box, 0.9f, -1.0f);
  const float y = 0.6666f * 0.9f, A = 2.0f * y;
  EXPECT_NEAR(crit.q, A * std::sqrt(kG * A / 2.0f), 1e-4f);
  EXPECT_NEAR(crit.q, 2.9109f, 2e-4f);
  EXPECT_NEAR(crit.q, 2.0f * std::sqrt(kG) * std::pow(2.0f * 0.9f / 3.0f, 1.5f), 0.001f * 2.9113f);
  EXPECT_EQ(crit.dq1, 0.0f);  // critical flow does not see the tailwater
  EXPECT_GT(crit.dq2, 0.0f);

  // Inlet submerged, outlet free: full barrel to the outlet crown with exit loss 1.
  CulvertData ic = c;
  ic.exitsea = 5.0f;  // not used in this regime
  const CulvertFlow sub = settled(ic, 2.0f, -1.0f);
  const float A0 = 3.1415927f * 0.25f;
  EXPECT_NEAR(sub.q, A0 * std::sqrt(2.0f * kG / (0.02f * 20.0f / 1.0f + 0.5f + 1.0f)) * std::sqrt(1.0f),
              1e-4f);
}

TEST(StructDischarge, CulvertShutDryAndRelaxed) {
  const CulvertData c = circle(0.5f, 20.0f, 0.02f, 0.5f, 1.0f);
  // Flap gate and the sea higher: all four values 0 at once (no relaxation).
  CulvertData flap = c;
  flap.flap = 1;
  const CulvertFlow f = culvert_discharge(flap, 1.5f, 2.0f, 1.0f, -1.0f, kG, 0.05f);
  EXPECT_EQ(f.q, 0.0f);
  EXPECT_EQ(f.dq1, 0.0f);
  EXPECT_EQ(f.dq2, 0.0f);
  EXPECT_EQ(f.vel, 0.0f);
  // The flap gate lets water out to sea.
  EXPECT_GT(culvert_discharge(flap, 2.0f, 1.5f, 1.0f, 0.0f, kG, 0.05f).q, 0.0f);
  // Both levels below the higher invert plus hmin.
  CulvertData high = c;
  high.elevsea = 1.0f;
  EXPECT_EQ(culvert_discharge(high, 1.04f, 0.5f, 1.0f, 1.0f, kG, 0.05f).q, 0.0f);
  // A dry end cell: nothing, derivatives 0.
  const CulvertFlow dry = culvert_discharge(c, 2.0f, 1.5f, 0.0f, 1.0f, kG, 0.05f);
  EXPECT_EQ(dry.q, 0.0f);
  EXPECT_EQ(dry.dq2, 0.0f);
  // Relaxation from 0: Q/2, then 3Q/4; equal levels decay by half.
  const float Q = settled(c, 2.0f, 1.5f).q;
  const CulvertFlow a = culvert_discharge(c, 2.0f, 1.5f, 1.0f, 0.0f, kG, 0.05f);
  EXPECT_FLOAT_EQ(a.q, 0.5f * Q);
  EXPECT_FLOAT_EQ(a.dq2, settled(c, 2.0f, 1.5f).dq2);  // derivatives are not halved
  const CulvertFlow b = culvert_discharge(c, 2.0f, 1.5f, 1.0f, a.q, kG, 0.05f);
  EXPECT_FLOAT_EQ(b.q, 0.75f * Q);
  EXPECT_FLOAT_EQ(culvert_discharge(c, 1.0f, 1.0f, 1.0f, 0.8f, kG, 0.05f).q, 0.4f);
}

TEST(StructDischarge, CulvertPartFullGeometry) {
  // Circular barrel half full (y = r): A = pi r^2 / 2, through the critical-flow case of a free
  // outfall. y = 0.6666 (h - z) = r for h = r / 0.6666.
  CulvertData c = circle(0.5f, 20.0f, 0.02f, 0.5f, 1.0f);
  c.mann = 0.001f;  // Manning flow far above the critical one: the critical case applies
  const float h = 0.5f / 0.6666f;
  const CulvertFlow q = settled(c, h, -1.0f);
  const float A = 3.1415927f * 0.25f / 2.0f, T = 1.0f;
  EXPECT_NEAR(q.q, A * std::sqrt(kG * A / T), 2e-3f);
  EXPECT_NEAR(q.vel, q.q / A, 1e-2f);
  // Part full with the tailwater above the outlet invert and Manning flow below the critical:
  // the Manning discharge, with 1.3333 as the exponent of R.
  CulvertData m = circle(0.5f, 20.0f, 0.02f, 0.5f, 1.0f);
  m.mann = 0.05f;
  const float up = 0.6f, down = 0.5f;
  const CulvertFlow qm = settled(m, up, down);
  const float y = std::max(0.6666f * up, down);  // 0.5 = r
  (void)y;
  const float R = A / (3.1415927f * 0.5f);
  const float C = A * std::sqrt(2.0f * kG / (0.05f * 0.05f * 2.0f * kG * 20.0f / std::pow(R, 1.3333f) + 1.5f));
  EXPECT_NEAR(qm.q, C * std::sqrt(up - down), 1e-3f);
}

TEST(StructReport, LinesOfTheStepReport) {
  const STRUCT_DEF saved = g_struct;
  STRUCT_DEF& s = g_struct;
  s = STRUCT_DEF{};
  EXPECT_TRUE(report_lines().empty());  // no structures: nothing
  s.ncv = 2;
  s.qcv.resize(2, 0.0f);
  s.qcv(1) = -0.4f;
  s.qcv(2) = 0.4f;
  s.nwr = 1;
  s.qtotwr.resize(1, 85.2f);
  s.ntg = 3;
  s.schedtypetg.resize(3, 1);
  s.qtottg.resize(3, 0.0f);
  s.qtottg(3) = 18.77363f;
  const std::vector<std::string> common = {"   Culvert 1 Flow, -0.40000 m^3/s", "   Culvert 2 Flow, 0.40000 m^3/s",
                                           "   Weir 1 Flow, 85.20000 m^3/s"};
  // No gate uncontrolled: no leading blank line.
  std::vector<std::string> want = common;
  for (const char* l : {"   Tide Gate 1 CLOSED", "   Tide Gate 2 CLOSED", "   Tide Gate 3 Flow, 18.77363 m^3/s", ""})
    want.push_back(l);
  EXPECT_EQ(report_lines(), want);
  // One of three uncontrolled: a leading blank line, and no line for it.
  s.schedtypetg(2) = 4;
  want = {""};
  want.insert(want.end(), common.begin(), common.end());
  for (const char* l : {"   Tide Gate 1 CLOSED", "   Tide Gate 3 Flow, 18.77363 m^3/s", ""}) want.push_back(l);
  EXPECT_EQ(report_lines(), want);
  // All uncontrolled: no blank line first, no gate line.
  s.schedtypetg.fill(4);
  want = common;
  want.push_back("");
  EXPECT_EQ(report_lines(), want);
  g_struct = saved;
}

}  // namespace
