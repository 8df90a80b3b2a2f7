"""End-to-end tests of the installation's folders: scripts/run --server installs the server stack
into a folder of its own under an open umask and runs it; the server program serves only from a
program folder that no one else may write to, a file in it that is not what its name says holds up
no request, and the local web server's private folder cannot be made by another user first.

    e2e_folders.py SOURCE_DIR SERVER_PROGRAM DEFINITION_FOLDER
"""

import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# e2e_server takes the three arguments.
from e2e_server import SOURCE_DIR, SERVER_PROGRAM, DEFINITIONS, free_port  # noqa: E402
from e2e_server import resident_pids as residents  # noqa: E402
from e2e_server import ServerStack  # noqa: E402
import qn_protocol as qp  # noqa: E402
# The build folder scripts/run installs from: the server program and the definitions are its own.
BUILD_DIR = os.path.dirname(os.path.abspath(DEFINITIONS))

OK = b"<HTML>database not found</HTML>\r\n"


def answers(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


def wait_for(condition, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError("not within %d s: %s" % (seconds, what))


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def request(port, ua, headers=False):
    args = ["curl", "-s", "--max-time", "30", "-A", ua, "http://127.0.0.1:%d/database/qnserver.exe" % port]
    if headers:
        args[1:1] = ["-i"]
    return subprocess.run(args, capture_output=True, timeout=40).stdout


class InstalledStack:
    """scripts/run --server into ROOT/home under the given umask, on a free port."""

    def __init__(self, root, umask):
        self.home = os.path.join(root, "home")
        self.database = os.path.join(self.home, "Data", "database")
        self.program = os.path.join(self.database, "qnserver.exe")
        self.port = free_port()
        env = dict(os.environ, QN_HOME=self.home, QN_PORT=str(self.port), QN_SKIP_BUILD="1",
                   BUILD_DIR=BUILD_DIR, XDG_RUNTIME_DIR=root)
        self.log = open(os.path.join(root, "run.log"), "wb")
        self.run = subprocess.Popen([os.path.join(SOURCE_DIR, "scripts", "run"), "--server"], env=env,
                                    stdout=self.log, stderr=subprocess.STDOUT, umask=umask,
                                    start_new_session=True)
        wait_for(lambda: answers(self.port) or self.run.poll() is not None, 30, "the web server listens")
        if not answers(self.port):
            raise AssertionError("scripts/run --server ended: %s" % open(self.log.name, "rb").read())

    def stop(self):
        if self.run.poll() is None:
            self.run.send_signal(signal.SIGINT)
            try:
                self.run.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(self.run.pid, signal.SIGKILL)
                self.run.wait()
        for pid in residents(self.program):
            os.kill(pid, signal.SIGKILL)
        self.log.close()


class InstalledFolders(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qn_folders_")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_every_folder_made_is_private_and_an_open_program_folder_is_refused(self):
        for umask in (0o000, 0o002):
            with self.subTest(umask="%03o" % umask):
                shutil.rmtree(os.path.join(self.root, "home"), ignore_errors=True)
                stack = InstalledStack(self.root, umask)
                try:
                    self.check(stack, umask)
                finally:
                    stack.stop()

    def check(self, stack, umask):
        self.assertEqual(request(stack.port, "H:nothing"), OK)
        home = stack.home
        made = [home, os.path.join(home, "bin"), os.path.join(home, "Data"), stack.database,
                os.path.join(stack.database, "Temp")]
        if os.path.exists(os.path.join(stack.database, "Log")):
            made.append(os.path.join(stack.database, "Log"))
        for folder in made:
            self.assertEqual(oct(mode(folder)), oct(0o700), "%s, umask %03o" % (folder, umask))
        # The resident goes, and the hand-over folder with it: what a refused request would make
        # is then seen.
        for pid in residents(stack.program):
            os.kill(pid, signal.SIGKILL)
        shutil.rmtree(os.path.join(stack.database, "Temp"))
        shutil.rmtree(os.path.join(stack.database, "Log"), ignore_errors=True)
        os.chmod(stack.database, 0o775)
        for attempt in range(3):
            reply = request(stack.port, "H:nothing", headers=True)
            self.assertIn(b" 500 ", reply.split(b"\r\n")[0], reply)
            self.assertIn(("The program folder %s can be written by others (mode 0775): set its mode "
                           "to 0755 or 0700" % stack.database).encode(), reply)
        self.assertFalse(os.path.exists(os.path.join(stack.database, "Temp")))
        self.assertFalse(os.path.exists(os.path.join(stack.database, "Log")))
        self.assertEqual([n for n in os.listdir(stack.database) if n.startswith("qnserver.exe_")], [])
        self.assertEqual(residents(stack.program), [])
        for fixed in (0o755, 0o700):
            os.chmod(stack.database, fixed)
            self.assertEqual(request(stack.port, "H:nothing"), OK, "mode %o" % fixed)
            self.assertEqual(mode(os.path.join(stack.database, "Temp")), 0o700)

    def run_server(self, home, port):
        """scripts/run --server into HOME on PORT, expected to end by itself: (status, output)."""
        env = dict(os.environ, QN_HOME=home, QN_PORT=str(port), QN_SKIP_BUILD="1", BUILD_DIR=BUILD_DIR,
                   XDG_RUNTIME_DIR=self.root)
        run = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "run"), "--server"], env=env,
                             capture_output=True, timeout=120, start_new_session=True)
        return run.returncode, run.stdout + run.stderr

    def test_a_folder_that_was_there_is_used_as_it_stands_or_named(self):
        # QN_HOME a folder readable by all (a home folder): it and the folders in it that keep the
        # rule stay as they are, and the stack serves.
        home = os.path.join(self.root, "home")
        database = os.path.join(home, "Data", "database")
        os.makedirs(database)
        for folder in (home, os.path.join(home, "Data"), database):
            os.chmod(folder, 0o755)
        stack = InstalledStack(self.root, 0o022)
        try:
            self.assertEqual(request(stack.port, "H:nothing"), OK)
            for folder in (home, os.path.join(home, "Data"), database):
                self.assertEqual(oct(mode(folder)), oct(0o755), folder)
            self.assertEqual(oct(mode(os.path.join(home, "bin"))), oct(0o700), "made by the installation")
            self.assertNotIn(b"open to others", open(stack.log.name, "rb").read())
        finally:
            stack.stop()
        # One its group may write to is named with the fix, left as it is, and nothing is
        # installed into it or served.
        for folder, what in ((home, "installation folder"), (os.path.join(home, "Data"), "data folder"),
                             (database, "program folder")):
            with self.subTest(folder=what):
                os.remove(stack.program)
                os.chmod(folder, 0o775)
                port = free_port()
                status, output = self.run_server(home, port)
                self.assertNotEqual(status, 0, output)
                self.assertIn(("scripts/run: The %s %s can be written by others (mode 0775): set its mode to 0755 "
                               "or 0700 (chmod go-w %s); nothing is installed until then" % (what, folder, folder))
                              .encode(), output)
                self.assertEqual(oct(mode(folder)), oct(0o775))
                self.assertFalse(os.path.exists(stack.program))
                self.assertFalse(answers(port))
                os.chmod(folder, 0o755)
                shutil.copy2(SERVER_PROGRAM, stack.program)

    @unittest.skipUnless(os.geteuid() == 0, "another user's folder: only root can make one")
    def test_a_data_folder_of_another_user_is_named_before_anything_is_made_in_it(self):
        # The installation runs as nobody, whose QN_HOME holds a data folder of root's.
        os.chmod(self.root, 0o755)
        home = os.path.join(self.root, "home")
        data = os.path.join(home, "Data")
        os.makedirs(data, mode=0o755)
        os.chown(home, 65534, 65534)
        env = dict(os.environ, HOME=home, QN_HOME=home, QN_PORT=str(free_port()), QN_SKIP_BUILD="1",
                   BUILD_DIR=BUILD_DIR, XDG_RUNTIME_DIR=home)
        run = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                              os.path.join(SOURCE_DIR, "scripts", "run"), "--server"], env=env, cwd=home,
                             capture_output=True, timeout=120)
        self.assertNotEqual(run.returncode, 0)
        self.assertEqual(run.stderr.decode(),
                         "scripts/run: The data folder %s is not a folder of this server's user (uid 65534): its "
                         "owner must be uid 65534 and its mode 0755 or 0700; nothing is installed until then\n"
                         % data)
        self.assertEqual(os.listdir(data), [])

    def test_a_web_server_that_cannot_start_fails_the_run(self):
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        holder.listen(1)
        try:
            port = holder.getsockname()[1]
            status, output = self.run_server(os.path.join(self.root, "home"), port)
            self.assertNotEqual(status, 0, output)
            self.assertIn(b"scripts/run: the web server could not start", output)
        finally:
            holder.close()


def served_folders(root):
    """ROOT/Data, its program folder holding the server program (both 0700) and ROOT/run, the
    runtime folder: (data, database, runtime)."""
    data = os.path.join(root, "Data")
    database = os.path.join(data, "database")
    os.makedirs(database, mode=0o700)
    os.chmod(data, 0o700)
    shutil.copy2(SERVER_PROGRAM, os.path.join(database, "qnserver.exe"))
    runtime = os.path.join(root, "run")
    os.makedirs(runtime)
    return data, database, runtime


class FilesNotWhatTheirNamesSay(unittest.TestCase):
    """A pipe named like a database or an attachment, in the folder of the real stack."""

    def test_a_pipe_named_like_a_database_or_an_attachment_holds_up_no_request(self):
        stack = ServerStack()
        try:
            self.assertEqual(stack.request("CreateDB:books;General", query="?Name=books&FileCode=Fbooks"),
                             b"<HTML>database created</html>\r\n")
            code = qp.parse_record_stream(stack.request("F:books"))["code"]
            for pipe, ua, answer in (
                    ("piped.qnd", "F:piped", b"<HTML>Error in RequestF:piped : 0 : 0</HTML>\r\n"),
                    (code + ".res", "RR%s:books" % code,
                     b"<HTML>Error in file retreive for %s.res</HTML>\r\n" % code.encode())):
                with self.subTest(ua=ua):
                    path = os.path.join(stack.folder, pipe)
                    os.mkfifo(path, 0o600)
                    # The watchdog: a request held up by the pipe fails here, long before the
                    # hand-over's 180 s.
                    self.assertEqual(stack.request(ua, timeout=20), answer)
                    self.assertEqual(qp.parse_record_stream(stack.request("G%s:books" % code, timeout=20))["code"],
                                     code)
                    self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode))
        finally:
            stack.stop()


class WebServerFolder(unittest.TestCase):
    """bin/hmserv's folder for its configuration and request bodies, and the folders it serves."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qn_hmserv_")
        self.data, self.database, self.runtime = served_folders(self.root)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def test_a_data_or_program_folder_others_may_write_to_is_not_served(self):
        root, data, database, runtime = self.root, self.data, self.database, self.runtime
        program = os.path.join(database, "qnserver.exe")
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        # The folders served, a folder above them (whoever may rename in it may put a data
        # folder of theirs in place), and the program the web server runs.
        for path, open_mode, why in (
                (data, 0o777, "The data folder %s can be written by others (mode 0777): set its mode to 0755 "
                              "or 0700 (chmod go-w %s)" % (data, data)),
                (database, 0o775, "The program folder %s can be written by others (mode 0775): set its mode "
                                  "to 0755 or 0700 (chmod go-w %s)" % (database, database)),
                (root, 0o777, "The folder %s above the data folder %s can be written by others (mode 0777): "
                              "set its mode to 0755 or 0700 (chmod go-w %s), or make it sticky (chmod +t %s)"
                              % (root, data, root, root)),
                (program, 0o777, "The server program %s can be written by others (mode 0777): set its mode "
                                 "to 0755 or 0700 (chmod go-w %s)" % (program, program))):
            with self.subTest(path=path):
                before = stat.S_IMODE(os.stat(path).st_mode)
                os.chmod(path, open_mode)
                port = free_port()
                web = subprocess.run([os.path.join(SOURCE_DIR, "bin", "hmserv"), data, str(port)], env=env,
                                     capture_output=True, timeout=60)
                self.assertEqual(web.returncode, 1, web.stderr)
                self.assertEqual(web.stderr.decode(), "hmserv: %s; nothing is served until then\n" % why)
                self.assertFalse(answers(port))
                self.assertEqual(os.listdir(runtime), [])
                os.chmod(path, 0o755 if path != root else before)
        # Readable by all, writable by no one else, below a sticky folder (as /tmp is): served.
        os.chmod(root, 0o1777)
        port = free_port()
        web = subprocess.Popen([os.path.join(SOURCE_DIR, "bin", "hmserv"), data, str(port)], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: answers(port) or web.poll() is not None, 10, "the web server listens")
            self.assertEqual(request(port, "H:nothing"), OK)
        finally:
            web.terminate()
            web.wait(10)
            for pid in residents(os.path.join(database, "qnserver.exe")):
                os.kill(pid, signal.SIGKILL)

    def test_a_folder_made_first_under_the_old_name_is_not_used(self):
        root, data, database, runtime = self.root, self.data, self.database, self.runtime
        shared = os.path.join(root, "shared")
        os.makedirs(shared)
        os.chmod(shared, 0o777)
        port = free_port()
        # What another user may make before this one starts: the folder's old name, as a link
        # to a folder of theirs (here a folder open to all).
        os.symlink(shared, os.path.join(runtime, "hmserv-%d-%d" % (os.geteuid(), port)))
        web = subprocess.Popen([os.path.join(SOURCE_DIR, "bin", "hmserv"), data, str(port)],
                               env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: answers(port) or web.poll() is not None, 10, "the web server listens")
            self.assertEqual(request(port, "H:nothing"), OK)
            self.assertEqual(os.listdir(shared), [])
            self.assertEqual(mode(shared), 0o777)
            own = [n for n in os.listdir(runtime) if n.startswith("hmserv.")]
            self.assertEqual(len(own), 1, os.listdir(runtime))
            info = os.lstat(os.path.join(runtime, own[0]))
            self.assertTrue(stat.S_ISDIR(info.st_mode))
            self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (os.geteuid(), 0o700))
        finally:
            web.terminate()
            web.wait(10)
            for pid in residents(os.path.join(database, "qnserver.exe")):
                os.kill(pid, signal.SIGKILL)
        self.assertEqual(sorted(os.listdir(runtime)), ["hmserv-%d-%d" % (os.geteuid(), port)])

    def test_a_stop_at_any_step_of_the_start_leaves_nothing_behind(self):
        root, data, database, runtime = self.root, self.data, self.database, self.runtime
        # The client ends its web server's whole process group.  Each step of the start that
        # touches the private folder is stood in for by a program that stops the group once, just
        # before or just after the real one runs: the launcher ends, and its folder with it.
        steps = os.path.join(root, "steps")
        os.makedirs(steps)
        for name, when in [(n, w) for n in ("mktemp", "stat", "mkdir", "mv") for w in ("before", "after")] + [
                ("lighttpd", "before")]:
            with self.subTest(step=name, when=when):
                for folder in (steps, runtime):
                    shutil.rmtree(folder)
                    os.makedirs(folder)
                mark = os.path.join(root, "stopped")
                shutil.rmtree(mark, ignore_errors=True)
                real = shutil.which(name) or "/usr/sbin/" + name
                stand_in = os.path.join(steps, name)
                with open(stand_in, "w") as f:
                    # "after": once the real step has done its work, before its output.
                    f.write('#!/bin/sh\n'
                            'case "$*" in *"/hmserv."*) mkdir "%s" 2> /dev/null && {\n'
                            '  [ %s = after ] || kill -TERM 0\n'
                            '  out=$("%s" "$@"); status=$?\n'
                            '  [ %s = before ] || kill -TERM 0\n'
                            '  [ -z "$out" ] || printf "%%s\\n" "$out"\n'
                            '  exit $status; } ;; esac\n'
                            'exec "%s" "$@"\n' % (mark, when, real, when, real))
                os.chmod(stand_in, 0o755)
                env = dict(os.environ, XDG_RUNTIME_DIR=runtime, PATH=steps + ":" + os.environ["PATH"])
                web = subprocess.Popen([os.path.join(SOURCE_DIR, "bin", "hmserv"), data, str(free_port())],
                                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
                try:
                    web.wait(60)
                finally:
                    if web.poll() is None:
                        os.killpg(web.pid, signal.SIGKILL)
                        web.wait()
                self.assertTrue(os.path.isdir(mark), "the step was reached")
                wait_for(lambda: not group_alive(web.pid), 30, "the launcher's programs end")
                self.assertEqual(os.listdir(runtime), [])


def group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False


if __name__ == "__main__":
    unittest.main()
