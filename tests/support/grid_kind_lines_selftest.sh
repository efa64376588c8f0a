#!/usr/bin/env bash
# The grid-kind listing counts every spelling of a grid-kind test outside the lower libraries: the
# kind queries, the cell-class counts of the grid record and the local copies of those counts; it
# skips comment lines and the lower libraries.
set -u
list=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/src/flow" "$dir/src/sediment" "$dir/src/geospatial"
cat > "$dir/src/flow/step.cpp" <<'CPP'
void f(const GEO_DEF& g) {
  const bool skew = g.ncelljoint > 0;
  const int njoint = g.ncelljoint;
  for (int l = 1; l <= njoint; ++l) {}
  if (polygon_grid(g)) {}
  // ncelljoint in a comment line is not a test
  const int joints = 0;
}
CPP
printf 'void g(const GEO_DEF& g) {\n  for (int j = 1; j <= g.ncelljoint; ++j) {}\n}\n' > "$dir/src/sediment/slide.cpp"
printf 'int n(const GEO_DEF& g) { return g.ncelljoint + g.ncellpoly; }\n' > "$dir/src/geospatial/count.cpp"
out=$("$list" "$dir/src")
fail=0
grep -qx "grid_kind_lines: 5 lines" <<<"$out" || { echo "expected 5 lines"; fail=1; }
for want in "src/flow/step.cpp:2:" "src/flow/step.cpp:3:" "src/flow/step.cpp:4:" "src/flow/step.cpp:5:" \
            "src/sediment/slide.cpp:2:"; do
  grep -qF "$want" <<<"$out" || { echo "$want not listed"; fail=1; }
done
grep -qE "step.cpp:(6|7):|geospatial" <<<"$out" && { echo "a comment, another name or a lower library is listed"; fail=1; }
[ $fail -eq 0 ] || echo "$out"
exit $fail
