#!/usr/bin/env bash
# The run command started from another folder, as a user starts it: in a
# temporary folder holding pic.png, `<relative path>/run.sh pic.png` under
# an X server of its own (xvfb-run) must open that picture: the main
# window's title names it and its pixels show on the screen. The window is
# then closed as a close button does and the program must end with status
# 0. Builds build/ first when it is not there (run.sh does). The settings
# file the program writes beside itself is set aside before and put back
# after, so the run starts from the default settings and leaves none.
# Exits non-zero on any failure; without xvfb-run it fails.
set -euo pipefail
checkout=$(CDPATH='' cd -- "$(dirname -- "$0")/../.." && pwd)
bash "$checkout/scripts/setup.sh"
command -v xvfb-run >/dev/null || { echo "run_sh_test: no xvfb-run (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
settings="$checkout/build/bin/config.fig"
kept=""
restore() {
  rm -f "$settings"
  if [[ -n "$kept" ]]; then mv -f "$kept" "$settings"; fi
  rm -rf "$work"
}
trap restore EXIT
trap 'exit 1' INT TERM HUP
if [[ -e "$settings" ]]; then
  kept="$work/config.fig.kept"
  cp -p "$settings" "$kept"
  rm -f "$settings"
fi

g++ -std=c++17 -O1 -Wall -Wextra -o "$work/window_probe" "$checkout/tests/run_sh/window_probe.cpp" -lX11 -lz
mkdir "$work/pictures"
cd "$work/pictures"
"$work/window_probe" png pic.png
cp pic.png ./-pic.png
# The run command named by a path relative to the pictures folder.
run=$(realpath --relative-to=. "$checkout/run.sh")
case "$run" in /*) echo "run_sh_test: no relative path to $checkout" >&2; exit 1 ;; esac
# Each case: the picture whose name the title must hold, then the
# arguments, which are the program's own ("--" first, a name with "-").
cases=(
  "pic.png|pic.png"
  "-pic.png|--|-pic.png"
  "-pic.png|-pic.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -a args <<<"$c"
  name=${args[0]}
  args=("${args[@]:1}")
  rm -f "$settings"
  echo "run_sh_test: from $PWD: $run ${args[*]}"
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$work/window_probe" open "$name" "$run" "${args[@]}"
done
echo "run_sh_test: passed"
