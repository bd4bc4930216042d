#!/usr/bin/env bash
# Takes a screenshot of a program's windows on a virtual X display, for
# looking at the desktop program's windows on a machine without a screen:
#
#   scripts/screenshot.sh OUT.png [--wait SECONDS] [--size WxH] -- PROGRAM [ARGS...]
#
# Installs Xvfb and ImageMagick when they are missing (Debian, as root).
# The program is started, given SECONDS (default 3) to settle, the whole
# screen is captured into OUT.png, and the program is ended.
set -euo pipefail

out=$1
shift
wait_seconds=3
size=1280x900
while (($#)); do
    case $1 in
    --wait) wait_seconds=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
(($#)) || { echo "usage: $0 OUT.png [--wait S] [--size WxH] -- PROGRAM [ARGS...]" >&2; exit 2; }

missing=()
for p in xvfb xauth imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

out=$(realpath -m "$out")
export SHOT_OUT=$out SHOT_WAIT=$wait_seconds
# shellcheck disable=SC2016  # expanded by the inner shell
xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    "$@" &
    pid=$!
    sleep "$SHOT_WAIT"
    import -window root "$SHOT_OUT"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' screenshot "$@"
echo "$out"
