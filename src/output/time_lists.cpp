// Output time lists: reading TIME_LIST_n cards, the groups' schedules and the due test.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "output/output.h"
#include "output/schedule.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/units.h"

namespace tqr {

namespace {

// Fraction of an increment by which a segment's last time may pass its end and still count (it
// is then the end itself).
constexpr double kEndSlack = 1.0e-3;

// Times of each segment up to `bound` hours: a segment starting after the bound has none.
std::vector<long> segment_counts(const TIME_LIST_TYPE& list, double bound) {
  std::vector<long> count;
  // The bound in the card's units.
  const double b = std::isfinite(bound) ? (bound - list.offset) / list.factor : bound;
  for (const auto& [start, end, inc] : list.segments) {
    if (inc <= 0.0) {
      count.push_back(1);
    } else if (start > b) {
      count.push_back(0);
    } else {
      // A typed increment is rounded (0.0166666667 for a minute in hours), so the quotient lands
      // near a whole number on either side: a time within 1e-3 increments of the end is the end.
      const double last = std::min(end, b);
      count.push_back(static_cast<long>(std::floor((last - start) / inc + kEndSlack)) + 1);
    }
  }
  return count;
}

long time_list_count(const TIME_LIST_TYPE& list, double bound) {
  long total = 0;
  for (long c : segment_counts(list, bound)) total += c;
  return total;
}

// The segments' times up to `bound` hours, merged in ascending order without near-duplicates;
// the segments are then dropped.
void expand_time_list(TIME_LIST_TYPE& list, double bound) {
  const std::vector<std::array<double, 3>>& segs = list.segments;
  const size_t ns = segs.size();
  const std::vector<long> count = segment_counts(list, bound);
  std::vector<long> next(ns, 1);
  long total = 0;
  for (long c : count) total += c;
  // Each time from the segment's start (no accumulated increments), at most its end.
  auto value = [&](size_t i) {
    const double v = segs[i][0] + static_cast<double>(next[i] - 1) * segs[i][2];
    return segs[i][2] > 0.0 ? std::min(segs[i][1], v) : v;
  };
  const double big = static_cast<double>(1.0e25f);
  const double near = static_cast<double>(0.01f);
  std::vector<double> merged;
  double prev = -1.0;
  for (long k = 0; k < total; ++k) {
    double vmin = big;
    size_t b = 0;
    for (size_t i = 0; i < ns; ++i) {
      if (next[i] > count[i]) continue;
      if (value(i) <= vmin) vmin = value(i), b = i;
    }
    if (std::fabs(vmin - prev) > near * segs[b][2] || vmin == 0.0) {
      merged.push_back(vmin);
      prev = vmin;
    }
    ++next[b];
  }
  list.ntimes = static_cast<int>(merged.size());
  list.times = Array1<double>(list.ntimes, 0.0);
  for (int k = 1; k <= list.ntimes; ++k) list.times(k) = list.offset + list.factor * merged[k - 1];
  list.segments.clear();
}

// A time as written on a card: the shortest form ("0.5", "1e+06").
std::string shortest(double v) { return exact_text(v); }

}  // namespace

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

  std::vector<std::array<double, 3>> segs;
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
      // A segment must have a count of times that fits: larger ones overflow the count. Only the
      // times the run reaches are expanded (OUT_SCHEDULE_SETUP).
      // (Written so that no step of the test itself can overflow.)
      const bool finite = std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) &&
                          std::fabs(v[0]) <= 1.0e300 && std::fabs(v[1]) <= 1.0e300;
      card_value_check(finite && (v[2] <= 0.0 || (v[1] - v[0]) / 1.0e15 < v[2]),
                       "finite times, each segment with at most 1e15 times");
      if (v[2] > 0.0f && v[1] < v[0])
        DIAG_PRINT_ERROR("Time list segment ends before it starts on card " + card,
                         "  Segment " + std::to_string(i + 1) + " of: " + rtrim(line));
      // A segment without a positive increment gives its start time alone.
      if (v[2] <= 0.0 && v[1] != v[0])
        DIAG_PRINT_WARNING("Time list segment without a positive increment gives only its start time: " + card,
                           "  Segment " + std::to_string(i + 1) + ": " + shortest(v[0]) + " to " + shortest(v[1]) +
                               " by " + shortest(v[2]),
                           card_place(card));
      segs.push_back({v[0], v[1], v[2]});
    }
    std::string word;
    if (r.text(word) && !rtrim(word).empty()) units = rtrim(word);
  }

  float factor = 1.0f, offset = 0.0f;
  {
    UnitErrorPlace where(card_place(card));
    UNITCONV_VAR(units, "hrs", factor, offset);
  }

  TIME_LIST_TYPE list;
  list.segments = std::move(segs);
  list.factor = factor;
  list.offset = offset;
  list.place = card_place(card);
  // A long list waits for the run's end (OUT_SCHEDULE_SETUP): a card line alone could otherwise
  // ask for billions of times.
  if (time_list_count(list, HUGE_VAL) <= kTimeListExpandNow) expand_time_list(list, HUGE_VAL);
  g_out.timelist(n) = std::move(list);
}

void OUT_SCHEDULE_SETUP() {
  // Lists left as segments are expanded up to the last time the run can reach: its duration,
  // which a hot start may extend by its start time.
  const double runend = static_cast<double>(g_time.simdur) / 3600.0 +
                        std::max({0.0, static_cast<double>(g_hot.ictime), static_cast<double>(g_hot.peektime),
                                  static_cast<double>(g_hot.hotstarttime)}) + 1.0e-4;
  for (int n = 1; n <= g_out.timelist.size(); ++n) {
    TIME_LIST_TYPE& list = g_out.timelist(n);
    if (list.segments.empty()) continue;
    const long count = time_list_count(list, runend);
    if (count > kTimeListMaxTimes)
      DIAG_PRINT_ERROR("Time list holds too many times within the run: " + std::to_string(count),
                       "  A list may hold at most " + std::to_string(kTimeListMaxTimes) +
                           " times up to the end of the run",
                       list.place);
    expand_time_list(list, runend);
  }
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
    // Times before the start are passed; the due test takes the rest step by step.
    const double start = 3600.0 * static_cast<double>(g_time.timehrs);
    while (grp.itime <= grp.ntimes && 3600.0 * grp.times(grp.itime) < start - schedule_slack(start)) ++grp.itime;
  }
}

bool CHECK_TIME_LIST(int g) {
  OUTPUT_TIME_LIST& grp = g_out.outlist(g);
  if (!grp.on) return false;
  TIME_DEF& t = g_time;
  // List times up to the previous step are over; the first one after it makes this step due
  // when the step has reached it (the test gives the same answer to every writer of the step).
  const double prev = schedule_previous();
  auto sec = [&](int k) { return 3600.0 * grp.times(k); };
  while (grp.itime <= grp.ntimes && sec(grp.itime) <= prev + schedule_slack(sec(grp.itime))) ++grp.itime;
  if (grp.itime > grp.ntimes || !schedule_due_at(sec(grp.itime))) return false;
  // The last list time the step has reached.
  int k = grp.itime;
  while (k < grp.ntimes && schedule_due_at(sec(k + 1))) ++k;
  const double last = grp.times(k);
  // A step on the list time (within the rounding slack) writes the list time itself; the clock
  // in seconds stays the step's, so the end-of-run test is not moved.
  if (std::fabs(3600.0 * last - t.timesec8) <= schedule_slack(t.timesec8)) t.timehrs = static_cast<float>(last);
  return true;
}

}  // namespace tqr
