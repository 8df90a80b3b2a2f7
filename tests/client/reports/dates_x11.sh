#!/usr/bin/env bash
# A switch of the date format in the installed client as a person makes it, on a real X server,
# over a database whose records hold reminder dates written month first (today's, and
# "12/31/2099"): Utilities > Select Date Format, "DD/MM/YYYY" clicked, then OK: a box says that
# the format stays MM/DD/YYYY, since the records hold dates that would read as other days; the
# window opened again shows MM/DD/YYYY chosen, and the database file keeps "mm/dd/yyyy" after the
# close.  Screenshots: date_format.png, date_format_day_first.png, date_format_refused.png (the
# box, its text read in it) and date_format_again.png.
# Usage: dates_x11.sh SOURCE_DIR BUILD_DIR MAKE_REPORT_DATABASE OUTPUT_FOLDER
set -euo pipefail
src="$1" bin="$2" make_db="$3" out="$4"
# shellcheck source=x11_helpers.sh
source "$src/tests/client/reports/x11_helpers.sh"
installed_client_x11 1280x1024 --db "$make_db" "$(date +%m/%d/%Y)" -- "$@"

# format_window NAME: Select Date Format from the Utilities menu (its sixth entry, under three
# separators), drawn (NAME.png); w is the window, X Y its corner.
format_window() {
  opens '^Select Date Format$' menu_click 247 6 6
  w=$(window "Select Date Format") || fail "no Select Date Format window"
  drawn "$out/$1.png" "$w"
  geometry "$w"
}
# The two buttons "MM/DD/YYYY" and "DD/MM/YYYY" (20 pixels from the left, at 16 and 42 from the
# top, 20 high), and OK and Cancel (75 by 25, 12 above the bottom; Cancel 12 from the right).
radios() { echo "$((X + 12)) $((Y + 12)) 120 54"; }

start_client
login
format_window date_format
read -r rx ry rw rh <<< "$(radios)"
shot "$out/radios_before.png" "$rx" "$ry" "$rw" "$rh"
until_changed "$out/date_format_day_first.png" "$rx" "$ry" "$rw" "$rh" \
  xdotool mousemove $((X + 40)) $((Y + 52)) click 1 || fail "DD/MM/YYYY took no click"
settled "$out/date_format_day_first.png" "$rx" "$ry" "$rw" "$rh" || fail "the buttons did not hold still"
pointed $((X + 130)) $((Y + 105)) "the Select Date Format window's OK"
xdotool click 1
closed "$w" || fail "Select Date Format took no click on its OK"
# The refusal, answered by its OK.
box_answer date_format_refused OK
menu_bar_enabled

# Opened again: MM/DD/YYYY is the one chosen, as before the click.
format_window date_format_again
read -r rx ry rw rh <<< "$(radios)"
until_same "$out/radios_before.png" "$rx" "$ry" "$rw" "$rh" || fail "MM/DD/YYYY is not shown chosen again (see date_format_again.png)"
pointed $((X + 210)) $((Y + 105)) "the Select Date Format window's Cancel"
xdotool click 1
closed "$w" || fail "Select Date Format took no click on its Cancel"

close_client 596 33
stored=$("$make_db" --date-format "$R/Data/database/Test.qnd")
[ "$stored" = "mm/dd/yyyy" ] || fail "the database holds the date format '$stored', not mm/dd/yyyy"
echo "dates_x11: the switch to DD/MM/YYYY refused, MM/DD/YYYY kept; screenshots in $out"
