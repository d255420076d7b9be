#!/usr/bin/python3
"""Loopback server of the update and hardware-report tests.

kx_update_server.py ROOT

GET serves the files of ROOT; a path whose file ROOT/<path>.endless exists
is answered with the start of a description followed by blanks, without a
length, until the client stops reading (at most 64 MiB), and the number of
bytes sent is written to ROOT/<path>.sent. POST /HardwareInfo appends the
body's size to ROOT/uploads.log and answers a compressed "<Ok/>" (4-byte
little-endian size, then zlib), or 500 while ROOT/refuse exists. Prints
"PORT <n>" once ready.
"""

import functools
import http.server
import os
import struct
import sys
import zlib


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        local = os.path.join(self.directory, self.path.lstrip("/"))
        if not os.path.exists(local + ".endless"):
            return super().do_GET()
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        sent = 0
        piece = b" " * 65536
        try:
            self.wfile.write(b"<Build Version='2'")
            while sent < 64 << 20:
                self.wfile.write(piece)
                sent += len(piece)
        except OSError:
            pass
        with open(local + ".sent", "w") as log:
            log.write(str(sent))
        self.close_connection = True

    def do_POST(self):
        root = self.directory
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if os.path.exists(os.path.join(root, "refuse")):
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(os.path.join(root, "uploads.log"), "a") as log:
            log.write("%s %d\n" % (self.path, len(body)))
        answer = b"<Ok/>"
        data = struct.pack("<I", len(answer)) + zlib.compress(answer)
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
