"""End-to-end tests of the server's locks: the program below the local web server over a file
system that locks as NFS does (a shim preloaded into a dynamically linked build of the server
program, since the program itself is static), and another local account that holds whatever it
can open of the data folder.

    e2e_locks.py SOURCE_DIR SERVER_PROGRAM DEFINITION_FOLDER DYNAMIC_PROGRAM NFS_SHIM
"""

import fcntl
import os
import pwd
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
DYNAMIC_PROGRAM, NFS_SHIM = sys.argv[4:6]
del sys.argv[4:6]
import e2e_server as es  # noqa: E402  (takes the first three arguments)
import qn_protocol as qp  # noqa: E402

LOCKED_ELSEWHERE = b"<HTML>Error Local Mode in Request</HTML>\r\n"


def log_of(stack):
    try:
        with open(os.path.join(stack.folder, "Log", "qnserver.Log"), "rb") as f:
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return ""


def use_database(test, stack, name):
    """Creates a database, saves a record into it and reads it back, as a client does."""
    reply = stack.request("CreateDB:%s;General" % name, query="?Name=%s&FileCode=F%s" % (name, name))
    test.assertEqual(reply, b"<HTML>database created</html>\r\n")
    rec = qp.parse_record_stream(stack.request("F:%s" % name))
    rec["name"] = "Kept on %s" % name
    test.assertEqual(stack.request("S%s:%s" % (rec["code"], name), qp.save_body(rec, {(6, 0)})), b"<HTML>0</HTML>\r\n")
    stack.fold()  # another database opened: this one is closed, and opened again below
    again = stack.request("G%s:%s" % (rec["code"], name))
    test.assertNotEqual(again, LOCKED_ELSEWHERE, log_of(stack))
    test.assertEqual(qp.parse_record_stream(again)["name"], "Kept on %s" % name)


class PreloadedStack(es.ServerStack):
    """The dynamically linked server program below the web server, with a shim preloaded into
    every program of the stack (the web server passes LD_PRELOAD on to the CGI programs it
    starts, and they to the resident)."""

    def __init__(self, shim):
        program, es.SERVER_PROGRAM = es.SERVER_PROGRAM, DYNAMIC_PROGRAM
        os.environ["LD_PRELOAD"] = shim
        try:
            super().__init__()
        finally:
            es.SERVER_PROGRAM = program
            del os.environ["LD_PRELOAD"]

    def resident_has(self, shim):
        pids = es.resident_pids(self.program)
        if len(pids) != 1:
            return False
        with open("/proc/%d/maps" % pids[0]) as f:
            return shim in f.read()


class OverNfs(unittest.TestCase):
    def test_databases_are_served_and_locked_on_a_file_system_that_locks_as_nfs_does(self):
        stack = PreloadedStack(NFS_SHIM)
        try:
            use_database(self, stack, "nfs")
            self.assertTrue(stack.resident_has(NFS_SHIM), "the shim is not in the resident")
            log = log_of(stack)
            self.assertNotIn("another server process", log)
            self.assertNotIn("cannot lock", log)
            lock = os.path.join(stack.folder, "qnserver.exe.lock")
            self.assertEqual(os.stat(lock).st_mode & 0o7777, 0o600)
            # The resident holds its lock and the open database's, as a file server keeps them.
            for path in (lock, os.path.join(stack.folder, "nfs.qnd")):
                fd = os.open(path, os.O_RDWR)
                try:
                    with self.assertRaises(BlockingIOError, msg=path):
                        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                finally:
                    os.close(fd)
        finally:
            stack.stop()


class AnotherAccount(unittest.TestCase):
    """Needs root: the account nobody holds what it can open of a data folder at mode 0755: the
    program folder, and a database file restored open to others."""

    def test_another_account_cannot_stop_the_server(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to act as the account nobody")
        nobody = pwd.getpwnam("nobody")
        stack = es.ServerStack()
        try:
            for folder in (stack.root, stack.data, stack.folder):
                os.chmod(folder, 0o755)
            use_database(self, stack, "shared")
            stack.fold()  # "shared" closed again
            shared = os.path.join(stack.folder, "shared.qnd")
            os.chmod(shared, 0o644)  # as a copy restored under umask 022
            # The resident ends (its hand-over folder emptied): the next one starts while nobody
            # holds the program folder and the database.
            temp = os.path.join(stack.folder, "Temp")
            for name in os.listdir(temp):
                os.remove(os.path.join(temp, name))
            deadline = time.time() + 60
            while es.resident_pids(stack.program) and time.time() < deadline:
                time.sleep(0.05)
            self.assertEqual(es.resident_pids(stack.program), [])
            ready_r, ready_w = os.pipe()
            done_r, done_w = os.pipe()
            child = os.fork()
            if child == 0:
                try:
                    os.close(ready_r)
                    os.close(done_w)
                    os.setgid(nobody.pw_gid)
                    os.setuid(nobody.pw_uid)
                    held = []
                    for path in (stack.folder, shared):
                        fd = os.open(path, os.O_RDONLY)
                        fcntl.flock(fd, fcntl.LOCK_EX)  # a resident on its way out may hold it still
                        held.append(fd)
                    try:
                        os.open(os.path.join(stack.folder, "qnserver.exe.lock"), os.O_RDONLY)
                        os.write(ready_w, b"opened the resident's lock file")
                    except PermissionError:
                        os.write(ready_w, b"holding")
                    os.read(done_r, 1)
                finally:
                    os._exit(0)
            os.close(ready_w)
            os.close(done_r)
            try:
                self.assertEqual(os.read(ready_r, 64), b"holding")
                # The program folder's lock stops nothing: a resident starts and serves.
                use_database(self, stack, "other")
                # The database they hold is refused at once, its mode named.
                self.assertEqual(stack.request("F:shared"), LOCKED_ELSEWHERE)
                self.assertIn("shared.qnd can be opened by other users (mode 0644) and another process holds its lock",
                              log_of(stack))
            finally:
                os.write(done_w, b"x")
                os.waitpid(child, 0)
            # Let go, it is served, made anew for the server's user alone.
            reply = stack.request("F:shared")
            self.assertNotEqual(reply, LOCKED_ELSEWHERE, log_of(stack))
            self.assertEqual(qp.parse_record_stream(reply)["name"], "Kept on shared")
            self.assertEqual(os.stat(shared).st_mode & 0o7777, 0o600)
            self.assertIn("shared.qnd could be opened by other users: it was made anew", log_of(stack))
        finally:
            stack.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
