#!/usr/bin/env bash
# Makes the private Wine prefix and keeps one wine server running for the tests.
# wineboot complains of the missing 32-bit side; the prefix is usable once its system
# folder is there and the server has written the registry out.
set -u
wine wineboot -i >/dev/null 2>&1
wineserver -w
test -d "$WINEPREFIX/drive_c/windows/system32" || {
  echo "no Wine prefix in $WINEPREFIX" >&2
  exit 1
}
wineserver -p </dev/null >/dev/null 2>&1 || true # already running is fine; wine starts one when needed
