#!/usr/bin/env bash
# clang-tidy over the Windows files of the platform layer, which no native build compiles:
# as for 64-bit MinGW-w64, with its C++ and Windows headers. A finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."

gcc_version=$(x86_64-w64-mingw32-g++-posix -dumpversion) # such as 12-posix
cxx_headers=/usr/lib/gcc/x86_64-w64-mingw32/${gcc_version}/include/c++
files=$(git ls-files 'common/*/*_win32.cpp')
# shellcheck disable=SC2086 # one argument a file
clang-tidy --quiet --warnings-as-errors='*' \
  --extra-arg=--target=x86_64-w64-mingw32 \
  --extra-arg=-isystem"${cxx_headers}" \
  --extra-arg=-isystem"${cxx_headers}/x86_64-w64-mingw32" \
  --extra-arg=-isystem/usr/x86_64-w64-mingw32/include \
  $files -- -std=c++20 -Icommon/platform -Icommon/files -DSPLIT_PLATFORM_LAYER -DSPLIT_FILES_LAYER \
  2> >(grep -v ' warnings generated\.$' >&2)
