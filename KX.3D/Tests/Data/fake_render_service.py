#!/usr/bin/python3
"""A fake render service on a loopback port, for the rendering client's tests.

    fake_render_service.py LOG SCENARIO-JSON

It prints "PORT n" once it listens, serves until killed (and stops by itself
after five minutes), and appends one JSON line per request to LOG. Requests and
answers follow the service protocol: XML exchanges are a 32-bit little-endian
length and a zlib stream of the XML text; "/PutScene/HASH" carries the scene
compressed the same way; "/GetImage/ID" answers a 32-bit count and per tile a
16-byte key, a 32-bit length and an HDR image file. A tile of task (X, Y, W, H)
is filled with the colour (X / 1000, Y / 1000, 0.5) and one layer of 0.75.

The scenario (a JSON object) bends the answers:
  group_id, threads      the "CreateGroup" answer ("threads" null: absent)
  task_threads           "Threads" of each "Task" answer (null: absent)
  unknown_scene          answer "UnknownScene" until a scene is uploaded
  empty_polls            answer this many empty lists before any tile
  never                  never deliver a tile
  shuffle, duplicate, unknown   shuffle the tiles, repeat the first one, add a
                         tile under a key no task has
  wrong_size             deliver tiles one pixel wider than their task
  fail_put_task          answer HTTP 500 to "/PutTask"
  hold                   [FILE, SECONDS]: a "/GetImage/" waits until FILE
                         exists (at most 200 s), then SECONDS more
  login                  [user, password]: every request must carry them
                         (Basic); others get a 401 challenge
"""

import base64
import json
import os
import random
import socket
import struct
import sys
import threading
import time
import uuid
import zlib
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kx_sha_variant import kxsha  # noqa: E402

HDR_MAGIC = 0x00120872

LOG = sys.argv[1]
SCENARIO = json.loads(sys.argv[2])
LOCK = threading.Lock()
STATE = {"scene": False, "tasks": {}, "ready": [], "delivered": set(), "polls": 0, "max_in_flight": 0}


def log(entry):
    entry["t"] = time.monotonic()
    with open(LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


def unpack(body):
    (length,) = struct.unpack("<I", body[:4])
    data = zlib.decompress(body[4:])
    if len(data) != length:
        raise ValueError("length %d, data %d" % (length, len(data)))
    return data


def pack(data):
    return struct.pack("<I", len(data)) + zlib.compress(data)


def tile(x, y, w, h):
    floats = []
    for _ in range(w * h):
        floats += [x / 1000.0, y / 1000.0, 0.5]
    floats += [0.75] * (w * h)
    return struct.pack("<IIiii", HDR_MAGIC, 2, w, h, 1) + zlib.compress(struct.pack("<%df" % len(floats), *floats))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def answer(self, code, body, extra=""):
        # Status, headers and body in one write: no wait for a delayed
        # acknowledgement between them.
        reason = {200: "OK", 401: "Unauthorized", 404: "Not Found", 500: "Internal Server Error"}[code]
        head = "HTTP/1.1 %d %s\r\nContent-Length: %d\r\n%s\r\n" % (code, reason, len(body), extra)
        self.wfile.write(head.encode("ascii") + body)

    def refused(self, body):
        """Answers a 401 challenge when the scenario wants a login that the
        request does not carry; the credentials are never logged."""
        login = SCENARIO.get("login")
        if not login:
            return False
        expected = "Basic " + base64.b64encode(("%s:%s" % tuple(login)).encode()).decode()
        if self.headers.get("Authorization") == expected:
            return False
        log({"challenge": self.path, "authorization": self.headers.get("Authorization") is not None})
        self.answer(401, b"", 'WWW-Authenticate: Basic realm="render"\r\n')
        return True

    def xml(self, element):
        self.answer(200, pack(b'<?xml version="1.0" encoding="UTF-8"?>' + ET.tostring(element)))

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.refused(body):
            return
        path = self.path
        with LOCK:
            if path == "/CreateGroup":
                request = ET.fromstring(unpack(body))
                log({"path": path, "sha": request.get("SceneSHA")})
                answer = ET.Element("CreateGroup", ID=SCENARIO.get("group_id", "job-1"))
                if SCENARIO.get("threads", 2) is not None:
                    answer.set("Threads", str(SCENARIO.get("threads", 2)))
                return self.xml(answer)
            if path == "/PutTask":
                request = ET.fromstring(unpack(body))
                if SCENARIO.get("fail_put_task"):
                    log({"path": path, "status": 500})
                    return self.answer(500, b"failed")
                if SCENARIO.get("unknown_scene") and not STATE["scene"]:
                    log({"path": path, "unknown": True})
                    return self.xml(ET.Element("UnknownScene"))
                key = uuid.uuid4()
                task = tuple(int(request.get(k)) for k in ("X", "Y", "W", "H"))
                STATE["tasks"][key.bytes_le] = task
                STATE["ready"].append(key.bytes_le)
                in_flight = len(STATE["tasks"]) - len(STATE["delivered"])
                STATE["max_in_flight"] = max(STATE["max_in_flight"], in_flight)
                children = [c.tag for c in request]
                log({"path": path, "task": task, "in_flight": in_flight, "attributes": dict(request.attrib),
                     "children": children, "viewpoint": dict(request.find("Viewpoint").attrib),
                     "clipping": dict(request.find("Clipping").attrib) if request.find("Clipping") is not None else None})
                answer = ET.Element("Task", ID=str(key))
                if SCENARIO.get("task_threads") is not None:
                    answer.set("Threads", str(SCENARIO["task_threads"]))
                return self.xml(answer)
            if path.startswith("/PutScene/"):
                scene = unpack(body)
                STATE["scene"] = True
                log({"path": "/PutScene/", "sha": path[len("/PutScene/"):], "computed": kxsha(scene),
                     "size": len(scene)})
                return self.answer(200, b"")
            if path == "/CancelGroup":
                request = ET.fromstring(unpack(body))
                log({"path": path, "id": request.get("ID"), "max_in_flight": STATE["max_in_flight"]})
                return self.xml(ET.Element("Done"))
        self.answer(404, b"")

    def do_GET(self):
        if self.refused(b""):
            return
        hold = SCENARIO.get("hold")
        if hold:
            deadline = time.monotonic() + 200
            while not os.path.exists(hold[0]) and time.monotonic() < deadline:
                time.sleep(0.002)
            time.sleep(hold[1])
        with LOCK:
            if not self.path.startswith("/GetImage/"):
                return self.answer(404, b"")
            STATE["polls"] += 1
            keys = []
            if not SCENARIO.get("never") and STATE["polls"] > SCENARIO.get("empty_polls", 0):
                keys = STATE["ready"]
                STATE["ready"] = []
            entries = [(k, STATE["tasks"][k]) for k in keys]
            STATE["delivered"].update(keys)
            if entries and SCENARIO.get("shuffle"):
                random.shuffle(entries)
            if entries and SCENARIO.get("duplicate"):
                entries.append(entries[0])
            if entries and SCENARIO.get("unknown"):
                entries.append((uuid.uuid4().bytes_le, (0, 0, 64, 64)))
            log({"path": "/GetImage/", "id": self.path[len("/GetImage/"):], "count": len(entries)})
            out = [struct.pack("<I", len(entries))]
            for key, (x, y, w, h) in entries:
                data = tile(x, y, w + (1 if SCENARIO.get("wrong_size") else 0), h)
                out.append(key + struct.pack("<I", len(data)) + data)
            self.answer(200, b"".join(out))


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Timer(300, server.shutdown).start()
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
