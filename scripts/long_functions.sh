#!/usr/bin/env bash
# Lists the functions of src/ longer than a limit (default 100 lines), longest first, as
# "<lines> <file>:<first line> <name>". Needs Universal Ctags (Debian package universal-ctags).
# Exits 1 when any function is longer than the limit, 0 otherwise.
# Usage: scripts/long_functions.sh [limit] [source root, default: the repository's src/]
set -u
limit=${1:-100}
src=${2:-$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)/src}
if ! command -v ctags > /dev/null || ! ctags --version 2>/dev/null | grep -q Universal; then
  echo "long_functions: Universal Ctags is needed (apt-get install universal-ctags)" >&2
  exit 2
fi
list=$(cd "$src/.." && ctags -R --languages=C++ --c++-kinds=f --fields=+ne -x \
         --_xformat="%{end} %n %F %N" "$(basename "$src")" 2>/dev/null |
       awk -v lim="$limit" '$1 != "" { n = $1 - $2 + 1; if (n > lim) print n, $3 ":" $2, $4 }' | sort -rn)
[ -z "$list" ] && { echo "long_functions: no function of $(basename "$src")/ is longer than $limit lines"; exit 0; }
echo "$list"
exit 1
