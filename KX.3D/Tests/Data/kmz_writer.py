#!/usr/bin/env python3
"""Writes KMZ archives with Python's zipfile, some of them hostile.

kmz_writer.py CASE PATH

Cases:
  declares2g  the model entry's headers declare 2 GiB, its data is tiny
  big         a model entry of 300 MiB (zeros, deflated)
  bigtexture  a valid model whose texture entry holds 65 MiB
  evil        the texture entry is named ../../evil.png
  twomodels   a valid model first, then a second ".DAE" entry that is not XML
  badcrc      the model entry's checksum is wrong
  faroffset   the central directory places the model entry 4 GiB away
  longname    the model entry's name is 3,000 bytes long
"""
import struct
import sys
import zipfile

MODEL = """<COLLADA><asset><up_axis>Z_UP</up_axis></asset>
<library_images><image id="img"><init_from>textures/%s</init_from></image></library_images>
<library_effects><effect id="e"><profile_COMMON>
<newparam sid="s"><surface><init_from>img</init_from></surface></newparam>
<newparam sid="t"><sampler2D><source>s</source></sampler2D></newparam>
<technique><phong><diffuse><texture texture="t" texcoord="UV"/></diffuse></phong></technique>
</profile_COMMON></effect></library_effects>
<library_materials><material id="mat"><instance_effect url="#e"/></material></library_materials>
<library_geometries><geometry id="g"><mesh>
<source id="p"><float_array count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor stride="3"/></technique_common></source>
<source id="n"><float_array count="3">0 0 1</float_array><technique_common><accessor stride="3"/></technique_common></source>
<source id="uv"><float_array count="2">0.5 0.5</float_array><technique_common><accessor stride="2"/></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles material="m" count="1"><input semantic="VERTEX" source="#v" offset="0"/>
<input semantic="NORMAL" source="#n" offset="1"/><input semantic="TEXCOORD" source="#uv" offset="1" set="0"/><p>0 0 1 0 2 0</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node><instance_geometry url="#g"><bind_material><technique_common>
<instance_material symbol="m" target="#mat"/></technique_common></bind_material></instance_geometry></node>
</visual_scene></library_visual_scenes></COLLADA>
"""

MIB = 1 << 20


def zeros(archive, name, size):
    info = zipfile.ZipInfo(name)
    info.compress_type = zipfile.ZIP_DEFLATED
    with archive.open(info, "w", force_zip64=size >= (1 << 31)) as entry:
        block = b"\0" * MIB
        for _ in range(size // MIB):
            entry.write(block)


def patch_size(path, name, size):
    """Sets the uncompressed size of the entry in both of its headers."""
    data = bytearray(open(path, "rb").read())
    key = name.encode()
    at = 0
    while True:
        at = data.find(b"PK\x03\x04", at)
        if at < 0:
            break
        n = struct.unpack_from("<H", data, at + 26)[0]
        if data[at + 30:at + 30 + n] == key:
            struct.pack_into("<I", data, at + 22, size)
        at += 4
    at = 0
    while True:
        at = data.find(b"PK\x01\x02", at)
        if at < 0:
            break
        n = struct.unpack_from("<H", data, at + 28)[0]
        if data[at + 46:at + 46 + n] == key:
            struct.pack_into("<I", data, at + 24, size)
        at += 4
    open(path, "wb").write(bytes(data))


def main(case, path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("doc.kml", "<kml/>")
        if case == "declares2g":
            z.writestr("model.dae", MODEL % "pic.png")
        elif case == "big":
            zeros(z, "model.dae", 300 * MIB)
        elif case == "bigtexture":
            z.writestr("model.dae", MODEL % "pic.png")
            zeros(z, "images/pic.png", 65 * MIB)
        elif case == "evil":
            z.writestr("models/model.dae", MODEL % "evil.png")
            z.writestr("../../evil.png", "the picture")
        elif case == "twomodels":
            z.writestr("a/first.dae", MODEL % "pic.png")
            z.writestr("b/second.DAE", "not xml at all")
            z.writestr("pic.png", "the picture")
        elif case == "longname":
            z.writestr("m" * 2996 + ".dae", MODEL % "pic.png")
            z.writestr("pic.png", "the picture")
        elif case == "faroffset":
            z.writestr("model.dae", MODEL % "pic.png")
        elif case == "badcrc":
            z.writestr(zipfile.ZipInfo("model.dae"), MODEL % "pic.png", zipfile.ZIP_STORED)
        else:
            raise SystemExit("unknown case " + case)
    if case == "declares2g":
        patch_size(path, "model.dae", 0x80000000)
    if case == "faroffset":
        data = bytearray(open(path, "rb").read())
        at = data.find(b"PK\x01\x02" + b"", 0)
        while at >= 0:
            n = struct.unpack_from("<H", data, at + 28)[0]
            if data[at + 46:at + 46 + n] == b"model.dae":
                struct.pack_into("<I", data, at + 42, 0xFFFFFF00)
            at = data.find(b"PK\x01\x02", at + 4)
        open(path, "wb").write(bytes(data))
    if case == "badcrc":
        data = bytearray(open(path, "rb").read())
        at = data.find(b"<COLLADA>")
        data[at + 1] ^= 0x20  # one letter's case: the checksum no longer matches
        open(path, "wb").write(bytes(data))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
