#!/usr/bin/env bash
# Sets up, builds and starts Tankview on a demo program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
demo=${TANKVIEW_DEMO:-$PWD/demo}
cli=./build/apps/tankview-cli/tankview-cli
mkdir -p "$demo"
"$cli" --home "$demo" init --yes
# A new demo folder gets the simulator's fleet as its objects.
if [ "$("$cli" --home "$demo" objects --json)" = "[]" ]; then
  fleet=$(mktemp -d)
  trap 'rm -rf "$fleet"' EXIT
  ./build/apps/tankview-sim/tankview-sim --write-config "$fleet"
  for document in "$fleet"/*.json; do
    "$cli" --home "$demo" object add "$document"
  done
fi
"$cli" --home "$demo" objects
