#!/usr/bin/env python3
"""An independent repository service for the local cache's exchange.

cm_fake_service.py KXPROBE WORKDIR

Written from the tables of the exchange alone (its own repository hash,
document, iteration, listing and packet forms), sharing no code with the
program or its own test service, so that a misreading of the tables cannot
hide in both. It serves the requests the cache makes, checks every request
byte for byte, drives "kxprobe cm-cache" and "kxprobe cm-graph" through
scripts, and checks their answers. Standard library only. Exit status 0
when every check holds; each failed check is printed.
"""

import base64
import hashlib
import http.server
import os
import re
import struct
import subprocess
import sys
import threading
import zlib

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what, flush=True)


# The repository hash: SHA-256's compression function and constants over a
# message framed differently: 64-byte blocks read as little-endian words, one
# byte of value 1 after the message, zeros, and the length in bytes as a
# little-endian 32-bit number in bytes 60 to 63 of the last block, whose
# bytes 56 to 59 are zero (a new block when the byte 1 falls at 56 or beyond).

K = [
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
]
H0 = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]
M32 = 0xFFFFFFFF


def rotr(x, n):
    return ((x >> n) | (x << (32 - n))) & M32


def compress(state, block):
    w = list(struct.unpack("<16I", block))
    for i in range(16, 64):
        s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3)
        s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10)
        w.append((w[i - 16] + s0 + w[i - 7] + s1) & M32)
    a, b, c, d, e, f, g, h = state
    for i in range(64):
        t1 = (h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i]) & M32
        t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) & M32
        h, g, f, e, d, c, b, a = g, f, e, (d + t1) & M32, c, b, a, (t1 + t2) & M32
    return [(x + y) & M32 for x, y in zip(state, [a, b, c, d, e, f, g, h])]


def repo_hash(data):
    message = bytearray(data) + b"\x01"
    while len(message) % 64 != 56:
        message += b"\x00"
    message += b"\x00" * 4 + struct.pack("<I", len(data))
    assert len(message) // 64 == (len(data) + 72) // 64
    state = list(H0)
    for i in range(0, len(message), 64):
        state = compress(state, bytes(message[i:i + 64]))
    return state


def hash_text(words):
    return "".join("%08x" % w for w in words)


def hash_raw(words):
    return b"".join(struct.pack("<I", w) for w in words)


def key_text(key):
    # The key text shows the first three groups of bytes in reverse order.
    order = [3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15]
    h = "".join("%02x" % key[i] for i in order)
    return "%s-%s-%s-%s-%s" % (h[0:8], h[8:12], h[12:16], h[16:20], h[20:32])


def iteration_text(key, words):
    return (key_text(key) + "_" if any(key) else "") + hash_text(words)


def document_bytes(directory, key):
    return struct.pack("<i", 1 if directory else 0) + key


def iteration_bytes(key, words):
    return key + hash_raw(words)


def fast_string(text):
    units = text.encode("utf-16-le")
    return struct.pack("<H", len(units) // 2) + units


def key_order(key):
    return struct.unpack("<4I", key)


def compressed(content):
    return struct.pack("<I", len(content)) + zlib.compress(content)


def inflate(body):
    (size,) = struct.unpack("<I", body[:4])
    content = zlib.decompress(body[4:])
    return content if len(content) == size else None


def make_key(n):
    return bytes((n * 37 + i * 11) % 256 for i in range(16))


# The service.

class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.objects = {}          # (folder, name) -> bytes
        self.configuration = {}    # workspace -> {key: (directory, iteration key, words)}
        self.packets = {}          # workspace -> [list of keys]
        self.requests = []         # (method, path, body)
        self.thumbnails = {}       # (kind, hash text) -> bytes
        self.refused = 0

    def packet_of(self, workspace, key):
        config = self.configuration.get(workspace, {})
        group = [key]
        for members in self.packets.get(workspace, []):
            if key in members:
                group = members
        return sorted([k for k in group if k in config], key=key_order)

    def packet_hash(self, workspace, members):
        config = self.configuration[workspace]
        data = b""
        for k in members:
            directory, ikey, words = config[k]
            data += document_bytes(directory, k) + hash_raw(words)
        return repo_hash(data)


STATE = State()


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("short")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def string(self):
        (n,) = struct.unpack("<H", self.take(2))
        return self.take(2 * n).decode("utf-16-le")

    def document(self):
        kind = self.i32()
        return kind != 0, self.take(16)

    def done(self):
        return self.at == len(self.data)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with STATE.lock:
            STATE.requests.append(("GET", self.path, b""))
        parts = self.path.split("/")
        if self.path.startswith("/Download/") and len(parts) == 4:
            content = STATE.objects.get((parts[2], parts[3]))
            return self.answer(404) if content is None else self.answer(200, compressed(content))
        if self.path.startswith("/Hash/") and len(parts) == 4:
            content = STATE.objects.get((parts[2], parts[3]))
            return self.answer(404) if content is None else self.answer(200, hash_raw(repo_hash(content)))
        if self.path.startswith("/Rendering/Thumbnail/"):
            rest = self.path[len("/Rendering/Thumbnail/"):]
            b64, kind, text = rest.rsplit("/", 2)
            try:
                base64.b64decode(b64, validate=True).decode("utf-8")
            except Exception:
                return self.answer(400)
            image = STATE.thumbnails.get((kind, text))
            return self.answer(404) if image is None else self.answer(200, image)
        return self.answer(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with STATE.lock:
            STATE.requests.append(("POST", self.path, body))
        try:
            if self.path == "/ConfGet":
                return self.conf_get(Reader(body))
            if self.path == "/ConfSet":
                return self.conf_set(Reader(body))
            if self.path == "/ConfHash":
                return self.conf_hash(Reader(body))
            if self.path.startswith("/Upload/"):
                return self.upload(body)
        except ValueError:
            pass
        with STATE.lock:
            STATE.refused += 1
        return self.answer(400)

    def head(self, r, magic):
        if r.u32() != magic or r.u32() != 1:
            raise ValueError("magic")
        return r.string(), r.i32()

    def conf_get(self, r):
        workspace, count = self.head(r, 0x16022009)
        if count != 1:
            raise ValueError("count")
        _, key = r.document()
        if r.take(32) != b"\0" * 32 or not r.done():
            raise ValueError("hash")
        members = STATE.packet_of(workspace, key)
        config = STATE.configuration.get(workspace, {})
        out = struct.pack("<IIi", 0x16022009, 1, len(members))
        for k in members:
            directory, ikey, words = config[k]
            out += document_bytes(directory, k) + iteration_bytes(ikey, words)
            out += struct.pack("<i", 1) + fast_string("Everybody") + fast_string("FullControl")
        self.answer(200, out)

    def conf_set(self, r):
        workspace, count = self.head(r, 0x16022009)
        entries = []
        for _ in range(count):
            directory, key = r.document()
            ikey = r.take(16)
            words = list(struct.unpack("<8I", r.take(32)))
            entries.append((key, (directory, ikey, words)))
        if not r.done():
            raise ValueError("trailing")
        with STATE.lock:
            STATE.configuration.setdefault(workspace, {}).update(entries)
        self.answer(200)

    def conf_hash(self, r):
        workspace, count = self.head(r, 0x17072009)
        heads = [r.document()[1] for _ in range(count)]
        if not r.done():
            raise ValueError("trailing")
        listed = []
        for key in heads:
            members = STATE.packet_of(workspace, key)
            if members:
                listed.append((key, STATE.packet_hash(workspace, members)))
        out = struct.pack("<IIi", 0x17072009, 1, len(listed))
        for key, words in listed:
            directory = STATE.configuration[workspace][key][0] if key in STATE.configuration[workspace] else False
            out += document_bytes(directory, key) + struct.pack("<i", 0) + hash_raw(words)
        self.answer(200, out)

    def upload(self, body):
        match = re.fullmatch(r"/Upload/(Iterations|IterationGraphs)/([^/]+)/([0-9a-f-]{36})", self.path)
        content = inflate(body) if match else None
        if content is None:
            raise ValueError("upload")
        folder, name = match.group(1), match.group(2)
        if folder == "Iterations" and re.fullmatch(r"[0-9a-f]{64}", name) and hash_text(repo_hash(content)) != name:
            raise ValueError("hash")
        with STATE.lock:
            STATE.objects[(folder, name)] = content
        self.answer(200)


def requests_of(method, prefix):
    with STATE.lock:
        return [r for r in STATE.requests if r[0] == method and r[1].startswith(prefix)]


# Drivers of kxprobe.

PROBE = sys.argv[1]
WORK = sys.argv[2]


def probe(args, script=""):
    run = subprocess.run([PROBE] + args, input=script.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         timeout=120)
    return run.returncode, run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace")


def cache(server, script, mode="0", extra=()):
    status, out, err = probe(["cm-cache"] + list(extra) + [server, os.path.join(WORK, "base" + mode), "P", mode, "0"],
                             script)
    check(status == 0, "cm-cache exit status %d: %s" % (status, err))
    return out.splitlines(), err


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def test_hash():
    for n in [0, 1, 55, 56, 59, 60, 63, 64, 119, 120, 1000]:
        data = bytes((i * 7 + 3) % 256 for i in range(n))
        status, out, _ = probe(["cm-hash", write("h%d" % n, data)])
        check(status == 0 and out.strip() == hash_text(repo_hash(data)),
              "cm-hash of %d bytes: %s, expected %s" % (n, out.strip(), hash_text(repo_hash(data))))


def test_cache(server):
    a, b, c, d = make_key(1), make_key(2), make_key(3), make_key(4)
    content = b"The content of A " * 1000
    words = repo_hash(content)
    ka, kb, kc = make_key(11), make_key(12), make_key(13)
    STATE.objects[("Iterations", hash_text(words))] = content
    STATE.configuration["P"] = {a: (False, ka, words), b: (False, kb, repo_hash(b"b")), c: (True, kc, repo_hash(b"c"))}
    STATE.packets["P"] = [[b, a]]
    thumbnail = b"\x89PNG thumbnail"
    STATE.thumbnails[("Large", hash_text(words))] = thumbnail
    address = "kxcm://doc/name/Chairs/Chair-\u00e9?.kx3"
    source = write("store.bin", b"stored by the cache " * 300)
    out_file = os.path.join(WORK, "read.bin")
    thumb_file = os.path.join(WORK, "thumb.png")

    lines, err = cache(server, "\n".join([
        "doc parent " + key_text(a),
        "doc local " + key_text(b),
        "read Iterations " + hash_text(words) + " " + out_file,
        "store " + source + " a note",
        "txn parent " + key_text(d) + " " + iteration_text(make_key(14), repo_hash(b"d")),
        "commit",
        "thumb " + address + " Large " + hash_text(words) + " " + thumb_file,
        "close",
    ]) + "\n")
    expected_first = ["open 0", "doc " + iteration_text(ka, words), "doc " + iteration_text(kb, repo_hash(b"b")),
                      "read %d" % len(content)]
    check(lines[:4] == expected_first, "cm-cache answers %r" % lines)
    check(open(out_file, "rb").read() == content, "the read content")
    check("progress" in err, "the read reported its progress")
    gets = requests_of("POST", "/ConfGet")
    check(len(gets) == 1, "one /ConfGet for the packet of A and B: %d" % len(gets))
    if gets:
        check(gets[0][2] == struct.pack("<II", 0x16022009, 1) + fast_string("P") + struct.pack("<i", 1) +
              document_bytes(False, a) + b"\0" * 32, "/ConfGet request bytes")

    stored = open(source, "rb").read()
    stored_hash = hash_text(repo_hash(stored))
    iter_line = [l for l in lines if l.startswith("iter ")]
    check(len(iter_line) == 1 and iter_line[0].endswith("_" + stored_hash), "store answer %r" % iter_line)
    uploads = requests_of("POST", "/Upload/Iterations/" + stored_hash + "/")
    check(len(uploads) == 1, "one upload of the stored content")
    check(STATE.objects.get(("Iterations", stored_hash)) == stored, "the stored content reached the service")
    record = STATE.objects.get(("Iterations", stored_hash + ".xml"), b"").decode()
    check(re.search(r"<Iteration [^>]*Time=[\"'][0-9a-f]{16}[\"']", record) is not None and "a note" in record,
          "the iteration record %r" % record)

    sets = requests_of("POST", "/ConfSet")
    check(len(sets) == 1 and sets[0][2] == struct.pack("<II", 0x16022009, 1) + fast_string("P") +
          struct.pack("<i", 1) + document_bytes(False, d) + iteration_bytes(make_key(14), repo_hash(b"d")),
          "/ConfSet request bytes")
    check(STATE.configuration["P"].get(d, (0, b"", []))[1] == make_key(14), "the commit reached the service")

    b64 = base64.b64encode(address.encode("utf-8")).decode()
    check(len(requests_of("GET", "/Rendering/Thumbnail/%s/Large/%s" % (b64, hash_text(words)))) == 1,
          "the thumbnail request")
    check(open(thumb_file, "rb").read() == thumbnail, "the thumbnail")
    name = "Large_" + hashlib.sha256(("Large_%s_%s" % (hash_text(words), b64)).encode()).hexdigest() + ".png"
    check(os.path.exists(os.path.join(WORK, "base0", "Cache", "Thumbnails", name)), "the thumbnail file " + name)

    # The next opening checks the packet with its hash; unchanged, nothing is fetched.
    del STATE.requests[:]
    lines, _ = cache(server, "doc parent " + key_text(a) + "\nclose\n")
    hashes = requests_of("POST", "/ConfHash")
    check(len(hashes) == 1, "one /ConfHash")
    if hashes:
        r = Reader(hashes[0][2])
        check(r.u32() == 0x17072009 and r.u32() == 1 and r.string() == "P", "/ConfHash head")
        heads = [r.document()[1] for _ in range(r.i32())]
        check(heads == [a] and r.done(), "/ConfHash heads: the packet fetched with A")
    check(len(requests_of("POST", "/ConfGet")) == 0, "an unchanged packet is not fetched again")
    check(lines[1] == "doc " + iteration_text(ka, words), "the kept entry %r" % lines)

    # A member changed on the service: the packet is fetched again.
    STATE.configuration["P"][b] = (False, make_key(15), repo_hash(b"b2"))
    del STATE.requests[:]
    lines, _ = cache(server, "doc parent " + key_text(b) + "\nclose\n")
    check(len(requests_of("POST", "/ConfGet")) == 1, "a changed packet is fetched again")
    check(lines[1] == "doc " + iteration_text(make_key(15), repo_hash(b"b2")), "the changed entry %r" % lines)


def test_uploads(server):
    source = write("async.bin", b"sent by the upload thread " * 200)
    lines, _ = cache(server, "store " + source + " later\nuploads 20\nclose\n", mode="1")
    check("event UploadComplete" in lines, "asynchronous upload completes: %r" % lines)
    stored = open(source, "rb").read()
    check(STATE.objects.get(("Iterations", hash_text(repo_hash(stored)))) == stored, "the asynchronous upload")


def listing(files, directories):
    """The stored form of a directory: version 2, the file entries, the
    directory entries; an entry is its name (UTF-16 units and a zero unit)
    and its document's 16 key bytes."""
    out = struct.pack("<ii", 2, len(files))
    for name, key in files:
        out += name.encode("utf-16-le") + b"\0\0" + key
    out += struct.pack("<i", len(directories))
    for name, key in directories:
        out += name.encode("utf-16-le") + b"\0\0" + key
    return out


def test_listings():
    k = {n: make_key(60 + n) for n in range(5)}
    base = listing([("Shared.xkx", k[0]), ("Old.txt", k[1])], [("Models", k[2])])
    ours = listing([("Shared.xkx", k[0]), ("Old.txt", k[1]), ("Ours.txt", k[3])], [("Models", k[2])])
    theirs = listing([("Shared.xkx", k[0])], [("Models", k[2]), ("Theirs", k[4])])
    paths = [write(n, b) for n, b in (("ours.dir", ours), ("theirs.dir", theirs), ("base.dir", base))]
    status, out, _ = probe(["cm-dir-decode", paths[0]])
    check(status == 0 and out.splitlines() == ["f %s Shared.xkx" % key_text(k[0]), "f %s Old.txt" % key_text(k[1]),
                                               "f %s Ours.txt" % key_text(k[3]), "d %s Models" % key_text(k[2])],
          "cm-dir-decode %r" % out)
    # Ours added a file, theirs removed one and added a directory: the merge
    # takes both, in the order of ours, then what only theirs has.
    run = subprocess.run([PROBE, "cm-dir-merge"] + paths, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    expected = listing([("Shared.xkx", k[0]), ("Ours.txt", k[3])], [("Models", k[2]), ("Theirs", k[4])])
    check(run.returncode == 0 and run.stdout == expected, "cm-dir-merge %r" % run.stdout)
    # Both sides gave one name another document.
    conflict_ours = write("conflict-ours.dir", listing([("Shared.xkx", k[4])], []))
    conflict_theirs = write("conflict-theirs.dir", listing([("Shared.xkx", k[3])], []))
    run = subprocess.run([PROBE, "cm-dir-merge", conflict_ours, conflict_theirs, paths[2]], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    check(run.returncode == 1 and b"AutoMerge.CreationConflict" in run.stderr, "merge conflict %r" % run.stderr)


def test_graph():
    its = {n: (make_key(40 + n), repo_hash(("it%d" % n).encode())) for n in range(6)}
    text = {n: iteration_text(*its[n]) for n in its}
    script = "\n".join([
        "root " + text[0], "arc %s %s" % (text[0], text[1]), "arc %s %s" % (text[0], text[2]),
        "arc %s %s" % (text[1], text[3]), "arc %s %s" % (text[2], text[3]), "arc %s %s" % (text[1], text[4]),
        "rel %s %s" % (text[0], text[3]), "rel %s %s" % (text[3], text[0]), "rel %s %s" % (text[4], text[2]),
        "common %s %s" % (text[4], text[3]), "common %s %s" % (text[2], text[4]),
        "root " + text[5], "common %s %s" % (text[5], text[3]),
        "stream",
    ]) + "\n"
    status, out, err = probe(["cm-graph"], script)
    lines = out.splitlines()
    check(status == 0, "cm-graph: " + err)
    check(lines[:6] == ["ok"] * 6, "cm-graph arcs %r" % lines[:6])
    check(lines[6:11] == ["rel Ancestor", "rel Descendant", "rel Unrelated", "common " + text[1], "common " + text[0]],
          "cm-graph relations %r" % lines[6:11])
    check(lines[11] == "ok" and lines[12] == "fail GetPreviousCommon.NoCommonAncestor", "separate histories %r" %
          lines[11:13])
    # Nodes by hash text then key text; children by text.
    xml = "\n".join(lines[13:-1])
    check(lines[-1] == "end", "stream ends with end")
    ids = re.findall(r"<Iteration ID='([^']+)'", xml)
    order = sorted(text.values(), key=lambda t: (t[37:], t[:36]))
    check(ids == order, "node order %r" % ids)
    children = re.findall(r"<Iteration ID='%s'>(.*?)</Iteration>" % re.escape(text[0]), xml, re.S)
    check(len(children) == 1 and re.findall(r"<Child ID='([^']+)'", children[0]) == sorted([text[1], text[2]]),
          "children of the root")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d" % server.server_address[1]
    test_hash()
    test_cache(url)
    test_uploads(url)
    test_listings()
    test_graph()
    check(STATE.refused == 0, "the service refused %d requests" % STATE.refused)
    server.shutdown()
    print("%d failures" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
