// What the parse of an X file keeps, before it is built into one mesh (xfile_reader.cpp).
#pragma once

#include "platform/xfile/xfile_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xfile {

struct V2 {
    float x, y;
};
struct V3 {
    float x, y, z;
};

// Row-major, column vectors: m[r * 4 + c]. A file's matrix (row vectors) is its transpose.
struct Mat4 {
    float m[16];
    static Mat4 Identity() {
        Mat4 i{};
        i.m[0] = i.m[5] = i.m[10] = i.m[15] = 1;
        return i;
    }
    Mat4 operator*(const Mat4 &r) const {
        Mat4 o{};
        for (int row = 0; row < 4; row++)
            for (int c = 0; c < 4; c++)
                o.m[row * 4 + c] = r.m[c] * m[row * 4] + r.m[4 + c] * m[row * 4 + 1] +
                                   r.m[8 + c] * m[row * 4 + 2] + r.m[12 + c] * m[row * 4 + 3];
        return o;
    }
};

// A run of a flat index array.
struct Face {
    std::uint32_t first;
    std::uint32_t count;
};

struct Texture {
    std::string name;
    bool normal_map;
};

struct SrcMaterial {
    std::string name;
    bool is_reference = false;  // "{ name }" in a material list: a material declared before
    Colour diffuse{};
    float power = 0;
    float specular[3]{};
    float emissive[3]{};
    std::vector<Texture> textures;
    std::size_t scene_index = 0;  // set by the build
};

constexpr unsigned MaxSets = 8;  // texture coordinate and vertex colour sets

struct SrcMesh {
    std::vector<V3> positions;
    std::vector<std::uint32_t> indices;  // faces' position indices, each below positions.size()
    std::vector<Face> faces;
    std::vector<V3> normals;
    std::vector<std::uint32_t> normal_indices;  // each below normals.size()
    std::vector<Face> normal_faces;             // as many as faces, or none
    std::vector<V2> uv[MaxSets];                // each empty or as many as positions
    unsigned uv_sets = 0;
    std::vector<Colour> colours[MaxSets];       // each empty or as many as positions
    unsigned colour_sets = 0;
    std::vector<std::uint32_t> face_materials;  // empty, or one per face
    std::vector<SrcMaterial> materials;         // not empty when face_materials is not
};

struct Node {
    std::string name;
    Mat4 matrix = Mat4::Identity();
    std::vector<std::unique_ptr<SrcMesh>> meshes;
    std::vector<std::unique_ptr<Node>> children;
};

struct Scene {
    std::unique_ptr<Node> root;  // several frames at the top hang on an unnamed root
    std::vector<std::unique_ptr<SrcMesh>> global_meshes;  // meshes outside every frame
    std::vector<SrcMaterial> global_materials;
};

// Parses a plain (uncompressed) X file.
Result Parse(const unsigned char *data, std::size_t size, const Budget &budget, Scene *scene);

} // namespace xfile
