#!/usr/bin/env bash
# The layering check fails on a lower library that includes a process-module header, naming the
# file, line and include, and passes once the include is gone; it fails on a model-view read in a
# lower library, on a module outside main/ that includes a header of main/, and on a lower library
# that declares a process-wide variable beyond its records; an include spelled with a relative path
# counts as any other, and so do a process module's record type named in a lower library and an
# accessor a lower library declares that only a process module defines.
set -u
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for lib in utilities modeldata io geospatial interpolation derivatives schemes solvers; do
  mkdir -p "$dir/$lib"
  printf '#include "%s/ok.h"\n' "$lib" > "$dir/$lib/ok.cpp"
done
printf '#include <vector>\n#include "flow/flow.h"\n' > "$dir/solvers/solve.cpp"
printf '#pragma once\n# include "hotstart/hotstart.h"\n' > "$dir/io/table.h"

out=$("$check" "$dir")
rc=$?
fail=0
[ $rc -eq 1 ] || { echo "expected exit 1, got $rc"; fail=1; }
grep -qF "$dir/solvers/solve.cpp:2:#include \"flow/flow.h\"" <<<"$out" || { echo "solvers include not named"; fail=1; }
grep -qF "$dir/io/table.h:2:# include \"hotstart/hotstart.h\"" <<<"$out" || { echo "io include not named"; fail=1; }

printf '#include <vector>\n' > "$dir/solvers/solve.cpp"
rm "$dir/io/table.h"
"$check" "$dir" >/dev/null || { echo "a clean tree fails"; fail=1; }

printf 'float g = *g_view.grav;\n' > "$dir/schemes/riemann.cpp"
printf 'const auto& w = view_iwet();\n' > "$dir/io/tools.cpp"
view=$("$check" "$dir")
[ $? -eq 1 ] || { echo "a model-view read passes"; fail=1; }
grep -qF "$dir/schemes/riemann.cpp:1:float g = *g_view.grav;" <<<"$view" || { echo "model-view read not named"; fail=1; }
grep -qF "$dir/io/tools.cpp:1:const auto& w = view_iwet();" <<<"$view" || { echo "model-view read in io not named"; fail=1; }
rm "$dir/schemes/riemann.cpp" "$dir/io/tools.cpp"
"$check" "$dir" >/dev/null || { echo "a tree without model-view reads fails"; fail=1; }

mkdir -p "$dir/waves" "$dir/main"
printf '#include "main/team.h"\n' > "$dir/waves/column.cpp"
printf '#include "main/driver.h"\n' > "$dir/main/loop.cpp"  # the run frame may include its own
printf 'namespace tqr {\nextern int g_solv_eq;\nextern SOLV_DEF g_solv;\nextern "C" int f();\n}\n' > "$dir/solvers/state.h"
up=$("$check" "$dir")
[ $? -eq 1 ] || { echo "an include of main/ or a new variable passes"; fail=1; }
grep -qF "$dir/waves/column.cpp:1:#include \"main/team.h\"" <<<"$up" || { echo "include of main/ not named"; fail=1; }
grep -qF "main/loop.cpp" <<<"$up" && { echo "the run frame's own include is reported"; fail=1; }
grep -qF "$dir/solvers/state.h:2:extern int g_solv_eq;" <<<"$up" || { echo "new variable not named"; fail=1; }
grep -qE "g_solv;|extern \"C\"" <<<"$up" && { echo "a record or a C declaration is reported"; fail=1; }
rm "$dir/waves/column.cpp" "$dir/solvers/state.h"
"$check" "$dir" >/dev/null || { echo "a tree without them fails"; fail=1; }

mkdir -p "$dir/flow"
printf 'namespace tqr {\nstruct FLOW_DEF {\n  float depth = 0;\n};\n}\n' > "$dir/flow/flow.h"
printf 'namespace tqr {\nconst float* flow_depths() { return nullptr; }\nvoid flow_step();\n}\n' > "$dir/flow/flow.cpp"
printf '#include "../flow/flow.h"\n' > "$dir/solvers/relative.cpp"
printf '#include "./../main/registry.h"\n' > "$dir/io/relative.h"
printf '#include "../main/registry.h"\n' > "$dir/flow/relative.cpp"
printf 'namespace tqr {\nstruct FLOW_DEF;\nconst float* flow_depths();\nint own_count();\n}\n' > "$dir/interpolation/view.h"
printf 'namespace tqr {\nint own_count() { return 0; }\n}\n' > "$dir/interpolation/view.cpp"
round=$("$check" "$dir")
[ $? -eq 1 ] || { echo "a relative include or an accessor passes"; fail=1; }
grep -qF "$dir/solvers/relative.cpp:1:#include \"../flow/flow.h\"" <<<"$round" || { echo "relative process include not named"; fail=1; }
grep -qF "$dir/io/relative.h:1:#include \"./../main/registry.h\"" <<<"$round" || { echo "relative include of main/ not named"; fail=1; }
grep -qF "$dir/flow/relative.cpp:1:#include \"../main/registry.h\"" <<<"$round" || { echo "relative include of main/ from a module not named"; fail=1; }
grep -qF "$dir/interpolation/view.h:2:struct FLOW_DEF;" <<<"$round" || { echo "record type not named"; fail=1; }
grep -qF "$dir/interpolation/view.h:3:const float* flow_depths();" <<<"$round" || { echo "accessor not named"; fail=1; }
grep -qF "own_count" <<<"$round" && { echo "a lower library's own function is reported"; fail=1; }
rm "$dir/solvers/relative.cpp" "$dir/io/relative.h" "$dir/flow/relative.cpp"
printf 'namespace tqr {\nint own_count();\n}\n' > "$dir/interpolation/view.h"
"$check" "$dir" >/dev/null || { echo "a tree without them fails"; fail=1; }
[ $fail -eq 0 ] || echo "$out$view$up$round"
exit $fail
