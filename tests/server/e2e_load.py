"""The record server below the local web server under load and kills: parallel requests, the
resident killed with SIGKILL while saves run, the files the web server refuses, and bodies longer
than the server takes.

    e2e_load.py SOURCE_DIR SERVER_PROGRAM DEFINITION_FOLDER
"""

import http.client
import os
import random
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_server as es  # noqa: E402  (takes the three arguments)
import qn_protocol as qp  # noqa: E402

NAME_FLAG = {(6, 0)}


def http_request(port, ua, body=None, path="/database/qnserver.exe", timeout=120):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        headers = {"User-Agent": ua}
        if body is not None:
            headers["Content-Type"] = "multipart/form-data"
        conn.request("POST" if body is not None else "GET", path, body=body, headers=headers)
        response = conn.getresponse()
        return response.status, response.read()
    finally:
        conn.close()


def save(port, code, name):
    rec = qp.new_record()
    rec["code"] = code
    rec["name"] = name
    return http_request(port, "S%s:load" % code, qp.save_body(rec, NAME_FLAG))


def wait_until(condition, seconds=30):
    """Polls condition until it holds or the time is up; its last value."""
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.02)
    return condition()


def empty_folder(folder, order=None):
    """Removes every file of the folder, as the stack's stop does: a file that a CGI process
    renames or removes meanwhile is gone already."""
    for name in sorted(os.listdir(folder), key=order):
        try:
            os.remove(os.path.join(folder, name))
        except FileNotFoundError:
            pass


def fill_until_next_takes(folder, wanted, spare):
    """Makes files in folder until the next file made there takes inode number wanted, as a file
    system that hands out the lowest free number in the folder's group does: the files below it
    are filled, the first file made becomes spare (when it did not take wanted).  A number that
    is not free (a file held open keeps its number) is passed over.  The fillers made."""
    fills = []
    for i in range(20000):
        path = os.path.join(folder, "fill_%d" % i)
        open(path, "wb").close()
        number = os.stat(path).st_ino
        if number == wanted:
            if not os.path.exists(spare):
                open(spare, "wb").close()
            os.remove(path)
            break
        if not os.path.exists(spare):
            os.rename(path, spare)
        else:
            fills.append(path)
        if number > wanted:
            break
    return fills


def new_codes(port, count):
    """The codes of count new records (a save only stores into a record that is there)."""
    codes = []
    for _ in range(count):
        status, reply = http_request(port, "E:load")
        codes.append(qp.parse_record_stream(reply)["code"])
    return codes


class Load(unittest.TestCase):
    def setUp(self):
        self.stack = es.ServerStack()
        status, reply = http_request(self.stack.port, "CreateDB:load;General")
        self.assertEqual(reply, b"<HTML>database created</html>\r\n")

    def tearDown(self):
        self.stack.stop()

    def names(self):
        """Code -> name of every record, read back record by record from the first."""
        out = {}
        status, reply = http_request(self.stack.port, "F:load")
        rec = qp.parse_record_stream(reply)
        while rec["code"] not in out:
            out[rec["code"]] = rec["name"]
            status, reply = http_request(self.stack.port, "N%s:load" % rec["code"])
            rec = qp.parse_record_stream(reply)
        return out

    def test_parallel_requests_lose_no_reply(self):
        count = 300
        codes = new_codes(self.stack.port, count)
        results = [None] * count
        start = threading.Barrier(count)

        def client(i):
            start.wait()
            try:
                results[i] = save(self.stack.port, codes[i], "Parallel %d" % i)
            except Exception as e:  # noqa: BLE001  (reported below)
                results[i] = (0, repr(e).encode())

        threads = [threading.Thread(target=client, args=(i,)) for i in range(count)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        bad = [(i, r) for i, r in enumerate(results)
               if r[0] != 200 or not r[1].startswith(b"<HTML>") or b"Error" in r[1]]
        self.assertEqual(bad[:5], [])
        names = self.names()
        for i in range(count):
            self.assertEqual(names.get(codes[i]), "Parallel %d" % i)

    def test_kills_during_saves_lose_no_acknowledged_write(self):
        codes = new_codes(self.stack.port, 40)
        acknowledged = {}  # code -> the name of its last acknowledged save
        later = {}  # code -> names sent after that, unacknowledged: stored or not
        stop = threading.Event()
        kills = []

        def killer():
            rng = random.Random(7)
            while not stop.is_set():
                time.sleep(rng.uniform(0.1, 0.5))
                for pid in es.resident_pids(self.stack.program):
                    try:
                        os.kill(pid, signal.SIGKILL)
                        kills.append(pid)
                    except ProcessLookupError:
                        pass

        thread = threading.Thread(target=killer)
        thread.start()
        try:
            # At least 100 saves, and on until the killer has struck a few times (saves are
            # quick, so 100 of them may all fall between two kills).
            deadline = time.monotonic() + 60
            i = -1
            while True:
                i += 1
                if i >= 100 and (len(kills) > 5 or time.monotonic() > deadline or i >= 5000):
                    break
                # A big rich text makes every save a real write.
                rec = qp.new_record()
                rec["code"] = codes[i % 40]
                rec["name"] = "Save %d" % i
                rec["rich"] = b"x" * 20000
                later.setdefault(rec["code"], []).append(rec["name"])
                try:
                    status, reply = http_request(self.stack.port, "S%s:load" % rec["code"],
                                                 qp.save_body(rec, NAME_FLAG | {(13, 0)}), timeout=30)
                except OSError:
                    continue
                if status == 200 and reply.startswith(b"<HTML>") and b"Error" not in reply:
                    acknowledged[rec["code"]] = rec["name"]
                    later[rec["code"]] = []
        finally:
            stop.set()
            thread.join()
        self.assertGreater(len(kills), 3)
        self.assertGreater(len(acknowledged), 10)
        names = self.names()  # the next open after the last kill
        for code, name in acknowledged.items():
            self.assertIn(names.get(code), [name] + later[code], code)
        left = [n for n in os.listdir(self.stack.folder) if ".tmp" in n]
        self.assertEqual(left, [])

    def test_temp_emptied_or_renamed_under_a_long_save_leaves_one_resident(self):
        """Temp emptied (what a client's shut-down and the stack's clean stop do) or renamed while
        the resident runs a long save, and another client's request: at most one resident two
        seconds later, and every acknowledged save and new record is there after a clean
        restart; alone, and with three writers beside."""
        self.stack.stop()
        for renamed in (False, True):
            for writers in (0, 3):
                with self.subTest(renamed=renamed, writers=writers):
                    self.stack = es.ServerStack()
                    try:
                        http_request(self.stack.port, "CreateDB:load;General")
                        self.long_save_with_temp_gone(renamed, writers)
                    finally:
                        self.stack.stop()

    def long_save_with_temp_gone(self, renamed, writers):
        port = self.stack.port
        temp = os.path.join(self.stack.folder, "Temp")
        codes = new_codes(port, 1 + 4 * writers)
        long_code, own = codes[0], [codes[1 + 4 * w:5 + 4 * w] for w in range(writers)]
        acknowledged = {code: "Untitled" for code in codes}  # code -> name of its last acknowledged save
        later = {code: [] for code in codes}  # names sent after that, unacknowledged: stored or not
        made = []  # codes of acknowledged new records
        lock = threading.Lock()
        other_done = threading.Event()

        def send(code, name, rich=b""):
            rec = qp.new_record()
            rec.update(code=code, name=name, rich=rich)
            with lock:
                later[code].append(name)
            try:
                status, reply = http_request(port, "S%s:load" % code, qp.save_body(rec, NAME_FLAG | {(13, 0)}))
            except OSError:
                return
            if status == 200 and reply.startswith(b"<HTML>") and b"Error" not in reply:
                with lock:
                    acknowledged[code] = name
                    later[code] = []

        def new_record():
            try:
                status, reply = http_request(port, "E:load")
                code = qp.parse_record_stream(reply)["code"]
            except (OSError, qp.StreamError):
                return
            with lock:
                made.append(code)

        def writer(w):
            after = 0
            for i in range(100000):
                send(own[w][i % 4], "Writer %d save %d" % (w, i))
                if i % 3 == 0:
                    new_record()
                after += other_done.is_set()
                if after >= 3:
                    return

        def taken_long_request():
            """The long save's request file is taken by the resident (its queue record says so)."""
            try:
                with open(os.path.join(temp, "qnserver.exe_S"), "rb") as f:
                    queue = f.read()
                files = {os.path.join(temp, n).upper(): os.path.join(temp, n) for n in os.listdir(temp)}
            except OSError:
                return False
            for at in range(0, len(queue) - 267, 268):
                path = files.get(queue[at + 12:at + 268].split(b"\0")[0].decode(errors="replace"))
                try:
                    if queue[at] == 1 and path and os.path.getsize(path) > (1 << 20):
                        return True
                except OSError:
                    pass  # served and gone meanwhile
            return False

        threads = [threading.Thread(target=writer, args=(w,)) for w in range(writers)]
        for t in threads:
            t.start()
        caught = False
        for attempt in range(5):
            first = es.resident_pids(self.stack.program)
            saving = threading.Thread(target=send, args=(long_code, "Long %d" % attempt,
                                                         bytes([65 + attempt]) * (4 << 20)))
            saving.start()
            while saving.is_alive() and not caught:
                caught = taken_long_request()
                time.sleep(0.001)
            if caught:
                break
            saving.join()
        self.assertTrue(caught, "the long save was not caught while it ran")
        if renamed:
            os.rename(temp, temp + ".old")
        else:
            empty_folder(temp)
        other = threading.Thread(target=lambda: (new_record(), other_done.set()))
        other.start()

        # For two seconds no resident stays beside the first (one started while the first lives
        # ends at once; the first ends after its request, and the next one started takes its
        # place); then at most one is left.
        since = {}
        until = time.monotonic() + 2
        while time.monotonic() < until:
            now = time.monotonic()
            residents = es.resident_pids(self.stack.program)
            if any(pid in first for pid in residents):
                for pid in residents:
                    if pid not in first:
                        self.assertLess(now - since.setdefault(pid, now), 1, "a second resident stays")
            time.sleep(0.05)
        deadline = time.monotonic() + 30
        while len(es.resident_pids(self.stack.program)) > 1 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertLessEqual(len(es.resident_pids(self.stack.program)), 1)
        # The resident that served before ends once its long save is done: the queue made anew is
        # not its own, whatever number the file system gave the new file.
        served_before = lambda: [pid for pid in es.resident_pids(self.stack.program) if pid in first]  # noqa: E731
        self.assertTrue(wait_until(lambda: not served_before(), 60),
                        "the resident that served before Temp was emptied goes on")

        saving.join()
        other.join()
        for t in threads:
            t.join()
        self.assertTrue(other_done.is_set())

        # A clean restart: the stack's own stop (Temp emptied) ends the resident, which writes its
        # databases first; the next request starts another, which loads them from the disk.
        empty_folder(temp)
        deadline = time.monotonic() + 30
        while es.resident_pids(self.stack.program) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(es.resident_pids(self.stack.program), [])
        names = self.names()
        for code, name in acknowledged.items():
            self.assertIn(names.get(code), [name] + later[code], code)
        for code in made:
            self.assertIn(code, names)
        status, reply = http_request(port, "G%s:load" % long_code)
        rich = qp.parse_record_stream(reply)["rich"]
        if names[long_code].startswith("Long "):
            self.assertEqual(rich, bytes([65 + int(names[long_code][5:])]) * (4 << 20))

    def test_resident_stopped_while_its_queue_is_made_anew_ends(self):
        """The resident stopped, Temp emptied, a request that makes the queue anew, the resident
        continued: the resident that served before ends, one serves, and the requests after it
        are served.  Again until the new queue got the old one's inode number (a file system hands
        a freed number out again; one held open it never does), eight times at most."""
        port = self.stack.port
        temp = os.path.join(self.stack.folder, "Temp")
        queue = os.path.join(temp, "qnserver.exe_S")
        made = new_codes(port, 1)
        for attempt in range(8):
            self.assertTrue(wait_until(lambda: len(es.resident_pids(self.stack.program)) == 1))
            before = es.resident_pids(self.stack.program)[0]
            self.assertTrue(wait_until(lambda: os.path.getsize(queue) == 0), "the served record stays")
            old_queue = os.stat(queue).st_ino
            os.kill(before, signal.SIGSTOP)
            try:
                empty_folder(temp, order=lambda n: n == "qnserver.exe_S")
                fills = fill_until_next_takes(temp, old_queue, os.path.join(temp, "qnserver.exe_F_00"))
                request = threading.Thread(target=lambda: made.extend(new_codes(port, 1)))
                request.start()
                self.assertTrue(wait_until(lambda: os.path.exists(queue)), "no queue was made")
                reused = os.stat(queue).st_ino == old_queue
                for path in fills:
                    os.remove(path)
            finally:
                os.kill(before, signal.SIGCONT)
            request.join()
            self.assertTrue(wait_until(lambda: before not in es.resident_pids(self.stack.program), 60),
                            "the resident that served before goes on")
            self.assertEqual(len(made), attempt + 2)
            if reused:
                break
        self.assertTrue(wait_until(lambda: len(es.resident_pids(self.stack.program)) == 1))
        serving = es.resident_pids(self.stack.program)
        replies = [http_request(port, "E:load") for _ in range(40)]
        self.assertEqual([r for r in replies if r[0] != 200 or b"Error" in r[1]], [])
        codes = [qp.parse_record_stream(r[1])["code"] for r in replies]
        self.assertEqual(len(set(codes + made)), len(codes + made))
        self.assertEqual(es.resident_pids(self.stack.program), serving)

    def test_the_web_server_answers_only_the_program(self):
        http_request(self.stack.port, "E:load")
        port = self.stack.port
        for path in ("/database/load.qnd", "/database/General.set", "/database/General.atr",
                     "/database/dbdefinition.dat", "/database/", "/", "/database/QNSERVER.EXE",
                     "/database/qnserver.exe/../load.qnd", "/database/load.qnd.jnl",
                     "/database/Temp/qnserver.exe_S", "/database/%6Coad.qnd"):
            status, body = http_request(port, "F:load", path=path)
            self.assertIn(status, (403, 404), path)
            self.assertNotIn(b"Untitled", body, path)
        status, body = http_request(port, "F:load")
        self.assertEqual(status, 200)
        self.assertEqual(qp.parse_record_stream(body)["name"], "Untitled")

    def stored(self):
        """Bytes in the web server's folder for request bodies and in the hand-over folder."""
        total = 0
        folders = [os.path.join(self.stack.root, n) for n in os.listdir(self.stack.root) if n.startswith("hmserv.")]
        for top in folders + [os.path.join(self.stack.folder, "Temp")]:
            for at, _, names in os.walk(top):
                for name in names:
                    try:
                        total += os.lstat(os.path.join(at, name)).st_size
                    except OSError:
                        pass
        return total

    def declared(self, length, ua="H:load"):
        """Sends a request that declares LENGTH body bytes and sends them as fast as it may, while
        the bytes stored meanwhile are looked at: (reply, seconds to it, most bytes stored)."""
        conn = socket.create_connection(("127.0.0.1", self.stack.port), timeout=60)
        conn.sendall(("POST /database/qnserver.exe HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: %s\r\n"
                      "Content-Type: multipart/form-data\r\nContent-Length: %d\r\n\r\n" % (ua, length)).encode())
        start = time.time()
        reply = []

        def read():
            seconds = 0
            data = b""
            try:
                while True:
                    more = conn.recv(4096)
                    if not more:
                        break
                    data += more
                    seconds = seconds or time.time() - start
            except OSError:
                pass
            reply.append((data, seconds or time.time() - start))

        def send():
            chunk = bytes(1 << 16)
            left = length
            try:
                while left > 0 and not reply:
                    conn.sendall(chunk[:min(left, len(chunk))])
                    left -= min(left, len(chunk))
            except OSError:
                pass  # refused: the web server closed the connection

        threads = [threading.Thread(target=read), threading.Thread(target=send)]
        for thread in threads:
            thread.start()
        most = 0
        while threads[0].is_alive() and time.time() - start < 120:
            most = max(most, self.stored())
            time.sleep(0.01)
        for thread in threads:
            thread.join(60)
        conn.close()
        return reply[0][0], reply[0][1], most

    def test_a_body_over_the_limit_is_refused_by_its_length_before_it_is_stored(self):
        program = self.stack.program
        asked = subprocess.run([program, "--request-limit"], capture_output=True, timeout=30,
                               env={k: v for k, v in os.environ.items() if k != "SERVER_SOFTWARE"})
        limit = int(asked.stdout)
        # 300 MB declared: refused within seconds, while little is stored.
        reply, seconds, most = self.declared(300 << 20)
        status = reply.split(b"\r\n")[0]
        print("300 MB declared: %r after %.2f s, at most %d bytes stored meanwhile" % (status, seconds, most),
              file=sys.stderr)
        self.assertEqual(status.split(b" ")[1], b"413", reply)
        self.assertLess(seconds, 10)
        self.assertLess(most, 4 << 20)
        # Said in plain words, which the client shows.
        self.assertEqual(reply.partition(b"\r\n\r\n")[2],
                         b"The request body is longer than this server takes (%d bytes)\r\n" % limit)
        # The web server takes a body of the limit's length, and refuses one byte more.
        self.assertEqual(self.declared(limit + 1)[0].split(b" ")[1], b"413")
        status, reply = http_request(self.stack.port, "H:load", body=bytes(limit))
        self.assertEqual((status, reply), (200, b"<HTML>database found</HTML>\r\n"))
        # Below another web server, the program refuses by the length itself, before it reads or
        # stores a byte of the body.
        before = self.stored()
        env = {"SERVER_SOFTWARE": "lighttpd", "GATEWAY_INTERFACE": "CGI/1.1", "REQUEST_METHOD": "POST",
               "HTTP_USER_AGENT": "H:load", "CONTENT_TYPE": "multipart/form-data",
               "CONTENT_LENGTH": str(limit + 1), "PATH": os.environ["PATH"]}
        with open("/dev/zero", "rb") as endless:
            cgi = subprocess.run([program], stdin=endless, capture_output=True, env=env, timeout=60)
        head, _, body = cgi.stdout.partition(b"\r\n\r\n")
        self.assertIn(b" 413 ", head.split(b"\r\n")[0] + b" ", cgi.stdout)
        self.assertEqual(body, b"The request body of %d bytes is longer than this server takes (%d bytes)\r\n"
                         % (limit + 1, limit))
        # Nothing was added (the resident may tidy the folder meanwhile: its files are measured,
        # not named).
        self.assertLessEqual(self.stored(), before + (1 << 20))


if __name__ == "__main__":
    unittest.main()
