#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, only when something is missing.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ "${1:-}" = "--tests" ]; then
  have tmux || need+=(tmux)
  have pgrep || need+=(procps)      # the run test finds the child it interrupts
  have python3 || need+=(python3)   # the resize test measures wide characters
  have zip || need+=(zip)
  have unzip || need+=(unzip)
  have arj || need+=(arj)
  have jlha || need+=(jlha-utils)  # an lha that makes archives (lhasa only lists and extracts)
fi

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
