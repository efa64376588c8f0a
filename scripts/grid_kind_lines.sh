#!/usr/bin/env bash
# Lists the lines of src/ outside the lower libraries (utilities, modeldata, io, geospatial,
# interpolation, derivatives, schemes, solvers) that test the grid's kind directly rather than
# through a grid property, then their count: the grid-kind queries and the polygon, simple and
# joint cell counts under any of their spellings (`ncelljoint` and a local `njoint` alike).
# Comment lines are not counted.
# Usage: scripts/grid_kind_lines.sh [source root, default: the repository's src/]
set -u
src=${1:-$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)/src}
cd "$src/.." || exit 2
base=$(basename "$src")
lines=$(grep -rnE 'polygon_grid\(|regular_grid\(|ncellpoly|igridtype|grouped_sides\(|ncellsimple|ncelljoint|\<(njoint|nsimple|npoly)\>' "$base" \
          --include=*.cpp --include=*.h |
        grep -vE "^$base/(utilities|modeldata|io|geospatial|interpolation|derivatives|schemes|solvers)/" |
        grep -vE ':\s*//')
[ -n "$lines" ] && echo "$lines"
echo "grid_kind_lines: $(printf '%s' "$lines" | grep -c .) lines"
