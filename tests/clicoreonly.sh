#!/usr/bin/env bash
# Checks that the command line loads Qt Core of its generation and no other
# Qt library: no Gui, no Widgets, nothing of the other generation.
# Usage: clicoreonly.sh PROGRAM QT_VERSION
set -euo pipefail
program=$1
version=$2

libraries=$(ldd "$program")
if ! grep -q "libQt${version}Core\.so" <<<"$libraries"; then
  echo "$program does not load Qt $version Core:" >&2
  echo "$libraries" >&2
  exit 1
fi
if grep "libQt" <<<"$libraries" | grep -v "libQt${version}Core\.so" >&2; then
  echo "$program loads these Qt libraries (above) beside Qt $version Core" >&2
  exit 1
fi
echo "$program loads Qt $version Core only"
