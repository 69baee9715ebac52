#!/usr/bin/env bash
# Builds QUILLDECK (installing missing build packages first) and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target quilldeck >/dev/null
exec build/quilldeck "$@"
