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

    def test_a_folder_an_older_version_left_open_is_narrowed(self):
        home = os.path.join(self.root, "home")
        database = os.path.join(home, "Data", "database")
        os.makedirs(database)
        for folder in (home, os.path.join(home, "Data"), database):
            os.chmod(folder, 0o777)
        stack = InstalledStack(self.root, 0o022)
        try:
            self.assertEqual(request(stack.port, "H:nothing"), OK)
            for folder in (home, os.path.join(home, "Data"), database):
                self.assertEqual(oct(mode(folder)), oct(0o700), folder)
            self.assertIn(("%s was open to others; its mode is now 0700" % database).encode(),
                          open(stack.log.name, "rb").read())
        finally:
            stack.stop()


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
    """bin/hmserv's folder for its configuration and request bodies."""

    def test_a_folder_made_first_under_the_old_name_is_not_used(self):
        root = tempfile.mkdtemp(prefix="qn_hmserv_")
        try:
            data = os.path.join(root, "Data")
            database = os.path.join(data, "database")
            os.makedirs(database, mode=0o700)
            shutil.copy2(SERVER_PROGRAM, os.path.join(database, "qnserver.exe"))
            runtime = os.path.join(root, "run")
            shared = os.path.join(root, "shared")
            os.makedirs(runtime)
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
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
