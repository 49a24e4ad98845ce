#!/usr/bin/env bash
# Builds the libFuzzer target of the preference file reader with clang (the
# core layer instrumented for coverage, ASan and UBSan) in its own build
# folder and runs it. The regular g++ build never builds it.
#
# Usage: tests/fuzz/pref/run_fuzz_pref.sh [seconds (60)] [build folder (build-fuzz)]
# Findings land in the build folder as crash-*/leak-*/timeout-* files. An
# input that takes more than QVX_FUZZ_TIMEOUT seconds (1) of CPU time is a finding:
# no stored file may hold start-up or a load for longer.
set -euo pipefail
here="$(cd "$(dirname "$0")/../../.." && pwd)"
seconds="${1:-60}"
build="${2:-$here/build-fuzz}"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVX_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target qvxPref_fuzz -j 6

# Seed: a file of one integer and one string record, as the program writes them.
corpus="$build/fuzz-corpus-pref"
mkdir -p "$corpus"
python3 - "$corpus/seed-1" <<'PY'
import struct, sys
def text(s, size):
    b = b"".join(struct.pack(">I", ord(c)) for c in s)
    return b + bytes(size - len(b))
def head(size, key, kind):
    return struct.pack("<i", size) + text(key, 256) + bytes(256 + 1024) + struct.pack("<iii", 0, kind, 1) + bytes(128)
rec1 = head(1692, "audio tech", 1) + struct.pack("<iii", 12, -2**31, 2**31 - 1)
rec2 = head(3728, "audio configuration md5", 7) + text("0123456789abcdef", 2048)
open(sys.argv[1], "wb").write(b"qvspref\0" + struct.pack("<i", 6) + rec1 + rec2)
PY

cd "$build"
QVX_FUZZ_CPU_SECONDS="${QVX_FUZZ_TIMEOUT:-1}" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build/bin/qvxPref_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout="${QVX_FUZZ_HANG:-300}" \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
