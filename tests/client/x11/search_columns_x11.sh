#!/usr/bin/env bash
# The search results' spreadsheet fields kept from one start of the installed client to the next,
# on a real X server with the mouse, over a database of 40 records: the main window's "List"
# opens the search results, "Select Fields" the chooser, whose Add menu gives "Record ID" (its
# last item) and OK; the results show that one column.  Closed, the client has written it to the
# settings key; started again, "List" shows the same column, read back as text through the
# results' Print and the report window's CSV export.  Screenshots of each window are saved.
# Usage: search_columns_x11.sh SOURCE_DIR BUILD_DIR MAKE_NAV_DATABASE OUTPUT_FOLDER
set -euo pipefail
src="$1" bin="$2" make_db="$3" out="$4"
# shellcheck source=../reports/x11_helpers.sh
source "$src/tests/client/reports/x11_helpers.sh"
installed_client_x11 1280x1024 --clear '*.csv' --db "$make_db" -- "$@"

# ---- Where things are (from each window's top left corner) ----
bar_y=33 list_x=376 close_x=588                 # the record window's tool bar
print_x=20 select_x=154 select_y=44 results_close_x=299 results_bar_y=14   # the search results
add_x=290 add_y=40 ok_x=227 ok_y=292            # the column chooser

# results: the main window's "List" opens the search results (r; rx ry rw its geometry), drawn.
results() {
  opens '^Search Results$' xdotool mousemove $((mx + list_x)) $((my + bar_y)) click 1
  r=$(window "Search Results" 300) || fail "no search results window"
  geometry "$r"
  rx=$X ry=$Y rw=$WIDTH
  drawn "$out/$1.png" "$r"
}
# header FILE: the display's header row, the pointer away from it, once it holds still.
header() {
  xdotool mousemove $((rx + rw / 2)) $((ry + 300))
  settled "$1" $((rx + 1)) $((ry + 61)) $((rw - 2)) 18 || fail "the results' header did not hold still"
}
# header_differs BEFORE FILE: the header row (FILE) differs from the picture BEFORE.
header_differs() { shot "$2" $((rx + 1)) $((ry + 61)) $((rw - 2)) 18 && ! same "$1" "$2"; }
# only_record_id CSV: the export's header row names one column, "Record ID".
only_record_id() { head -1 "$1" | tr -d '\r' | grep -qxE ' *"?Record ID"? *'; }
# exported_csv FILE: the results' Print opens the report window over the display, whose "CSV
# Export" writes FILE (report_csv).
exported_csv() {
  opens '^Report$' xdotool mousemove $((rx + print_x)) $((ry + results_bar_y)) click 1
  report_csv "$1"
}

start_client
login

# ---- First start: no fields chosen, the display shows the list's codes and names ----
results first_results
header "$out/header_at_first.png"
opens '^Select Spreadsheet Fields$' xdotool mousemove $((rx + select_x)) $((ry + select_y)) click 1
c=$(window "Select Spreadsheet Fields") || fail "no column chooser"
painted "$c"
geometry "$c"
cx=$X cy=$Y
menu_at $((cx + add_x)) $((cy + add_y)) 29   # "Record ID"
drawn "$out/column_chooser.png" "$c"
xdotool mousemove $((cx + ok_x)) $((cy + ok_y)) click 1
gone '^Select Spreadsheet Fields$'
x11_must 30 "the results' header to change after OK" header_differs "$out/header_at_first.png" "$out/header_chosen.png"
header "$out/header_chosen.png"
drawn "$out/results_chosen.png" "$r"
exported_csv "$out/chosen.csv"
only_record_id "$out/chosen.csv" ||
  fail "the results show other columns than Record ID after OK: $(head -1 "$out/chosen.csv")"
step "Record ID chosen"

xdotool mousemove $((rx + results_close_x)) $((ry + results_bar_y)) click 1
gone '^Search Results$'
close_client "$close_x" "$bar_y"
grep -q '^SEARCHCOL:0=28' "$out/config/QuillonClient.ini" ||
  fail "the close wrote no SEARCHCOL:0=28: $(grep SEARCHCOL:0= "$out/config/QuillonClient.ini")"
step "closed"

# ---- Second start: the same column ----
restart_client
login
results second_results
header "$out/header_again.png"
same "$out/header_chosen.png" "$out/header_again.png" ||
  fail "the results' header at the second start is not the one chosen (see header_chosen.png, header_again.png)"
exported_csv "$out/again.csv"
only_record_id "$out/again.csv" ||
  fail "the results at the second start show other columns than Record ID: $(head -1 "$out/again.csv")"
xdotool mousemove $((rx + results_close_x)) $((ry + results_bar_y)) click 1
gone '^Search Results$'
close_client "$close_x" "$bar_y"
step "the column shown again at the second start"
echo "search_columns_x11: the chosen column kept from one start to the next; screenshots in $out"
