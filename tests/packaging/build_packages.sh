#!/usr/bin/env bash
# Makes the Debian packages of one build once, for the tests that read them (the test fixture
# debian_packages), in BUILD_DIR/test-packages: emptied first, so that it holds this run's only.
# Usage: build_packages.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$build/test-packages"
rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
    cat "$out/cpack.log" >&2
    exit 1
fi
