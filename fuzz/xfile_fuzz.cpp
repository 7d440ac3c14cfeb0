// Arbitrary bytes as an X file: the reader must neither overrun a buffer nor exceed its
// budget, and a mesh it accepts must hold together: three indices a triangle, each below the
// vertex count, one subset per material, the subsets one after another covering every index.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/xfile/xfile_reader.h"

namespace {

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "xfile_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // A smaller budget than the editor's keeps each run short; the checks are the same.
    xfile::Budget budget;
    budget.max_vertices = 1u << 16;
    budget.max_bytes = 16u << 20;
    xfile::Mesh mesh;
    const xfile::Result r = xfile::Read(data, size, &mesh, budget);
    if (r != xfile::Result::Ok) {
        Check(mesh.vertices.empty() && mesh.indices.empty() && mesh.materials.empty(),
              "a refused file left a mesh");
        return 0;
    }
    Check(!mesh.indices.empty() && mesh.indices.size() % 3 == 0, "indices are not whole triangles");
    // Every corner is a vertex; triangles of a polygon take at most three per corner.
    Check(mesh.vertices.size() <= 3 * budget.max_vertices, "more vertices than the budget allows");
    for (std::uint32_t i : mesh.indices) Check(i < mesh.vertices.size(), "an index past the vertices");
    Check(!mesh.materials.empty() && mesh.subsets.size() == mesh.materials.size(),
          "not one subset per material");
    std::uint64_t at = 0;
    for (const xfile::Subset &s : mesh.subsets) {
        Check(s.first_index == at && s.index_count % 3 == 0, "subsets do not follow each other");
        at += s.index_count;
    }
    Check(at == mesh.indices.size(), "subsets do not cover the indices");
    return 0;
}
