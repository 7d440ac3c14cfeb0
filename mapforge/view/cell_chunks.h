// The map's cells by region of the grid (chunks of ChunkSide steps on each axis), for the
// drawing and the pick. A change of the map touches few regions: the drawing rebuilds the
// batches of those alone, and the pick looks only into the regions its ray passes through.
//
// The index is made again from the list by one walk after an announced change that did not
// tell which records it touched (and after a change of the cell width, the list itself or a
// slot's mesh), since a map file may bring its cells in any order and the history moves them
// by place: the list stays the one truth. A change that told its touches (edit/map_touches.h)
// is followed region by region instead, as long as it lies before the first cell drawn on
// its own and makes no cell blend.
// What a region holds is hashed, so that the drawing knows which regions changed.
#pragma once

#include "map/map_list.h"
#include "platform/gl/gl_device.h"
#include "platform/math/d3dx_math.h"

#include <cstdint>
#include <vector>

constexpr int ChunkSide = 8;

// A cell as the walk met it: its record and a label of its place in the list (rising along
// the list; the walk leaves room between labels, so that a cell linked in later between two
// others gets a label between theirs without a walk).
struct ChunkCell {
    Data *Cell;
    std::uint64_t Order;
};

struct CellChunk {
    int Key[3];                   // grid coordinate / ChunkSide, rounded down
    int Min[3], Max[3];           // the grid bounds of its cells
    std::vector<ChunkCell> Cells; // in the list's order
    // What its batches are made of (the places, meshes and marks of its cells before the
    // first blending cell, the cell width and the slots' meshes), hashed: the drawing
    // rebuilds the batches when it differs from what they were made of.
    std::uint64_t Content;
    std::uint64_t Seen;           // the walk that last found cells here
    // The drawing's: one batch per slot, the content they hold, the world box of what they
    // draw.
    GLBatch *Batch[4];
    bool Filled[4];
    std::uint64_t Built;
    bool HasBuilt;
    D3DXVECTOR3 Lo, Hi;
    std::uint64_t LastSeen;  // the frame that last drew it
};

// A cell drawn on its own, in the list's order: one at or after the first cell whose meshes
// blend. What blends shows what was drawn before it and hides (through the depth it writes)
// what is drawn after it behind it, so from there on only the walk's own order gives the
// walk's picture. Before that cell nothing blends and the batches' order cannot be told
// from the walk's.
struct OrderedCell {
    D3DXVECTOR3 Place;
    int Slot;   // 1..3 with a mesh, or 0: no object
    bool Mark;  // the check-point mesh after the object
};

// The map changed (a listener of MapChanged): the next use walks the list again.
void CellChunksStale();
// Brings the index up to date with the list when it may be behind it.
void CellChunksSync();
// Counts the walks: a new value, a new index (and maybe other cells).
std::uint64_t CellChunksRevision();
// Every region that holds a cell, after CellChunksSync.
const std::vector<CellChunk *> &CellChunkList();
// The cells from the first blending one on, in the list's order.
const std::vector<OrderedCell> &CellChunksOrdered();
// The label of the first cell drawn on its own (UINT64_MAX when none is).
std::uint64_t CellChunksOrderStart();
// The region with this key, or null.
CellChunk *CellChunkAt(int kx, int ky, int kz);
// The first cell in the list with these coordinates, or null; after CellChunksSync.
Data *CellChunksFind(int x, int y, int z);
// The slot a cell shows (1..3 with a loaded mesh, else 0) and whether it shows the mark.
int CellSlot(const Data *d);
bool CellMark(const Data *d);
// Regions that went empty since last asked, with their batches: the caller frees them
// (with the device's context current) and deletes them.
std::vector<CellChunk *> CellChunksTakeGone();
// Forgets every region; their batches are freed first by the caller (ReleaseCells).
void CellChunksClear();
