#!/usr/bin/env bash
# Checks that includes run one way: common, numeric, thermo, control's services,
# reactions, equilibria, lsq, each folder including only its own and lower ones;
# only the main program and its loop (control/main.cpp, control/run.cpp) sit on
# top of everything; only src/control writes the settings block. Prints each
# offending line and fails.
set -uo pipefail
cd "$(dirname "$0")/.."
rank() {
  case "$1" in
    common) echo 0 ;; numeric) echo 1 ;; thermo) echo 2 ;; control) echo 3 ;;
    reactions) echo 4 ;; equilibria) echo 5 ;; lsq) echo 6 ;; *) echo 9 ;;
  esac
}
bad=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  inc=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"${rest#*:}")
  from=$(cut -d/ -f2 <<<"$file")
  case "$file" in src/control/main.cpp | src/control/run.cpp) continue ;; esac
  if [ "$(rank "$inc")" -gt "$(rank "$from")" ]; then
    echo "layering: $file includes $inc/, which lies above $from/: ${rest#*:}"
    bad=1
  fi
done < <(grep -rnE '^#include "[a-z]+/' src)
[ $bad -eq 0 ] && echo "layering: every include runs down"
# The settings block is written only in src/control: elsewhere it is the
# read-only view scr (code below control cannot even name the block).
if grep -rnw scriptvalues src | grep -v '^src/control/'; then
  echo "layering: the settings block is written outside src/control"
  bad=1
fi
exit $bad
