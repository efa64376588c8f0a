// Output time lists: reading TIME_LIST_n cards, the groups' schedules and the due test.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "flow/flow.h"
#include "output/output.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/units.h"

namespace tqr {

void READ_TIME_LIST(int n) {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string card;
  int nseg = 0;
  r.text(card, 37);
  r.integer(nseg);
  if (r.failed()) card_value_error(line, "  Invalid Card Value");
  if (!r.ok()) card_value_error(line, "  Missing Card Value");
  card = rtrim(card);

  struct Segment {
    double start = 0.0, end = 0.0, inc = 0.0;
  };
  std::vector<Segment> segs;
  std::string units = "hrs";
  if (card == "TIME_LIST_1" && nseg == 0) {
    DIAG_PRINT_WARNING("TIME_LIST_1 is turned off", "Enabling for minimal hourly output for 720 hrs");
    segs.push_back({0.0, 720.0, 1.0});
  } else {
    for (int i = 0; i < nseg; ++i) {
      // Read in double precision: a segment's end must stay a list time (1 by 0.1 is 11 times).
      double v[3] = {0.0, 0.0, 0.0};
      for (double& x : v) r.real(x);
      if (r.failed()) card_value_error(line, "  Invalid Card Value");
      if (!r.ok()) card_value_error(line, "  Missing Card Value");
      // A segment must have a count of times that fits: larger ones overflow the count.
      const bool finite = std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
      card_value_check(finite && (v[2] <= 0.0 || (v[1] - v[0]) / v[2] < 2.0e9),
                       "finite times, each segment with at most 2000000000 times");
      if (v[2] > 0.0f && v[1] < v[0])
        DIAG_PRINT_ERROR("Time list segment ends before it starts on card " + card,
                         "  Segment " + std::to_string(i + 1) + " of: " + rtrim(line));
      segs.push_back({v[0], v[1], v[2]});
    }
    std::string word;
    if (r.text(word, 10) && !rtrim(word).empty()) units = rtrim(word);
  }

  float factor = 1.0f, offset = 0.0f;
  UNITCONV_VAR(units, "hrs", factor, offset);

  // Segment times, then one ascending merge without near-duplicates.
  const size_t ns = segs.size();
  std::vector<long> count(ns), next(ns, 1);
  long total = 0;
  for (size_t i = 0; i < ns; ++i) {
    const Segment& s = segs[i];
    // The quotient of decimal times lands just below a whole number (0.3 / 0.1): a time within
    // 1e-6 increments of the end is the end.
    count[i] = s.inc > 0.0 ? static_cast<long>(std::floor((s.end - s.start) / s.inc + 1.0e-6)) + 1 : 1;
    total += count[i];
  }
  auto value = [&](size_t i) { return segs[i].start + static_cast<double>(next[i] - 1) * segs[i].inc; };
  const double bound = static_cast<double>(1.0e25f);
  const double near = static_cast<double>(0.01f);
  std::vector<double> merged;
  double prev = -1.0;
  for (long k = 0; k < total; ++k) {
    double vmin = bound;
    size_t b = 0;
    for (size_t i = 0; i < ns; ++i) {
      if (next[i] > count[i]) continue;
      if (value(i) <= vmin) vmin = value(i), b = i;
    }
    if (std::fabs(vmin - prev) > near * segs[b].inc || vmin == 0.0) {
      merged.push_back(vmin);
      prev = vmin;
    }
    ++next[b];
  }

  TIME_LIST_TYPE list;
  list.ntimes = static_cast<int>(merged.size());
  list.times = Array1<double>(list.ntimes, 0.0);
  for (int k = 1; k <= list.ntimes; ++k)
    list.times(k) = static_cast<double>(offset) + static_cast<double>(factor) * merged[k - 1];
  g_out.timelist(n) = std::move(list);
}

void OUT_SCHEDULE_SETUP() {
  const double passed = static_cast<double>(1.0e-4f);
  for (int g = 1; g <= noutgroups; ++g) {
    OUTPUT_TIME_LIST& grp = g_out.outlist(g);
    grp.on = false;
    grp.itime = 1;
    if (grp.listno <= 0) {
      grp.ntimes = 0;
      continue;
    }
    const TIME_LIST_TYPE& list = g_out.timelist(grp.listno);
    grp.ntimes = list.ntimes;
    if (grp.ntimes == 0) continue;
    grp.times = list.times;
    grp.on = true;
    while (grp.itime < grp.ntimes && g_time.timehrs > grp.times(grp.itime) + passed) ++grp.itime;
  }
}

bool CHECK_TIME_LIST(int g) {
  OUTPUT_TIME_LIST& grp = g_out.outlist(g);
  if (!grp.on) return false;
  TIME_DEF& t = g_time;
  const float tol = g_flow.nfsch == 0 ? t.dtime / 10800.0f : t.dtime / 7200.0f;
  const double now = t.timehrs;
  if (now > grp.times(grp.itime) + tol) {
    if (grp.itime >= grp.ntimes) return false;
    int k = grp.itime + 1;
    while (k <= grp.ntimes && now > grp.times(k) + tol) ++k;
    if (k > grp.ntimes) {
      grp.itime = grp.ntimes;
      return false;
    }
    grp.itime = k;
  }
  const float listtime = static_cast<float>(grp.times(grp.itime));
  if (tol > std::fabs(t.timehrs - listtime)) {
    t.timehrs = listtime;
    t.timesec = listtime * 3600.0f;
    return true;
  }
  return false;
}

}  // namespace tqr
