// The ray through a pixel and the cell boxes it meets; no window.
#include "edit/map_changed.h"
#include "support/map_fixture.h"
#include "view/build_plane.h"
#include "view/camera.h"
#include "view/cell_chunks.h"
#include "view/framing.h"
#include "view/gestures.h"
#include "view/pick.h"

#include <cmath>

namespace {

// Where the frame's view and projection put a world point, in pixels of a 640 x 480 back
// buffer (continuous: pixel i spans i to i + 1).
void Project(const D3DXVECTOR3 &eye, float rotx, float roty, const D3DXVECTOR3 &p, float *px,
             float *py) {
    D3DXMATRIX mx, my, m, view, proj, vp;
    D3DXMatrixRotationX(&mx, rotx * 0.0174532924f);
    D3DXMatrixRotationY(&my, roty * 0.0174532924f);
    D3DXMatrixMultiply(&m, &mx, &my);
    D3DXVECTOR3 look = {0, 0, 100}, at, up = {0, 1, 0}, clip;
    D3DXVec3TransformCoord(&look, &look, &m);
    at = {eye.x + look.x, eye.y + look.y, eye.z + look.z};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 1.0471975803375244f, 1.3333333730697632f, 1, 1000);
    D3DXMatrixMultiply(&vp, &view, &proj);
    D3DXVec3TransformCoord(&clip, &p, &vp);
    *px = (clip.x + 1) / 2 * 640;
    *py = (1 - clip.y) / 2 * 480;
}

// The pick keeps an index of the map's regions, made on its first use: each test's map goes,
// and its index with it.
struct PickTest : MapTest {
    void TearDown() override {
        CellChunksClear();
        MapTest::TearDown();
    }
};

} // namespace

TEST_F(PickTest, TheRayThroughAPointsPixelPassesThroughThePoint) {
    struct Case {
        D3DXVECTOR3 eye;
        float rotx, roty;
        D3DXVECTOR3 point;
    } cases[] = {
        {{0, 0, -200}, 0, 0, {0, 0, 0}},       {{0, 0, -200}, 0, 0, {40, -25, 90}},
        {{30, 60, -10}, 35, 0, {10, 0, 80}},    {{0, 0, 0}, -20, 90, {200, 50, 30}},
        {{-70, 5, 300}, 80, -135, {-120, -140, 180}},
    };
    for (const Case &c : cases) {
        float px, py;
        Project(c.eye, c.rotx, c.roty, c.point, &px, &py);
        D3DXVECTOR3 dir;
        PickRay(c.rotx, c.roty, px, py, 640, 480, &dir);
        const D3DXVECTOR3 v = {c.point.x - c.eye.x, c.point.y - c.eye.y, c.point.z - c.eye.z};
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float along = (v.x * dir.x + v.y * dir.y + v.z * dir.z) / len;
        EXPECT_NEAR(along, 1.0f, 1e-5f) << px << "," << py;
    }
}

TEST_F(PickTest, TheNearestBoxTheRayEntersAndTheNeighbourAcrossItsFace) {
    struct Case {
        const char *what;
        std::vector<Cell> cells;
        D3DXVECTOR3 eye, dir;
        int line_w;
        int cell;          // index into cells of the cell picked, or -1
        int face[3];       // grid step across the face entered
        bool has_target;
        int target[3];
    } cases[] = {
        {"the nearer of two in line, by its front face", {{0, 0, 5, 1}, {0, 0, 3, 2}},
         {0, 0, -200}, {0, 0, 1}, 20, 1, {0, 0, -1}, true, {0, 0, 2}},
        {"the top face of a cell seen from above", {{2, 0, 0, 1}},
         {40, 100, -5}, {0, -1, 0}, 20, 0, {0, 1, 0}, true, {2, 1, 0}},
        {"from the far side", {{0, 0, 0, 1}}, {0, 0, 50}, {0, 0, -1}, 20, 0, {0, 0, 1}, true,
         {0, 0, 1}},
        {"the box is one cell width wide: 9.9 off the centre still hits", {{0, 0, 0, 1}},
         {9.9f, -9.9f, -100}, {0, 0, 1}, 20, 0, {0, 0, -1}, true, {0, 0, -1}},
        {"10.1 off misses; a level ray never meets the build plane", {{0, 0, 0, 1}},
         {10.1f, 0, -100}, {0, 0, 1}, 20, -1, {}, false, {}},
        {"a taken neighbour (around the eye) is no place", {{0, 0, 0, 1}, {0, 0, -1, 1}},
         {0, 0, -20}, {0, 0, 1}, 20, 0, {0, 0, -1}, false, {}},
        {"a box around the eye is not picked", {{0, 0, 0, 1}, {0, 0, 2, 1}},
         {0, 0, 3}, {0, 0, 1}, 20, 1, {0, 0, -1}, true, {0, 0, 1}},
        {"behind the eye is not picked; an empty ray down lands on the plane", {{0, 0, -3, 1}},
         {0, 0, 0}, {0, -0.6f, 0.8f}, 20, -1, {}, true, {0, 0, 1}},
        {"the plane is the bottom of layer 0's cells, half a width down", {},
         {45, 100, 0}, {0, -1, 0}, 20, -1, {}, true, {2, 0, 0}},
        {"seen from below too", {}, {-45, -100, 0}, {0, 1, 0}, 20, -1, {}, true, {-2, 0, 0}},
        {"a ray up from above the plane meets nothing", {}, {0, 0, 0}, {0, 0.6f, 0.8f}, 20, -1,
         {}, false, {}},
        {"beyond the far plane is not picked, nor the plane there", {{0, 0, 41, 1}},
         {0, 0, -200}, {0, -0.008f, 0.999968f}, 20, -1, {}, false, {}},
        {"a negative width mirrors the grid", {{1, 0, 0, 1}},
         {-100, 0, 0}, {1, 0, 0}, -20, 0, {1, 0, 0}, true, {2, 0, 0}},
        {"width 0: nothing to point at", {{0, 0, 0, 1}}, {0, 0, -100}, {0, 0, 1}, 0, -1, {},
         false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshLists();
        SetCells(c.cells);
        LineW = c.line_w;
        // As every change of the map is: the pick keeps an index of the cells.
        MapChanged();
        PickResult r = {};
        PickCells(c.eye, c.dir, 1000, c.line_w, &r);
        if (c.cell < 0) {
            EXPECT_EQ(r.Cell, nullptr);
        } else {
            ASSERT_NE(r.Cell, nullptr);
            const Cell &want = c.cells[static_cast<std::size_t>(c.cell)];
            EXPECT_EQ((Cell{r.Cell->X, r.Cell->Y, r.Cell->Z, r.Cell->Code}), want);
            for (int a = 0; a < 3; a++)
                EXPECT_EQ(r.Face[a], c.face[a]) << a;
        }
        EXPECT_EQ(r.HasTarget, c.has_target);
        if (c.has_target) {
            for (int a = 0; a < 3; a++)
                EXPECT_EQ(r.Target[a], c.target[a]) << a;
        }
    }
    LineW = 20;
}

TEST_F(PickTest, TheBuildPlaneMovesByLayersAndStaysInTheGrid) {
    FreshLists();
    LineW = 20;
    const struct {
        int raise;
        int layer;
        float hit_y;  // where a ray straight down meets it
    } steps[] = {{1, 1, 10}, {2, 3, 50}, {-4, -1, -30}, {-997, -998, -19970},
                 {-1, -998, -19970}};
    PlaneLayer = 0;
    for (const auto &s : steps) {
        PlaneRaise(s.raise);
        EXPECT_EQ(PlaneLayer, s.layer);
        PickResult r = {};
        PickCells({0, s.hit_y + 0.01f, 0}, {0, -1, 0}, 1000, 20, &r);
        EXPECT_TRUE(r.HasTarget) << s.layer;
        EXPECT_EQ(r.Target[1], s.layer);
        r = {};
        PickCells({0, s.hit_y - 0.01f, 0}, {0, -1, 0}, 1000, 20, &r);
        EXPECT_FALSE(r.HasTarget) << "the plane is behind the eye";
    }
    PlaneLayer = 0;
}

// An orbit turns the camera about the pivot, which the picture keeps where it was; a frame of
// a box puts every corner of it in the view.
TEST_F(PickTest, AnOrbitKeepsItsPivotInPlaceAndAFramedBoxIsInTheView) {
    const struct {
        float yaw, pitch;
        float want_rotx;  // the pitch within the keys' limits
    } turns[] = {{30, 10, 30}, {-120, -25, 5}, {45, -100, -80}, {0, 200, 80}};
    CameraPos = {15, 40, -120};
    RotX = 20;
    RotY = -10;
    const D3DXVECTOR3 pivot = {40, -10, 60};
    float x0, y0;
    Project(CameraPos, RotX, RotY, pivot, &x0, &y0);
    for (const auto &t : turns) {
        const D3DXVECTOR3 before = CameraPos;
        OrbitCamera(pivot, t.yaw, t.pitch);
        EXPECT_FLOAT_EQ(RotX, t.want_rotx);
        float x, y;
        Project(CameraPos, RotX, RotY, pivot, &x, &y);
        EXPECT_NEAR(x, x0, 0.05f) << t.yaw << " " << t.pitch;
        EXPECT_NEAR(y, y0, 0.05f) << t.yaw << " " << t.pitch;
        EXPECT_GT(std::fabs(CameraPos.x - before.x) + std::fabs(CameraPos.z - before.z), 1.0f);
    }

    LineW = 20;
    for (const float rotx : {0.0f, 35.0f, -60.0f}) {
        RotX = rotx;
        RotY = 77;
        CameraPos = {5000, 0, 0};
        const CellBox box = {{-30, -4, 2}, {12, 9, 40}};
        FrameBox(box);
        for (int i = 0; i < 8; i++) {
            const D3DXVECTOR3 corner = {i & 1 ? 250.0f : -610.0f, i & 2 ? 190.0f : -90.0f,
                                        i & 4 ? 810.0f : 30.0f};
            float x, y;
            Project(CameraPos, RotX, RotY, corner, &x, &y);
            EXPECT_TRUE(x >= 0 && x <= 640 && y >= 0 && y <= 480)
                << rotx << ": corner " << i << " at " << x << ", " << y;
        }
    }
    CameraPos = {0, 0, -200};
    RotX = RotY = 0;
}

namespace {

// The nearest box the ray enters, by a walk down the whole list: first in the list among
// equal entries. The pick's regions must find the very same cell and face.
const Data *WalkPick(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &dir, float reach, int linew,
                     int *face_axis) {
    const float half = std::fabs(static_cast<float>(linew)) / 2;
    const float o[3] = {eye.x, eye.y, eye.z}, d[3] = {dir.x, dir.y, dir.z};
    const Data *found = nullptr;
    float best = reach;
    for (const Data *cell = HeadData->Next; cell != TailData; cell = cell->Next) {
        const int g[3] = {cell->X, cell->Y, cell->Z};
        float tmin = -INFINITY, tmax = INFINITY;
        int axis = -1;
        bool miss = false;
        for (int a = 0; a < 3 && !miss; a++) {
            const float c = static_cast<float>(static_cast<long long>(g[a]) * linew);
            const float rel = o[a] - c;
            if (d[a] == 0) {
                miss = std::fabs(rel) > half;
                continue;
            }
            float t1 = (-half - rel) / d[a], t2 = (half - rel) / d[a];
            if (t1 > t2)
                std::swap(t1, t2);
            if (t1 > tmin) {
                tmin = t1;
                axis = a;
            }
            tmax = std::min(tmax, t2);
        }
        if (miss || axis < 0 || tmin > tmax || tmin < 0 || tmin >= best)
            continue;
        best = tmin;
        *face_axis = axis;
        found = cell;
    }
    return found;
}

} // namespace

// Cells on both sides of region borders (every 8 grid steps), the nearer one in the farther
// region or the other way round, from eyes inside and outside the block.
TEST_F(PickTest, APickThroughRegionBordersFindsTheNearestCell) {
    struct Case {
        const char *what;
        std::vector<Cell> cells;
        D3DXVECTOR3 eye, dir;
        int cell;  // index into cells, or -1
    } cases[] = {
        {"along +x over the border at 8: 7 before 8", {{8, 0, 0, 1}, {7, 0, 0, 2}},
         {-100, 0, 0}, {1, 0, 0}, 1},
        {"along -x over the border at 8: 8 before 7", {{7, 0, 0, 1}, {8, 0, 0, 2}},
         {400, 0, 0}, {-1, 0, 0}, 1},
        {"negative side: -9 (region -2) before -8 (region -1)", {{-8, 0, 0, 1}, {-9, 0, 0, 2}},
         {-400, 0, 0}, {1, 0, 0}, 1},
        {"from inside a region, around the eye's cell: the next region's first",
         {{2, 0, 15, 1}, {2, 0, 2, 1}, {2, 0, 9, 2}}, {40, 0, 40}, {0, 0, 1}, 2},
        {"the edge between two regions' cells: the first in the list",
         {{8, 0, 5, 1}, {7, 0, 5, 2}}, {150, 0, -200}, {0, 0, 1}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FreshLists();
        SetCells(c.cells);
        MapChanged();
        PickResult r = {};
        const float len = std::sqrt(c.dir.x * c.dir.x + c.dir.y * c.dir.y + c.dir.z * c.dir.z);
        const D3DXVECTOR3 dir = {c.dir.x / len, c.dir.y / len, c.dir.z / len};
        PickCells(c.eye, dir, 1000, 20, &r);
        if (c.cell < 0) {
            EXPECT_EQ(r.Cell, nullptr);
            continue;
        }
        ASSERT_NE(r.Cell, nullptr);
        EXPECT_EQ((Cell{r.Cell->X, r.Cell->Y, r.Cell->Z, r.Cell->Code}),
                  c.cells[static_cast<std::size_t>(c.cell)]);
    }

    // Then many rays into a block of 20 x 20 x 6 with holes, cells in no order and some
    // twice, against the walk down the list.
    FreshLists();
    std::vector<Cell> block;
    unsigned seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int x = -6; x < 14; x++)
        for (int y = -3; y < 3; y++)
            for (int z = -9; z < 11; z++)
                if (next() % 3 == 0)
                    block.push_back({x, y, z, static_cast<int>(1 + next() % 3)});
    for (std::size_t i = block.size(); i > 1; i--)
        std::swap(block[i - 1], block[next() % i]);
    block.push_back(block[7]);
    block.back().code = 2;
    SetCells(block);
    MapChanged();
    int hits = 0;
    for (int n = 0; n < 300; n++) {
        SCOPED_TRACE(n);
        const D3DXVECTOR3 eye = {static_cast<float>(next() % 600) - 300,
                                 static_cast<float>(next() % 200) - 100,
                                 static_cast<float>(next() % 600) - 300};
        D3DXVECTOR3 dir = {static_cast<float>(next() % 200) - 100,
                           static_cast<float>(next() % 200) - 100,
                           static_cast<float>(next() % 200) - 100};
        // Aimed at the block's middle half the time, so that most rays meet cells.
        if (n % 2 == 0)
            dir = {70 - eye.x + dir.x / 4, -eye.y + dir.y / 4, 10 - eye.z + dir.z / 4};
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        if (len == 0)
            continue;
        dir = {dir.x / len, dir.y / len, dir.z / len};
        int axis = -1;
        const Data *want = WalkPick(eye, dir, 1000, 20, &axis);
        PickResult r = {};
        PickCells(eye, dir, 1000, 20, &r);
        EXPECT_EQ(r.Cell, want);
        hits += want != nullptr;
        if (want && r.Cell == want) {
            for (int a = 0; a < 3; a++)
                EXPECT_EQ(r.Face[a] != 0, a == axis) << a;
        }
    }
    // The rays aimed at the block meet cells: the comparison is not between two misses.
    EXPECT_GT(hits, 120);
}
