#!/usr/bin/env bash
# Sets up, builds and starts Tankview on a demo program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
demo=${TANKVIEW_DEMO:-$PWD/demo}
mkdir -p "$demo"
./build/apps/tankview-cli/tankview-cli --home "$demo" info
