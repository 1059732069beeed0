#!/usr/bin/env bash
# Usage: no_qt_links.sh PROGRAM...
# Fails when any PROGRAM needs a Qt library, directly or through another
# shared library.
set -uo pipefail
if [[ $# -eq 0 ]]; then echo "no programs given"; exit 1; fi
status=0
for p in "$@"; do
  if ! deps=$(ldd "$p" 2>&1); then
    echo "ldd failed on $p: $deps"; status=1; continue
  fi
  qt=$(grep -E 'libQt[0-9]*[A-Za-z]*\.so' <<<"$deps")
  if [[ -n "$qt" ]]; then
    echo "$(basename "$p") links Qt:"; echo "$qt"; status=1
  fi
done
[[ $status -eq 0 ]] && echo "$# headless programs, none links Qt"
exit $status
