#!/usr/bin/python3
"""A loopback HTTP(S) server for the HTTP client tests.

Listens on 127.0.0.1 on a free port and prints "PORT <n>" once ready. With
--tls CERT KEY it speaks HTTPS. Every request is recorded; GET /log returns
the record as JSON lines (method, path, whether an Authorization header came).

Paths:
  /ok                      200 "hello" with Content-Length and Last-Modified
  /big?n=N                 200, N bytes of i % 251
  /chain/N                 302 to /chain/N-1; /chain/0 is 200 "end of chain"
  /redirect-to?url=U       302 to U
  /redirect-noloc          302 without Location
  /moved                   301 to /ok
  /auth/basic              Basic user "kx" password "s3cret", else 401
  /auth/always401          always 401 (Basic challenge)
  /error/xml               500 with an error list document
  /error/emptylist         500 with an error list that holds no error
  /error/html              500 with an HTML body
  /error/otherxml          502 with an XML document of another root
  /nolength                200 with a body and no Content-Length
  /stall                   never answers
  /stall-body              announces 100 bytes, sends 10, then stalls
  /echo                    200 with the request body
  /xml, /UploadCommandLog, /ErrorReport
                           the compressed XML exchange: the answer's root is
                           "Answer" with the request's root name and child count
  /GetCreateUID/NAME       16 bytes: the MD5 of NAME as received (undecoded);
                           17 bytes for a NAME that starts with "long", 15
                           for one that starts with "short"
  /bootstrap/N             a bootstrap document of serial N naming this server
                           as "appserver"
  /bootstrap-slow/N        the same after 3 seconds
  an absolute URL          (as a proxy) 200 "proxied <url>"
"""

import hashlib
import http.server
import json
import socketserver
import ssl
import struct
import sys
import threading
import time
import xml.etree.ElementTree as ET
import zlib

LOG = []
LOG_LOCK = threading.Lock()
STOP = threading.Event()

ERROR_DOC = (b"<?xml version='1.0' encoding='UTF-8'?>"
             b"<KXError><Error Source='Remote/Sources/Server' Line='7' ID='Remote.Failure'>"
             b"<Arg>disk full</Arg></Error></KXError>")


def compressed(data):
    return struct.pack("<I", len(data)) + zlib.compress(data)


def uncompressed(data):
    size = struct.unpack("<I", data[:4])[0]
    out = zlib.decompress(data[4:])
    assert len(out) == size
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        n = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(n) if n else b""

    def answer(self, status, data=b"", headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.route(self.body())

    def do_POST(self):
        self.route(self.body())

    def route(self, body):
        path = self.path
        with LOG_LOCK:
            LOG.append({"method": self.command, "path": path,
                        "auth": "Authorization" in self.headers,
                        "keepalive": self.headers.get("Keep-Alive", "")})
        if path.startswith("http://") or path.startswith("https://"):
            return self.answer(200, b"proxied " + path.encode())
        if path == "/log":
            with LOG_LOCK:
                data = "".join(json.dumps(e) + "\n" for e in LOG[:-1]).encode()
            return self.answer(200, data)
        if path == "/ok":
            return self.answer(200, b"hello", [("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT")])
        if path.startswith("/big?n="):
            n = int(path[7:])
            return self.answer(200, bytes(i % 251 for i in range(n)))
        if path.startswith("/chain/"):
            n = int(path[7:])
            if n <= 0:
                return self.answer(200, b"end of chain")
            return self.answer(302, b"", [("Location", "/chain/%d" % (n - 1))])
        if path.startswith("/redirect-to?url="):
            return self.answer(302, b"", [("Location", path[len("/redirect-to?url="):])])
        if path == "/redirect-noloc":
            return self.answer(302)
        if path == "/moved":
            return self.answer(301, b"", [("Location", "/ok")])
        if path == "/auth/basic":
            if self.headers.get("Authorization") == "Basic a3g6czNjcmV0":
                return self.answer(200, b"welcome")
            return self.answer(401, b"no", [("WWW-Authenticate", 'Basic realm="kx"')])
        if path == "/auth/always401":
            return self.answer(401, b"no", [("WWW-Authenticate", 'Basic realm="kx"')])
        if path == "/error/xml":
            return self.answer(500, ERROR_DOC)
        if path == "/error/emptylist":
            return self.answer(500, b"<?xml version='1.0' encoding='UTF-8'?><KXError></KXError>")
        if path == "/error/html":
            return self.answer(500, b"<html><body>oops</body></html>")
        if path == "/error/otherxml":
            return self.answer(502, b"<?xml version='1.0'?><Other>x</Other>")
        if path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"streamed without a length")
            self.close_connection = True
            return
        if path == "/stall":
            STOP.wait(60)
            self.close_connection = True
            return
        if path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            STOP.wait(60)
            self.close_connection = True
            return
        if path == "/echo":
            return self.answer(200, body)
        if path in ("/xml", "/UploadCommandLog", "/ErrorReport"):
            root = ET.fromstring(uncompressed(body))
            with LOG_LOCK:
                LOG[-1]["xml"] = uncompressed(body).decode()
            doc = "<?xml version='1.0' encoding='UTF-8'?><Answer root='%s'>%d</Answer>" % (root.tag, len(root))
            return self.answer(200, compressed(doc.encode()))
        if path.startswith("/bootstrap/") or path.startswith("/bootstrap-slow/"):
            if path.startswith("/bootstrap-slow/"):
                time.sleep(3)
            serial = path.rsplit("/", 1)[1]
            doc = ("<?xml version='1.0' encoding='UTF-8'?><Bootstrap serial='%s'>"
                   "<appserver>http://127.0.0.1:%d</appserver></Bootstrap>" % (serial, self.server.server_address[1]))
            return self.answer(200, doc.encode())
        if path.startswith("/GetCreateUID/long"):
            return self.answer(200, b"\x01" * 17)
        if path.startswith("/GetCreateUID/short"):
            return self.answer(200, b"\x01" * 15)
        if path.startswith("/GetCreateUID/"):
            return self.answer(200, hashlib.md5(path[len("/GetCreateUID/"):].encode()).digest())
        return self.answer(404, b"not found")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        STOP.set()


if __name__ == "__main__":
    main()
