#!/usr/bin/env bash
# Builds QUILLDECK (installing missing build packages first) and starts it with the given
# arguments, in the directory it was called from.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/scripts/setup.sh"
if [ ! -f "$here/build/build.ninja" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$here/build" --target quilldeck >/dev/null
exec "$here/build/quilldeck" "$@"
