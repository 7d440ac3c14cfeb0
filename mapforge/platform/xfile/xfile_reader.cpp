// Reading an X file in two steps: the parse (xfile_parse.cpp) turns the tokens into frames,
// meshes and materials, checking every count and index as it goes; the build here turns
// them into the one indexed mesh the editor draws.
//
// The build reproduces, number for number, the mesh the editor got from the importer it
// used before (Assimp, with ConvertToLeftHanded, Triangulate, PreTransformVertices and
// SortByPType), so that every picture stays as it was: where a step's arithmetic decides a
// value (a transform, a normal's length, a quad's concave corner, a texture coordinate), it
// is done in the same order in single precision. That importer turned the file right-handed
// and back again before any of those steps, so they all work in the file's own space.
#include "platform/xfile/xfile_reader.h"

#include "platform/xfile/xfile_scene.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace xfile {
namespace {

constexpr float Pi = 3.1415926538f;

V3 Sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalized(V3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l == 0) return v;
    const float inv = 1.0f / l;
    return {v.x * inv, v.y * inv, v.z * inv};
}

bool IsIdentity(const Mat4 &m) {
    // The importer took a matrix within 0.01 of the identity in every entry for the
    // identity, and left such a frame's vertices as they were.
    const float e = 10e-3f;
    const float *a = m.m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            const float want = r == c ? 1.0f : 0.0f;
            if (!(a[r * 4 + c] <= want + e && a[r * 4 + c] >= want - e)) return false;
        }
    return true;
}

V3 Transform(const Mat4 &m, const V3 &v) {
    const float *a = m.m;
    return {a[0] * v.x + a[1] * v.y + a[2] * v.z + a[3],
            a[4] * v.x + a[5] * v.y + a[6] * v.z + a[7],
            a[8] * v.x + a[9] * v.y + a[10] * v.z + a[11]};
}

// The 3 x 3 part of the inverse's transpose, for normals.
void NormalMatrix(const Mat4 &mat, float out[9]) {
    const float a1 = mat.m[0], a2 = mat.m[1], a3 = mat.m[2], a4 = mat.m[3];
    const float b1 = mat.m[4], b2 = mat.m[5], b3 = mat.m[6], b4 = mat.m[7];
    const float c1 = mat.m[8], c2 = mat.m[9], c3 = mat.m[10], c4 = mat.m[11];
    const float d1 = mat.m[12], d2 = mat.m[13], d3 = mat.m[14], d4 = mat.m[15];
    const float det = a1 * b2 * c3 * d4 - a1 * b2 * c4 * d3 + a1 * b3 * c4 * d2 - a1 * b3 * c2 * d4 +
                      a1 * b4 * c2 * d3 - a1 * b4 * c3 * d2 - a2 * b3 * c4 * d1 + a2 * b3 * c1 * d4 -
                      a2 * b4 * c1 * d3 + a2 * b4 * c3 * d1 - a2 * b1 * c3 * d4 + a2 * b1 * c4 * d3 +
                      a3 * b4 * c1 * d2 - a3 * b4 * c2 * d1 + a3 * b1 * c2 * d4 - a3 * b1 * c4 * d2 +
                      a3 * b2 * c4 * d1 - a3 * b2 * c1 * d4 - a4 * b1 * c2 * d3 + a4 * b1 * c3 * d2 -
                      a4 * b2 * c3 * d1 + a4 * b2 * c1 * d3 - a4 * b3 * c1 * d2 + a4 * b3 * c2 * d1;
    if (det == 0.0f) {
        for (int k = 0; k < 9; k++) out[k] = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    const float inv = 1.0f / det;
    // Inverse entries (row, column); the transpose swaps them.
    const float i11 = inv * (b2 * (c3 * d4 - c4 * d3) + b3 * (c4 * d2 - c2 * d4) + b4 * (c2 * d3 - c3 * d2));
    const float i12 = -inv * (a2 * (c3 * d4 - c4 * d3) + a3 * (c4 * d2 - c2 * d4) + a4 * (c2 * d3 - c3 * d2));
    const float i13 = inv * (a2 * (b3 * d4 - b4 * d3) + a3 * (b4 * d2 - b2 * d4) + a4 * (b2 * d3 - b3 * d2));
    const float i21 = -inv * (b1 * (c3 * d4 - c4 * d3) + b3 * (c4 * d1 - c1 * d4) + b4 * (c1 * d3 - c3 * d1));
    const float i22 = inv * (a1 * (c3 * d4 - c4 * d3) + a3 * (c4 * d1 - c1 * d4) + a4 * (c1 * d3 - c3 * d1));
    const float i23 = -inv * (a1 * (b3 * d4 - b4 * d3) + a3 * (b4 * d1 - b1 * d4) + a4 * (b1 * d3 - b3 * d1));
    const float i31 = inv * (b1 * (c2 * d4 - c4 * d2) + b2 * (c4 * d1 - c1 * d4) + b4 * (c1 * d2 - c2 * d1));
    const float i32 = -inv * (a1 * (c2 * d4 - c4 * d2) + a2 * (c4 * d1 - c1 * d4) + a4 * (c1 * d2 - c2 * d1));
    const float i33 = inv * (a1 * (b2 * d4 - b4 * d2) + a2 * (b4 * d1 - b1 * d4) + a4 * (b1 * d2 - b2 * d1));
    const float t[9] = {i11, i21, i31, i12, i22, i32, i13, i23, i33};
    std::memcpy(out, t, sizeof t);
}

V3 Times3(const float m[9], const V3 &v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// One face corner: every corner is a vertex of its own.
struct Corner {
    V3 pos;
    V3 normal;
    V2 uv;
    Colour colour;
};

// The faces of one source mesh that use one material, as the importer split them.
struct Piece {
    unsigned material;
    unsigned format;  // which streams it has: normals 0x2, texture sets 0x100 << k, colours 0x1000000 << k
    std::vector<Corner> corners;
    std::vector<std::uint32_t> faces;  // corner count of each face, corners in face order
};

struct BuildNode {
    Mat4 absolute;
    std::vector<std::unique_ptr<Piece>> pieces;
    std::vector<std::unique_ptr<BuildNode>> children;
};

// The merged mesh of one material and one format, before triangulation: faces one after
// another, each its corners in order.
struct Merged {
    unsigned material;
    bool has_normals, has_uv, has_colours;
    std::vector<Corner> corners;
    std::vector<std::uint32_t> face_sizes;
};

// A frame with its absolute transform looked at once.
struct Placed {
    const BuildNode *node;
    bool identity;
    float normal_matrix[9];
};

// Ear cutting takes up to the cube of a polygon's corners in steps; once a file has taken
// this many, the polygon at hand and the rest are fanned from their first corner instead,
// so that no file can keep the editor busy for long (no modelling tool's file comes near).
constexpr std::uint64_t MaxEarCutSteps = 1ull << 26;

std::string CName(const std::string &s) {
    // A material's name and texture were fixed-size C strings there: at most 1023 bytes,
    // up to the first NUL.
    std::string t = s.substr(0, std::min<std::size_t>(s.size(), 1023));
    const std::size_t nul = t.find('\0');
    return nul == std::string::npos ? t : t.substr(0, nul);
}

struct SceneMaterial {
    std::string name;
    const SrcMaterial *src;  // null for the default material
};

class Builder {
  public:
    explicit Builder(Scene *scene) : scene_(scene) {}

    Result Build(Mesh *out) {
        ConvertMaterials(&scene_->global_materials);
        std::unique_ptr<BuildNode> root;
        if (scene_->root) root = CreateNodes(*scene_->root, nullptr);
        if (!scene_->global_meshes.empty()) {
            // Meshes outside every frame hang on the root frame (with its transform) and
            // take its place: a root frame's own meshes are left out then.
            if (!root) {
                root = std::make_unique<BuildNode>();
                root->absolute = Mat4::Identity();
            }
            root->pieces.clear();
            for (auto &m : scene_->global_meshes) CreatePieces(m.get(), root.get());
        }
        if (!root) return Result::NoGeometry;
        if (materials_.empty()) materials_.push_back({"", nullptr});

        // The pieces in the order the importer merged them: by material, then by format
        // (ascending), then frame by frame, each frame's own pieces before its children's.
        std::vector<Placed> frames;
        std::vector<std::pair<std::size_t, Piece *>> order;
        Walk(*root, &frames, &order);
        std::map<std::pair<unsigned, unsigned>, std::vector<std::size_t>> groups;
        // A piece whose material number is past the materials (a reference far down its
        // mesh's list) was never drawn.
        for (std::size_t i = 0; i < order.size(); i++)
            if (order[i].second->material < materials_.size())
                groups[{order[i].second->material, order[i].second->format}].push_back(i);
        std::vector<Merged> merged;
        for (const auto &[key, members] : groups) {
            const unsigned format = key.second;
            Merged m{key.first, (format & 0x2) != 0, (format & 0x100) != 0, (format & 0x1000000) != 0, {}, {}};
            for (std::size_t i : members) Collect(frames[order[i].first], *order[i].second, &m);
            if (!m.face_sizes.empty() && !m.corners.empty()) merged.push_back(std::move(m));
        }

        Mesh mesh;
        mesh.subsets.resize(materials_.size());
        for (std::size_t k = 0; k < materials_.size(); k++) mesh.materials.push_back(MakeMaterial(materials_[k]));
        std::vector<std::vector<std::uint32_t>> subset_indices(materials_.size());
        std::size_t vertices = 0;
        for (const Merged &m : merged) vertices += m.corners.size();
        mesh.vertices.reserve(vertices);
        for (Merged &m : merged) {
            Emit(&m, &mesh, &subset_indices[m.material]);
            std::vector<Corner>().swap(m.corners);
        }
        for (std::size_t k = 0; k < materials_.size(); k++) {
            mesh.subsets[k].first_index = static_cast<std::uint32_t>(mesh.indices.size());
            mesh.subsets[k].index_count = static_cast<std::uint32_t>(subset_indices[k].size());
            mesh.indices.insert(mesh.indices.end(), subset_indices[k].begin(), subset_indices[k].end());
        }
        if (mesh.indices.empty()) return Result::NoGeometry;
        *out = std::move(mesh);
        return Result::Ok;
    }

  private:
    void ConvertMaterials(std::vector<SrcMaterial> *mats) {
        for (SrcMaterial &m : *mats) {
            if (m.is_reference) {
                // A reference ("{ name }") to a material declared before draws with the
                // material at the reference's own place in its mesh's list, and with the first
                // material when no material has the name: the former importer's reading,
                // kept so that files that relied on it draw as they did.
                m.scene_index = 0;
                if (names_.count(m.name.substr(0, m.name.find('\0'))))
                    m.scene_index = static_cast<std::size_t>(&m - mats->data());
                continue;
            }
            m.scene_index = materials_.size();
            materials_.push_back({CName(m.name), &m});
            names_.insert(materials_.back().name);
        }
    }

    std::unique_ptr<BuildNode> CreateNodes(const Node &node, const BuildNode *parent) {
        auto out = std::make_unique<BuildNode>();
        out->absolute = parent ? parent->absolute * node.matrix : node.matrix;
        for (auto &m : node.meshes) CreatePieces(m.get(), out.get());
        for (auto &c : node.children) out->children.push_back(CreateNodes(*c, out.get()));
        return out;
    }

    void CreatePieces(SrcMesh *src, BuildNode *node) {
        ConvertMaterials(&src->materials);
        const unsigned count = std::max<unsigned>(static_cast<unsigned>(src->materials.size()), 1u);
        unsigned format = src->normals.empty() ? 0 : 0x2;
        for (unsigned k = 0; k < src->uv_sets; k++)
            if (!src->uv[k].empty()) format |= 0x100u << k; else break;
        for (unsigned k = 0; k < src->colour_sets; k++)
            if (!src->colours[k].empty()) format |= 0x1000000u << k; else break;
        // The faces of each material, in the file's order; faces without corners add nothing
        // and a material number past the mesh's materials leaves its face out.
        std::vector<std::vector<std::uint32_t>> faces_of(src->face_materials.empty() ? 1 : count);
        for (std::size_t f = 0; f < src->faces.size(); f++) {
            if (src->faces[f].count == 0) continue;
            const std::uint32_t b = src->face_materials.empty() ? 0 : src->face_materials[f];
            if (b < faces_of.size()) faces_of[b].push_back(static_cast<std::uint32_t>(f));
        }
        for (unsigned b = 0; b < faces_of.size(); b++) {
            auto piece = std::make_unique<Piece>();
            piece->material = src->face_materials.empty() ? 0u : static_cast<unsigned>(src->materials[b].scene_index);
            piece->format = format;
            for (std::uint32_t f : faces_of[b]) {
                const Face &face = src->faces[f];
                piece->faces.push_back(face.count);
                for (std::uint32_t d = 0; d < face.count; d++) {
                    const std::uint32_t i = src->indices[face.first + d];
                    Corner c{};
                    c.pos = src->positions[i];
                    if (!src->normals.empty() && f < src->normal_faces.size() &&
                        src->normal_faces[f].count > d)
                        c.normal = src->normals[src->normal_indices[src->normal_faces[f].first + d]];
                    // v flipped into the importer's convention and back, in float.
                    if (!src->uv[0].empty()) c.uv = {src->uv[0][i].x, 1.0f - (1.0f - src->uv[0][i].y)};
                    if (!src->colours[0].empty()) c.colour = src->colours[0][i];
                    piece->corners.push_back(c);
                }
            }
            if (piece->corners.empty()) continue;
            node->pieces.push_back(std::move(piece));
        }
    }

    static void Walk(const BuildNode &node, std::vector<Placed> *frames,
                     std::vector<std::pair<std::size_t, Piece *>> *order) {
        Placed placed{&node, IsIdentity(node.absolute), {}};
        if (!placed.identity) NormalMatrix(node.absolute, placed.normal_matrix);
        frames->push_back(placed);
        const std::size_t at = frames->size() - 1;
        for (auto &p : node.pieces) order->push_back({at, p.get()});
        for (const auto &c : node.children) Walk(*c, frames, order);
    }

    // Moves the piece's corners into the merged mesh, placed by its frame.
    static void Collect(const Placed &frame, Piece &piece, Merged *out) {
        if (!frame.identity) {
            for (Corner &c : piece.corners) {
                c.pos = Transform(frame.node->absolute, c.pos);
                if (out->has_normals) c.normal = Normalized(Times3(frame.normal_matrix, c.normal));
            }
        }
        if (out->corners.empty())
            out->corners = std::move(piece.corners);
        else
            out->corners.insert(out->corners.end(), piece.corners.begin(), piece.corners.end());
        std::vector<Corner>().swap(piece.corners);
        out->face_sizes.insert(out->face_sizes.end(), piece.faces.begin(), piece.faces.end());
    }

    // Polygons to triangles, lines and points dropped; appends the triangles' vertices to
    // mesh and their indices to the material's list.
    void Emit(Merged *m, Mesh *mesh, std::vector<std::uint32_t> *indices) {
        bool polygons = false, small = false, triangles = false;
        for (std::uint32_t n : m->face_sizes) {
            if (n >= 4) polygons = true;
            else if (n == 3) triangles = true;
            else small = true;
        }
        std::vector<std::array<std::uint32_t, 3>> tris;
        if (polygons) {
            Triangulate(*m, &tris, &ear_cut_steps_);
            triangles = true;
        } else {
            std::uint32_t at = 0;
            for (std::uint32_t n : m->face_sizes) {
                if (n == 3) tris.push_back({at, at + 1, at + 2});
                at += n;
            }
        }
        if (!triangles) return;
        const std::uint32_t base = static_cast<std::uint32_t>(mesh->vertices.size());
        auto vertex = [&](const Corner &c) {
            Vertex v{};
            v.x = c.pos.x;
            v.y = c.pos.y;
            v.z = c.pos.z;
            if (m->has_normals) {
                v.nx = c.normal.x;
                v.ny = c.normal.y;
                v.nz = c.normal.z;
            }
            if (m->has_uv) {
                v.u = c.uv.x;
                v.v = c.uv.y;
            }
            if (m->has_colours) v.colour = c.colour;
            return v;
        };
        if (m->has_normals) mesh->has_normals = true;
        if (m->has_colours) mesh->has_colours = true;
        if (small) {
            // Lines or points beside triangles: the triangles became a mesh of their own,
            // one vertex per triangle corner.
            for (const auto &t : tris) {
                const std::uint32_t at = static_cast<std::uint32_t>(mesh->vertices.size());
                for (int k = 0; k < 3; k++) mesh->vertices.push_back(vertex(m->corners[t[k]]));
                indices->insert(indices->end(), {at, at + 1, at + 2});
            }
            return;
        }
        for (const Corner &c : m->corners) mesh->vertices.push_back(vertex(c));
        for (const auto &t : tris) indices->insert(indices->end(), {base + t[0], base + t[1], base + t[2]});
    }

    // The importer's triangulation: a quad is fanned from its concave corner (or its first),
    // a larger polygon cut ear by ear in the plane it mostly faces.
    static void Triangulate(const Merged &m, std::vector<std::array<std::uint32_t, 3>> *out,
                            std::uint64_t *steps) {
        std::uint32_t last_first = ~0u;
        auto encode = [&](std::array<std::uint32_t, 3> t) {
            // A triangle that starts where the polygon before it did is rotated, so that the
            // two are not taken for one polygon.
            if (t[0] == last_first) {
                std::swap(t[0], t[2]);
                std::swap(t[1], t[2]);
            }
            last_first = t[0];
            out->push_back(t);
        };
        std::vector<std::uint32_t> f;
        std::uint32_t start = 0;
        for (std::uint32_t size : m.face_sizes) {
            f.resize(size);
            for (std::uint32_t k = 0; k < size; k++) f[k] = start + k;
            start += size;
            const std::size_t n = f.size();
            if (n < 3) continue;
            if (n == 3) {
                encode({f[0], f[1], f[2]});
                continue;
            }
            if (n == 4) {
                unsigned start = 0;
                for (unsigned i = 0; i < 4; i++) {
                    const V3 &v = m.corners[f[i]].pos;
                    const V3 left = Normalized(Sub(m.corners[f[(i + 3) % 4]].pos, v));
                    const V3 diag = Normalized(Sub(m.corners[f[(i + 2) % 4]].pos, v));
                    const V3 right = Normalized(Sub(m.corners[f[(i + 1) % 4]].pos, v));
                    const float angle = std::acos(Dot(left, diag)) + std::acos(Dot(right, diag));
                    if (angle > Pi) {
                        start = i;
                        break;
                    }
                }
                std::array<std::uint32_t, 3> a{f[start], f[(start + 1) % 4], f[(start + 2) % 4]};
                std::array<std::uint32_t, 3> b{f[start], f[(start + 2) % 4], f[(start + 3) % 4]};
                if (a[0] == last_first) {
                    std::swap(a[0], a[2]);
                    std::swap(a[1], a[2]);
                    std::swap(b[1], b[2]);
                    std::swap(b[0], b[2]);
                }
                last_first = a[0];
                out->push_back(a);
                out->push_back(b);
                continue;
            }
            if (!EarCut(m, f, encode, steps))
                for (std::size_t k = 1; k + 1 < n; k++) encode({f[0], f[k], f[k + 1]});
        }
    }

    template <typename Encode>
    static bool EarCut(const Merged &m, const std::vector<std::uint32_t> &f, Encode &encode,
                       std::uint64_t *steps) {
        const int max = static_cast<int>(f.size());
        // Newell's normal picks the plane the polygon is projected onto.
        float sxy = 0, syz = 0, szx = 0;
        for (int k = 0; k < max; k++) {
            const V3 &p = m.corners[f[(k + 1) % max]].pos;
            const V3 &lo = m.corners[f[k]].pos;
            const V3 &hi = m.corners[f[(k + 2) % max]].pos;
            sxy += p.x * (hi.y - lo.y);
            syz += p.y * (hi.z - lo.z);
            szx += p.z * (hi.x - lo.x);
        }
        const V3 n{syz, szx, sxy};
        const float ax = n.x > 0 ? n.x : -n.x, ay = n.y > 0 ? n.y : -n.y, az = n.z > 0 ? n.z : -n.z;
        unsigned ac = 0, bc = 1;
        float inv = n.z;
        if (ax > ay) {
            if (ax > az) {
                ac = 1;
                bc = 2;
                inv = n.x;
            }
        } else if (ay > az) {
            ac = 2;
            bc = 0;
            inv = n.y;
        }
        if (inv < 0.f) std::swap(ac, bc);
        std::vector<V2> pts(max);
        std::vector<char> done(max, 0);
        for (int k = 0; k < max; k++) {
            const V3 &p = m.corners[f[k]].pos;
            const float c[3] = {p.x, p.y, p.z};
            pts[k] = {c[ac], c[bc]};
        }
        auto area = [](const V2 &v1, const V2 &v2, const V2 &v3) {
            return 0.5 * (v1.x * (static_cast<double>(v3.y) - v2.y) + v2.x * (static_cast<double>(v1.y) - v3.y) +
                          v3.x * (static_cast<double>(v2.y) - v1.y));
        };
        auto inside = [](const V2 &p0, const V2 &p1, const V2 &p2, const V2 &pp) {
            const V2 v0{p1.x - p0.x, p1.y - p0.y}, v1{p2.x - p0.x, p2.y - p0.y}, v2{pp.x - p0.x, pp.y - p0.y};
            double d00 = v0.x * v0.x + v0.y * v0.y;
            const double d01 = v0.x * v1.x + v0.y * v1.y;
            const double d02 = v0.x * v2.x + v0.y * v2.y;
            double d11 = v1.x * v1.x + v1.y * v1.y;
            const double d12 = v1.x * v2.x + v1.y * v2.y;
            const double denom = d00 * d11 - d01 * d01;
            if (denom == 0.0) return false;
            const double id = 1.0 / denom;
            d11 = (d11 * d02 - d01 * d12) * id;
            d00 = (d00 * d12 - d01 * d02) * id;
            return d11 > 0 && d00 > 0 && d11 + d00 < 1;
        };
        std::vector<std::array<std::uint32_t, 3>> local;
        int num = max, ear = 0, prev = max - 1, next = 0;
        while (num > 3) {
            int found = 0;
            for (ear = next;; prev = ear, ear = next) {
                // Each candidate costs at most a walk over the corners.
                *steps += static_cast<std::uint64_t>(max);
                if (*steps > MaxEarCutSteps) return false;
                for (next = ear + 1; done[(next >= max ? next = 0 : next)]; ++next) {}
                if (next < ear && ++found == 2) break;
                const V2 &p1 = pts[ear], &p0 = pts[prev], &p2 = pts[next];
                if (area(p0, p1, p2) > 0) continue;  // not convex here
                V2 l{p0.x - p1.x, p0.y - p1.y}, r{p2.x - p1.x, p2.y - p1.y};
                const float ll = std::sqrt(l.x * l.x + l.y * l.y), rl = std::sqrt(r.x * r.x + r.y * r.y);
                if (ll != 0) l = {l.x / ll, l.y / ll};
                if (rl != 0) r = {r.x / rl, r.y / rl};
                const float mul = l.x * r.x + l.y * r.y;
                if (std::abs(mul - 1.f) < 1e-6f || std::abs(mul + 1.f) < 1e-6f) continue;
                int t = 0;
                for (; t < max; ++t) {
                    const V2 &v = pts[t];
                    auto same = [](const V2 &a, const V2 &b) { return a.x == b.x && a.y == b.y; };
                    if (!same(v, p1) && !same(v, p2) && !same(v, p0) && inside(p0, p1, p2, v)) break;
                }
                if (t != max) continue;
                break;
            }
            if (found == 2) {
                num = 0;
                break;
            }
            local.push_back({static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(ear),
                             static_cast<std::uint32_t>(next)});
            done[ear] = 1;
            --num;
        }
        if (num > 0) {
            int t = 0;
            for (; done[t]; ++t) {}
            const int a = t;
            for (++t; done[t]; ++t) {}
            const int b = t;
            for (++t; done[t]; ++t) {}
            local.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(t)});
        }
        for (const auto &t : local) encode({f[t[0]], f[t[1]], f[t[2]]});
        return true;
    }

    Material MakeMaterial(const SceneMaterial &sm) const {
        Material out{};
        if (!sm.src) {
            // The importer's default for a file without materials: mid grey.
            out.diffuse = {0.5f, 0.5f, 0.5f, 1};
            out.ambient = {0, 0, 0, 1};
            out.specular = {0, 0, 0, 1};
            out.emissive = {0, 0, 0, 1};
            out.power = 1;
            return out;
        }
        const SrcMaterial &m = *sm.src;
        out.diffuse = m.diffuse;
        out.ambient = {0, 0, 0, 1};
        out.specular = {m.specular[0], m.specular[1], m.specular[2], 1};
        out.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1};
        out.power = m.power;
        const std::string *chosen = nullptr;
        if (m.textures.size() == 1) {
            if (!m.textures[0].name.empty() && !m.textures[0].normal_map) chosen = &m.textures[0].name;
        } else {
            // Several textures: the first whose name says nothing of another use is the
            // diffuse one.
            for (const Texture &t : m.textures) {
                if (t.name.empty()) continue;
                std::string sz = t.name;
                std::size_t s = sz.find_last_of("\\/");
                if (s == std::string::npos) s = 0;
                const std::size_t ext = sz.find_last_of('.');
                if (ext != std::string::npos) sz[ext] = '\0';
                for (char &c : sz)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                auto has = [&](const char *w) { return sz.find(w, s) != std::string::npos; };
                if (has("bump") || has("height")) continue;
                if (t.normal_map || has("normal") || has("nm")) continue;
                if (has("spec") || has("glanz")) continue;
                if (has("ambi") || has("env")) continue;
                if (has("emissive") || has("self")) continue;
                chosen = &t.name;
                break;
            }
        }
        if (chosen) {
            const std::size_t len = std::min<std::size_t>(chosen->size(), 1023);
            if (len > 0) {
                out.has_texture = true;
                out.texture = CName(*chosen);
            }
        }
        return out;
    }

    Scene *scene_;
    std::vector<SceneMaterial> materials_;
    std::set<std::string> names_;  // of the materials so far, for references
    std::uint64_t ear_cut_steps_ = 0;
};

} // namespace

Result Read(const unsigned char *data, std::size_t size, Mesh *mesh, const Budget &budget) {
    *mesh = Mesh{};
    if (size > budget.max_bytes) return Result::OverBudget;
    // A UTF-8 byte order mark before the header is no part of the file.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    std::vector<unsigned char> inflated;
    if (IsCompressed(data, size)) {
        const Result inflate = Inflate(data, size, budget.max_bytes, &inflated);
        if (inflate != Result::Ok) return inflate;
        data = inflated.data();
        size = inflated.size();
    }
    Scene scene;
    const Result parsed = Parse(data, size, budget, &scene);
    if (parsed != Result::Ok) return parsed;
    // The inflated text is no longer needed; what the build makes is bounded by the counts
    // the parse accepted.
    std::vector<unsigned char>().swap(inflated);
    try {
        return Builder(&scene).Build(mesh);
    } catch (const std::bad_alloc &) {
        *mesh = Mesh{};
        return Result::OverBudget;
    }
}

const char *ResultName(Result r) {
    switch (r) {
    case Result::Ok: return "ok";
    case Result::NotAnXFile: return "not an X file";
    case Result::Malformed: return "malformed";
    case Result::OverBudget: return "over budget";
    case Result::NoGeometry: return "no geometry";
    }
    return "?";
}

} // namespace xfile
