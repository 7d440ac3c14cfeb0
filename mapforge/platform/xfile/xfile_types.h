// The plain types the X-file reader's parts share: a colour, the budget a read stays within
// and what a read comes to.
#pragma once

#include <cstdint>

namespace xfile {

struct Colour {
    float r, g, b, a;
};

// What one read may take. Vertices are counted as drawn: one per face corner.
struct Budget {
    std::uint64_t max_vertices = 1u << 20;       // 1,048,576
    std::uint64_t max_bytes = 256ull << 20;      // the file (inflated) and what it declares
};

enum class Result {
    Ok,
    NotAnXFile,    // no "xof " header, or a form or float size that does not exist
    Malformed,     // cut short, a bad token or number, an index beyond its array, ...
    OverBudget,    // declares more than the budget allows
    NoGeometry,    // read, but holds no triangle
};

constexpr int MaxFrameDepth = 1024;

} // namespace xfile
