#!/usr/bin/env bash
# The installed client on a real X server when another program holds its port first: a listener
# of the user nobody (run as root; for any other user, one of this user's that is not a web server
# of the installation) takes the port, so the client's own web server cannot start.  The person
# presses Login with the mouse: a box names the port as taken and how to choose another, then the
# login says the server could not be located; each box is answered by a click on its OK.  The
# listener never gets a byte of a request.  Then the program folder is made writable by its group:
# the client starts no web server and the box at Login names the folder and its fix.  Screenshots
# of the login window and of every box are saved.
# Usage: port_taken_x11.sh SOURCE_DIR BUILD_DIR OUTPUT_FOLDER
set -euo pipefail
src="$1" bin="$2" out="$3"
log="$out/client.log"
# shellcheck source=../reports/x11_helpers.sh
source "$src/tests/client/reports/x11_helpers.sh"
settings() {
  mkdir -p "$out/config"
  printf '[SETTINGS]\r\nDATABASE=Test\r\n' > "$out/config/QuillonClient.ini"
}
installed_client_x11 1024x768 --clear 'listener.*' --then settings -- "$@"

# The listener: accepts every connection and writes what it reads into listener.bytes.
R="$out/R"
port=$(free_port)
: > "$out/listener.bytes"
as_other=()
if [ "$(id -u)" = 0 ]; then as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
"${as_other[@]}" /usr/bin/python3 -c '
import select, socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(16)
print("listening", flush=True)
peers = [s]
while True:
    for r in select.select(peers, [], [])[0]:
        if r is s:
            peers.append(s.accept()[0])
            continue
        data = r.recv(65536)
        if data:
            sys.stderr.buffer.write(data)
            sys.stderr.flush()
        else:
            peers.remove(r)
            r.close()
' "$port" > "$out/listener.log" 2> "$out/listener.bytes" &
listener=$!
stop_all() {
  stop_client
  x11_kill "$listener"
}
trap stop_all EXIT
listening() { grep -qx listening "$out/listener.log" 2> /dev/null; }
x11_must 30 "the listener on port $port" listening

export QN_PORT="$port" XDG_CONFIG_HOME="$out/config" QT_QPA_PLATFORM=xcb
: > "$log"
restart_client
trap stop_all EXIT
login=$(window Login) || fail "no login window"
drawn "$out/login.png" "$login"
geometry "$login"
pointed $((X + 226)) $((Y + 132)) "the login window's Login"
xdotool click 1
# The first box names the port and the way to choose another; the login's own follows.
box_answer port_taken OK
box_answer server_not_located OK
[ ! -s "$out/listener.bytes" ] || fail "the listener got a request: $(head -c 200 "$out/listener.bytes")"
x11_ours "$pid" || fail "the client ended"
login=$(window Login) || fail "the login window did not stay for another login"

# The installation's program folder writable by its group: the client starts no web server there
# (whoever may write into it could put a program of theirs in place of the server's).  At Login a
# box names the folder and the chmod that mends it, then the login's own box; no web server runs.
stop_client
chmod 775 "$R/Data/database"
port=$(free_port)
export QN_PORT="$port"
restart_client
trap stop_all EXIT
login=$(window Login) || fail "no login window with the program folder open"
geometry "$login"
pointed $((X + 226)) $((Y + 132)) "the login window's Login"
xdotool click 1
box_answer folder_open OK
box_answer folder_server_not_located OK
x11_ours "$pid" || fail "the client ended"
pgrep -f "bin/hmserv $R/Data $port\$" > /dev/null && fail "the web server launcher was started on a program folder open to its group"
[ "$(stat -c %a "$R/Data/database")" = 775 ] || fail "the client changed the program folder's mode"
chmod 700 "$R/Data/database"
echo "port_taken_x11: the program folder open to its group: named, nothing started; the port held by $([ "${#as_other[@]}" -gt 0 ] && echo nobody || echo this user): refused, told"
