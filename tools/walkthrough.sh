#!/usr/bin/env bash
# Builds a figure by hand in the real program on a virtual display and takes
# a screenshot after every step: three points, a triangle, a midpoint from the
# Construct menu, a vertex dragged, Undo and Redo, a length measured and then
# dragged, the drawing saved, closed and opened again.
#   tools/walkthrough.sh [output folder]
# Needs Xvfb, xdotool and ImageMagick's import; uses the release build.
set -euo pipefail

out=${1:-build/walkthrough}
program=${VISTREL:-build/release/shell/win/vistrel}
display=:${WALK_DISPLAY:-91}
mkdir -p "$out/settings"
rm -f "$out"/*.png "$out/triangle.qdv"
saved=$(realpath "$out")/triangle.qdv

Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
XDG_CONFIG_HOME=$(realpath "$out/settings") VISTREL_INSTANCE_NAME=walkthrough "$program" >"$out/program.log" 2>&1 &
app=$!
sleep 3

shot() { sleep 0.4; import -window root "$out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
drag() {   # from x y to x y, in steps
    xdotool mousemove "$1" "$2" mousedown 1
    sleep 0.2
    for i in 1 2 3 4 5 6; do
        xdotool mousemove $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
}
keys() { xdotool key --delay 150 "$@"; sleep 0.3; }
park() { xdotool mousemove 980 700; }
type_name() { xdotool type --delay 20 "$1"; sleep 0.2; xdotool key Return; sleep 0.8; }

# The palette's buttons stand at x 16, 35 pixels apart from y 37.
arrow=37 point=72 straightedge=142

shot 01-started
click 16 $point
for p in "200 400" "500 400" "350 150"; do click $p; done
park; shot 02-three-points
click 16 $straightedge
drag 200 400 500 400; drag 500 400 350 150; drag 350 150 200 400
park; shot 03-triangle
click 16 $arrow
click 350 400                      # the base of the triangle
keys alt+c
shot 04-construct-menu
keys m
park; shot 05-midpoint
drag 200 400 260 470               # the left vertex
park; shot 06-vertex-dragged
keys alt+e; shot 07-edit-menu; keys u
park; shot 08-undone
keys ctrl+r
park; shot 09-redone
click 320 452                      # the base again, away from its midpoint
keys alt+m; shot 10-measure-menu; keys l
park; shot 11-length
drag 500 400 600 380               # the right vertex
park; shot 12-length-after-drag
keys alt+f; keys a
shot 13-save-dialog
type_name "$saved"
park; shot 14-saved
# Without a window manager the focus does not come back from the file
# dialog: the File menu is opened with the mouse.
file_menu=43
click $file_menu 9; keys c
park; shot 15-closed
click $file_menu 9; keys o
shot 16-open-dialog
type_name "$saved"
park; shot 17-reopened
echo "screenshots in $out"
