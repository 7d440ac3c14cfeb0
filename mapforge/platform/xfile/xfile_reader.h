// The editor's own reader of DirectX X files: text and binary tokens, 32- and 64-bit floats,
// and both MSZIP-compressed forms ("tzip", "bzip"). It keeps what the editor draws: the
// frames' transforms applied down the hierarchy, the meshes with their normals, first set of
// texture coordinates, vertex colours, materials and texture file names; templates and every
// other data object are skipped.
//
// The result is the mesh the editor has always drawn: coordinates left-handed as the file
// holds them, every face corner a vertex of its own, polygons cut into triangles, lines and
// points left out, one subset per material (materials in the order the file declares them).
//
// Nothing in a file is trusted before it is checked: every count is held against the bytes
// left before anything is allocated for it, every index against its array, frames nest at
// most MaxFrameDepth deep, and the whole read stays within a Budget, compressed files
// included (what they inflate to counts as file).
#pragma once

#include "platform/xfile/xfile_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xfile {

struct Vertex {
    float x, y, z;     // position
    float nx, ny, nz;  // normal (zero where the mesh has none)
    float u, v;        // texture coordinate (zero where the mesh has none)
    Colour colour;     // first vertex colour set ({0,0,0,0} where the mesh has none)
};

struct Material {
    Colour diffuse, ambient, specular, emissive;
    float power;
    bool has_texture;
    std::string texture;  // the file name as the file stores it
};

// One run of triangles in the index array, drawn with the material of the same number.
struct Subset {
    std::uint32_t first_index;
    std::uint32_t index_count;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle, subset by subset
    std::vector<Subset> subsets;         // one per material
    std::vector<Material> materials;
    bool has_normals = false;
    bool has_colours = false;
};


// Reads the X file in data (a whole file, header included). On anything but Ok, mesh is
// left empty.
Result Read(const unsigned char *data, std::size_t size, Mesh *mesh, const Budget &budget = {});

// True when data starts like a compressed X file.
bool IsCompressed(const unsigned char *data, std::size_t size);

// Inflates a compressed X file into the plain form it stands for (the same header with
// "txt " or "bin "). Malformed when a block is cut short, lacks its signature, is corrupt,
// or inflates to more than it declares or to more than 32 KB; OverBudget when the whole
// would exceed max_bytes (found before the block that would cross it is inflated).
Result Inflate(const unsigned char *data, std::size_t size, std::uint64_t max_bytes,
               std::vector<unsigned char> *out);

const char *ResultName(Result r);

} // namespace xfile
