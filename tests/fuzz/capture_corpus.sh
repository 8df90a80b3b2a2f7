#!/usr/bin/env bash
# Makes the corpus of fuzz_request_sequence from the real client's requests: runs the client
# tests that drive the record window, the views and the reports against the in-process server
# with QN_CAPTURE_REQUESTS set, and keeps each test's sequence (below 256 KB) under the name of
# its digest in tests/fuzz/corpus/fuzz_request_sequence/.  BUILD_DIR is the gcc build (build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${BUILD_DIR:-$root/build}" && pwd)"
out="$root/tests/fuzz/corpus/fuzz_request_sequence"
capture="$(mktemp -d)"
trap 'rm -rf "$capture"' EXIT

for test in client_core_test client_tests client_reports_test; do
  binary="$(find "$build/tests" -type f -name "$test" -perm -u+x | head -n 1)"
  if [ -z "$binary" ]; then
    echo "capture: $test is not built in $build" >&2
    exit 1
  fi
  (cd "$capture" && QN_CAPTURE_REQUESTS="$capture" "$binary" --gtest_brief=1 >/dev/null)
done

mkdir -p "$out"
kept=0
for file in "$capture"/*; do
  [ -f "$file" ] || continue
  [ "$(stat -c %s "$file")" -lt 262144 ] || continue
  cp "$file" "$out/$(sha1sum "$file" | cut -c1-40)"
  kept=$((kept + 1))
done
echo "capture: $kept sequences in $out"
