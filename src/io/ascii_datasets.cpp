#include "io/ascii_datasets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/units.h"

namespace tqr {

namespace {

// Reads one dataset (after its BEGSCL / BEGVEC line) into `rec`, whose values hold `ncomp`
// components per point. Any read that fails before ENDDS ends the run with `what` and the
// dataset's name as read so far.
template <class R>
void read_dataset(TextInFile& f, R& rec, int ncomp, const char* what) {
  // Steps are gathered first and laid into the record's arrays once, at ENDDS, so a file of many
  // steps is not copied over again at every step.
  std::vector<float> times;
  std::vector<std::vector<float>> steps;
  std::vector<std::pair<size_t, std::vector<int>>> flagged;  // step index, flags

  // The prescribed line, then where the read stopped (the name may not have been read yet).
  auto fail = [&]() {
    DIAG_PRINT_ERROR(what, rec.name,
                     "  File: " + f.name() + ", line " + std::to_string(f.line_number()));
  };

  // A step holding more values than ND on lines after its last value (the rest of the last value's
  // line is skipped, as a list read skips it): the count and where the surplus stands.
  auto surplus = [&]() {
    DIAG_PRINT_ERROR(what, rec.name,
                     "  The step holds more values than its count ND " + std::to_string(rec.nd),
                     "  File: " + f.name() + ", line " + std::to_string(f.line_number()));
  };

  std::string item;
  for (;;) {
    if (!f.read_item(item)) fail();
    const std::string kw = rtrim(item);
    // A number where a keyword belongs, after a step's values: the step held more than ND.
    double extra = 0.0;
    if (!times.empty() && parse_real(kw, extra)) surplus();

    if (kw == "OBJTYPE" || kw == "ND" || kw == "NC" || kw == "NAME" || kw == "RT_JULIAN" ||
        kw == "TIMEUNITS") {
      // The keyword line is read again as a whole: keyword and value.
      f.backspace();
      TextListReader r(f);
      std::string k;
      r.text(k);
      if (kw == "OBJTYPE") {
        r.integer(rec.objtype);
      } else if (kw == "ND") {
        r.integer(rec.nd);
      } else if (kw == "NC") {
        r.integer(rec.nc);
      } else if (kw == "NAME") {
        std::string name = rec.name;
        if (r.text(name)) rec.name = rtrim(name);
      } else if (kw == "RT_JULIAN") {
        if (r.real(rec.rtjulian)) rec.rtset = true;
      } else {
        std::string units = rec.timeunits;
        if (r.text(units)) rec.timeunits = rtrim(units);
      }
      if (!r.good()) fail();
      if (kw == "TIMEUNITS") {
        // An unknown time unit is reported here, where its file and line are known.
        UnitErrorPlace where("  File: " + f.name() + ", line " + std::to_string(f.line_number()));
        float factor = 1.0f;
        UNITCONV_VAR(rec.timeunits, "hrs", factor);
      }

    } else if (kw == "TS") {
      // The TS line itself: flag and time. A line that does not read keeps the previous flag and
      // leaves the time at 0; this is not reported.
      f.backspace();
      std::string line;
      f.read_line(line);
      ListReader r{std::string_view(line)};
      std::string k;
      double t = 0.0;
      r.text(k);
      const bool flag_read = r.integer(rec.tsflag);
      // A time that is not a number, or too large for the single-precision clock, would end in
      // a floating-point trap where the time is first used (a line without a time keeps 0).
      if ((flag_read && !r.real(t) && r.failed()) || !std::isfinite(t) || std::fabs(t) > 1.0e30)
        DIAG_PRINT_ERROR(what, rec.name, "  Time step time is not a finite number of at most 1e30: " + rtrim(line),
                         "  File: " + f.name() + ", line " + std::to_string(f.line_number()));
      times.push_back(static_cast<float>(t));

      // ND is only a promise: flags and values are gathered as they are read, so a count the
      // file does not hold ends in a read error at its end rather than in an allocation.
      const size_t nd = rec.nd > 0 ? static_cast<size_t>(rec.nd) : 0;
      if (rec.tsflag == 1) {
        std::vector<int> flags;
        TextListReader fr(f);
        int flag = 0;
        for (size_t i = 0; i < nd && fr.integer(flag); ++i) flags.push_back(flag);
        flagged.emplace_back(steps.size(), std::move(flags));
      }

      // The step's data, point by point, each point's components in turn. The read starts on
      // the line after the TS (or flag) lines even when there are no values to read.
      std::vector<float> vals;  // in read order: point by point, components within a point
      TextListReader vr(f);
      for (size_t i = 0; i < nd && !vr.slashed(); ++i)
        for (int c = 0; c < ncomp && !vr.slashed(); ++c) {
          float v = 0.0f;
          if (vr.real(v)) {
            vals.push_back(v);
          } else if (!vr.slashed()) {
            fail();
          }
        }
      if (!vr.good()) fail();
      steps.push_back(std::move(vals));

    } else if (kw == "ENDDS") {
      break;
    }
  }

  // Lay the steps out as (nd * ncomp, nts).
  const long nd = std::max(rec.nd, 0);
  const long rows = nd * ncomp;
  // Values a slash leaves unread are zeros that the file does not hold: ND is only taken as far
  // as the file could hold its values (a few million zeros are always allowed), so a count on
  // one line cannot size more memory than the file accounts for.
  {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(native_path(f.name()), ec);
    const double held = std::max(ec ? 0.0 : static_cast<double>(bytes), 16777216.0);
    const double asked = static_cast<double>(rows) * static_cast<double>(std::max<size_t>(steps.size(), 1));
    if (asked > held)
      DIAG_PRINT_ERROR(what, rec.name,
                       "  ND " + std::to_string(rec.nd) + " asks for more values than the file holds",
                       "  File: " + f.name() + ", line " + std::to_string(f.line_number()));
  }
  rec.nts = static_cast<int>(steps.size());
  rec.times.resize(rec.nts);
  rec.values.resize(rows, rec.nts);
  for (long k = 1; k <= rec.nts; ++k) {
    rec.times(k) = times[static_cast<size_t>(k - 1)];
    // Values a slash left unread stay 0.
    const std::vector<float>& s = steps[static_cast<size_t>(k - 1)];
    const long nread = static_cast<long>(s.size());
    for (int c = 0; c < ncomp; ++c)
      for (long i = 1; i <= nd && (i - 1) * ncomp + c < nread; ++i)
        rec.values(i + c * nd, k) = s[static_cast<size_t>((i - 1) * ncomp + c)];
  }
  // Status flags exist only when some step carried them; steps without flags hold 0.
  if (!flagged.empty()) {
    rec.tsstat.resize(nd, rec.nts, 0);
    for (const auto& [k, flags] : flagged)
      for (long i = 1; i <= std::min(nd, static_cast<long>(flags.size())); ++i)
        rec.tsstat(i, static_cast<long>(k) + 1) = flags[static_cast<size_t>(i - 1)];
  }
}

template <class R>
R& append_record(int& n, std::vector<R>& list) {
  if (n < 0) n = 0;
  list.resize(static_cast<size_t>(n));
  list.emplace_back();
  ++n;
  return list.back();
}

}  // namespace

void READ_SCAL(TextInFile& file, int& n, std::vector<SCALDATTYPE>& list) {
  SCALDATTYPE& rec = append_record(n, list);
  read_dataset(file, rec, 1, "Problem reading scalar dataset: ");
}

void READ_VEC(TextInFile& file, int& n, std::vector<VECDATTYPE>& list) {
  VECDATTYPE& rec = append_record(n, list);
  read_dataset(file, rec, 2, "Problem reading vector dataset: ");
}

void READ_SCALVEC(TextInFile& file, int ndim, int& n, std::vector<DAT_TYPE>& list) {
  DAT_TYPE& rec = append_record(n, list);
  rec.ndim = ndim;
  read_dataset(file, rec, ndim, "Problem reading dataset: ");
}

namespace {

// Walks the datasets of a file; `on_scal` / `on_vec` read one after its BEGSCL / BEGVEC line.
template <class S, class V>
void scan_file(const std::string& file, S&& on_scal, V&& on_vec) {
  // A missing file holds no dataset; it is not created.
  if (!file_exists(file)) return;
  TextInFile f;
  if (!f.open(file)) return;
  std::string item;
  while (f.read_item(item)) {
    const std::string kw = rtrim(item);
    if (kw == "BEGSCL") {
      on_scal(f);
    } else if (kw == "BEGVEC") {
      on_vec(f);
    } else if (kw == "OBJTYPE") {
      // The object type of the point set: read and not kept. When the line holds nothing else,
      // the first item of the next line is taken (and so consumed).
      f.backspace();
      TextListReader r(f);
      std::string k, objtype;
      r.text(k);
      r.text(objtype, 37);
      if (!r.good()) break;
    }
  }
}

}  // namespace

void READ_DAT(const std::string& file, int& nscal, std::vector<SCALDATTYPE>& scal, int& nvec,
              std::vector<VECDATTYPE>& vec) {
  nscal = 0;
  nvec = 0;
  std::vector<SCALDATTYPE> s;
  std::vector<VECDATTYPE> v;
  scan_file(
      file, [&](TextInFile& f) { READ_SCAL(f, nscal, s); },
      [&](TextInFile& f) { READ_VEC(f, nvec, v); });
  if (nscal > 0) scal = std::move(s);
  if (nvec > 0) vec = std::move(v);
}

void READ_DATNEW(const std::string& file, int& n, std::vector<DAT_TYPE>& dat) {
  n = 0;
  std::vector<DAT_TYPE> d;
  scan_file(
      file, [&](TextInFile& f) { READ_SCALVEC(f, 1, n, d); },
      [&](TextInFile& f) { READ_SCALVEC(f, 2, n, d); });
  if (n > 0) dat = std::move(d);
}

}  // namespace tqr
