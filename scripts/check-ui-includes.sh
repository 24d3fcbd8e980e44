#!/usr/bin/env bash
# The widgets only draw: a file of src/ui includes the window models (window), the printed pages
# (print), core, and of analysis only the plain data a widget draws (the chart's series, the
# report's tabs). Every operation runs behind a window model. Prints each offending include as
# file:line and fails when there is one. Usage: check-ui-includes.sh [source root]
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
[ -d src/ui ] || { echo "check-ui-includes: no src/ui under $root" >&2; exit 2; }

allowed='"(ui|window|print|core)/|"analysis/(chart_series|report_tabs)\.h"'
hits=$(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src/ui/*.h src/ui/*.cpp |
       grep -vE "#[[:space:]]*include[[:space:]]*($allowed)" || true)
if [ -n "$hits" ]; then
    echo "$hits" | sed 's|$|    <- src/ui includes only window, print and core|'
    echo "check-ui-includes: move the operation behind a window model method and call that." >&2
    exit 1
fi
echo "check-ui-includes: src/ui includes only window, print, core and analysis's drawn data"
