"""A script-debugger client, written from the wire's description alone.

Three channels on the loopback interface:
- announcements: UDP datagrams u32 0xF0FF, u32 L, then L bytes of a message
  (u32 type 0, i32 process id, string workspace, i32 TCP port);
- requests: the client connects to the announced port and sends frames
  u32 L (type and body), u32 type, body; an answer is u32 L, u32 status 0 and
  L - 4 bytes, or u32 4, u32 status, u32 X and X bytes of XML;
- events: the server connects to the client's own port, sends one frame
  (type 11 with the stack, or 12), and reads u32 L (at least 4), u32 status
  and L - 4 bytes.
Integers are little-endian; a string is UTF-16LE units and one zero unit.
"""

import queue
import socket
import struct
import threading

MARKER = 0xF0FF
AVAILABILITY, ATTACH, DETACH, LIST_SCRIPTS, TOGGLE, GET_BREAKPOINTS, COMMAND = 0, 1, 2, 3, 4, 5, 6
EVAL, SERVER_ACTIVE, LIST_VARIABLES, TRAP, ACTIVE = 8, 9, 10, 11, 12
RUN, STEP_INTO, STEP_OVER, STEP_OUT = 0, 1, 2, 3


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def string(text):
    return text.encode("utf-16-le") + b"\0\0"


def frame(kind, body=b""):
    return u32(4 + len(body)) + u32(kind) + body


class Reader:
    """Takes fields one after the other from bytes."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def u32(self):
        (value,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return value

    def i32(self):
        (value,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        return value

    def string(self):
        end = self.at
        while self.data[end:end + 2] != b"\0\0":
            if end + 2 > len(self.data):
                raise ValueError("string without its zero unit")
            end += 2
        text = self.data[self.at:end].decode("utf-16-le")
        self.at = end + 2
        return text


def receive_exactly(sock, size):
    data = b""
    while len(data) < size:
        part = sock.recv(size - len(data))
        if not part:
            raise ConnectionError("closed after %d of %d bytes" % (len(data), size))
        data += part
    return data


class Announcements:
    """The datagrams sent to a UDP port of our own."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]

    def next(self, timeout=10.0):
        """(size of the datagram, process id, workspace, TCP port)."""
        self.sock.settimeout(timeout)
        data = self.sock.recv(65536)
        r = Reader(data)
        assert r.u32() == MARKER, data
        length = r.u32()
        assert length == len(data) - 8, (length, len(data))
        assert r.u32() == AVAILABILITY
        return len(data), r.i32(), r.string(), r.i32()

    def drain(self):
        self.sock.settimeout(0)
        try:
            while True:
                self.sock.recv(65536)
        except (BlockingIOError, socket.timeout):
            pass

    def close(self):
        self.sock.close()


class Answer:
    def __init__(self, status, body=b"", xml=b""):
        self.status, self.body, self.xml = status, body, xml

    def __repr__(self):
        return "Answer(%d, %r, %r)" % (self.status, self.body, self.xml[:200])


class Connection:
    """The request connection."""

    def __init__(self, port, timeout=10.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)

    def send(self, data):
        self.sock.sendall(data)

    def read_answer(self):
        length, status = struct.unpack("<II", receive_exactly(self.sock, 8))
        if status == 0:
            return Answer(0, receive_exactly(self.sock, length - 4))
        assert length == 4, length
        (size,) = struct.unpack("<I", receive_exactly(self.sock, 4))
        return Answer(status, xml=receive_exactly(self.sock, size))

    def request(self, kind, body=b""):
        self.send(frame(kind, body))
        return self.read_answer()

    def silent(self, wait=0.3):
        """Whether nothing comes (and the connection stays open) for a while."""
        self.sock.settimeout(wait)
        try:
            data = self.sock.recv(1)
        except socket.timeout:
            return True
        finally:
            self.sock.settimeout(10.0)
        return False if data else "closed"

    def closed(self, wait=5.0):
        """Whether the server closes the connection without a byte."""
        self.sock.settimeout(wait)
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False

    def close(self):
        self.sock.close()

    # The requests.
    def attach(self, event_port, version=1, kind=ATTACH):
        return self.request(kind, u32(version) + u32(event_port))

    def toggle(self, name, line):
        return self.request(TOGGLE, string(name) + u32(line))

    def breakpoints(self):
        answer = self.request(GET_BREAKPOINTS)
        assert answer.status == 0, answer
        r = Reader(answer.body)
        count = r.u32()
        lines = [r.i32() for _ in range(count)]
        return list(zip([r.string() for _ in range(count)], lines))

    def scripts(self):
        answer = self.request(LIST_SCRIPTS)
        assert answer.status == 0, answer
        r = Reader(answer.body)
        return [r.string() for _ in range(r.u32())]

    def command(self, command):
        return self.request(COMMAND, u32(command))

    def evaluate(self, text):
        answer = self.request(EVAL, string(text))
        return Reader(answer.body).string() if answer.status == 0 else answer

    def variables(self, depth):
        answer = self.request(LIST_VARIABLES, u32(depth))
        return Reader(answer.body).string() if answer.status == 0 else answer


class Events:
    """The client's event port: each event is queued as ("trap", frames) or
    ("active",), and answered with the status that answer() gives (None:
    close without an answer)."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.queue = queue.Queue()
        self.answer = lambda event: 0
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        self.sock.settimeout(0.2)
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with conn:
                conn.settimeout(10.0)
                try:
                    length, kind = struct.unpack("<II", receive_exactly(conn, 8))
                    body = receive_exactly(conn, length - 4)
                except (ConnectionError, socket.timeout):
                    continue
                if kind == TRAP:
                    r = Reader(body)
                    event = ("trap", [(r.string(), r.string(), r.u32()) for _ in range(r.u32())])
                elif kind == ACTIVE:
                    event = ("active",)
                else:
                    event = ("other", kind, body)
                status = self.answer(event)
                self.queue.put(event)
                if status is not None:
                    conn.sendall(u32(4) + u32(status))

    def next_trap(self, timeout=10.0):
        """The next trap's frames, skipping the events that keep it."""
        while True:
            event = self.queue.get(timeout=timeout)
            if event[0] == "trap":
                return event[1]

    def wait_active(self, count=1, timeout=10.0):
        seen = 0
        while seen < count:
            if self.queue.get(timeout=timeout)[0] == "active":
                seen += 1

    def clear(self):
        while not self.queue.empty():
            self.queue.get_nowait()

    def close(self):
        self.running = False
        self.sock.close()
        self.thread.join()
