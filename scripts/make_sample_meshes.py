#!/usr/bin/env python3
"""Writes the sample map folder's meshes and texture (examples/ by default).

Meshes are DirectX X files in text form, left-handed with y up, as Direct3D reads them.
Faces are listed clockwise as seen from outside (Direct3D's front faces). One Material per
MeshMaterialList entry; emissive colours keep faces that the editor's single light (shining
along +z) does not reach from going black.

Usage: scripts/make_sample_meshes.py [OUTPUT_FOLDER]
"""
import math
import os
import struct
import sys


class Mesh:
    def __init__(self):
        self.verts = []    # (x, y, z)
        self.normals = []  # one per vertex
        self.uvs = []      # one per vertex
        self.faces = []    # (i, j, k)
        self.face_mat = []
        self.materials = []  # (diffuse rgba, power, specular rgb, emissive rgb, texture)

    def material(self, diffuse, emissive=None, texture=None, power=8.0):
        if emissive is None:
            emissive = tuple(c * 0.35 for c in diffuse[:3])
        self.materials.append((diffuse, power, (0.0, 0.0, 0.0), emissive, texture))
        return len(self.materials) - 1

    def vertex(self, p, n, uv=(0.0, 0.0)):
        self.verts.append(p)
        self.normals.append(n)
        self.uvs.append(uv)
        return len(self.verts) - 1

    def tri(self, a, b, c, mat):
        # Keep faces clockwise seen from the side their normal points to (left-handed).
        pa, pb, pc = self.verts[a], self.verts[b], self.verts[c]
        u = [pb[i] - pa[i] for i in range(3)]
        v = [pc[i] - pa[i] for i in range(3)]
        cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        n = self.normals[a]
        # In a left-handed system a clockwise triangle's u x v points toward the viewer.
        if sum(cross[i] * n[i] for i in range(3)) < 0:
            b, c = c, b
        self.faces.append((a, b, c))
        self.face_mat.append(mat)

    def quad(self, p0, p1, p2, p3, n, mat, uvs=((0, 1), (0, 0), (1, 0), (1, 1))):
        i = [self.vertex(p, n, uv) for p, uv in zip((p0, p1, p2, p3), uvs)]
        self.tri(i[0], i[1], i[2], mat)
        self.tri(i[0], i[2], i[3], mat)

    def box(self, lo, hi, mat):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        self.quad((x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (0, 0, -1), mat)  # front
        self.quad((x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1), (0, 0, 1), mat)   # back
        self.quad((x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0), (-1, 0, 0), mat)  # left
        self.quad((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (1, 0, 0), mat)   # right
        self.quad((x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (0, 1, 0), mat)   # top
        self.quad((x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (0, -1, 0), mat)  # bottom

    def cone(self, base_y, top_y, radius, mat, segments=16, centre=(0.0, 0.0)):
        """A cone with smooth side normals and a flat base."""
        cx, cz = centre
        h = top_y - base_y
        slope = radius / h
        for s in range(segments):
            a0 = 2 * math.pi * s / segments
            a1 = 2 * math.pi * (s + 1) / segments
            am = (a0 + a1) / 2
            def side_normal(a):
                n = (math.sin(a), slope, math.cos(a))
                ln = math.sqrt(sum(c * c for c in n))
                return tuple(c / ln for c in n)
            p0 = (cx + radius * math.sin(a0), base_y, cz + radius * math.cos(a0))
            p1 = (cx + radius * math.sin(a1), base_y, cz + radius * math.cos(a1))
            i0 = self.vertex(p0, side_normal(a0))
            i1 = self.vertex(p1, side_normal(a1))
            it = self.vertex((cx, top_y, cz), side_normal(am))
            self.tri(i0, i1, it, mat)
            b0 = self.vertex(p0, (0, -1, 0))
            b1 = self.vertex(p1, (0, -1, 0))
            bc = self.vertex((cx, base_y, cz), (0, -1, 0))
            self.tri(b0, b1, bc, mat)

    def octahedron(self, centre, rx, ry, mat):
        cx, cy, cz = centre
        ring = [(cx + rx, cy, cz), (cx, cy, cz + rx), (cx - rx, cy, cz), (cx, cy, cz - rx)]
        for tip in ((cx, cy + ry, cz), (cx, cy - ry, cz)):
            for s in range(4):
                a, b = ring[s], ring[(s + 1) % 4]
                u = [b[i] - a[i] for i in range(3)]
                v = [tip[i] - a[i] for i in range(3)]
                n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
                mid = [(a[i] + b[i] + tip[i]) / 3 - (cx, cy, cz)[i] for i in range(3)]
                if sum(n[i] * mid[i] for i in range(3)) < 0:
                    n = tuple(-c for c in n)
                ln = math.sqrt(sum(c * c for c in n))
                n = tuple(c / ln for c in n)
                self.tri(self.vertex(a, n), self.vertex(b, n), self.vertex(tip, n), mat)

    def prism_roof(self, x0, x1, y0, y1, z0, z1, mat):
        """A gable roof along x: two slopes and two triangular ends."""
        zm = (z0 + z1) / 2
        for zs, ze in ((z0, zm), (z1, zm)):
            dz, dy = zm - zs, y1 - y0
            ln = math.hypot(dz, dy)
            n = (0.0, abs(dz) / ln, -dy / ln if zs < zm else dy / ln)
            self.quad((x0, y0, zs), (x0, y1, ze), (x1, y1, ze), (x1, y0, zs), n, mat)
        for x, nx in ((x0, -1.0), (x1, 1.0)):
            i = [self.vertex(p, (nx, 0, 0)) for p in ((x, y0, z0), (x, y1, zm), (x, y0, z1))]
            self.tri(i[0], i[1], i[2], mat)

    def text(self, name):
        out = ["xof 0302txt 0064", "", "Mesh %s {" % name, " %d;" % len(self.verts)]
        out += [" %.4f;%.4f;%.4f;%s" % (p + ("," if k < len(self.verts) - 1 else ";",))
                for k, p in enumerate(self.verts)]
        out.append(" %d;" % len(self.faces))
        out += [" 3;%d,%d,%d;%s" % (f + ("," if k < len(self.faces) - 1 else ";",))
                for k, f in enumerate(self.faces)]
        out += ["", " MeshMaterialList {", "  %d;" % len(self.materials), "  %d;" % len(self.faces)]
        out += ["  %d%s" % (m, "," if k < len(self.face_mat) - 1 else ";")
                for k, m in enumerate(self.face_mat)]
        for diffuse, power, spec, emis, tex in self.materials:
            out += ["  Material {", "   %.3f;%.3f;%.3f;%.3f;;" % diffuse, "   %.3f;" % power,
                    "   %.3f;%.3f;%.3f;;" % spec, "   %.3f;%.3f;%.3f;;" % emis]
            if tex:
                out.append('   TextureFilename { "%s"; }' % tex)
            out.append("  }")
        out += [" }", "", " MeshNormals {", "  %d;" % len(self.normals)]
        out += ["  %.4f;%.4f;%.4f;%s" % (tuple(n) + ("," if k < len(self.normals) - 1 else ";",))
                for k, n in enumerate(self.normals)]
        out.append("  %d;" % len(self.faces))
        out += ["  3;%d,%d,%d;%s" % (f + ("," if k < len(self.faces) - 1 else ";",))
                for k, f in enumerate(self.faces)]
        out += [" }", "", " MeshTextureCoords {", "  %d;" % len(self.uvs)]
        out += ["  %.4f;%.4f;%s" % (tuple(t) + ("," if k < len(self.uvs) - 1 else ";",))
                for k, t in enumerate(self.uvs)]
        out += [" }", "}", ""]
        return "\n".join(out)


def write_bmp(path, width, height, pixel):
    """24-bit BMP; pixel(x, y) gives (r, g, b) with y = 0 the top row."""
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def crate_pixel(x, y):
    """Wooden planks with a frame and a diagonal brace."""
    edge = x < 6 or y < 6 or x >= 58 or y >= 58
    brace = abs(x - y) < 5
    grain = ((x * 7 + (y // 13) * 29) % 17) / 17.0
    if edge or brace:
        base = (150, 95, 40)
    else:
        base = (205, 150, 80)
    seam = (not edge and not brace and y % 13 == 0)
    shade = 0.75 if seam else 0.9 + 0.1 * grain
    return tuple(int(c * shade) for c in base)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples")
    xdir = os.path.join(root, "data", "xfile")
    os.makedirs(xdir, exist_ok=True)

    # Slot 0: the check-point mark, a gold gem floating over its cell.
    m = Mesh()
    gold = m.material((1.0, 0.82, 0.1, 1.0), emissive=(0.45, 0.35, 0.0))
    m.octahedron((0.0, 16.0, 0.0), 5.0, 8.0, gold)
    open(os.path.join(xdir, "check.x"), "w").write(m.text("check"))

    # A textured crate filling its cell. The texture name is written the Windows way, and
    # in another case than the file, as maps made on Windows have them.
    m = Mesh()
    wood = m.material((1.0, 1.0, 1.0, 1.0), emissive=(0.3, 0.3, 0.3), texture="data\\xfile\\Crate.bmp")
    m.box((-10.0, -10.0, -10.0), (10.0, 10.0, 10.0), wood)
    open(os.path.join(xdir, "crate.x"), "w").write(m.text("crate"))
    write_bmp(os.path.join(xdir, "crate.bmp"), 64, 64, crate_pixel)

    # A fir tree: trunk, two tiers of needles and a star, three materials.
    m = Mesh()
    bark = m.material((0.45, 0.27, 0.12, 1.0))
    needles = m.material((0.15, 0.6, 0.2, 1.0))
    star = m.material((1.0, 0.9, 0.2, 1.0), emissive=(0.6, 0.5, 0.1))
    m.box((-1.5, -10.0, -1.5), (1.5, 0.0, 1.5), bark)
    m.cone(-3.0, 14.0, 8.0, needles)
    m.cone(6.0, 24.0, 6.0, needles)
    m.octahedron((0.0, 26.0, 0.0), 2.0, 2.5, star)
    open(os.path.join(xdir, "tree.x"), "w").write(m.text("tree"))

    # A cottage: walls, gable roof, door and two windows, four materials.
    m = Mesh()
    wall = m.material((0.93, 0.88, 0.75, 1.0))
    roof = m.material((0.75, 0.18, 0.12, 1.0))
    door = m.material((0.35, 0.2, 0.1, 1.0))
    glass = m.material((0.45, 0.7, 0.95, 1.0), emissive=(0.2, 0.3, 0.45))
    m.box((-9.0, -10.0, -7.0), (9.0, 4.0, 7.0), wall)
    m.prism_roof(-10.0, 10.0, 4.0, 13.0, -8.5, 8.5, roof)
    m.box((-2.0, -10.0, -7.4), (2.0, -2.0, -7.0), door)
    m.box((-7.0, -5.0, -7.3), (-4.0, -1.5, -7.0), glass)
    m.box((4.0, -5.0, -7.3), (7.0, -1.5, -7.0), glass)
    open(os.path.join(xdir, "house.x"), "w").write(m.text("house"))

    # The editor's fixed mesh Target: a small dart. It is loaded at start and never drawn.
    m = Mesh()
    body = m.material((0.8, 0.8, 0.85, 1.0))
    m.cone(-4.0, 8.0, 3.0, body, segments=8)
    open(os.path.join(root, "usoda.x"), "w").write(m.text("usoda"))


if __name__ == "__main__":
    main()
