#!/usr/bin/env bash
# Header clicks that sort, in the installed client on a real X server, over the report database
# with amounts and purchase days: in the search results (a day column), the quick order report
# (a number column), the value report (an amount column with one price written with a decimal
# comma, which reads as no amount and sorts apart from the others; its total left last), the grid data
# summary (a text column) and the quick report (a day column), a header is clicked twice with
# the mouse and the order read back both ways through the window's Print and the quick report's
# CSV export.  Then the print menus of the quick order, value report and search results windows,
# each opened by a right click on its grid, lead to the grid's print settings window, and the quick
# order's "Print" asks the print dialog first.  Screenshots of every window, of the print settings
# and of the print dialog are saved.
# Usage: sort_x11.sh SOURCE_DIR BUILD_DIR MAKE_REPORT_DATABASE OUTPUT_FOLDER
set -euo pipefail
src="$1" bin="$2" make_db="$3" out="$4"
# shellcheck source=x11_helpers.sh
source "$src/tests/client/reports/x11_helpers.sh"
# Every third record has today as its reminder date: those go on the search list.
installed_client_x11 1280x1024 --clear '*.csv' --db "$make_db" "$(date +%m/%d/%Y)" amounts -- "$@"

# header_x FILE N: the middle of the N-th header cell (from 0) of the grid whose header row the
# picture FILE shows (a strip of the row's height from the grid's left edge): the cells are told
# apart by the dark lines of their raised frames.
header_x() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("L")
w, h = im.size
px = im.load()
# A cell's right edge: a column of pixels dark over most of the strip's height.
edges = [x for x in range(w) if sum(1 for y in range(h) if px[x, y] < 110) > h * 0.7]
cells, left = [], 0
for x in edges:
    if x - left > 8:
        cells.append((left + x) // 2)
    left = x + 1
print(cells[int(sys.argv[2])])
PY
}
# ordered CSV COLUMN KIND DIRECTION [KEEP_LAST]: the CSV's rows are in that order by the column
# (text, number, date as mm/dd/yyyy, amount; ascending, the cells that do not read as the kind
# first, by their bytes) and not in it by the column's text when the kind is not text; with
# KEEP_LAST its last row is "Total".
ordered() {
  /usr/bin/python3 - "$@" <<'PY' || fail "$1 is not in the $4 order of its column '$2' as $3"
import csv, re, sys
from datetime import datetime
name, column, kind, direction = sys.argv[1:5]
rows = list(csv.reader(open(name, newline="")))
head = [h.strip() for h in rows[0]]
body = rows[1:]
if len(sys.argv) > 5:
    assert body[-1][0] == "Total", body[-1]
    body = body[:-1]
cells = [r[head.index(column)] for r in body]
assert len(cells) >= 5, cells
def value(t):
    if kind == "number": return float(t) if t.strip() else 0.0
    if kind == "date": return datetime.strptime(t, "%m/%d/%Y") if t else datetime.min
    if not t.strip(): return 0.0
    if not re.fullmatch(r"-?\$?(\d{1,3}(,\d{3})*|\d+)(\.\d+)?", t.strip()): raise ValueError(t)
    return float(t.replace("$", "").replace(",", ""))
def key(t):
    if kind == "text": return (0, t.encode())
    try:
        return (1, value(t))
    except ValueError:
        return (0, t.encode())
want = sorted(cells, key=key, reverse=direction == "descending")
assert [key(c) for c in cells] == [key(c) for c in want], cells
if kind != "text":
    assert sorted(cells, reverse=direction == "descending") != want, "the texts alone give the same order: " + repr(cells)
PY
}
# sorted_twice NAME GRID_X GRID_Y GRID_W N COLUMN KIND PRINT...: the N-th header cell of the grid
# whose header row starts at GRID_X GRID_Y (GRID_W wide) is clicked, the window printed (the
# command PRINT...) and the CSV read: ascending; then once more: descending.
sorted_twice() {
  local name="$1" gx="$2" gy="$3" gw="$4" n="$5" column="$6" kind="$7" hx direction
  shift 7
  shot "$out/${name}_header.png" "$gx" "$gy" "$gw" 18
  hx=$(header_x "$out/${name}_header.png" "$n")
  for direction in ascending descending; do
    until_changed "$out/${name}_$direction.png" "$gx" "$gy" "$gw" 200 \
      xdotool mousemove $((gx + hx)) $((gy + 9)) click 1 || fail "a click on the header '$column' of $name changed nothing"
    opens '^Report$' "$@"
    report_csv "$out/${name}_$direction.csv"
    ordered "$out/${name}_$direction.csv" "$column" "$kind" "$direction" ${keep_last:-}
  done
}
# print_settings NAME X Y: a right click at X Y opens the window's print menu, whose first entry
# "Print Settings" opens the grid's print settings window (NAME.png), closed by Escape.
print_settings() {
  local w
  popup_right "$2" "$3"
  opens '^Print Settings$' menu_pick 1 shown
  w=$(window "Print Settings") || fail "no print settings window from the print menu of $1"
  drawn "$out/$1.png" "$w"
  xdotool key Escape
  gone '^Print Settings$'
}
# print_asks NAME X Y: a right click at X Y opens the print menu, whose "Print" asks the print
# dialog first (NAME.png); Escape there prints nothing.
print_asks() {
  local w
  popup_right "$2" "$3"
  opens '^Print$' menu_pick 2 shown
  w=$(window "^Print$") || fail "no print dialog from the print menu of $1"
  drawn "$out/$1.png" "$w"
  xdotool key Escape
  gone '^Print$'
}
popup_right() {
  local before menu
  before=$(visible)
  xdotool mousemove "$1" "$2" click 3
  menu=$(new_window "$before") || fail "no print menu at $1,$2"
  inked "$menu"
}

start_client
login

# ---- The search list: the reminders of today, added from the reminder window ----
popup $((mx + 350)) $((my + 347))
xdotool mousemove 1279 1023
xdotool key Down Down Down
xdotool key Return
w=$(window "Find Service Date") || fail "no reminder window"
box_answer reminder_start OK
geometry "$w"
wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
xdotool mousemove $((wx + (ww - 490) / 2 + 48)) $((wy + wh - 140 + 76)) click 1
shows "$out/reminder_rows.png" $((wx + 20)) $((wy + 20)) 120 230 || fail "no reminders listed"
xdotool mousemove $((wx + (ww - 490) / 2 + 232)) $((wy + wh - 140 + 76)) click 1
box_answer reminder_add Yes
r=$(window "Search Results" 300) || fail "the search results did not show the added reminders"
geometry "$r"
rx=$X ry=$Y rw=$WIDTH
shows "$out/results_rows.png" $((rx + 4)) $((ry + 84)) 120 150 || fail "the search results show no rows"
# Its columns, from "Select Fields": the record name, the purchase day (other field 3) and the
# price paid (detail field 9), each from the menu of "Add".
opens '^Select Spreadsheet Fields$' xdotool mousemove $((rx + 154)) $((ry + 44)) click 1
c=$(window "Select Spreadsheet Fields") || fail "no column chooser"
painted "$c"
geometry "$c"
cx=$X cy=$Y
for item in 22 25 19; do
  menu_at $((cx + 290)) $((cy + 40)) "$item"
done
drawn "$out/column_chooser.png" "$c"
xdotool mousemove $((cx + 227)) $((cy + 292)) click 1
gone '^Select Spreadsheet Fields$'
shows "$out/results_rows.png" $((rx + 160)) $((ry + 84)) 120 150 || fail "the search results show no purchase days"
drawn "$out/search_results.png" "$r"

# ---- Search results: the purchase day ----
sorted_twice search_results $((rx + 1)) $((ry + 61)) $((rw - 2)) 1 Bought date \
  xdotool mousemove $((rx + 20)) $((ry + 14)) click 1
print_settings search_results_print_settings $((rx + 100)) $((ry + 100))
# The reminder window comes back over the results once they are printed: its Close first.
raised "$w" $((wx + (ww - 490) / 2 + 324)) $((wy + wh - 140 + 76))
xdotool click 1
gone '^Find Service Date$'
raised "$r" $((rx + 300)) $((ry + 14))
xdotool click 1  # the results' Close
gone '^Search Results$'

# from_menu TITLE NAME N M [BOX]: the "Report and View" menu's entry N, its sub-entry M, opens the
# window TITLE (w), waited for until its grid shows rows (NAME.png); qx qy qw qh its geometry.
# With BOX, a message box comes with the window and is answered OK first.
from_menu() {
  opens "^$1\$" menu r "$3" "$4"
  [ -z "${5:-}" ] || box_answer "$5" OK
  w=$(window "$1") || fail "no window $1"
  geometry "$w"
  qx=$X qy=$Y qw=$WIDTH qh=$HEIGHT
  shows "$out/$2_rows.png" $((qx + 4)) $((qy + 24)) 80 100 || fail "the window $1 shows no rows"
  drawn "$out/$2.png" "$w"
}

# ---- The quick order report: "Required" ----
from_menu "Quick Quantity Report" quick_order 1 1
print_button() { xdotool mousemove $((qx + (qw - 400) / 2 + 260)) $((qy + qh - 96 + 40)) click 1; }
sorted_twice quick_order $((qx + 1)) $((qy + 1)) $((qw - 2)) 5 Required number print_button
print_settings quick_order_print_settings $((qx + 100)) $((qy + 100))
print_asks quick_order_print_dialog $((qx + 100)) $((qy + 100))
xdotool mousemove $((qx + (qw - 400) / 2 + 350)) $((qy + qh - 96 + 40)) click 1  # OK
gone '^Quick Quantity Report$'

# ---- The value report: "Price Paid", the total left last ----
# The price written with a decimal comma is named as left out of the total.
from_menu "Quick Financial Report" value_report 2 1 value_report_unread
keep_last=1 sorted_twice value_report $((qx + 1)) $((qy + 1)) $((qw - 2)) 2 "Price Paid" amount print_button
sed -n 2p "$out/value_report_ascending.csv" | grep -q '"\?1\.234,50"\?' ||
  fail "the price 1.234,50 does not lead the ascending value report: $(sed -n 2p "$out/value_report_ascending.csv")"
print_settings value_report_print_settings $((qx + 100)) $((qy + 100))
closes '^Quick Financial Report$' xdotool mousemove $((qx + (qw - 400) / 2 + 350)) $((qy + qh - 96 + 40)) click 1

# ---- The grid data summary: "Record Name", text ----
from_menu "History \(All Records\)" grid_summary 3 1
summary_print() { xdotool mousemove $((qx + qw / 2 + 44)) $((qy + qh - 45)) click 1; }
sorted_twice grid_summary $((qx + 1)) $((qy + 1)) $((qw - 2)) 1 "Record Name" text summary_print
xdotool mousemove $((qx + qw / 2 + 135)) $((qy + qh - 45)) click 1
gone '^History \(All Records\)$'

# ---- The quick report of Name and Bought, from the search window's "Generate Report" ----
quick_report_of "$out/quick_report_setup.png" 23 26
drawn "$out/quick_report.png" "$w"
# The shown rows are the grid at 310, 4 of the "Select Data" page; its CSV Export writes them.
shot "$out/quick_report_header.png" $((qx + 4 + 310 + 1)) $((qy + 30 + 1)) 420 18
hx=$(header_x "$out/quick_report_header.png" 1)
for direction in ascending descending; do
  until_changed "$out/quick_report_$direction.png" $((qx + 315)) $((qy + 31)) 420 200 \
    xdotool mousemove $((qx + 4 + 310 + 1 + hx)) $((qy + 30 + 10)) click 1 || fail "a click on the quick report's header changed nothing"
  xdotool mousemove $((qx + 430)) $((qy + 538)) click 1
  save_as "$out/quick_report_$direction.csv"
  box_answer "quick_report_${direction}_exported" OK
  ordered "$out/quick_report_$direction.csv" Bought date "$direction"
done
xdotool mousemove $((qx + 705)) $((qy + 538)) click 1
gone '^Report$'
w=$(window Search 400) && { geometry "$w"; xdotool mousemove $((X + 380)) $((Y + 14)) click 1; }
gone '^Search$'

close_client 596 33
echo "sort_x11: header sorts of the search results, quick order, value report, grid data summary and quick report; print menus; screenshots in $out"
