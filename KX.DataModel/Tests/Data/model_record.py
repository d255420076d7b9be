"""Reads the undo record of a model object with struct, independently of
the program: prints one line per field (name, then value), and the offset
at which each field ends as "end N". Exits 1 on a record that does not
decode exactly (wrong magic or version, a short or overlong record).

model_record.py FILE [--value]: with --value the record is a value's, whose
kind (int32) follows the model object's record."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0
out = []


def take(fmt):
    global pos
    size = struct.calcsize(fmt)
    if pos + size > len(data):
        sys.exit("short record at %d" % pos)
    value = struct.unpack_from(fmt, data, pos)
    pos += size
    return value[0] if len(value) == 1 else value


def text():
    count = take("<H")
    global pos
    if pos + 2 * count > len(data):
        sys.exit("short string at %d" % pos)
    value = data[pos:pos + 2 * count].decode("utf-16-le")
    pos += 2 * count
    return value


def field(name, value):
    out.append("%s %r" % (name, value))
    out.append("end %d" % pos)


field("magic", hex(take("<i")))
if data[:4] != struct.pack("<i", 0x180381):
    sys.exit("bad magic")
field("version", take("<i"))
if out[-2] != "version 2":
    sys.exit("bad version")
field("result", take("<i"))
field("label", text())
field("id", text())
field("spare", take("<i"))
field("declarative", take("<i"))
for group, read in (("string", text), ("double", lambda: repr(take("<d"))), ("definer", lambda: take("<i")),
                    ("integer", lambda: take("<i"))):
    n = take("<i")
    field(group + "s", n)
    for _ in range(n):
        name = text()
        field(group + " " + name, read())
for group, read in (("intlist", lambda: take("<i")), ("stringlist", text), ("speclist", lambda: take("<i"))):
    n = take("<i")
    field(group + "s", n)
    for _ in range(n):
        name = text()
        m = take("<i")
        field(group + " " + name, [read() for _ in range(m)])
field("duplicated", take("<i"))
field("aggregated", take("<i"))
n = take("<i")
field("fathers", n)
for _ in range(n):
    field("father", take("<iii"))
if "--value" in sys.argv[2:]:
    field("kind", take("<i"))
if pos != len(data):
    sys.exit("%d bytes left over" % (len(data) - pos))
print("\n".join(out))
