#!/usr/bin/env bash
# The record window's tool bar, its Edit menu and its header controls clicked with the mouse in
# the installed client on a real X server, over a database of 40 records; every box they open is
# answered by a click on its button (a click the box does not take fails the test): "You are
# already viewing the first record.", "... the last record.", "There are no items on the search
# list." from both search list buttons, Delete's confirmation (No, then Yes), "You may not delete
# read only records.", Insert's number of copies (OK with 2, then Cancel from the menu), and the
# request problem after Next once the web server is gone.  Each window a tool button opens is
# closed by a click on its own button.  A screenshot of each box is saved with the pointer drawn
# in where it was when the button was clicked (a screenshot of an X server leaves the pointer
# out).  The database and the settings are read back after the client closed.
#
# Where the record window's other controls are clicked with the mouse (the installed client in
# day_x11 and nav_x11, the in-process window in fields_x11 and record_data_x11):
#   Next, New, Search, Close; the Parts page's Edit and Summary; the barcode field's editor;
#     the Pictures page's Select ............................................. day_x11
#   the grid page's Print menu, Find and Remove (its question answered by Yes), Print Detail,
#     the item list,
#     the related record's "..." and Select .................................. nav_x11
#   description "..." menus, short values, label rename, grid 3 row editor, image tabs,
#     barcode field, URL field, the relationship diagram and its Close ......... fields_x11
#   Create Demo, the quantity dialog, Tree View, grid 3, read-only menus and item marks,
#     a record deleted elsewhere, inserted copies' attachments ................. record_data_x11
# By keys: the first record's box answered by Enter and Insert's number of copies cancelled by
# Escape, the keyboard back in the record window after each; the search window, the search list
# and Grid 4 Summary's window of the search list closed by Escape.
# The menus by the mouse here besides the Edit menu: Utilities' Calculator and Calendar, Report
# and View's search window and search list; Connect's Set Server Name (Cancel), Database
# Information (Cancel) and Local Server Settings (OK); Utilities' Email Account Settings (Cancel),
# Select Date Format (Cancel) and Reset Application's question (No); About's entry (OK); Help
# Manual's three entries, each page handed to the desktop's opener (a stand-in that records it)
# and read back.  Report and View's sub-menus, each entry clicked in its sub-menu: Quick Order
# Report, Quick Financial Report, Grid3Summary and Grid 4 Summary > All Records, each window's
# rows printed through its Print and the report window's Print to a PDF that is read back (a
# record's values; the financial total is the sum of the prices printed above it), each window
# closed by its own OK or Close; Grid 4 Summary > Search List Records with the shown record alone
# on the search list (its three lines only); Quick Record Print, the record's name added by the
# mouse and printed, the window closed by its Close.  Utilities' Print Address Labels > All
# Records and > Search List Records, printed (every record's label, then the listed one's only),
# Generate E-mail, its recipients shown (a full list of names) and the window closed by its
# Close, and Scan Barcode, its window closed by its Close.
# The other reports' Search List Records, each printing the listed record's line only; Connect's
# Database Login (its Login clicked, the same database) and, at the end, Close.
# Not yet by the mouse: Generate E-mail's Send (the sample records hold no e-mail address;
# sending is clicked in day_x11); the CD player's close (it has none but its frame's).
# Usage: record_window_x11.sh SOURCE_DIR BUILD_DIR MAKE_NAV_DATABASE OUTPUT_FOLDER
set -euo pipefail
src="$1" bin="$2" make_db="$3" out="$4"
# shellcheck source=../reports/x11_helpers.sh
source "$src/tests/client/reports/x11_helpers.sh"
# The desktop's opener: records what it was asked to open.
installed_client_x11 1280x1024 --clear '*.txt' --db "$make_db" --then opener_stand_in -- "$@"
export PATH="$out/opener:$PATH"

# ---- Where things are in the record window (from its top left corner) ----
bar_y=33                                       # the tool bar's buttons, 34 pixels apart
prev_x=20 next_x=54 new_x=96 delete_x=130 copy_x=164 insert_x=198
search_x=240 find_x=274 prev_search_x=308 next_search_x=342 list_x=376 graph_x=410 calc_x=444
date_x=478 cd_x=512 scan_x=546 close_x=588
header_y=63                                    # the header's controls
readonly_x=343 searchlist_x=425 idle_refresh_x=540 idle_up_x=624 idle_up_y=58
edit_menu_x=86 menu_y=8                        # "Edit" of the menu bar

# tool X: a click on the tool bar button at X.
tool() { xdotool mousemove $((mx + $1)) $((my + bar_y)) click 1; }
# number_shot FILE: the record number box.
number_shot() { shot "$1" $((mx + 65)) $((my + 56)) 70 14; }  # its text, not its focus frame
# opens_window NAME DX DY COMMAND...: the command opens a window, which a click DX DY from its
# top left corner closes ("-": it is left open and the record window raised over it; negative:
# from its bottom right corner, and NAME.png shows the pointer on the button clicked; "Escape":
# the key Escape closes it once it has the keyboard).
opens_window() {
  local name="$1" dx="$2" dy="$3" before wid
  shift 3
  before=$(visible)
  "$@"
  wid=$(new_window "$before") || fail "$name opened no window"
  painted "$wid"
  geometry "$wid"
  echo "record_window_x11: $name opened '$(xdotool getwindowname "$wid")' $X $Y $WIDTH $HEIGHT"
  if [ "$dx" = - ]; then
    shot "$out/$name.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
    xdotool windowraise "$main"
    return 0
  fi
  if [ "$dx" = Escape ]; then
    takes_keys "$wid"
    shot "$out/$name.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
    xdotool key Escape
    closed "$wid" || fail "the $name window did not close at Escape"
    return 0
  fi
  if [ "$dx" -lt 0 ]; then
    pointed $((X + WIDTH + dx)) $((Y + HEIGHT + dy)) "the button of the $name window"
    marked_shot "$out/$name.png" "$wid"
  else
    shot "$out/$name.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
    xdotool mousemove $((X + dx)) $((Y + dy))
  fi
  xdotool click 1
  closed "$wid" || fail "the $name window did not close at the click on its button"
}

start_client
login
step "logged in"

# ---- The first record: Prev says so; Next and Prev move ----
number_shot "$out/first_number.png"
tool $prev_x
# Answered by the key Enter: the keyboard then goes back to the record window.
b=$(message_box) || fail "no message box (first_record)"
takes_keys "$b"
painted "$b"
drawn "$out/first_record.png" "$b"
xdotool key Return
closed "$b" || fail "the box 'first_record' did not close at Enter"
takes_keys "$main"
number_shot "$out/still_first.png"
same "$out/first_number.png" "$out/still_first.png" || fail "Prev on the first record moved"
moved next tool $next_x
moved prev tool $prev_x
same "$out/first_number.png" "$out/prev.png" || fail "Prev did not come back to the first record"
step "Prev and Next"

# ---- A request held open (the server's resident instance stopped while Idle Refresh saves): the
# window takes no click meanwhile.  The Favourite box, an item's mark and Edit Items clicked then
# change nothing, on the screen or on the server, and no box comes ----
resident=$(pgrep -o -f "^$R/Data/database/qnserver.exe") || fail "the server's resident instance does not run"
menu_greyed() { ! screen_dark "$mx" "$my" "$mw" 20 200; }
# held NAME X Y...: Idle Refresh with the resident stopped; while its request waits, a click at
# each X Y (from the window's corner), then the pointer on Idle Refresh until its hint shows (the
# client has taken the clicks by then); the page, NAME_held.png, is as before (NAME_before.png)
# while the request waits and once it is answered (NAME_after.png, the record read again).
held() {
  local name="$1" before
  shift
  menu_bar_enabled
  shot "$out/${name}_before.png" "$mx" $((my + 110)) "$mw" $((mh - 140))
  trap 'kill -CONT "$resident" 2> /dev/null; stop_client' EXIT
  kill -STOP "$resident"
  xdotool mousemove $((mx + idle_refresh_x)) $((my + header_y)) click 1
  x11_poll 30 "the record window locked for Idle Refresh's request" menu_greyed || fail "Idle Refresh's request did not lock the window"
  # (The header holds the mouse from the click that started the request: without the lock the
  # next click, on its empty end here, would let it go and the clicks after it would act.)
  xdotool mousemove $((mx + 250)) $((my + header_y)) click 1
  while [ $# -gt 0 ]; do
    xdotool mousemove $((mx + $1)) $((my + $2)) click 1
    shift 2
  done
  xdotool mousemove $((mx + 250)) $((my + header_y))
  before=$(visible)
  xdotool mousemove $((mx + idle_refresh_x)) $((my + header_y))
  if ! new_window "$before" > /dev/null; then
    no_box || fail "a box came at the clicks while the request waited"
    fail "no hint over Idle Refresh after the clicks while its request waited"
  fi
  shot "$out/${name}_held.png" "$mx" $((my + 110)) "$mw" $((mh - 140))
  same "$out/${name}_before.png" "$out/${name}_held.png" || fail "a click while the request waited changed the page (see ${name}_held.png)"
  xdotool mousemove $((mx + 250)) $((my + header_y))
  kill -CONT "$resident"
  trap stop_client EXIT
  menu_bar_enabled
  no_box || fail "a box came after the clicks while the request waited"
  until_same "$out/${name}_before.png" "$mx" $((my + 110)) "$mw" $((mh - 140)) ||
    fail "the page read again after the request is not as before the clicks (the server keeps another value)"
  step "clicks while a request waits: $name"
}
favourite_x=36 favourite_y=419 items_tab_x=75 details_tab_x=30 tab_y=92 mark_x=20 mark_y=125 edit_items_x=77 edit_items_y=439
held favourite $favourite_x $favourite_y
until_changed "$out/items_page.png" "$mx" $((my + 100)) "$mw" 300 xdotool mousemove $((mx + items_tab_x)) $((my + tab_y)) click 1 ||
  fail "the Items page did not show"
# Edit Items edits the item selected: the first, selected by a click on its name.
xdotool mousemove $((mx + mark_x + 40)) $((my + mark_y)) click 1
held items $mark_x $mark_y $edit_items_x $edit_items_y
xdotool mousemove $((mx + details_tab_x)) $((my + tab_y)) click 1

# ---- Next clicked again as soon as the second record shows (within a double click's time, as a
# person clicks through records): the third record; two Prevs come back through the second ----
moved quick_second tool $next_x
moved quick_third tool $next_x
same "$out/quick_second.png" "$out/next.png" || fail "Next from the first record showed another than the second"
tool $prev_x
until_same "$out/quick_second.png" $((mx + 65)) $((my + 56)) 70 14 || fail "Prev from the third record did not show the second"
tool $prev_x
until_same "$out/first_number.png" $((mx + 65)) $((my + 56)) 70 14 || fail "Prev did not come back to the first record"
step "Next clicked twice quickly"

# ---- New, then Next on it (the last record) ----
moved new tool $new_x
tool $next_x
box_answer last_record OK
number_shot "$out/still_last.png"
same "$out/new.png" "$out/still_last.png" || fail "Next on the last record moved"
step "New, and Next on the last record"

# ---- The search list buttons with an empty list ----
tool $next_search_x
box_answer no_search_items_next OK
tool $prev_search_x
box_answer no_search_items_previous OK
step "empty search list"

# ---- Delete: No keeps the record, Yes deletes it ----
tool $delete_x
box_answer delete_confirm_no No
number_shot "$out/kept.png"
same "$out/new.png" "$out/kept.png" || fail "No to the delete confirmation did not keep the record"
delete_yes() { tool $delete_x; box_answer delete_confirm_yes Yes; }
moved deleted delete_yes
step "Delete"

# ---- Read Only: Delete refuses ----
xdotool mousemove $((mx + readonly_x)) $((my + header_y)) click 1
tool $delete_x
box_answer read_only_delete OK
xdotool mousemove $((mx + readonly_x)) $((my + header_y)) click 1
step "read only"

# ---- Copy, then Insert with 2 copies (OK); Insert from the Edit menu, cancelled ----
# input_answer NAME BUTTON [TEXT]: the "Number of Copies" box takes TEXT in its line, then a
# click on its OK or Cancel.
input_answer() {
  local w
  w=$(window 'Number of Copies') || fail "no Number of Copies box ($1)"
  painted "$w"
  geometry "$w"
  local ix=$X iy=$Y iw=$WIDTH ih=$HEIGHT
  if [ -n "${3:-}" ]; then
    xdotool mousemove $((ix + iw / 2)) $((iy + input_line_y)) click --repeat 2 --delay 80 1
    until_changed "$out/$1_typed.png" "$ix" "$iy" "$iw" "$ih" xdotool key ctrl+a type --delay 40 "$3" ||
      fail "the number typed does not show in the Number of Copies box"
  fi
  case "$2" in
    OK) pointed $((ix + iw - input_ok_dx)) $((iy + ih - 22)) "the Number of Copies box's OK" ;;
    Cancel) pointed $((ix + iw - input_cancel_dx)) $((iy + ih - 22)) "the Number of Copies box's Cancel" ;;
  esac
  marked_shot "$out/$1.png" "$w"
  xdotool click 1
  closed "$w" || fail "the Number of Copies box took no click on its $2"
}
input_line_y=48 input_ok_dx=134 input_cancel_dx=45
tool $copy_x
insert_two() { tool $insert_x; input_answer insert_copies OK 2; }
moved inserted insert_two
step "Copy and Insert"
menu_click $edit_menu_x 4                       # "Insert Record"
# Cancelled by the key Escape: the keyboard then goes back to the record window.
b=$(window 'Number of Copies') || fail "no Number of Copies box (insert_cancelled)"
takes_keys "$b"
drawn "$out/insert_cancelled.png" "$b"
xdotool key Escape
closed "$b" || fail "the Number of Copies box did not close at Escape"
takes_keys "$main"
no_box || fail "a box came after Insert was cancelled"
step "Insert cancelled"

# ---- The Edit menu's New Record and Delete Record, by mouse ----
moved menu_new menu_click $edit_menu_x 1
menu_delete_yes() { menu_click $edit_menu_x 2; box_answer menu_delete_confirm Yes; }
moved menu_deleted menu_delete_yes
step "the Edit menu"
# Every other menu of the menu bar opens at a click on its title and closes at a second one.
# The next title is clicked once the menu bar is at rest again: no title lit, as it shows with
# no menu open and the pointer on its empty end (the client has taken all that came before).
at_rest() { xdotool mousemove $((mx + mw - 40)) $((my + menu_y)); }
menu_bar_enabled
at_rest
still "$out/menu_bar_at_rest.png" "$mx" "$my" "$mw" 20 || fail "the menu bar does not hold still"
for title_x in 34 162 232 323 392; do
  menu_bar_enabled
  before=$(visible)
  xdotool mousemove $((mx + title_x)) $((my + menu_y)) click 1
  popup=$(new_window "$before") || fail "the menu at $title_x did not open"
  painted "$popup" 40  # "About" has one short entry
  geometry "$popup"
  shot "$out/menu_$title_x.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  xdotool click 1
  closed "$popup" || fail "the menu at $title_x did not close at a click on its title"
  at_rest
  until_same "$out/menu_bar_at_rest.png" "$mx" "$my" "$mw" 20 ||
    fail "the menu bar did not come to rest after the menu at $title_x closed"
done
step "the menu bar"

# ---- The search list: the shown record added, then walked with << and >> ----
xdotool mousemove $((mx + searchlist_x)) $((my + header_y)) click 1
number_shot "$out/listed.png"
moved listed_prev tool $prev_x
moved listed_again tool $next_search_x
same "$out/listed.png" "$out/listed_again.png" || fail ">> did not show the record of the search list"
moved listed_prev_again tool $prev_x
moved listed_back tool $prev_search_x
same "$out/listed.png" "$out/listed_back.png" || fail "<< did not show the record of the search list"
xdotool mousemove $((mx + searchlist_x)) $((my + header_y)) click 1
step "search list"

# ---- The tool windows, each closed by a click on its own button ----
# tool_window NAME X DX DY: the tool button at X opens a window that a click DX DY from its top
# left corner closes.
tool_window() { opens_window "$1" "$3" "$4" tool "$2"; }
tool_window search $search_x 378 14
tool_window find $find_x 378 14

tool_window list $list_x 299 14
tool_window graph $graph_x 379 14
tool_window calculator $calc_x 135 227
tool_window calendar $date_x 101 59
# The CD player has no button of its own that closes it (only its frame's close): it stays open,
# beside the record window, until the client closes.
tool_window cd $cd_x - -
tool_window scan $scan_x 169 397
step "tool windows"
# The same windows from the menus: Utilities' Calculator and Calendar, Report and View's search
# window and search list (after a separator).
opens_window menu_calculator 135 227 menu_click 232 1
opens_window menu_calendar 101 59 menu_click 232 2
opens_window menu_search Escape - menu_click 162 5 2
opens_window menu_list Escape - menu_click 162 6 2
step "tool windows from the menus (closed by Escape)"

# ---- The small dialogs of the Connect, Utilities and About menus, each answered by a click ----
# A dialog's button is given from its bottom right corner (OK when alone, else Cancel: -50 -25);
# NAME.png then shows the dialog with the pointer on that button.
opens_window set_server_name -45 -22 menu_click 34 2            # Cancel
opens_window database_information -50 -25 menu_click 34 3        # Cancel
opens_window server_settings -50 -25 menu_click 34 4             # OK (its only button)
opens_window email_settings -50 -25 menu_click 232 4 2           # Cancel
opens_window date_format -50 -25 menu_click 232 6 6              # Cancel
opens_window about -50 -25 menu_click 392 1                      # OK (its only button)
menu_click 232 7 6                                          # Reset Application
box_answer reset_application_no No
no_box || fail "a box came after the small dialogs"
step "Connect, Utilities and About dialogs"

# ---- Help Manual: each entry hands its page to the desktop's opener ----
# opened_page N: the N-th page handed to the opener (waited for).
opened_page() {
  x11_poll 20 "page $1 handed to the opener" x11_holds '[ "$(wc -l < "$out/opener/opened.txt" 2>/dev/null || echo 0)" -ge "$1" ]' "$1" ||
    fail "Help Manual's entry $1 opened no page"
  sed -n "$1p" "$out/opener/opened.txt"
}
for entry in 1 2 3; do
  menu_click 323 $entry
  page=$(opened_page $entry)
  page=${page#file://}
  echo "record_window_x11: Help Manual entry $entry opened $page"
  [ -f "$page" ] || fail "Help Manual entry $entry opened '$page', which is no file"
  grep -q 'harrowmere.com' "$page" || fail "Help Manual entry $entry: '$page' leads nowhere"
  cp "$page" "$out/help_$entry.htm"
done
grep -q '#Contact' "$out/help_3.htm" || fail "Contact does not lead to the contact part of the help page"
grep -q '#Contact' "$out/help_1.htm" && fail "Contents leads to the contact part"
no_box || fail "a box came after the help pages"
step "Help Manual"

# click_button NAME WINDOW X Y: a click at X Y (of the screen) on the window's button, which
# closes the window; NAME.png shows the window with the pointer on the button.
click_button() {
  pointed "$3" "$4" "the button of the $1 window"
  marked_shot "$out/$1.png" "$2"
  xdotool click 1
  closed "$2" || fail "the $1 window did not close at the click on its button"
}
# printed NAME TEXT...: the print dialog that is up prints into NAME.pdf, whose text holds each
# TEXT (NAME_print.png shows the dialog).
printed() {
  local name="$1" text
  shift
  rm -f "$out/$name.pdf"  # left by an earlier run
  x11_print_to "$out/$name.pdf" "$out/${name}_print.png"
  gone '^Print$'
  pdftotext -layout "$out/$name.pdf" "$out/$name.txt"
  for text in "$@"; do
    grep -q -- "$text" "$out/$name.txt" || fail "'$text' is not on the printed $name"
  done
}
# print_report NAME TEXT...: the report window ("Report") that a report's Print opened shows its
# Print Preview page; its Print prints (see printed); its OK closes it.
print_report() {
  local name="$1" w rx ry
  shift
  w=$(window Report 700) || fail "no report window for the $name report"
  painted "$w"
  geometry "$w"
  rx=$X ry=$Y
  until_changed "$out/${name}_preview.png" "$rx" "$ry" "$WIDTH" "$HEIGHT" \
    xdotool mousemove $((rx + 250)) $((ry + 12)) click 1 || fail "the $name report's Print Preview page did not show"
  xdotool mousemove $((rx + 112)) $((ry + 36)) click 1
  printed "$name" "$@"
  click_button "${name}_report" "$w" $((rx + 705)) $((ry + 539))
}
# report_window NAME TITLE DX DY CLOSE_DX TEXT...: the window TITLE that a report entry opened
# shows rows; its Print (DX DY from its bottom middle) prints its rows (print_report), and its
# button CLOSE_DX from the bottom middle closes it.
report_window() {
  local name="$1" title="$2" dx="$3" dy="$4" cdx="$5" w
  shift 5
  w=$(window "$title") || fail "$name opened no window '$title'"
  painted "$w"
  geometry "$w"
  local wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
  echo "record_window_x11: $name opened '$(xdotool getwindowname "$w")' $X $Y $WIDTH $HEIGHT"
  # Its first row is selected (the dark blue of a selection) once the rows have come: the window
  # shows before its request is answered.
  rows_shown() { shot "$out/$name.png" "$wx" "$wy" "$ww" "$wh" && [ "$(count "$out/$name.png" 0 20 "$ww" 22 0 0 128)" -gt 1000 ]; }
  x11_poll 30 "the $name window's rows" rows_shown || fail "the $name window shows no rows"
  xdotool mousemove $((wx + ww / 2 + dx)) $((wy + wh + dy)) click 1
  print_report "$name" "$@"
  click_button "${name}_close" "$w" $((wx + ww / 2 + cdx)) $((wy + wh + dy))
}
report_x=162
submenu_click $report_x 1 0 1                                  # Quick Order Report > All Records
report_window quick_order 'Quick Quantity Report' 60 -56 150 "Current  *Desired  *Required" "Record 7 Silver  *0$"
submenu_click $report_x 2 0 1                                  # Quick Financial Report > All Records
report_window quick_financial 'Quick Financial Report' 60 -56 150 "Record 7 Silver  *259" "^Total  *[0-9]*\.00  *0\.00"
# Its total is the sum of the prices printed above it.
/usr/bin/python3 - "$out/quick_financial.txt" <<'PY' || fail "the printed financial report's total is not the sum of its prices"
import re, sys
from decimal import Decimal
prices, total = Decimal(0), None
for line in open(sys.argv[1]):
    m = re.match(r"\S{8}  +Record \d+ .*?  +(\d+(?:\.\d+)?)( |$)", line)
    if m: prices += Decimal(m.group(1))
    t = re.match(r"Total +(\S+)", line)
    if t: total = Decimal(t.group(1))
print("record_window_x11: the financial report's prices sum to", prices, "its total", total)
assert total is not None and prices > 0 and prices == total, (prices, total)
PY
submenu_click $report_x 3 0 1                                  # Grid3Summary > All Records
report_window grid3_summary 'History \(All Records\)' 44 -45 135 "Record 7 Silver  *7  *Part 1"
# The three reports of all records print one line for each record (grid 3 holds one line each).
for name in quick_order quick_financial grid3_summary; do
  grep -c '^[[:upper:][:digit:]]\{8\}  *Record [[:digit:]]' "$out/$name.txt" || true
done > "$out/report_lines.txt"
[ "$(sort -u "$out/report_lines.txt" | wc -l)" -eq 1 ] && [ "$(head -1 "$out/report_lines.txt")" -ge 40 ] ||
  fail "the reports of all records print $(tr '\n' ' ' < "$out/report_lines.txt")record lines"
submenu_click $report_x 4 0 1                                  # Grid 4 Summary > All Records
report_window grid4_summary 'Parts \(All Records\)' 44 -45 135 "Record 7 Silver  *Ann Example" "Record 7 Silver  *Cy Person 7"
step "Report and View's reports printed"
# Quick Record Print: the shown record's print window; its Preview page, then its Print.
before=$(visible)
menu_click $report_x 7 2
w=$(new_window "$before") || fail "Quick Record Print opened no window"
painted "$w"
geometry "$w"
ix=$X iy=$Y
echo "record_window_x11: Quick Record Print opened '$(xdotool getwindowname "$w")' $X $Y $WIDTH $HEIGHT"
[ "$(xdotool getwindowname "$w")" = "Record Print" ] || fail "Quick Record Print opened '$(xdotool getwindowname "$w")'"
iw=$WIDTH ih=$HEIGHT
# Its "Records and Text" page: "Add" pops up the fields, whose first (the record's name) is added.
until_changed "$out/record_print_text.png" "$ix" "$iy" "$iw" "$ih" \
  xdotool mousemove $((ix + 200)) $((iy + 39)) click 1 || fail "the record print's Records and Text page did not show"
before=$(visible)
xdotool mousemove $((ix + 4 + 321)) $((iy + 54 + 20)) click 1
popup=$(new_window "$before") || fail "the record print's Add showed no fields"
painted "$popup" 40
geometry "$popup"
click_button record_print_add "$popup" $((X + 40)) $((Y + 10))
until_changed "$out/record_print.png" "$ix" "$iy" "$iw" "$ih" \
  xdotool mousemove $((ix + 322)) $((iy + 39)) click 1 || fail "the record print's Preview page did not show"
settled "$out/record_print.png" "$ix" "$iy" "$iw" "$ih" || fail "the record print's Preview page did not stop changing"
xdotool mousemove $((ix + 112)) $((iy + 70)) click 1
printed record_print 'Record [0-9]* [A-Za-z]* (2)'
click_button record_print_close "$w" $((ix + 180)) $((iy + 14))
step "Quick Record Print printed"

# ---- Utilities: Print Address Labels > All Records, printed; Generate E-mail's recipients ----
utilities_x=232
submenu_click $utilities_x 5 2 1
w=$(window 'Print All Records') || fail "Print Address Labels opened no window"
painted "$w"
geometry "$w"
lx=$X ly=$Y
shot "$out/address_labels.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
xdotool mousemove $((lx + 635)) $((ly + 33)) click 1
printed labels "Notes of record 7" "Quay 7" "Antwerp"
click_button address_labels_close "$w" $((lx + 708)) $((ly + 527))
step "Print Address Labels printed"
# The shown record alone on the search list: "Search List Records" of Grid 4 Summary shows its
# three lines only, and that of Print Address Labels prints its label only.
# search_list_box NAME: a click on the header's search list box, which then shows another state.
search_list_box() {
  until_changed "$out/$1.png" $((mx + searchlist_x - 12)) $((my + header_y - 10)) 90 20 \
    xdotool mousemove $((mx + searchlist_x)) $((my + header_y)) click 1 || fail "the search list box did not change ($1)"
}
search_list_box listed_for_reports
submenu_click $report_x 4 0 2
w=$(window 'Parts \(Search List Records\)') || fail "Grid 4 Summary's Search List Records opened no window"
painted "$w"
geometry "$w"
# The window paints before its rows come from the server: they are waited for.
grid4_rows_listed() {
  shot "$out/grid4_search_list.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  rows=$(text_rows "$out/grid4_search_list.png" 88 22 80 300)   # the Record Name column
  [ "$rows" -eq 3 ]
}
x11_poll 30 "the listed record's three lines" grid4_rows_listed ||
  fail "Grid 4 Summary of the search list shows $rows lines, not the listed record's three"
# Closed by the key Escape.
takes_keys "$w"
xdotool key Escape
closed "$w" || fail "Grid 4 Summary's window did not close at Escape"
# The other reports' "Search List Records" print the listed record's line only.
submenu_click $report_x 1 0 2                                  # Quick Order Report > Search List Records
report_window quick_order_list 'Quick Quantity Report' 60 -56 150 "Record 39 Silver"
submenu_click $report_x 2 0 2                                  # Quick Financial Report > Search List Records
report_window quick_financial_list 'Quick Financial Report' 60 -56 150 "Record 39 Silver"
submenu_click $report_x 3 0 2                                  # Grid3Summary > Search List Records
report_window grid3_summary_list 'History \(Search List Records\)' 44 -45 135 "Record 39 Silver"
for name in quick_order_list quick_financial_list grid3_summary_list; do
  lines=$(grep -c '^[[:upper:][:digit:]]\{8\}  *Record [[:digit:]]' "$out/$name.txt" || true)
  [ "$lines" -eq 1 ] || fail "the $name report prints $lines record lines, not the listed record's one"
done
submenu_click $utilities_x 5 2 2
w=$(window 'Print Search List Records') || fail "Print Address Labels' Search List Records opened no window"
painted "$w"
geometry "$w"
lx=$X ly=$Y
xdotool mousemove $((lx + 635)) $((ly + 33)) click 1
printed search_list_labels "Notes of record 39" "Quay 7"
[ "$(grep -c "Notes of record" "$out/search_list_labels.txt")" -eq 1 ] || fail "the search list's labels are not the listed record's one"
click_button search_list_labels_close "$w" $((lx + 708)) $((ly + 527))
search_list_box unlisted_after_reports
step "the search list's reports"
# Generate E-mail: the e-mail window over the records' addresses; its "Send Email" page lists a
# recipient for every record, and its Close closes it.
before=$(visible)
menu_click $utilities_x 3 2
w=$(new_window "$before") || fail "Generate E-mail opened no window"
[ "$(xdotool getwindowname "$w")" = Email ] || fail "Generate E-mail opened '$(xdotool getwindowname "$w")'"
painted "$w"
geometry "$w"
ox=$X oy=$Y ow=$WIDTH oh=$HEIGHT
shot "$out/email.png" "$ox" "$oy" "$ow" "$oh"
until_changed "$out/email_recipients.png" "$ox" "$oy" "$ow" "$oh" \
  xdotool mousemove $((ox + 100)) $((oy + 14)) click 1 || fail "the e-mail window's Send Email page did not show"
settled "$out/email_recipients.png" "$ox" "$oy" "$ow" "$oh" || fail "the e-mail window's recipients did not stop changing"
# The list is full: a record's name on each of its nineteen rows (the list's own drawing, 13
# pixels a row), each "Message not sent".
names=$(text_rows "$out/email_recipients.png" 118 128 140 238)
statuses=$(text_rows "$out/email_recipients.png" 392 128 120 238)
[ "$names" -eq 19 ] && [ "$statuses" -eq 19 ] || fail "the e-mail window lists $names names and $statuses statuses, not nineteen rows of each"
click_button email_close "$w" $((ox + 510)) $((oy + 396))
step "Generate E-mail"
# Scan Barcode: the scanner station, closed by its own Close as from the tool bar.
opens_window menu_scan 169 397 menu_click $utilities_x 8 8
step "Scan Barcode"

# ---- Idle Refresh saves what is typed; the idle seconds go up by one and are kept ----
# The shown record is the second inserted copy: " refreshed" is added to its name.  (With no
# window manager the keyboard does not follow a click back to the record window from a window
# that closed: it is given the focus as a window manager would.)
xdotool windowfocus --sync "$main" || fail "the record window did not take the keyboard"
xdotool mousemove $((mx + 250)) $((my + header_y)) click 1
until_changed "$out/typed_name.png" $((mx + 184)) $((my + 54)) 146 20 xdotool key End type --delay 40 " refreshed" ||
  fail "the typed name does not show"
xdotool mousemove $((mx + idle_refresh_x)) $((my + header_y)) click 1
x11_poll 20 "grep -aq (2) refreshed R/Data/database/Test.qnd* 2>/dev/null" x11_holds 'grep -aq "(2) refreshed" "$R/Data/database/Test.qnd"* 2>/dev/null' || true
grep -aq "(2) refreshed" "$R/Data/database/Test.qnd"* || fail "Idle Refresh did not save the typed name"
# The record is reloaded after the save: the window takes no click until it is ready again.
menu_bar_enabled
until_changed "$out/idle_seconds.png" $((mx + 578)) $((my + 53)) 40 20 xdotool mousemove $((mx + idle_up_x)) $((my + idle_up_y)) click 1 ||
  fail "the idle seconds did not change"
step "Idle Refresh and the idle seconds"

# ---- Connect > Database Login: the login window again, its Login clicked, the same database ----
menu_click 34 1
w=$(window Login) || fail "Database Login opened no login window"
painted "$w"
geometry "$w"
click_button database_login "$w" $((X + 226)) $((Y + 132))   # Login
no_box || fail "a box came after logging in again"
step "Database Login"

# ---- Next once the web server is gone for good (it cannot be started again): the request
# problem, answered by a click ----
web=$(pgrep -f "hmserv-[0-9]*-$port/" | head -1 || true)
[ -n "$web" ] || fail "no web server runs"
chmod -x "$R/bin/hmserv"
kill "$web"
x11_poll 20 "kill -0 web 2>/dev/null" x11_holds '! { kill -0 "$web" 2>/dev/null; }' || true
tool $next_x
box_answer request_problem OK
# Further requests of the same command (the fetch after the save) meet the same problem.
while ! no_box; do box_answer request_problem_again OK; done
chmod +x "$R/bin/hmserv"
step "request problem"

# ---- Connect > Close: the client ends; the database and the settings hold what was done ----
menu_click 34 5 2
# The close saves the record (the web server started again for it); a problem told is answered
# by a click. Such a box may also go by itself (the client's close goes on) between the look and
# the click: its answer is given apart, and what went wrong counts only while the box is still up.
closed_answering() {
  local b
  x11_ours "$pid" || return 0
  window_sized '^Quillon Server$' 0 600 || return 1
  b=$x11_found
  (box_answer close_problem OK "" "$b") 2> "$out/close_answer.txt" && return 1
  window_sized '^Quillon Server$' 0 600 && [ "$x11_found" = "$b" ] || return 1
  cat "$out/close_answer.txt" >&2
  fail "the close's box took no click on its OK"
}
x11_poll 60 "the client to close" closed_answering || true
client_closed
step "closed"
"$make_db" --dump "$R/Data/database/Test.qnd" > "$out/database.txt"
grep -q " (1)	" "$out/database.txt" || fail "the first inserted copy is not stored"
grep -q " (2) refreshed	" "$out/database.txt" || fail "the second inserted copy, with its refreshed name, is not stored"
grep -q " (3)	" "$out/database.txt" && fail "a cancelled Insert inserted a copy"
grep -q "^IDLE SECONDS=121" "$out/config/QuillonClient.ini" || { cat "$out/config/QuillonClient.ini" >&2; fail "the idle seconds were not kept"; }
echo "record_window_x11: tool bar, Edit menu, header controls and every box answered by the mouse; screenshots in $out"
