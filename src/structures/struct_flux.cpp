// Discharge through tide gates, weirs and culverts from the water levels on their two sides, with
// its derivatives by those levels for the pressure correction, and the per-step report.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "structures/struct_hooks.h"
#include "structures/struct_work.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace structhooks {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kSlope = 1.0f;
}

SideState side_state(int c, int dir) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  SideState r;
  double level = 0.0, bed = 0.0;
  for_side_cells(c, [&](int cc) {
    for (int k = 1; k <= g.ncface(cc); ++k) {
      if (face_dir(k, cc) != dir) continue;
      const int nb = g.cell2cell(k, cc);
      if (nb < 1 || nb > g.ncells) continue;
      ++r.count;
      bed += g.zb(nb);
      if (f.iwet(nb) != 1) continue;
      ++r.nwet;
      level += f.p(nb) * f.gravinv;
    }
  });
  if (r.count > 0) r.bed = static_cast<float>(bed / r.count);
  if (r.nwet > 0) r.level = static_cast<float>(level / r.nwet);
  return r;
}

SideState structure_side(const Array1<int>& cells, long from, long to, int dir) {
  SideState r;
  double level = 0.0, bed = 0.0;
  for (long j = from; j <= to; ++j) {
    const SideState x = side_state(cells(j), dir);
    r.count += x.count;
    r.nwet += x.nwet;
    level += static_cast<double>(x.level) * x.nwet;
    bed += static_cast<double>(x.bed) * x.count;
  }
  if (r.count > 0) r.bed = static_cast<float>(bed / r.count);
  if (r.nwet > 0) r.level = static_cast<float>(level / r.nwet);
  return r;
}

PassLevels pass_levels(const SideState& bay, const SideState& sea, float zb) {
  PassLevels r;
  r.sides = bay.count > 0 && sea.count > 0;
  if (!r.sides || (bay.nwet == 0 && sea.nwet == 0)) return r;
  // A side with no wet cell receives nothing within the step (its rows keep their level); the
  // wetting at the start of the next step takes its cells wet when the other side can spill
  // onto them (STRUCT_WET_RECEIVERS).
  r.wet = bay.nwet > 0 && sea.nwet > 0;
  r.bay = bay.nwet > 0 ? bay.level : std::max(bay.bed, zb);
  r.sea = sea.nwet > 0 ? sea.level : std::max(sea.bed, zb);
  if (bay.nwet == 0) r.bay = std::min(r.bay, r.sea);
  if (sea.nwet == 0) r.sea = std::min(r.sea, r.bay);
  r.sill = std::max(zb, r.bay >= r.sea ? bay.bed : sea.bed);
  return r;
}

float own_side_width(int c, int dir, bool wet) {
  const GEO_DEF& g = g_geo;
  float w = 0.0f;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(k, c);
    if (face_dir(k, c) == dir && nb >= 1 && nb <= g.ncells && (!wet || g_flow.iwet(nb) == 1))
      w += face_width(k, c);
  }
  return w;
}

namespace {
bool wet_active(int nb) { return nb >= 1 && nb <= g_geo.ncells && g_flow.iwet(nb) == 1; }

// Width of the giving faces of direction `dir` of cell c onto wet active cells, each held to its
// cell's share by `give` (may be null).
float giving_width(int c, int dir, const Array1<float>* give) {
  const GEO_DEF& g = g_geo;
  float w = 0.0f;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(k, c);
    if (face_dir(k, c) == dir && wet_active(nb)) w += face_width(k, c) * give_share(give, nb);
  }
  return w;
}
}  // namespace

float receiving_share(int c, int dir) {
  float wet = 0.0f, all = 0.0f;
  for_side_cells(c, [&](int cc) {
    wet += own_side_width(cc, dir, true);
    all += own_side_width(cc, dir);
  });
  return wet == all ? 1.0f : all > 0.0f ? wet / all : 1.0f;
}

float face_share(int k, int c, float q, int dirbay, int dirsea, const Array1<float>* give) {
  const GEO_DEF& g = g_geo;
  const int dir = face_dir(k, c), from = q > 0.0f ? dirbay : dirsea;
  if (q == 0.0f || (dir != dirbay && dir != dirsea)) return 1.0f;
  const int nb = g.cell2cell(k, c);
  if (dir == from)
    return wet_active(nb) ? receiving_share(c, from == dirbay ? dirsea : dirbay) * give_share(give, nb) : 0.0f;
  // The wet receiving faces pass what the giving faces take, shared by the width of all.
  if (!wet_active(nb)) return 0.0f;
  const float given = giving_width(c, from, give), take = own_side_width(c, dir);
  return given == take ? 1.0f : take > 0.0f ? given / take : 0.0f;
}

BypassSplit bypass_split(const Array1<int>& cells, long from, long to, const Array1<float>& q,
                         const Array1<int>* open, int dirbay, int dirsea, const Array1<float>* give) {
  const STRUCT_DEF& st = g_struct;
  const Array1<float>* take = give == &st.give ? &st.take : give == &st.givepp ? &st.takepp : nullptr;
  return bypass_split_taking(cells, from, to, q, open, dirbay, dirsea, give, take);
}

BypassSplit bypass_split_taking(const Array1<int>& cells, long from, long to, const Array1<float>& q,
                                const Array1<int>* open, int dirbay, int dirsea, const Array1<float>* give,
                                const Array1<float>* take) {
  BypassSplit s;
  s.give = give;
  s.take = take;
  s.grouped = from <= to && side_group(cells(from)) != nullptr;  // the face lists grouped its cells
  if (!s.grouped) return s;
  float allbay = 0.0f, allsea = 0.0f, takeallbay = 0.0f, takeallsea = 0.0f;
  for (long j = from; j <= to; ++j) {
    const int c = cells(j);
    const float wbwet = own_side_width(c, dirbay, true), wswet = own_side_width(c, dirsea, true);
    allbay += own_side_width(c, dirbay);
    allsea += own_side_width(c, dirsea);
    s.wbay += wbwet;
    s.wsea += wswet;
    // The same widths weighted by the receivers' shares (summed alike: equal where all take all).
    float tb = 0.0f, ts = 0.0f, tbwet = 0.0f, tswet = 0.0f;
    for (int k = 1; k <= g_geo.ncface(c); ++k) {
      const int nb = g_geo.cell2cell(k, c), dir = face_dir(k, c);
      if (nb < 1 || nb > g_geo.ncells || (dir != dirbay && dir != dirsea)) continue;
      const float w = face_width(k, c) * give_share(take, nb);
      (dir == dirbay ? tb : ts) += w;
      if (wet_active(nb)) (dir == dirbay ? tbwet : tswet) += w;
    }
    takeallbay += tb;
    takeallsea += ts;
    s.wtakebay += tbwet;
    s.wtakesea += tswet;
    if (open && (*open)(j) != 1) continue;
    // Each cell draws from its wet giving faces only (a dry cell gives nothing), each face held
    // to its own cell's share.
    if (q(j) > 0.0f) s.qp += q(j) * giving_width(c, dirbay, give);
    else if (q(j) < 0.0f) s.qm += q(j) * giving_width(c, dirsea, give);
  }
  s.bayall = !(s.wbay > 0.0f);
  s.seaall = !(s.wsea > 0.0f);
  // Only the wet part of the receiving side takes water: the draws towards a side are its wet
  // share of the width.
  if (s.wsea != allsea) s.tosea = allsea > 0.0f ? s.wsea / allsea : 1.0f;
  if (s.wbay != allbay) s.tobay = allbay > 0.0f ? s.wbay / allbay : 1.0f;
  if (s.bayall) s.wbay = allbay, s.wtakebay = takeallbay;
  if (s.seaall) s.wsea = allsea, s.wtakesea = takeallsea;
  // Receivers that take less than their width's part pass less: the whole structure draws less.
  if (s.wtakesea != s.wsea && s.wsea > 0.0f) s.fsea = s.wtakesea / s.wsea;
  if (s.wtakebay != s.wbay && s.wbay > 0.0f) s.fbay = s.wtakebay / s.wbay;
  s.tosea *= s.fsea;
  s.tobay *= s.fbay;
  s.qp *= s.tosea;
  s.qm *= s.tobay;
  return s;
}

float bypass_face_flow(int k, int c, float q, int dirbay, int dirsea, const BypassSplit& s) {
  const int dir = face_dir(k, c);
  if (dir != dirbay && dir != dirsea) return 0.0f;
  const float w = face_width(k, c);
  if (!s.grouped) return q * w * face_share(k, c, q, dirbay, dirsea, s.give);
  const int nb = g_geo.cell2cell(k, c);
  const bool dry = !wet_active(nb);
  const float give = w * give_share(s.give, nb);
  const float took = w * give_share(s.take, nb);
  if (dir == dirbay)
    return (q > 0.0f && !dry ? q * give * s.tosea : 0.0f) +
           (s.wtakebay > 0.0f && (s.bayall || !dry) ? s.qm * (took / s.wtakebay) : 0.0f);
  return (q < 0.0f && !dry ? q * give * s.tobay : 0.0f) +
         (s.wtakesea > 0.0f && (s.seaall || !dry) ? s.qp * (took / s.wtakesea) : 0.0f);
}

GateFlow gate_discharge(float bay, float sea, float w, float zb, float coefbay, float coefsea,
                        float dist, float openhgt, float elevbot, float grav) {
  GateFlow r;
  const float c0 = w * std::sqrt(2.0f * grav) * dist * openhgt;
  const bool frombay = bay >= sea;
  const float up = frombay ? bay : sea;
  const float C = frombay ? coefbay : coefsea;
  const float s = frombay ? 1.0f : -1.0f;
  const float d = std::max(up - zb, 0.0f);
  // An opening of 0 passes nothing (and would divide by 0).
  if (!(openhgt > 0.0f)) return r;
  const float c1 =
      c0 * C * std::min(d / openhgt, 1.0f) * std::min(d / std::max(up - elevbot, kEps), 1.0f);
  const float delta = std::fabs(bay - sea);
  const float D = kSlope * c1 / std::sqrt(std::max(delta, kDeltaMin));
  r.q = s * c1 * std::sqrt(delta);
  r.dup = s * D;
  r.ddown = -s * D;
  return r;
}

GateFlow weir_discharge(float bay, float sea, float w, float zb, float coefbay, float coefsea,
                        float dist, float sqrtgrav) {
  GateFlow r;
  const bool frombay = bay >= sea;
  const float up = frombay ? bay : sea;
  const float C = frombay ? coefbay : coefsea;
  const float s = frombay ? 1.0f : -1.0f;
  const float h = std::max(up - zb, 0.0f);
  const float delta = std::fabs(bay - sea);
  const float he = h + kEps;
  const float E = std::exp(-8.5f * delta / he);
  const float K = w * C * dist * sqrtgrav * std::pow(h, 0.5f);
  const float q = (1.0f - E) * h * K;
  const float dup = 1.5f * (1.0f - E) * K + h * K * 8.5f * E * (he - delta) / (he * he);
  const float ddown = -8.5f * E * h * K / he;
  r.q = s * q;
  r.dup = s * dup;
  r.ddown = s * ddown;
  return r;
}

CulvertFlow culvert_discharge(const CulvertData& c, float bay, float sea, float w, float qold,
                              float grav, float hmin) {
  CulvertFlow r;
  float q = 0.0f, dq1 = 0.0f, dq2 = 0.0f, vel = 0.0f;
  const float zbay = c.elevbay, zsea = c.elevsea, H = c.hgt, L = c.length;
  if (bay > sea + kEps || sea > bay + kEps) {
    const bool frombay = bay > sea + kEps;
    // The flap gate lets water out to sea only; a culvert whose upstream level is not above both
    // inverts carries nothing. Neither is relaxed.
    const float up = frombay ? bay : sea, down = frombay ? sea : bay;
    if ((!frombay && c.flap == 1) || up <= std::max(zbay, zsea) + hmin) return r;
    const float zu = frombay ? zbay : zsea, zd = frombay ? zsea : zbay;
    const float ke = frombay ? c.entrybay : c.entrysea;
    const float kx = frombay ? c.exitsea : c.exitbay;
    const float s = frombay ? 1.0f : -1.0f;
    float A, R;
    if (c.type == 1) {
      A = kPi * c.rad * c.rad;
      R = c.rad / 2.0f;
    } else {
      A = c.width * H;
      R = A / 2.0f / (c.width + H);
    }
    float Q = 0.0f, dup = 0.0f, ddown = 0.0f;
    if (down > zd + H) {
      // Outlet submerged: full barrel, friction and both losses.
      const float C = A * std::sqrt(2.0f * grav / (c.darcy * L / 4.0f / R + ke + kx));
      const float dh = up - down;
      Q = C * std::sqrt(dh);
      dup = kSlope * C / std::sqrt(std::max(dh, kDeltaMin));
      ddown = -dup;
    } else if (up > zu + 1.5f * H) {
      // Inlet submerged: full barrel to the outlet crown, exit loss 1.
      const float C = A * std::sqrt(2.0f * grav / (c.darcy * L / 4.0f / R + ke + 1.0f));
      const float dh = up - (zd + H);
      Q = C * std::sqrt(std::max(dh, 0.0f));
      dup = kSlope * C / std::sqrt(std::max(dh, kDeltaMin));
      ddown = 0.0f;
    } else {
      // Part full: the larger of critical depth (0.6666 of the upstream head) and the tailwater.
      const float y = std::max(0.6666f * (up - zu), down - zd);
      float T, Tp, P;
      if (c.type == 1) {
        const float rr = c.rad;
        if (y <= rr) {
          const float th = std::acos(std::clamp((rr - y) / rr, -1.0f, 1.0f));
          const float cc = std::sqrt(std::max(rr * rr - (rr - y) * (rr - y), 0.0f));
          A = rr * rr * th - (rr - y) * cc;
          T = 2.0f * cc + kEps;
          Tp = 2.0f * (rr - y) / (cc + kEps);
          P = 2.0f * rr * th;
        } else {
          const float th = kPi - std::acos(std::clamp((y - rr) / rr, -1.0f, 1.0f));
          const float cc = std::sqrt(std::max(rr * rr - (y - rr) * (y - rr), 0.0f));
          A = (y - rr) * cc + rr * rr * th;
          T = 2.0f * cc + kEps;
          Tp = -2.0f * (y - rr) / (cc + kEps);
          P = 2.0f * rr * th;
        }
      } else {
        A = c.width * y;
        T = c.width;
        Tp = 0.0f;
        P = 2.0f * y + c.width;
      }
      R = A / (P + kEps);
      const float Qc = A * std::sqrt(grav * A / T);
      const float C = A * std::sqrt(2.0f * grav / (c.mann * c.mann * 2.0f * grav * L /
                                                       std::pow(R, 1.3333f) + ke + kx));
      const float dh = up - down;
      const float Qm = C * std::sqrt(dh);
      if (down > zd && Qc >= Qm) {
        Q = Qm;
        dup = kSlope * C / std::sqrt(std::max(dh, kDeltaMin));
        ddown = -dup;
      } else {
        Q = Qc;
        dup = (3.0f * T * T - A * Tp) * 0.5f * std::sqrt(grav * A / (T * T * T));
        ddown = 0.0f;
      }
    }
    q = s * Q;
    if (frombay) {
      dq2 = dup;
      dq1 = ddown;
    } else {
      dq1 = -dup;
      dq2 = -ddown;
    }
    vel = q / (A + kEps);
  }
  r.q = w * 0.5f * (qold + q);
  r.dq1 = w * dq1;
  r.dq2 = w * dq2;
  r.vel = vel;
  return r;
}

std::vector<std::string> report_lines() {
  const STRUCT_DEF& s = g_struct;
  std::vector<std::string> out;
  if (s.ncv <= 0 && s.nwr <= 0 && s.ntg <= 0) return out;
  auto value = [](float v) { return trim(VSTRLZ4(v, "(f0.5)")); };
  int uncontrolled = 0;
  for (int i = 1; i <= s.ntg; ++i) uncontrolled += s.schedtypetg.size() >= i && s.schedtypetg(i) == 4;
  if (s.ntg > 0 && uncontrolled > 0 && uncontrolled < s.ntg) out.push_back("");
  for (int i = 1; i <= s.ncv; ++i)
    out.push_back("   Culvert " + fmt::I0(i) + " Flow, " + value(s.qcv(i)) + " m^3/s");
  for (int i = 1; i <= s.nwr; ++i)
    out.push_back("   Weir " + fmt::I0(i) + " Flow, " + value(s.qtotwr(i)) + " m^3/s");
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.schedtypetg.size() >= i && s.schedtypetg(i) == 4) continue;
    if (s.qtottg(i) == 0.0f)
      out.push_back("   Tide Gate " + fmt::I0(i) + " CLOSED");
    else
      out.push_back("   Tide Gate " + fmt::I0(i) + " Flow, " + value(s.qtottg(i)) + " m^3/s");
  }
  out.push_back("");
  return out;
}

namespace {

// The arrays of the carried state, in their fixed order.
std::vector<Array1<float>*> state_arrays() {
  STRUCT_DEF& s = g_struct;
  std::vector<Array1<float>*> a;
  for (Array1<float>* x : {&s.qtg, &s.dqtg1, &s.dqtg2, &s.qwr, &s.dqwr1, &s.dqwr2, &s.qcv, &s.dqcv1,
                           &s.dqcv2, &s.velcv})
    if (x->size() > 0) a.push_back(x);
  return a;
}

}  // namespace

long state_size() {
  long n = 0;
  for (const Array1<float>* a : state_arrays()) n += a->size();
  return n;
}

std::vector<float> state_values() {
  std::vector<float> v;
  for (const Array1<float>* a : state_arrays()) v.insert(v.end(), a->begin(), a->end());
  return v;
}

void set_state_values(const std::vector<float>& v) {
  if (static_cast<long>(v.size()) != state_size()) return;
  size_t n = 0;
  for (Array1<float>* a : state_arrays())
    for (float& x : *a) x = v[n++];
}

}  // namespace structhooks

using namespace structhooks;

namespace {

LawMemory& law_memory(Array1<LawMemory>& v, long j) { return j >= 1 && j <= v.size() ? v(j) : g_struct_work.update.spare; }

// The storage the water of gate or weir cell c can reach within a step on the side `dir`: the area
// (a mound cell's pores only) of the wet cells joined to the side's neighbours of c (of all the
// cells of its structure where `group`) through wet cells other than structure cells, within the
// distance a long wave travels over the step in the neighbours' depth.
double reach_storage(int c, int dir, bool group) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  UpdateWork& u = g_struct_work.update;
  if (u.stamp == std::numeric_limits<int>::max()) u.seen.fill(0), u.stamp = 0;  // the stamps start over
  const int stamp = ++u.stamp;
  int n = 0;
  float depth = 0.0f;
  double area = 0.0;
  auto take = [&](int x) {
    if (u.seen(x) == stamp) return;
    u.seen(x) = stamp;
    u.queue(++n) = x;
    area += static_cast<double>(g.areap(x)) * STRUCT_PORE_SHARE(x);
  };
  auto seeds = [&](int cc) {
    for (int k = 1; k <= g.ncface(cc); ++k) {
      const int nb = g.cell2cell(k, cc);
      if (face_dir(k, cc) != dir || nb < 1 || nb > g.ncells || f.iwet(nb) != 1) continue;
      depth = std::max(depth, f.h(nb));
      take(nb);
    }
  };
  if (group) for_side_cells(c, seeds);
  else seeds(c);
  const double r = std::sqrt(static_cast<double>(f.grav) * depth) * g_time.dtime;
  for (int head = 1; head <= n; ++head) {
    const int x = u.queue(head);
    for (int k = 1; k <= g.ncface(x); ++k) {
      const int y = g.cell2cell(k, x);
      if (y < 1 || y > g.ncells || f.iwet(y) != 1 || u.instruct(y) != 0 || u.seen(y) == stamp) continue;
      const double dx = g.x(y) - g.x(c), dy = g.y(y) - g.y(c);
      if (dx * dx + dy * dy <= r * r) take(y);
    }
  }
  return area;
}

// The pressure-correction rows take the discharge of a method-1 gate or weir explicitly (one value
// on both sides), so its level dependence is taken here, as for culverts: once per change of the
// levels the discharge steps from the one in force towards the computed one by 1 / (1 + D b), with
// D the level derivative of the discharge per metre and b the head change per discharge per metre
// over the step. b is measured: the change of the head between two assemblies of the same attempt
// over the change of the assembled discharge. It is held between the storage of the neighbours of
// the two sides alone (a mound cell's pores only; the most the levels can answer) and the storage
// the water can reach within the step (reach_storage; the whole basin where a small closed basin
// holds it). Before a measurement the neighbours' storage alone stands and the step is at most
// half, taken at every update. On a mesh the cell's own sides count (its structure's where the
// cell has no face on a side): each cell draws from its own neighbours.
float bypass_relaxed(float qold, float full, float dq, int c, int dirbay, int dirsea, float head, float qa,
                     LawMemory& m) {
  const GEO_DEF& g = g_geo;
  UpdateWork& u = g_struct_work.update;
  float width = 0.0f, abay = 0.0f, asea = 0.0f;
  auto sides = [&](int cc, bool bay, bool sea) {
    for (int k = 1; k <= g.ncface(cc); ++k) {
      const int nb = g.cell2cell(k, cc), dir = face_dir(k, cc);
      if (nb < 1 || nb > g.ncells) continue;
      if (dir == dirbay && bay) width += face_width(k, cc), abay += g.areap(nb) * STRUCT_PORE_SHARE(nb);
      else if (dir == dirsea && sea) asea += g.areap(nb) * STRUCT_PORE_SHARE(nb);
    }
  };
  // The cell's own sides; its structure's for a side on which the cell has no face (where the
  // sides are not grouped the cell is its structure, and a side without storage passes `full`).
  sides(c, true, true);
  const bool nobay = !(abay > 0.0f), nosea = !(asea > 0.0f);
  if (nobay || nosea) {
    const float own = nobay ? own_side_width(c, dirsea) : width;
    for_side_cells(c, [&](int cc) { sides(cc, nobay, nosea); });
    width = own;
  }
  if (!(abay > 0.0f) || !(asea > 0.0f)) return full;
  const float most = width * g_time.dtime * (1.0f / abay + 1.0f / asea);
  // The measured response, from the last assembly against the one before it.
  const bool assembled = u.assembled_time == g_time.timesec8 && u.assembled_dt == g_time.dtime8;
  const bool fresh = assembled && m.assembly != u.assemblies;
  if (fresh) {
    if (m.time == g_time.timesec8 && m.dt == g_time.dtime8 && m.assembly == u.assemblies - 1) {
      // Not from the attempt's first assembly, whose levels carry the whole step's change; a
      // measurement lowers the response to a tenth at most of the last one (the side neighbours'
      // storage at first), as the change of the levels may be in part another cause's.
      // The quotient only from a discharge change that tells: a change of nil would trap.
      const float dqa = qa - m.qa, dh = head - m.head;
      if (m.nth >= 2 && std::fabs(dqa) > 1.0e-4f * std::max(std::fabs(qa), 1.0e-2f)) {
        const float b = -dh / dqa;
        if (b > 0.0f && std::isfinite(b)) m.b = std::max(b, 0.1f * (m.b > 0.0f ? m.b : most));
      }
      ++m.nth;
    } else {
      // The first assembly of the attempt: no measurement yet (none is carried from step to step,
      // so that a restarted run continues exactly), the storage within reach over this step.
      m.b = -1.0f;
      m.nth = 1;
      m.last = 0.0f;
      m.damp = 1.0f;
      const bool ready = u.seen.size() >= g.ncells && u.queue.size() >= g.ncells && u.instruct.size() >= g.ncells;
      const double rbay = ready ? reach_storage(c, dirbay, nobay) : 0.0;
      const double rsea = ready ? reach_storage(c, dirsea, nosea) : 0.0;
      m.least = rbay > 0.0 && rsea > 0.0
                    ? static_cast<float>(width * g_time.dtime * (1.0 / std::max(rbay, static_cast<double>(abay)) +
                                                                 1.0 / std::max(rsea, static_cast<double>(asea))))
                    : most;
    }
    m.qa = qa, m.head = head, m.assembly = u.assemblies, m.time = g_time.timesec8, m.dt = g_time.dtime8;
  }
  if (m.b < 0.0f || !assembled || m.time != g_time.timesec8 || m.dt != g_time.dtime8) {
    const float omega = std::min(0.5f, 1.0f / (1.0f + std::fabs(dq) * most));
    return qold + omega * (full - qold);
  }
  if (!fresh && qold == m.out && full == m.law) return qold;  // the levels have not moved
  const float b = std::clamp(m.b, std::min(m.least, most), most);
  m.law = full;
  // A step against the last one and not under half its size: the discharge swings about a kink
  // of its law (a gate that shuts as the levels cross, the law's slope unbounded at no head)
  // instead of settling there, and the levels swing with it from outer iteration to outer
  // iteration. Each such swing halves the steps of the rest of the attempt.
  const float step = (full - qold) / (1.0f + std::fabs(dq) * b);
  if (step * m.last < 0.0f && std::fabs(step) > 0.5f * std::fabs(m.last)) m.damp *= 0.5f;
  m.last = step;
  m.out = qold + m.damp * step;
  return m.out;
}

// Whether the cells across the `dirrecv` faces of cells(from .. to) are wet and the cells beyond
// them in that direction dry: the water they receive stays in them within the step, as in the wet
// cells of a partly wet side. On a grid of compass faces every receiver must be so hemmed in. On
// a mesh (a structure's cells grouped, its draws spread over all its receivers) a quarter of the
// receiving width so hemmed in is enough: the first ring of a dry flat wets all at once beside a
// column of triangles edged by quadrilaterals, and a few cells beyond it wet at the step's start
// would otherwise leave the whole crest's water to the half-step relaxation, which swings the
// filling ring from outer iteration to outer iteration. The cells beyond a mesh receiver are
// those across its faces that look within 60 degrees of `dirrecv` (every triangle and
// quadrilateral has one), cells of a structure left out.
constexpr float kAhead = 0.5f;
constexpr double kWalledShare = 0.25;
bool receivers_walled_in(const Array1<int>& cells, long from, long to, int dirrecv) {
  const GEO_DEF& g = g_geo;
  if (from > to) return false;
  const bool mesh = side_group(cells(from)) != nullptr;
  const float ex = dirrecv == 2 ? 1.0f : dirrecv == 4 ? -1.0f : 0.0f;
  const float ey = dirrecv == 1 ? 1.0f : dirrecv == 3 ? -1.0f : 0.0f;
  bool any = false;
  double walled = 0.0, open = 0.0;
  for (long j = from; j <= to; ++j) {
    const int c = cells(j);
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int r = g.cell2cell(k, c);
      if (face_dir(k, c) != dirrecv || !wet_active(r)) continue;
      bool in = true;
      for (int m = 1; m <= g.ncface(r) && in; ++m) {
        const int beyond = g.cell2cell(m, r);
        if (mesh ? g.fnx(m, r) * ex + g.fny(m, r) * ey < kAhead : g.idirface(m, r) != dirrecv) continue;
        if (mesh && beyond >= 1 && beyond <= g.ncells && side_group(beyond) != nullptr) continue;
        in = beyond >= 1 && beyond <= g.ncells && g_flow.iwet(beyond) != 1;  // else open water or land
      }
      if (!in && !mesh) return false;
      any = true;
      (in ? walled : open) += face_width(k, c);
    }
  }
  if (mesh) return walled > 0.0 && walled >= kWalledShare * (walled + open);
  return any;
}

// Where the side a gate or weir passes water to is only partly wet, or wet with the cells beyond
// it dry (receivers_walled_in: the first cells of a dry flat, taken wet, before the water moves
// on), its wet cells are hemmed in by dry ones and keep the water
// that arrives within the step; on a mesh they take the water of the whole crest (the receiving
// side's draws are spread over its wet cells). There the levels answer the
// discharge as the storage of the wet cells alone says, and the discharge steps to where the
// law, answering so, meets it, once per change of the levels: 1 / (1 + D k), with D the law's
// level derivative per metre and k the level change per discharge per metre over a step, the
// structure's (or on a Cartesian or telescoping grid the cell's) giving width onto wet cells,
// times the wet share of the receiving width, over the areas of the wet cells on the two sides.
// Elsewhere the water spreads beyond the cells beside the structure, the estimate of
// bypass_relaxed damps about twice too much, and the two updates of each change of the levels
// (before an assembly and after the correction it gives) make up for it. Returns k, or a negative
// value where the receiving side is all dry, or all wet with wet cells beyond it.
float hemmed_storage(const Array1<int>& cells, long from, long to, int dirgive, int dirrecv) {
  const GEO_DEF& g = g_geo;
  double wgive = 0.0, agive = 0.0, wwet = 0.0, wall = 0.0, arecv = 0.0;
  for (long j = from; j <= to; ++j) {
    const int c = cells(j);
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
      if (nb < 1 || nb > g.ncells || (dir != dirgive && dir != dirrecv)) continue;
      const bool wet = g_flow.iwet(nb) == 1;
      const double a = static_cast<double>(g.areap(nb)) * STRUCT_PORE_SHARE(nb), w = face_width(k, c);
      if (dir == dirgive && wet) wgive += w, agive += a;
      if (dir == dirrecv) wall += w, wwet += wet ? w : 0.0, arecv += wet ? a : 0.0;
    }
  }
  if (!(wwet > 0.0) || !(agive > 0.0) || !(arecv > 0.0)) return -1.0f;
  if (!(wwet < wall) && !receivers_walled_in(cells, from, to, dirrecv)) return -1.0f;
  return static_cast<float>(g_time.dtime * wgive * (wwet / wall) * (1.0 / agive + 1.0 / arecv));
}

// The discharge of gate or weir cell c towards its law `full` (D its level derivative per metre):
// where the side it passes water to is partly wet, by the hemmed_storage of its cells (its
// structure's on a mesh) for water towards the sea side (`ksea`) or the bay side (`kbay`); else
// by bypass_relaxed (`head` the bay level less the sea level the law read, `qa` the discharge the
// last assembly took).
float law_step(float q, float full, float D, int c, int dirbay, int dirsea, float ksea, float kbay, float head,
               float qa, LawMemory& m) {
  const float k = full > 0.0f ? ksea : full < 0.0f ? kbay : -1.0f;
  if (k < 0.0f) return bypass_relaxed(q, full, D, c, dirbay, dirsea, head, qa, m);
  if (g_struct_work.update.same_attempt && full == m.law && q == m.out) return q;  // the levels have not moved
  m.law = full;
  m.out = q + (full - q) / (1.0f + std::fabs(D) * k);
  return m.out;
}

// hemmed_storage of cells(from .. to) of a gate or weir for water towards each side (a mesh
// structure's cells all together, elsewhere each cell alone).
struct Hemmed {
  float ksea = -1.0f, kbay = -1.0f;
};
Hemmed hemmed_of(const Array1<int>& cells, long from, long to, int dirbay, int dirsea) {
  return {hemmed_storage(cells, from, to, dirbay, dirsea), hemmed_storage(cells, from, to, dirsea, dirbay)};
}

// Calls fn(giving cell, rate m3/s) for every cell a method-1 gate or weir cell c of discharge q
// draws from in the structure of split `sp`: its wet bay-side neighbours when q > 0, its sea-side
// ones when q < 0, each by the giving part of what its face passes (bypass_face_flow): as wide as
// the face, times the wet share of the receiving side's width (the structure's on a mesh) and what
// its receivers take, held to its own cell's share by the split's `give`.
template <class Fn>
void bypass_draws(int c, float q, int dirbay, int dirsea, const BypassSplit& sp, Fn&& fn) {
  if (q == 0.0f) return;
  const int from = q > 0.0f ? dirbay : dirsea;
  const float share = receiving_share(c, from == dirbay ? dirsea : dirbay) * (from == dirbay ? sp.fsea : sp.fbay);
  for_bypass_faces(c, q, dirbay, dirsea, sp, [&](int k, int nb, int dir, float) {
    if (dir != from || !wet_active(nb)) return;  // a dry cell gives nothing
    fn(nb, std::fabs(q) * face_width(k, c) * share * give_share(sp.give, nb));
  });
}

// The discharges of gate cells, weir cells and culverts with the shares the gate and weir cells'
// giving neighbours give: the present ones, the present ones as their laws ask (no share), or
// those the last pressure-correction assembly took (the water the step's continuity moved).
struct Discharges {
  Array1<float>&tg, &wr, &cv;
  Array1<float>* give;
};
Discharges present() {
  STRUCT_DEF& s = g_struct;
  return {s.qtg, s.qwr, s.qcv, &s.give};
}
Discharges asked() {
  STRUCT_DEF& s = g_struct;
  return {s.qtg, s.qwr, s.qcv, nullptr};
}
Discharges assembled() {
  STRUCT_DEF& s = g_struct;
  const bool tg = s.ntg <= 0 || s.qtgpp.size() >= s.idtg(s.ntg);
  const bool wr = s.nwr <= 0 || s.qwrpp.size() >= s.idwr(s.nwr);
  return {tg ? s.qtgpp : s.qtg, wr ? s.qwrpp : s.qwr, s.qcvpp.size() >= s.ncv ? s.qcvpp : s.qcv, &s.givepp};
}

// Every draw of the discharges `q`, structure by structure in list order (each structure's cells
// stand in cell order from initialisation), culverts last.
template <class Fn>
void all_draws(const Discharges& q, Fn&& fn) {
  const STRUCT_DEF& s = g_struct;
  const int n = g_geo.ncells;
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    const long from = s.idtg(i - 1) + 1, to = s.idtg(i);
    const BypassSplit sp = bypass_split(s.celltg, from, to, q.tg, &s.opentg, s.dirbaytg(i), s.dirseatg(i), q.give);
    for (long j = from; j <= to; ++j)
      if (s.opentg(j) == 1) bypass_draws(s.celltg(j), q.tg(j), s.dirbaytg(i), s.dirseatg(i), sp, fn);
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    const long from = s.idwr(i - 1) + 1, to = s.idwr(i);
    const BypassSplit sp = bypass_split(s.cellwr, from, to, q.wr, nullptr, s.dirbaywr(i), s.dirseawr(i), q.give);
    for (long j = from; j <= to; ++j)
      bypass_draws(s.cellwr(j), q.wr(j), s.dirbaywr(i), s.dirseawr(i), sp, fn);
  }
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    if (b < 1 || b > n || e < 1 || e > n || q.cv(i) == 0.0f) continue;
    fn(q.cv(i) > 0.0f ? b : e, std::fabs(q.cv(i)));
  }
}

// Holds the draws of `q` to the ratios of their cells (g_struct_work.draw.ratio): each giving face of a gate or
// weir cell by its own cell (the share of `q.give`; one short giver never stops the others, the
// structure passes what its faces give), a culvert by its giving end. `also` (may be null) is
// held alike.
void hold_draws(const Discharges& q, const Discharges* also) {
  const STRUCT_DEF& s = g_struct;
  const int n = g_geo.ncells;
  const DrawWork& w = g_struct_work.draw;
  for (Array1<float>* give : {q.give, also && also->give != q.give ? also->give : nullptr}) {
    if (!give || give->size() < n) continue;
#pragma omp parallel for schedule(static)
    for (int c = 1; c <= n; ++c) (*give)(c) *= w.ratio(c);
  }
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    if (b < 1 || b > n || e < 1 || e > n || q.cv(i) == 0.0f) continue;
    const float r = w.ratio(q.cv(i) > 0.0f ? b : e);
    q.cv(i) *= r;
    if (also && &also->cv != &q.cv) also->cv(i) *= r;
  }
}

// Holds each structure's discharge to the water its giving cells have: within a step a cell can
// give no more than the water above its bed at the step's start and what reaches it during the
// step, shared among all structures that draw from it. The levels now reflect the draws in force,
// so that water is the cell's water above its bed now (times the weight of the new level in the
// time derivative) plus what those draws took. Each cell short of water gives its draws in the
// ratio of that water to what they ask (STRUCT_DEF::give), each giving face by its own cell; a
// culvert passes what its giving end allows. The sums run in a fixed order (cells by index,
// structures in list order), so the limit depends neither on the order of a structure's cell list
// nor on the thread count.
void limit_draws() {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  DrawWork& w = g_struct_work.draw;
  if (w.ratio.size() < g.ncells) return;
  Discharges q = present();
  if (q.give->size() >= g.ncells) q.give->fill(1.0f);
  bool any = false;
  all_draws(asked(), [&](int c, float rate) {
    w.demand(c) += static_cast<double>(rate) * t.dtime;
    any = true;
  });
  if (!any) return;
  const float c1 = t.ntsch == 1 ? 1.0f : t.ctime1;
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= g.ncells; ++c) {
    if (w.demand(c) <= 0.0) continue;
    double supply = 0.0;
    if (f.iwet(c) == 1) {
      const double depth = static_cast<double>(f.p(c)) * f.gravinv - g.zb(c);
      supply = std::max(0.0, c1 * depth * g.areap(c) * STRUCT_PORE_SHARE(c) + w.inforce(c));
    }
    if (supply < w.demand(c)) w.ratio(c) = static_cast<float>(supply / w.demand(c));
  }
  hold_draws(q, nullptr);
}

// A mesh gate or weir spreads the water its cells draw over its whole receiving side by width.
// Elements beside it that are walled in but for it (a pocket: the wet cells the water reaches below
// the upstream level are all beside the structure, with land, beds above that level and the
// structure's own cells all round, as an element at the end of a gap in a wall that a slanted face
// of the structure reaches) would take their width's part of the whole structure's water and rise
// above the level it comes from. Water rises through a gate or over a weir no higher than its
// upstream side: each pocket takes at most what fills it from its levels at the step's start to the
// highest start level on the giving side outside it, plus what it gives back through the
// structure; its share of the rest is not passed (the whole structure draws less,
// STRUCT_DEF::take). A region that meets a cell away from the structure, a dry cell below the
// level (where the water moves on) or an open boundary takes its share by the law.
void pocket_takes(const Array1<int>& cells, long from, long to, const Array1<float>& q, const Array1<int>* open,
                  int dirbay, int dirsea) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  STRUCT_DEF& s = g_struct;
  DrawWork& w = g_struct_work.draw;
  const int n = g.ncells;
  if (from > to || side_group(cells(from)) == nullptr || w.mark.size() < n) return;
  if (f.p1.size() < n || f.iwet1.size() < n) return;
  if (w.mark_next > std::numeric_limits<int>::max() - n - 2) {  // a search takes at most n + 1 marks
    w.mark.fill(0);
    w.mark_next = 0;
  }
  // The highest level a cell beside the structure stood at at the step's start (wet then): the
  // searches go through cells whose beds lie below it.
  auto top = [&](int c) { return f.p1(c) * f.gravinv; };
  float up = -1.0e30f;
  for_side_cells(cells(from), [&](int c) {
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
      if (nb >= 1 && nb <= n && (dir == dirbay || dir == dirsea) && f.iwet1(nb) == 1) up = std::max(up, top(nb));
    }
  });
  if (!(up > -1.0e30f)) return;
  const BypassSplit sp = bypass_split_taking(cells, from, to, q, open, dirbay, dirsea, &s.give, nullptr);
  if (!(sp.qp - sp.qm > 0.0f)) return;  // nothing passes
  // Calls fn(j, c, k, nb, dir, part, rate) for each face k of open cell c = cells(j) of the
  // structure onto a cell nb beside it: `part` the share of its side's draws the face passes into
  // nb, `rate` what it brings there, m3/s (both 0 on a giving face).
  auto beside = [&](auto&& fn) {
    for (long j = from; j <= to; ++j) {
      if (open && (*open)(j) != 1) continue;
      const int c = cells(j);
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c), dir = face_dir(k, c);
        if (nb < 1 || nb > n || (dir != dirbay && dir != dirsea) || side_group(nb) != nullptr) continue;
        const bool bay = dir == dirbay;
        const float wide = bay ? sp.wbay : sp.wsea;
        const bool receives = wide > 0.0f && ((bay ? sp.bayall : sp.seaall) || wet_active(nb));
        const double part = receives ? face_width(k, c) / wide : 0.0;
        fn(j, c, k, nb, dir, part, part * (bay ? -sp.qm : sp.qp));
      }
    }
  };
  // The cells beside the structure; a search marks those it reaches with marks above `side`.
  const int side = ++w.mark_next;
  beside([&](long, int, int, int nb, int, double, double) { w.mark(nb) = side; });
  const float c1 = t.ntsch == 1 ? 1.0f : t.ctime1;
  const bool tobay = -sp.qm >= sp.qp;  // the direction most of the water takes
  w.pockets.clear();
  int nfound = 0;
  beside([&](long, int, int, int start, int, double, double rate) {
    if (!(rate > 0.0) || w.mark(start) != side) return;  // receives nothing, or searched already
    if (w.pockets.size() == w.pockets.capacity()) return;  // (never: one per receiving face)
    // The wet cells the water of `start` reaches below the upstream level: a pocket while all of
    // them stand beside the structure.
    const int id = ++w.mark_next, first = nfound + 1;
    bool open_water = false;
    w.mark(start) = id;
    w.found(++nfound) = start;
    for (int i = first; i <= nfound; ++i) {
      const int x = w.found(i);
      for (int k = 1; k <= g.ncface(x); ++k) {
        const int y = g.cell2cell(k, x);
        if (y > n && y <= g.ncellsD && f.iwet(y) == 1) open_water = true;  // an open boundary
        if (y < 1 || y > n || side_group(y) != nullptr || !(g.zb(y) < up) || w.mark(y) == id) continue;
        // A cell away from the structure, a dry cell below the level (the water moves on to it)
        // or a search before that found open water.
        if (w.mark(y) != side || f.iwet(y) != 1) {
          open_water = true;
          continue;
        }
        w.mark(y) = id;
        w.found(++nfound) = y;
      }
    }
    if (open_water) return;
    w.pockets.push_back({id, first, nfound});
  });
  if (w.pockets.empty()) return;
  // A pocket fills at most to the highest start level on the giving side outside it (one that also
  // gives through the structure does not lift its own limit).
  const int dirgive = tobay ? dirsea : dirbay;
  for (Pocket& r : w.pockets) {
    float limit = -1.0e30f;
    for_side_cells(cells(from), [&](int c) {
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c);
        if (nb >= 1 && nb <= n && face_dir(k, c) == dirgive && f.iwet1(nb) == 1 && w.mark(nb) != r.id)
          limit = std::max(limit, top(nb));
      }
    });
    if (!(limit > -1.0e30f)) limit = up;
    r.room = 0.0;
    for (int i = r.first; i <= r.last; ++i) {
      const int x = w.found(i);
      const float held = std::max(f.p1(x) * f.gravinv, g.zb(x));
      r.room += std::max(0.0, static_cast<double>(limit) - held) * c1 * g.areap(x) * STRUCT_PORE_SHARE(x) / t.dtime;
    }
  }
  // What the structure brings into each pocket and what the pocket gives back through it, m3/s,
  // and the part of the structure's draws its faces receive.
  for (Pocket& r : w.pockets) r.in = r.out = r.part = 0.0;
  beside([&](long j, int c, int k, int nb, int dir, double part, double rate) {
    const int id = w.mark(nb);
    if (id <= side) return;
    const auto at = std::lower_bound(w.pockets.begin(), w.pockets.end(), id,
                                     [](const Pocket& x, int v) { return x.id < v; });
    if (at == w.pockets.end() || at->id != id) return;  // open water
    Pocket& r = *at;
    const float Q = bypass_face_flow(k, c, q(j), dirbay, dirsea, sp);
    r.in += rate;
    r.out += rate - (dir == dirbay ? -Q : Q);
    if ((dir == dirbay) == tobay) r.part += part;
  });
  // Each pocket's share given what the others take: the structure draws less by the parts the
  // pockets do not take, and so does what each pocket gives back. From all taking all, the shares
  // only fall; a few rounds settle them.
  for (Pocket& r : w.pockets) r.share = 1.0;
  for (int round = 0; round < 50; ++round) {
    double F = 1.0;
    for (const Pocket& r : w.pockets) F -= r.part * (1.0 - r.share);
    F = std::max(F, 0.0);
    double moved = 0.0;
    for (Pocket& r : w.pockets) {
      if (!(r.in > 0.0)) continue;
      const double share = std::clamp((r.room + std::max(r.out, 0.0) * F) / r.in, 0.0, 1.0);
      moved = std::max(moved, std::fabs(share - r.share));
      r.share = share;
    }
    if (moved < 1.0e-6) break;
  }
  for (const Pocket& r : w.pockets)
    for (int i = r.first; i <= r.last; ++i) {
      s.take(w.found(i)) = static_cast<float>(r.share);
      w.pocket(w.found(i)) = 1;
    }
}

// The receiving shares of every mesh gate and weir (1 outside pockets).
void limit_takes() {
  STRUCT_DEF& s = g_struct;
  if (s.take.size() < g_geo.ncells || g_struct_work.draw.pocket.size() < g_geo.ncells) return;
  s.take.fill(1.0f);
  g_struct_work.draw.pocket.fill(0);
  for (int i = 1; i <= s.ntg; ++i)
    if (s.methtg(i) == 1) pocket_takes(s.celltg, s.idtg(i - 1) + 1, s.idtg(i), s.qtg, &s.opentg, s.dirbaytg(i), s.dirseatg(i));
  for (int i = 1; i <= s.nwr; ++i)
    if (s.methwr(i) == 1) pocket_takes(s.cellwr, s.idwr(i - 1) + 1, s.idwr(i), s.qwr, nullptr, s.dirbaywr(i), s.dirseawr(i));
}

// The draws in force, before the discharges are recomputed; the work arrays cleared.
void draws_in_force() {
  DrawWork& w = g_struct_work.draw;
  const int n = g_geo.ncells;
  if (w.ratio.size() < n) return;
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) w.inforce(c) = w.demand(c) = 0.0, w.ratio(c) = 1.0f;
  // Before the first assembly of an attempt at the step the levels are those of its start; the
  // water that reaches a cell during the step is then taken as what sustained the present draws.
  const TIME_DEF& t = g_time;
  const bool now = w.assembled_time == t.timesec8 && w.assembled_dt == t.dtime8;
  all_draws(now ? assembled() : present(),
            [&](int c, float rate) { w.inforce(c) += static_cast<double>(rate) * t.dtime; });
}

// Adds sign times the water the draws of `q` moved over the step to each cell's balance
// (g_struct_work.draw.inforce): taken from the giving cells, given to the receiving ones.
void book_moved(const Discharges& q, double sign) {
  const GEO_DEF& g = g_geo;
  const STRUCT_DEF& s = g_struct;
  const double dt = g_time.dtime;
  DrawWork& w = g_struct_work.draw;
  const int n = g.ncells;
  auto faces = [&](int cell, float qq, int dirbay, int dirsea, const BypassSplit& sp) {
    for_bypass_faces(cell, qq, dirbay, dirsea, sp, [&](int, int nb, int dir, float Q) {
      const double v = static_cast<double>(Q) * dt;
      if (dir == dirbay) w.inforce(nb) -= sign * v;
      else w.inforce(nb) += sign * v;
    });
  };
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    const long from = s.idtg(i - 1) + 1, to = s.idtg(i);
    const BypassSplit sp = bypass_split(s.celltg, from, to, q.tg, &s.opentg, s.dirbaytg(i), s.dirseatg(i), q.give);
    for (long j = from; j <= to; ++j)
      if (s.opentg(j) == 1) faces(s.celltg(j), q.tg(j), s.dirbaytg(i), s.dirseatg(i), sp);
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    const long from = s.idwr(i - 1) + 1, to = s.idwr(i);
    const BypassSplit sp = bypass_split(s.cellwr, from, to, q.wr, nullptr, s.dirbaywr(i), s.dirseawr(i), q.give);
    for (long j = from; j <= to; ++j) faces(s.cellwr(j), q.wr(j), s.dirbaywr(i), s.dirseawr(i), sp);
  }
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    if (b < 1 || b > n || e < 1 || e > n) continue;
    const double v = static_cast<double>(q.cv(i)) * dt;
    w.inforce(b) -= sign * v;
    w.inforce(e) += sign * v;
  }
}

}  // namespace

const Array1<double>* STRUCT_STEP_DRAWS() {
  const STRUCT_DEF& s = g_struct;
  DrawWork& w = g_struct_work.draw;
  const int n = g_geo.ncells;
  if ((s.ntg <= 0 && s.nwr <= 0 && s.ncv <= 0) || w.demand.size() < n) return nullptr;
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) w.demand(c) = 0.0;
  bool any = false;
  const double dt = g_time.dtime;
  all_draws(assembled(), [&](int c, float rate) {
    w.demand(c) += static_cast<double>(rate) * dt;
    any = any || rate > 0.0f;
  });
  return any ? &w.demand : nullptr;
}

const Array1<double>& STRUCT_RETURN_DRAWS(const Array1<float>& share) {
  DrawWork& w = g_struct_work.draw;
  const int n = g_geo.ncells;
  const long m = share.size();
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) {
    w.ratio(c) = c <= m ? 1.0f - share(c) : 1.0f;
    w.inforce(c) = 0.0;
  }
  // The water the draws moved, before and after: each cell's water changes by the change of what
  // the structures took from it and gave to it. The draws in force keep the reduced shares.
  const Discharges moved = assembled(), now = present();
  book_moved(moved, -1.0);
  hold_draws(moved, &now);
  book_moved(moved, 1.0);
  return w.inforce;
}

void structhooks::note_assembly() {
  g_struct_work.draw.assembled_time = g_time.timesec8;
  g_struct_work.draw.assembled_dt = g_time.dtime8;
  ++g_struct_work.update.assemblies;
  g_struct_work.update.assembled_time = g_time.timesec8;
  g_struct_work.update.assembled_dt = g_time.dtime8;
  STRUCT_DEF& s = g_struct;
  const long n = std::min(s.give.size(), s.givepp.size());
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= n; ++c) s.givepp(c) = s.give(c);
  const long m = std::min(s.take.size(), s.takepp.size());
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= m; ++c) s.takepp(c) = s.take(c);
}

void structhooks::begin_assembly() {
  const DrawWork& w = g_struct_work.draw;
  if (w.assembled_time == g_time.timesec8 && w.assembled_dt == g_time.dtime8) return;
  g_struct.give.fill(1.0f);
  g_struct.take.fill(1.0f);
}

void structhooks::prepare_draw_limits() {
  DrawWork& w = g_struct_work.draw;
  STRUCT_DEF& s = g_struct;
  const int n = std::max(g_geo.ncellsD, 0);
  w.inforce.resize(n, 0.0);
  w.demand.resize(n, 0.0);
  w.ratio.resize(n, 1.0f);
  w.assembled_time = w.assembled_dt = -1.0;
  UpdateWork& u = g_struct_work.update;
  u.tg.resize(s.ntg > 0 ? s.idtg(s.ntg) : 0, LawMemory{});
  u.wr.resize(s.nwr > 0 ? s.idwr(s.nwr) : 0, LawMemory{});
  u.time = u.dt = -1.0;
  u.same_attempt = false;
  u.assemblies = 0;
  u.assembled_time = u.assembled_dt = -1.0;
  const int marks = s.ntg > 0 || s.nwr > 0 ? n : 0;
  u.instruct.resize(marks, 0);
  u.instruct.fill(0);
  u.seen.resize(marks, 0);
  u.seen.fill(0);
  u.queue.resize(marks, 0);
  u.stamp = 0;
  for (int i = 1; i <= s.ntg; ++i)
    for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j)
      if (s.methtg(i) == 1 && s.celltg(j) >= 1 && s.celltg(j) <= marks) u.instruct(s.celltg(j)) = 1;
  for (int i = 1; i <= s.nwr; ++i)
    for (long j = s.idwr(i - 1) + 1; j <= s.idwr(i); ++j)
      if (s.methwr(i) == 1 && s.cellwr(j) >= 1 && s.cellwr(j) <= marks) u.instruct(s.cellwr(j)) = 1;
  const int shares = s.ntg > 0 || s.nwr > 0 ? n : 0;
  s.give.resize(shares, 1.0f);
  s.givepp.resize(shares, 1.0f);
  s.take.resize(shares, 1.0f);
  s.takepp.resize(shares, 1.0f);
  w.mark.resize(shares, 0);
  w.found.resize(shares, 0);
  w.pocket.resize(shares, 0);
  w.mark_next = 0;
  // At most one pocket per face of a structure cell.
  size_t faces = 0;
  for (int i = 1; i <= s.ntg; ++i) faces = std::max(faces, static_cast<size_t>(s.idtg(i) - s.idtg(i - 1)));
  for (int i = 1; i <= s.nwr; ++i) faces = std::max(faces, static_cast<size_t>(s.idwr(i) - s.idwr(i - 1)));
  w.pockets.clear();
  w.pockets.reserve(faces * static_cast<size_t>(std::max(g_geo.nfacemax, 1)));
}

namespace {

// A gate or weir whose grouped sides (a mesh) meet no wet cell on one side passes nothing towards
// that side (where each cell passes on its own faces, its own dry neighbour stops it).
void no_flow_towards_dry_sides(STRUCT_DEF& s) {
  auto nowhere = [&](const Array1<int>& cells, long from, long to, Array1<float>& q, int dirbay, int dirsea) {
    const BypassSplit sp = bypass_split(cells, from, to, q, nullptr, dirbay, dirsea, nullptr);
    for (long j = from; j <= to; ++j) {
      if (sp.seaall) q(j) = std::min(q(j), 0.0f);
      if (sp.bayall) q(j) = std::max(q(j), 0.0f);
    }
  };
  for (int i = 1; i <= s.ntg; ++i)
    if (s.methtg(i) == 1) nowhere(s.celltg, s.idtg(i - 1) + 1, s.idtg(i), s.qtg, s.dirbaytg(i), s.dirseatg(i));
  for (int i = 1; i <= s.nwr; ++i)
    if (s.methwr(i) == 1) nowhere(s.cellwr, s.idwr(i - 1) + 1, s.idwr(i), s.qwr, s.dirbaywr(i), s.dirseawr(i));
}

}  // namespace

namespace {

// side_state for the law of a mesh gate or weir: the level of a side is that of its wet cells
// outside the pockets the last search found (a pocket stands between the two sides, fed by the
// structure; its level is neither's), of all its wet cells where only pockets are wet.
SideState law_side(int c, int dir) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const DrawWork& w = g_struct_work.draw;
  SideState r = side_state(c, dir);
  if (side_group(c) == nullptr || w.pocket.size() < g.ncells) return r;
  double level = 0.0;
  int nwet = 0;
  bool any = false;
  for_side_cells(c, [&](int cc) {
    for (int k = 1; k <= g.ncface(cc); ++k) {
      const int nb = g.cell2cell(k, cc);
      if (face_dir(k, cc) != dir || nb < 1 || nb > g.ncells || f.iwet(nb) != 1) continue;
      if (w.pocket(nb) != 0) {
        any = true;
        continue;
      }
      ++nwet;
      level += f.p(nb) * f.gravinv;
    }
  });
  if (any && nwet > 0) r.level = static_cast<float>(level / nwet);
  return r;
}

// The discharges of method-1 gates and weirs by their laws for the present levels.
void gate_weir_discharges() {
  STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  UpdateWork& u = g_struct_work.update;
  // The two levels gate or weir cell c passes water between: from the sides of its side lead (c
  // itself, or on a mesh the first cell of its structure, whose sides are the whole structure's).
  // The levels of the last lead are kept: a mesh structure's cells all share one lead, whose
  // sides span the whole structure (read once per structure, not once per cell).
  int lastlead = 0, lastbay = 0, lastsea = 0;
  PassLevels last{};
  auto levels_of = [&](int c, int dirbay, int dirsea) {
    const int lead = side_lead(c);
    if (lead != lastlead || dirbay != lastbay || dirsea != lastsea) {
      last = pass_levels(law_side(lead, dirbay), law_side(lead, dirsea), g.zb(lead));
      lastlead = lead, lastbay = dirbay, lastsea = dirsea;
    }
    return last;
  };
  for (int i = 1; i <= s.ntg; ++i) {
    if (s.methtg(i) != 1) continue;
    const long first = s.idtg(i - 1) + 1, last = s.idtg(i);
    const Hemmed whole = first <= last && side_group(s.celltg(first))
                             ? hemmed_of(s.celltg, first, last, s.dirbaytg(i), s.dirseatg(i))
                             : Hemmed{};
    for (long j = first; j <= last; ++j) {
      if (s.opentg(j) != 1) {
        s.qtg(j) = s.dqtg1(j) = s.dqtg2(j) = 0.0f;
        continue;
      }
      const int c = s.celltg(j);
      const PassLevels sd = levels_of(c, s.dirbaytg(i), s.dirseatg(i));
      if (!sd.sides) continue;  // no side level: the values are kept
      const GateFlow q = gate_discharge(sd.bay, sd.sea, sd.wet ? 1.0f : 0.0f, std::max(g.zb(c), sd.sill), s.coeftg(i, 1),
                                        s.coeftg(i, 2), s.distcoeftg(j), s.openhgttg(i),
                                        s.elevtg(i), f.grav);
      // A gate open on ebb lets water out only: once the sea stands higher (the levels have
      // crossed within the step) it passes nothing. The derivatives stay, so that the outer
      // iterations settle on the closed state instead of swinging between open and shut.
      const bool shut = s.schedtypetg.size() >= i && s.schedtypetg(i) == 3 && q.q < 0.0f;
      const Hemmed h = side_group(c) ? whole : hemmed_of(s.celltg, j, j, s.dirbaytg(i), s.dirseatg(i));
      s.qtg(j) = law_step(s.qtg(j), shut ? 0.0f : q.q, q.dup, c, s.dirbaytg(i), s.dirseatg(i), h.ksea, h.kbay,
                          sd.bay - sd.sea, s.qtgpp.size() >= j ? s.qtgpp(j) : s.qtg(j), law_memory(u.tg, j));
      s.dqtg2(j) = q.dup;
      s.dqtg1(j) = q.ddown;
    }
  }
  for (int i = 1; i <= s.nwr; ++i) {
    if (s.methwr(i) != 1) continue;
    const long first = s.idwr(i - 1) + 1, last = s.idwr(i);
    const Hemmed whole = first <= last && side_group(s.cellwr(first))
                             ? hemmed_of(s.cellwr, first, last, s.dirbaywr(i), s.dirseawr(i))
                             : Hemmed{};
    for (long j = first; j <= last; ++j) {
      const int c = s.cellwr(j);
      const PassLevels sd = levels_of(c, s.dirbaywr(i), s.dirseawr(i));
      if (!sd.sides) continue;
      const GateFlow q = weir_discharge(sd.bay, sd.sea, sd.wet ? 1.0f : 0.0f, std::max(g.zb(c), sd.sill), s.coefwr(i, 1),
                                        s.coefwr(i, 2), s.distcoefwr(j), f.sqrtgrav);
      const Hemmed h = side_group(c) ? whole : hemmed_of(s.cellwr, j, j, s.dirbaywr(i), s.dirseawr(i));
      s.qwr(j) = law_step(s.qwr(j), q.q, std::max(std::fabs(q.dup), std::fabs(q.ddown)), c, s.dirbaywr(i),
                          s.dirseawr(i), h.ksea, h.kbay, sd.bay - sd.sea, s.qwrpp.size() >= j ? s.qwrpp(j) : s.qwr(j),
                          law_memory(u.wr, j));
      s.dqwr2(j) = q.dup;
      s.dqwr1(j) = q.ddown;
    }
  }
  no_flow_towards_dry_sides(s);
}

// The discharges of culverts by their law for the present levels.
void culvert_discharges() {
  STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  for (int i = 1; i <= s.ncv; ++i) {
    const int b = s.cellcv(i, 1), e = s.cellcv(i, 2);
    CulvertData c;
    c.type = s.typecv(i);
    c.flap = s.flapcv(i);
    c.rad = s.radcv(i);
    c.width = s.widthcv(i);
    c.hgt = s.hgtcv(i);
    c.length = s.lengthcv(i);
    c.darcy = s.darcycv(i);
    c.mann = s.manncv(i);
    c.elevbay = s.elevbaycv(i);
    c.elevsea = s.elevseacv(i);
    c.entrybay = s.entrybaycv(i);
    c.entrysea = s.entryseacv(i);
    c.exitbay = s.exitbaycv(i);
    c.exitsea = s.exitseacv(i);
    // A dry end takes no part in the step (its cell is taken wet at the start of the next step when
    // the other end can spill into it).
    const float w = static_cast<float>(f.iwet(b) * f.iwet(e));
    const float qold = s.qcv(i);
    const CulvertFlow q = culvert_discharge(c, f.p(b) / f.grav, f.p(e) / f.grav, w, qold, f.grav, f.hmin);
    // The pressure-correction rows take the discharge explicitly (one value in both end rows),
    // so its level dependence is taken here: the step towards the computed discharge is at most
    // the half of the relaxation and no more than the end cells' storage absorbs, 1 / (1 + D b)
    // with D the discharge's level derivative and b the level change per discharge over a step
    // in the two end cells alone. Near equal levels (D large) the discharge then settles
    // instead of swinging the two ends across each other.
    float qnew = q.q;
    if (w > 0.0f) {
      const float D = std::max(std::fabs(q.dq1), std::fabs(q.dq2));
      const float beta = g_time.dtime * (1.0f / g.areap(b) + 1.0f / g.areap(e));
      const float omega = std::min(0.5f, 1.0f / (1.0f + D * beta));
      const float full = 2.0f * q.q - qold;  // the computed (unrelaxed) discharge
      qnew = qold + omega * (full - qold);
    }
    s.qcv(i) = qnew;
    s.dqcv1(i) = q.dq1;
    s.dqcv2(i) = q.dq2;
    s.velcv(i) = q.vel;
  }
}

}  // namespace

void STRUCT_FLUX() {
  draws_in_force();
  UpdateWork& u = g_struct_work.update;
  const TIME_DEF& t = g_time;
  u.same_attempt = u.time == t.timesec8 && u.dt == t.dtime8;
  u.time = t.timesec8;
  u.dt = t.dtime8;
  gate_weir_discharges();
  culvert_discharges();
  limit_draws();
  limit_takes();
}

void FLUXTHRUSTRUCTURE() {
  STRUCT_DEF& s = g_struct;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  // Totals over the bay faces: method 1 from the structure discharge, method 2 from the face
  // fluxes into the structure cells (positive out of a cell, so the sign is turned).
  auto total = [&](int meth, int dirbay, int dirsea, long from, long to, const Array1<int>& cells,
                   const Array1<float>& q, const Array1<int>* open) {
    const Array1<float>* give = &q == &s.qtgpp || &q == &s.qwrpp ? &s.givepp : &s.give;
    const BypassSplit sp = meth == 1 ? bypass_split(cells, from, to, q, open, dirbay, dirsea, give) : BypassSplit{};
    float t = 0.0f;
    for (long j = from; j <= to; ++j) {
      if (open && (*open)(j) != 1) continue;
      const int c = cells(j);
      if (meth == 1) {
        for_bypass_faces(c, q(j), dirbay, dirsea, sp, [&](int, int, int dir, float Q) {
          if (dir == dirbay) t += Q;
        });
        continue;
      }
      for (int k = 1; k <= g.ncface(c); ++k)
        if (meth == 2 && face_dir(k, c) == dirbay) t -= f.flux(k, c);
    }
    return t;
  };
  // Method 1: the discharge the step's continuity moved (the last assembly's).
  const Array1<float>& qtg = s.ntg > 0 && s.qtgpp.size() >= s.idtg(s.ntg) ? s.qtgpp : s.qtg;
  const Array1<float>& qwr = s.nwr > 0 && s.qwrpp.size() >= s.idwr(s.nwr) ? s.qwrpp : s.qwr;
  for (int i = 1; i <= s.ntg; ++i)
    s.qtottg(i) = total(s.methtg(i), s.dirbaytg(i), s.dirseatg(i), s.idtg(i - 1) + 1, s.idtg(i), s.celltg, qtg,
                        &s.opentg);
  for (int i = 1; i <= s.nwr; ++i)
    s.qtotwr(i) = total(s.methwr(i), s.dirbaywr(i), s.dirseawr(i), s.idwr(i - 1) + 1, s.idwr(i), s.cellwr, qwr,
                        nullptr);
  for (const std::string& line : report_lines()) DIAG_PRINT_MESSAGE(line);
}

}  // namespace tqr
