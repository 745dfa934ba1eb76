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
# The first Windows program starts Wine's services (services.exe, winedevice.exe,
# explorer.exe and more), which live as long as the persistent server and keep the
# standard handles of that program: started here on the null device, so that no test's
# output stays open after the test (CTest waits for it).
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
