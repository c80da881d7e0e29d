#!/usr/bin/env bash
# Runs one test executable with HOME in an empty temporary folder and fails it if the test left
# anything there but Qt's test-mode folders: a test must never reach the real user's files.
set -uo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/pagora-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
# No session bus either: tests never reach the user's keychain.
HOME="$home" XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_CACHE_HOME= XDG_STATE_HOME= DBUS_SESSION_BUS_ADDRESS= "$@"
status=$?
# QStandardPaths' test mode lives in ~/.qttest; fontconfig may cache fonts for the offscreen platform;
# the notes are kept in Documents/Pagora/notes, as for a user (test mode leaves Documents where it is).
stray=$(cd "$home" && find . -mindepth 1 \
  -not -path './.qttest' -not -path './.qttest/*' \
  -not -path './Documents' -not -path './Documents/Pagora' -not -path './Documents/Pagora/notes' \
  -not -path './Documents/Pagora/notes/*' \
  -not -path './.cache' -not -path './.cache/fontconfig' -not -path './.cache/fontconfig/*' | sort)
if [ -n "$stray" ]; then
  echo "FAIL: the test wrote into the user's home folder:"
  echo "$stray"
  [ $status -eq 0 ] && status=1
fi
exit $status
