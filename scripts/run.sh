#!/usr/bin/env bash
# Sets up, builds and starts Tankview on a demo program folder, with the simulated reader attached.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_TARGETS="tankview tankview-cli tankview-sim" \
  bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
demo=${TANKVIEW_DEMO:-$PWD/demo}
cli=./build/apps/tankview-cli/tankview-cli
sim=./build/apps/tankview-sim/tankview-sim
link=${TANKVIEW_READER_LINK:-/tmp/tankview-reader-$(id -un)}
mkdir -p "$demo"
echo "Demo program folder: $demo"
"$cli" --home "$demo" init --yes
# F1 opens the user guide from the program folder's Help, as an installed program's does.
cp packaging/help/Polarmark_rus.html packaging/help/Polarmark_eng.html "$demo/Help/"
# A new demo folder gets the simulator's fleet as its objects, a week of reports on show and the
# chart's legend.
if [ "$("$cli" --home "$demo" objects --json)" = "[]" ]; then
  fleet=$(mktemp -d)
  "$sim" --write-config "$fleet"
  for document in "$fleet"/*.json; do
    "$cli" --home "$demo" object add "$document"
  done
  rm -rf "$fleet"
  [ -e "$demo/Config.ini" ] || printf '[Options]\nPeriod=2\n[Legend]\nVisible=1\n' >"$demo/Config.ini"
fi
"$cli" --home "$demo" objects

echo "Starting the simulated reader on $link"
"$sim" --link "$link" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
if [ ! -e "$link" ]; then
  echo "The simulated reader did not start" >&2
  exit 1
fi
echo "Starting Tankview: press \"Считать со всех объектов\" to read the demo fleet"
TANKVIEW_PORTS="$link" ./build/apps/tankview/tankview --home "$demo"
