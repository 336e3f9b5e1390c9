#!/usr/bin/env bash
# Checks that a program loads the Qt generation it was built for and nothing
# of the other one, through every library it links (a QCustomPlot built for
# the other generation would bring that in): two Qt generations in one
# process clash at start-up.
# Usage: qtgeneration.sh PROGRAM QT_VERSION
set -euo pipefail
program=$1
version=$2
other=$((version == 5 ? 6 : 5))

libraries=$(ldd "$program")
if ! grep -q "libQt${version}Widgets\.so" <<<"$libraries"; then
  echo "$program does not load Qt $version's widgets:" >&2
  echo "$libraries" >&2
  exit 1
fi
if grep "libQt${other}" <<<"$libraries" >&2; then
  echo "$program loads these Qt $other libraries (above) beside Qt $version" >&2
  exit 1
fi
echo "$program loads Qt $version only"
