#!/usr/bin/env python3
"""Writes the X files the reader's differential test compares against the importer: small
scenes laid out the way several exporters lay them out, each in every form the format has
(text, binary with 32- and 64-bit floats, and both compressed forms). Run it in this folder;
it rewrites every *.x here.

  max_like     templates first, a frame hierarchy with rotations, scales and a mirror,
               quads and larger polygons, normals, texture coordinates, two textured
               materials, VertexDuplicationIndices and an unknown object in the mesh
  blender_like no frames, several meshes, global materials named by reference, vertex
               colours, a mesh without normals, a texture named with doubled backslashes
  kwx_like     an unnamed frame alone in its parent (its meshes move up), a mesh without
               materials beside one with, an animation set, a concave quad
  lines_like   faces of one and two corners beside triangles, indices beyond the vertices
  many_textures  a material naming several textures (the diffuse one found by its name)
  no_material  one mesh, no material at all
"""
import math
import struct
import zlib

NAME, STRING, INTEGER, GUID, INT_LIST, FLOAT_LIST = 1, 2, 3, 5, 6, 7
OBRACE, CBRACE, COMMA, SEMICOLON = 10, 11, 19, 20


class Writer:
    """Emits one scene in text or binary tokens."""

    def __init__(self, binary, double):
        self.binary, self.double = binary, double
        self.out = bytearray() if binary else []
        self.depth = 0

    # --- low level ---
    def raw(self, s):
        self.out.append("  " * self.depth + s)

    def name(self, s):
        self.out += struct.pack("<HI", NAME, len(s)) + s.encode("latin-1")

    def tok(self, t):
        self.out += struct.pack("<H", t)

    def ints(self, v):
        self.out += struct.pack("<HI", INT_LIST, len(v)) + struct.pack("<%dI" % len(v), *v)

    def floats(self, v):
        fmt = "d" if self.double else "f"
        self.out += struct.pack("<HI", FLOAT_LIST, len(v)) + struct.pack("<%d%s" % (len(v), fmt), *v)

    def string(self, s):
        self.out += struct.pack("<HI", STRING, len(s)) + s.encode("latin-1") + struct.pack("<H", SEMICOLON)

    # --- objects ---
    def open(self, kind, name=""):
        if self.binary:
            self.name(kind)
            if name:
                self.name(name)
            self.tok(OBRACE)
        else:
            self.raw(("%s %s {" % (kind, name)) if name else ("%s {" % kind))
        self.depth += 1

    def close(self):
        self.depth -= 1
        if self.binary:
            self.tok(CBRACE)
        else:
            self.raw("}")

    def reference(self, name):
        if self.binary:
            self.tok(OBRACE)
            self.name(name)
            self.tok(CBRACE)
        else:
            self.raw("{ %s }" % name)

    def template(self, name, guid, members):
        if self.binary:
            return  # binary files from these exporters carry no templates here
        self.raw("template %s {" % name)
        self.raw(" <%s>" % guid)
        for m in members:
            self.raw(" " + m)
        self.raw("}")

    def matrix(self, m):
        self.open("FrameTransformMatrix")
        if self.binary:
            self.floats(m)
        else:
            self.raw(",".join(fmt(x) for x in m) + ";;")
        self.close()

    def vectors(self, count_first, rows):
        """A count and rows of floats, as Mesh, MeshNormals and MeshTextureCoords hold them."""
        if self.binary:
            self.ints([count_first])
            self.floats([x for r in rows for x in r])
        else:
            self.raw("%d;" % count_first)
            self.raw(",\n".join("  " * self.depth + ";".join(fmt(x) for x in r) + ";" for r in rows).lstrip() + ";")

    def faces(self, faces):
        if self.binary:
            flat = [len(faces)]
            for f in faces:
                flat += [len(f)] + list(f)
            self.ints(flat)
        else:
            self.raw("%d;" % len(faces))
            self.raw(",\n".join("  " * self.depth + "%d;%s;" % (len(f), ",".join(map(str, f))) for f in faces).lstrip() + ";")

    def mesh(self, name, pos, faces, normals=None, uv=None, colours=None, materials=None,
             face_materials=None, extra=None):
        self.open("Mesh", name)
        self.vectors(len(pos), pos)
        self.faces(faces)
        if normals:
            vecs, nfaces = normals
            self.open("MeshNormals")
            self.vectors(len(vecs), vecs)
            self.faces(nfaces)
            self.close()
        if uv:
            self.open("MeshTextureCoords")
            self.vectors(len(uv), uv)
            self.close()
        if colours:
            self.open("MeshVertexColors")
            if self.binary:
                self.ints([len(colours)])
                for i, c in enumerate(colours):
                    self.ints([i])
                    self.floats(c)
            else:
                self.raw("%d;" % len(colours))
                self.raw(",\n".join("  " * self.depth + "%d;%s;;" % (i, ";".join(fmt(x) for x in c))
                                    for i, c in enumerate(colours)).lstrip() + ";")
            self.close()
        if extra:
            extra(self)
        if materials is not None:
            self.open("MeshMaterialList")
            if self.binary:
                self.ints([len(materials), len(face_materials)] + face_materials)
            else:
                self.raw("%d;" % len(materials))
                self.raw("%d;" % len(face_materials))
                self.raw(",".join(map(str, face_materials)) + ";;")
            for m in materials:
                if isinstance(m, str):
                    self.reference(m)
                else:
                    self.material(*m)
            self.close()
        self.close()

    def material(self, name, diffuse, power, specular, emissive, textures=()):
        self.open("Material", name)
        if self.binary:
            self.floats(list(diffuse) + [power] + list(specular) + list(emissive))
        else:
            self.raw(";".join(fmt(x) for x in diffuse) + ";;")
            self.raw(fmt(power) + ";")
            self.raw(";".join(fmt(x) for x in specular) + ";;")
            self.raw(";".join(fmt(x) for x in emissive) + ";;")
        for kind, t in textures:
            self.open(kind)
            if self.binary:
                self.string(t)
            else:
                self.raw('"%s";' % t)
            self.close()
        self.close()

    def unknown(self, kind, ints):
        self.open(kind)
        if self.binary:
            self.ints(ints)
        else:
            self.raw(";".join(map(str, ints)) + ";;")
        self.close()

    def result(self):
        bits = b"0064" if self.double else b"0032"
        if self.binary:
            return b"xof 0302bin " + bits + bytes(self.out)
        return b"xof 0302txt " + bits + b"\n" + ("\n".join(self.out) + "\n").encode("latin-1")


def fmt(x):
    return "%.6f" % x


def mszip(plain):
    """The compressed form of a plain file: its body in 32 KB blocks, each deflated with the
    output before it as history."""
    header = plain[:8] + (b"tzip" if plain[8:12] == b"txt " else b"bzip") + plain[12:16]
    body = plain[16:]
    if plain[8:12] == b"txt ":
        body = body[1:]  # the compressed text starts right after the header
    out = bytearray(header + struct.pack("<I", len(body) + 16))
    for at in range(0, len(body), 32768):
        chunk = body[at:at + 32768]
        c = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=body[max(0, at - 32768):at] or None) \
            if at else zlib.compressobj(9, zlib.DEFLATED, -15)
        data = c.compress(chunk) + c.flush()
        out += struct.pack("<HH", len(chunk), len(data) + 2) + b"CK" + data
    return bytes(out)


def rot_y(deg, t=(0, 0, 0), s=1.0):
    c, n = math.cos(math.radians(deg)) * s, math.sin(math.radians(deg)) * s
    return [c, 0, -n, 0, 0, s, 0, 0, n, 0, c, 0, t[0], t[1], t[2], 1]


def box():
    p = [(-1, -1, -1), (-1, 1, -1), (1, 1, -1), (1, -1, -1), (-1, -1, 1), (-1, 1, 1), (1, 1, 1), (1, -1, 1)]
    quads = [(0, 1, 2, 3), (7, 6, 5, 4), (4, 5, 1, 0), (3, 2, 6, 7), (1, 5, 6, 2), (4, 0, 3, 7)]
    normals = [(0, 0, -1), (0, 0, 1), (-1, 0, 0), (1, 0, 0), (0, 1, 0), (0, -1, 0)]
    nfaces = [(k, k, k, k) for k in range(6)]
    uv = [(0, 1), (0, 0), (1, 0), (1, 1), (1, 1), (1, 0), (0, 0), (0, 1)]
    return p, quads, (normals, nfaces), uv


def polygon(n, r, z, cx=0.0):
    return [(cx + r * math.cos(2 * math.pi * k / n), r * math.sin(2 * math.pi * k / n), z) for k in range(n)]


def max_like(w):
    w.template("Header", "3D82AB43-62DA-11cf-AB39-0020AF71E433", ["WORD major;", "WORD minor;", "DWORD flags;"])
    w.template("Vector", "3D82AB5E-62DA-11cf-AB39-0020AF71E433", ["FLOAT x;", "FLOAT y;", "FLOAT z;"])
    w.unknown("Header", [1, 0, 1])
    p, quads, normals, uv = box()
    mats = [("Wood", (0.8, 0.6, 0.4, 1.0), 12.5, (0.2, 0.2, 0.2), (0.0, 0.0, 0.0), [("TextureFilename", "crate.bmp")]),
            ("Metal", (0.3, 0.3, 0.35, 0.75), 40.0, (1.0, 1.0, 1.0), (0.05, 0.0, 0.0), [("TextureFilename", "maps\\metal.png")])]
    w.open("Frame", "Scene_Root")
    w.matrix(rot_y(0, (0, 0, 0), 1.0))
    w.open("Frame", "Box01")
    w.matrix(rot_y(30, (4, 0, 2), 1.5))
    w.mesh("Box01Mesh", p, quads, normals, uv, materials=mats, face_materials=[0, 0, 1, 1, 0, 1],
           extra=lambda x: x.unknown("VertexDuplicationIndices", [8, 8, 0, 1, 2, 3, 4, 5, 6, 7]))
    w.open("Frame", "Lid")
    w.matrix(rot_y(-45, (0, 3, 0), 0.5))
    hexagon = polygon(6, 2.0, 0.5)
    octagon = polygon(8, 1.5, -0.5, 5.0)
    w.mesh("LidMesh", hexagon + octagon, [tuple(range(6)), tuple(range(6, 14))],
           normals=([(0, 0, -1), (0, 0, 1)], [(0,) * 6, (1,) * 8]),
           uv=[(0.5 + 0.5 * x / 2, 0.5 - 0.5 * y / 2) for (x, y, _) in hexagon + octagon],
           materials=mats[:1], face_materials=[0, 0])
    w.close()
    w.close()
    w.open("Frame", "Mirror")
    w.matrix([-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 0, 0, 1])
    w.mesh("MirrorMesh", [(0, 0, 0), (0, 2, 0), (2, 2, 0), (2, 0, 0.5)], [(0, 1, 2, 3)],
           normals=([(0, 0, -1)], [(0, 0, 0, 0)]), materials=mats[1:], face_materials=[0])
    w.close()
    w.close()


def blender_like(w):
    w.material("Red", (1.0, 0.0, 0.0, 1.0), 0.0, (0.5, 0.5, 0.5), (0.0, 0.0, 0.0),
               [("TextureFilename", "tex\\\\red.bmp")])
    w.material("Green", (0.0, 1.0, 0.0, 1.0), 5.0, (0.0, 0.0, 0.0), (0.1, 0.1, 0.1))
    pts = [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0), (2, 0, 0), (2, 1, 0.25)]
    w.mesh("Plane", pts, [(0, 1, 2), (0, 2, 3), (3, 2, 5, 4)],
           colours=[(1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1), (1, 1, 0, 1), (0, 1, 1, 0.5), (1, 0, 1, 1)],
           uv=[(0, 0), (0, 1), (1, 1), (1, 0), (2, 0), (2, 1)],
           materials=["Red", "Green"], face_materials=[0, 1, 0])
    p, quads, normals, _ = box()
    w.mesh("Cube", [(x + 3, y, z) for x, y, z in p], quads, normals,
           materials=["Green"], face_materials=[0])
    w.mesh("Bare", [(0, 0, 2), (0, 1, 2), (1, 0, 2)], [(0, 1, 2)], materials=["Red"], face_materials=[0])


def kwx_like(w):
    w.open("Frame", "Top")
    w.matrix(rot_y(90, (1, 2, 3)))
    w.open("Frame")
    w.matrix(rot_y(0, (0, 1, 0), 2.0))
    w.mesh("Concave", [(0, 0, 0), (2, 0, 0), (0.5, 0.5, 0), (0, 2, 0)], [(0, 1, 2, 3)])
    w.mesh("Tri", [(0, 0, 1), (1, 0, 1), (0, 1, 1)], [(0, 1, 2)],
           materials=[("Blue", (0.0, 0.0, 1.0, 1.0), 2.0, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0))], face_materials=[0])
    w.close()
    w.close()
    w.open("AnimationSet", "Idle")
    w.open("Animation")
    w.reference("Top")
    w.open("AnimationKey")
    if w.binary:
        w.ints([2, 2, 0, 3])
        w.floats([0, 0, 0])
        w.ints([10, 3])
        w.floats([0, 1, 0])
    else:
        w.raw("2;")
        w.raw("2;")
        w.raw("0;3;0.0,0.0,0.0;;,")
        w.raw("10;3;0.0,1.0,0.0;;;")
    w.close()
    w.close()
    w.close()


def lines_like(w):
    pts = [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0), (2, 0, 0)]
    w.mesh("Mixed", pts, [(0, 1), (0, 1, 2, 3), (4,), (3, 2, 4), (0, 9, 1, 2)],
           normals=([(0, 0, -1)], [(0, 0), (0, 0, 0, 0), (0,), (0, 0, 0), (0, 0, 0)]),
           materials=[("Grey", (0.5, 0.5, 0.5, 1.0), 1.0, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0))],
           face_materials=[0])


def many_textures(w):
    w.mesh("Tex", [(0, 0, 0), (0, 1, 0), (1, 1, 0)], [(0, 1, 2)], uv=[(0, 0), (0, 1), (1, 1)],
           materials=[("Layered", (1.0, 1.0, 1.0, 1.0), 8.0, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0),
                       [("TextureFilename", "wall_bump.bmp"), ("TextureFilename", "wall_spec.bmp"),
                        ("NormalmapFilename", "wall.bmp"), ("TextureFilename", "sub/wall_diffuse.bmp")])],
           face_materials=[0])


def no_material(w):
    w.mesh("Plain", [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0), (0.5, -1, 0)], [(0, 1, 2, 3, 4)])


SCENES = {"max_like": max_like, "blender_like": blender_like, "kwx_like": kwx_like,
          "lines_like": lines_like, "many_textures": many_textures, "no_material": no_material}


def main():
    for name, scene in SCENES.items():
        for form in ("txt32", "txt64", "bin32", "bin64", "tzip", "bzip"):
            w = Writer(binary=form in ("bin32", "bin64", "bzip"), double=form in ("txt64", "bin64"))
            scene(w)
            data = w.result()
            if form in ("tzip", "bzip"):
                data = mszip(data)
            with open("%s_%s.x" % (name, form), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
