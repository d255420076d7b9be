#!/usr/bin/env python3
"""Scenarios of a debugger client against `kxprobe js-debug`.

kx_debug_scenarios.py KXPROBE FOLDER SCENARIO: runs one scenario with its own
program, its scripts written in FOLDER; prints "ok", or fails with the
reason (exit status 1).
"""

import fcntl
import os
import queue
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kx_debug_client import (AVAILABILITY, DETACH, EVAL, RUN, SERVER_ACTIVE, STEP_INTO, STEP_OVER,  # noqa: E402
                             Announcements, Connection, Events, frame, string, u32)

FIRST_PORT, LAST_PORT = 1023, 1072

SCRIPT = (
    "var x = 1;\n"                 # 1
    "function twice(v) {\n"        # 2
    "  var doubled = v * 2;\n"     # 3
    "  return doubled; }\n"        # 4
    "x = twice(x);\n"              # 5
    "x = x + 1;\n"                 # 6
)


def check(condition, *what):
    if not condition:
        raise AssertionError(" ".join(str(w) for w in what))


class Program:
    """kxprobe js-debug on a script, announcing to our own UDP port."""

    def __init__(self, probe, script, announcements):
        self.proc = subprocess.Popen([probe, "js-debug", "--announce-port", str(announcements.port), script],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        _, self.pid, self.workspace, self.port = announcements.next()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.decode().rstrip("\n"))

    def say(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def result(self, timeout=15.0):
        return self.lines.get(timeout=timeout)

    def quit(self):
        self.say("quit")
        self.proc.stdin.close()
        code = self.proc.wait(timeout=20)
        check(code == 0, "exit status", code, self.proc.stderr.read())


def write_script(folder, name="debugged.js", text=SCRIPT):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def listeners(port):
    """The local addresses listening at a TCP port, from the kernel's table."""
    found = []
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            address, hex_port = fields[1].split(":")
            if int(hex_port, 16) == port and fields[3] == "0A":
                found.append(socket.inet_ntoa(struct.pack("<I", int(address, 16))))
    return found


# ---------------------------------------------------------------------------

def announce(probe, folder):
    ann = Announcements()
    program = Program(probe, write_script(folder), ann)
    check(program.pid == program.proc.pid, "process id", program.pid, program.proc.pid)
    check(FIRST_PORT <= program.port <= LAST_PORT, "port", program.port)
    check(program.workspace == "Production_MUV", "workspace", program.workspace)
    size, _, _, _ = ann.next()
    check(size == 8 + 4 + 4 + 2 * len(program.workspace) + 2 + 4 and size <= 1499, "datagram size", size)
    # About ten a second.
    ann.drain()
    start, count = time.monotonic(), 0
    while time.monotonic() - start < 1.0:
        ann.next()
        count += 1
    check(3 <= count <= 15, "announcements in a second", count)
    # Loopback only.
    check(listeners(program.port) == ["127.0.0.1"], "listening addresses", listeners(program.port))
    # None while a client is attached.
    events = Events()
    conn = Connection(program.port)
    check(conn.attach(events.port).status == 0, "attach")
    time.sleep(0.2)
    ann.drain()
    time.sleep(0.5)
    ann.sock.settimeout(0)
    try:
        ann.sock.recv(65536)
        check(False, "an announcement while attached")
    except BlockingIOError:
        pass
    conn.close()
    ann.next()
    program.quit()


def attach(probe, folder):
    ann = Announcements()
    program = Program(probe, write_script(folder), ann)
    events = Events()

    # A first message of type 0 gets no answer and ends the connection.
    conn = Connection(program.port)
    conn.send(frame(AVAILABILITY, u32(1) + u32(events.port)))
    check(conn.closed(), "type 0 closes")
    ann.drain()
    ann.next()

    # A newer client is refused, with the reason, and disconnected.
    conn = Connection(program.port)
    answer = conn.attach(events.port, version=2)
    check(answer.status != 0 and b"_AttachDebuggerMethod.Version.Incompatible" in answer.xml, answer)
    check(answer.xml.startswith(b"<?xml"), answer)
    check(conn.closed(), "refused attach closes")

    # Any other first message is an attach.
    conn = Connection(program.port)
    check(conn.attach(events.port, kind=DETACH).status == 0, "attach by type 2")
    conn.send(frame(SERVER_ACTIVE))
    check(conn.sock.recv(8) == bytes([4, 0, 0, 0, 0, 0, 0, 0]), "server active")
    # Types without a request get no answer; the next request is served.
    for kind in (7, 1, 11, 70000):
        conn.send(frame(kind))
        check(conn.silent() is True, "no answer to type", kind)
    check(conn.request(SERVER_ACTIVE).status == 0, "served after silence")
    # A failed request is answered and the connection stays.
    answer = conn.request(EVAL, string("1 + 1"))
    check(answer.status != 0 and b"GetValueInfo.NotBreaked" in answer.xml, answer)
    check(conn.request(SERVER_ACTIVE).status == 0, "usable after a failure")
    # Detach: answered, then closed; announcements again.
    check(conn.request(DETACH).status == 0, "detach")
    check(conn.closed(), "detach closes")
    ann.drain()
    ann.next()
    program.quit()


def attached_with_breakpoint(probe, folder, line):
    """A program on the usual script and a client attached to it that set a
    breakpoint at line: (script, program, events, connection)."""
    script = write_script(folder)
    program = Program(probe, script, Announcements())
    events = Events()
    conn = Connection(program.port)
    check(conn.attach(events.port).status == 0, "attach")
    check(conn.toggle(script, line).status == 0, "toggle")
    return script, program, events, conn


def session(probe, folder):
    script, program, events, conn = attached_with_breakpoint(probe, folder, 3)
    check(script in conn.scripts(), conn.scripts())
    marks = conn.breakpoints()
    check(len(marks) == 1 and marks[0][1] == 3 and marks[0][0].endswith(script), marks)

    program.say("run")
    check(events.next_trap() == [(script, "twice", 3), (script, "", 5)], "trap")
    events.wait_active(2)
    check(conn.evaluate("v + 1") == "2", "evaluate")
    check(conn.evaluate("v +") == "Script Failed", "failed evaluation")
    listing = conn.variables(0)
    check(isinstance(listing, str) and listing.startswith("<") and ",v,Number,1," in listing
          and ",x,Number,1" in listing, listing)
    check(",x,Number,1" in conn.variables(1), "caller's listing")
    answer = conn.variables(2)
    check(not isinstance(answer, str) and b"ListAllVariable.StackDepth.Invalid" in answer.xml, answer)
    check(conn.command(STEP_OVER).status == 0, "step over")
    check(events.next_trap() == [(script, "twice", 4), (script, "", 5)], "stepped")
    check(conn.command(RUN).status == 0, "run")
    check(program.result() == "ran 0", "first run")

    # The same compiled script stops again.
    events.clear()
    program.say("run")
    check(events.next_trap()[0] == (script, "twice", 3), "second run stops")
    check(conn.command(7).status == 0, "command 7 runs")
    check(program.result() == "ran 0", "second run")

    # Toggled again: gone.
    check(conn.toggle(script, 3).status == 0, "toggle off")
    check(conn.breakpoints() == [], conn.breakpoints())
    program.say("run")
    check(program.result() == "ran 0", "run without breakpoint")

    # A step into asked while nothing stops stops at the next line run.
    check(conn.command(STEP_INTO).status == 0, "step into")
    events.clear()
    program.say("run")
    check(events.next_trap() == [(script, "", 1)], "stopped at the first line")
    check(conn.command(RUN).status == 0, "run")
    check(program.result() == "ran 0", "third run")

    # Detach forgets the breakpoints.
    check(conn.toggle(script, 6).status == 0, "toggle")
    check(conn.request(DETACH).status == 0, "detach")
    check(conn.closed(), "detach closes")
    conn = Connection(program.port)
    check(conn.attach(events.port).status == 0, "attach again")
    check(conn.breakpoints() == [], "breakpoints after detach")
    program.say("run")
    check(program.result() == "ran 0", "run after detach")
    conn.close()
    program.quit()


def refusals(probe, folder):
    _, program, events, _ = attached_with_breakpoint(probe, folder, 3)

    # A refused trap lets the script go on at once.
    events.answer = lambda event: 1
    program.say("run")
    check(program.result() == "ran 0", "refused trap")
    # A refused keep-alive resumes it.
    events.answer = lambda event: 0 if event[0] == "trap" else 1
    program.say("run")
    check(program.result() == "ran 0", "refused keep-alive")
    # A client that no longer takes events.
    events.close()
    program.say("run")
    check(program.result() == "ran 0", "no event port")
    program.quit()


def limits(probe, folder):
    ann = Announcements()
    program = Program(probe, write_script(folder), ann)
    events = Events()

    # A frame of 8 MiB ends the connection before its bytes are read.
    conn = Connection(program.port)
    check(conn.attach(events.port).status == 0, "attach")
    conn.send(u32(8 << 20) + u32(SERVER_ACTIVE))
    check(conn.closed(), "oversized frame closes")
    ann.drain()
    ann.next()
    # So does one shorter than its type, as a first message.
    conn = Connection(program.port)
    conn.send(u32(2) + b"\0\0")
    check(conn.closed(), "undersized frame closes")

    # A client that closes before its first message.
    Connection(program.port).close()
    ann.drain()
    ann.next()
    conn = Connection(program.port)
    check(conn.attach(events.port).status == 0, "attach after an early close")
    conn.close()

    # Another user's connection is closed without an answer.
    if os.geteuid() == 0:
        ann.drain()
        ann.next()
        child = os.fork()
        if child == 0:
            status = 1
            try:
                os.setgid(65534)
                os.setuid(65534)
                other = Connection(program.port)
                other.attach(events.port)
            except ConnectionError:
                status = 0
            except Exception:
                status = 2
            os._exit(status)
        _, status = os.waitpid(child, 0)
        check(os.WEXITSTATUS(status) == 0, "another user's attach", status)
        ann.drain()
        ann.next()
        conn = Connection(program.port)
        check(conn.attach(events.port).status == 0, "attach after another user")
        conn.close()
    program.quit()


def fallback(probe, folder):
    held = []
    for port in range(FIRST_PORT, LAST_PORT + 1):
        s = socket.socket()
        # As the server binds: a port that only closed connections left
        # behind is free.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            s.listen(1)
        except OSError:
            s.close()
            continue
        held.append(s)
        if len(held) == 2:
            break
    check(len(held) == 2, "two free ports to hold")
    taken = [s.getsockname()[1] for s in held]
    ann = Announcements()
    program = Program(probe, write_script(folder), ann)
    check(FIRST_PORT <= program.port <= LAST_PORT and program.port not in taken, program.port, taken)
    check(program.port > min(taken), "tried in order", program.port, taken)
    program.quit()


SCENARIOS = {f.__name__: f for f in (announce, attach, session, refusals, limits, fallback)}

if __name__ == "__main__":
    probe, folder, name = sys.argv[1:4]
    # Each scenario's program takes the first free port of the debugger's
    # range, and the scenarios run as parallel tests. The fallback scenario
    # needs the range to itself, or ports other programs free while it runs
    # break its picture of which ones are busy; the others may share it.
    with open(os.path.join(tempfile.gettempdir(), "kx-debugger-ports.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX if name == "fallback" else fcntl.LOCK_SH)
        SCENARIOS[name](probe, folder)
    print("ok")
