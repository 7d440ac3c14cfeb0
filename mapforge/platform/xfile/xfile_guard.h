// A look at an X file before the importer sees it. The importer believes the element counts a
// file declares and allocates for them up front, so a corrupt or hostile count of a few
// billion makes it allocate and zero-fill tens of gigabytes: the editor would stall for
// minutes or be killed. Every element of a readable file takes bytes of it (two characters a
// number in the text form, four or eight bytes in the binary form), so a count whose elements
// cannot fit in the rest of the file declares something impossible.
//
// The look walks the file as the importer does, so that it finds the counts where the
// importer reads them: the number of vertices, faces and each face's indices, normals and
// their faces, texture coordinates, vertex colours, face materials and materials, skin
// weights, animation keys, and the element counts of DeclData, FVFData,
// VertexDuplicationIndices and MeshFaceWraps. Nothing else is held against the file's size:
// coordinates, indices and DeclData's float bits may be any number.
#pragma once

#include <cstddef>

// False when the X file in data (text or binary; a compressed one is inflated first, see
// xfile_mszip.h, and refused when that fails) declares a count its remaining bytes cannot
// hold, holds a reference the importer would follow past its arrays or a binary token whose
// data runs past its end, or nests frames deeper than the importer can follow. Anything the
// importer itself rejects before such a point, and anything that is not an X file, passes:
// the importer refuses it on its own.
bool XFileCountsFit(const unsigned char *data, std::size_t size);
