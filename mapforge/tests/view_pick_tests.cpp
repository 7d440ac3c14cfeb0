// The ray through a pixel and the cell boxes it meets; no window.
#include "support/map_fixture.h"
#include "view/build_plane.h"
#include "view/camera.h"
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

using PickTest = MapTest;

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
