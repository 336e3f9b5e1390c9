#!/usr/bin/env bash
# Checks a staged install (DESTDIR) of Tarvelo: the files are where the
# package, the launchers and the docs expect them, the two libhidapi.so
# resolve to the right libraries, and the desktop entries and metainfo pass
# their validators.
# Usage: check-layout.sh STAGE BINDIR PROGRAM_DIR DATADIR UDEV_DIR SYSTEM_HIDAPI APPSTREAM_ID
set -uo pipefail
stage=$1 bindir=$2 program_dir=$3 datadir=$4 udev_dir=$5 system_hidapi=$6 appstream_id=$7
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
check() { # description, command...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Where a link in the staged tree points once installed: relative targets
# resolve from the installed directory, absolute ones against /.
installed_target() {
  local link=$1 target
  target=$(readlink "$stage$link") || return 1
  [[ $target == /* ]] || target=$(dirname "$link")/$target
  realpath -m "$target"
}

for launcher in tarvelo tarvelo-demo; do
  check "$bindir/$launcher is an executable file" test -f "$stage$bindir/$launcher" -a -x "$stage$bindir/$launcher"
  check "$bindir/$launcher passes no arguments" bash -c '! grep -q "\"\$@\"\|\$\*" "$1"' _ "$stage$bindir/$launcher"
done
check "the program is in $program_dir" test -x "$stage$program_dir/tarvelo"
check "$bindir/tarvelo is a script, not the program (which stays off PATH)" bash -c 'head -c2 "$1" | grep -q "#!"' _ "$stage$bindir/tarvelo"

device_link=$program_dir/device/libhidapi.so
check "device/libhidapi.so is a link" test -L "$stage$device_link"
device_target=$(installed_target "$device_link")
check "device/libhidapi.so points to $system_hidapi (is $device_target)" test "$device_target" = "$(realpath -m "$system_hidapi")"
check "device/libhidapi.so resolves on this system" test -e "$device_target"
check "the system library is hidapi" bash -c 'nm -D --defined-only "$1" | grep -qw hid_open' _ "$(readlink -f "$device_target")"

sweep=$stage$bindir/tarvelo-sweep
check "$bindir/tarvelo-sweep is the command line itself, on PATH" bash -c 'test -x "$1" && ! head -c2 "$1" | grep -q "#!"' _ "$sweep"
check "tarvelo-sweep --demo finds the staged simulator beside it" bash -c '"$1" --demo --list | grep -q "^simulator	"' _ "$sweep"
check "tarvelo-sweep has its manual page" test -f "$stage$datadir/man/man1/tarvelo-sweep.1.gz"

demo_lib=$stage$program_dir/demo/libhidapi.so
check "demo/libhidapi.so is a file" test -f "$demo_lib" -a ! -L "$demo_lib"
check "demo/libhidapi.so is the simulator" bash -c 'nm -D --defined-only "$1" | grep -qw tarvelo_sim_reset' _ "$demo_lib"
check "demo/ holds nothing else" test "$(ls -A "$stage$program_dir/demo")" = libhidapi.so
check "device/ holds nothing else" test "$(ls -A "$stage$program_dir/device")" = libhidapi.so
check "no directory is writable by group or others" test -z "$(find "$stage" -type d -perm /022)"
check "no file is writable by group or others" test -z "$(find "$stage" -type f -perm /022)"
check "no test or broken simulator is installed" test -z "$(find "$stage" -name 'tst_*' -o -path '*without_*' -o -path '*not_hidapi*')"

for entry in tarvelo tarvelo-demo; do
  desktop=$stage$datadir/applications/$entry.desktop
  check "$entry.desktop validates" desktop-file-validate "$desktop"
  check "$entry.desktop runs $entry" grep -qx "Exec=$entry" "$desktop"
done
check "the menu names: Tarvelo" grep -qx "Name=Tarvelo" "$stage$datadir/applications/tarvelo.desktop"
check "the menu names: Tarvelo demo" grep -qx "Name=Tarvelo demo" "$stage$datadir/applications/tarvelo-demo.desktop"
metainfo=$stage$datadir/metainfo/$appstream_id.metainfo.xml
check "metainfo validates" appstreamcli validate --no-net --pedantic "$metainfo"
check "metainfo's id is $appstream_id" grep -q "<id>$appstream_id</id>" "$metainfo"
check "metainfo launches tarvelo.desktop" grep -q '<launchable type="desktop-id">tarvelo.desktop</launchable>' "$metainfo"
check "scalable icon" test -s "$stage$datadir/icons/hicolor/scalable/apps/tarvelo.svg"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
check "48x48 icon" test "$(od -An -tx1 -j16 -N8 "$stage$datadir/icons/hicolor/48x48/apps/tarvelo.png" | tr -d ' \n')" = 0000003000000030

rule=$stage$udev_dir/70-tarvelo.rules
check "udev rule in $udev_dir" test -f "$rule"
check "udev rule matches hidraw 16c0:05df and tags uaccess" \
  grep -qx 'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="16c0", ATTRS{idProduct}=="05df", TAG+="uaccess"' "$rule"
check "udev rule sets no MODE" bash -c '! grep -v "^#" "$1" | grep -q MODE' _ "$rule"

mandir=$datadir/man/man1
check "manual page" bash -c 'zcat "$1" | grep -q "^\.TH TARVELO 1"' _ "$stage$mandir/tarvelo.1.gz"
check "tarvelo-demo's manual page is tarvelo's" test "$(installed_target "$mandir/tarvelo-demo.1.gz")" = "$mandir/tarvelo.1.gz"
check "copyright file" test -s "$stage$datadir/doc/tarvelo/copyright"

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
