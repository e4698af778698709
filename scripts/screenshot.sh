#!/usr/bin/env bash
# Pictures of fixer's screens for the documentation: starts the built fixer
# in a detached 80x25 tmux window on a fresh demo folder, captures the menu
# (docs/menu.png) and, after choice 6, the closing notice (docs/closing.png),
# and draws each capture with scripts/render_screen.py.
#   scripts/screenshot.sh [BUILD_DIR [OUT_DIR]]
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$root/docs}
python=/usr/bin/python3
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf

need=()
command -v tmux >/dev/null || need+=(tmux)
[ -x "$python" ] || need+=(python3)
"$python" -c 'import PIL' 2>/dev/null || need+=(python3-pil)
[ -f "$font" ] || need+=(fonts-dejavu-core)
"$root/scripts/apt_install.sh" "${need[@]}"

work=$(mktemp -d)
socket="screenshot-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"  # the server leaves its socket
  rm -rf "$work"
}
trap cleanup EXIT

demo="$work/demo"
"$root/scripts/seed_demo.sh" "$demo"
# The pane outlives fixer (sleep holds it, writing nothing), so the closing
# notice stays as fixer left it.
tmux_ new-session -d -s shot -x 80 -y 25 -c "$demo" \
  -e "PATH=$build:$PATH" -e TERM=tmux-256color \
  -- /bin/sh -c '"$0"; exec sleep 2147483647' "$build/fixer"

# Waits until the screen shows TEXT (and the cursor, when asked), for at
# most ten seconds.
wait_for() {
  local text=$1 cursor=${2:-} tries=0
  until tmux_ capture-pane -p -t shot | grep -qF -- "$text" &&
        { [ -z "$cursor" ] || [ "$(tmux_ display -p -t shot '#{cursor_flag}')" = 1 ]; }; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
      echo "screenshot: the screen never showed \"$text\":" >&2
      tmux_ capture-pane -p -t shot >&2
      exit 1
    fi
    sleep 0.1
  done
  sleep 0.3  # let the last frame settle
}

# shoot NAME [CURSOR]: draws the pane into OUT/NAME.png, with the cursor
# where tmux shows it when CURSOR is given.
shoot() {
  local name=$1 cursor_args=()
  tmux_ capture-pane -e -p -N -t shot >"$work/$name.txt"
  if [ -n "${2:-}" ]; then
    cursor_args=(--cursor "$(tmux_ display -p -t shot '#{cursor_x},#{cursor_y}')")
  fi
  mkdir -p "$out"
  "$python" "$root/scripts/render_screen.py" "$work/$name.txt" "$out/$name.png" \
    --font "$font" "${cursor_args[@]}"
  echo "Wrote $out/$name.png"
}

wait_for "--- Exit ---" cursor
shoot menu cursor
tmux_ send-keys -t shot 6 Enter
wait_for "This utility is free"
shoot closing
