#include "view/gestures.h"

#include "edit/map_edit.h"
#include "view/camera.h"
#include "view/mouse.h"
#include "view/pick.h"

#include <cmath>
#include <cstdint>

GestureState Gesture;

// Pixels a press may move and still be a click; degrees of orbit per pixel, as a right drag
// turns.
constexpr float Tremor = 3.0f;
constexpr float OrbitDegrees = 0.25f;

// The place a gesture of this kind works from under the pointer now: a fill builds where a
// click would place; an erase or a selection takes the pointed cell, else the place on the
// plane.
static bool PlaceOf(GestureKind kind, int out[3]) {
    if (kind != GestureFill && Pick.Cell) {
        out[0] = Pick.Cell->X;
        out[1] = Pick.Cell->Y;
        out[2] = Pick.Cell->Z;
        return true;
    }
    if (!(Pick.HasTarget || (kind != GestureFill && Pick.Outside)))
        return false;
    for (int a = 0; a < 3; a++)
        out[a] = Pick.Target[a];
    return true;
}

static D3DXVECTOR3 CellCentre(int x, int y, int z) {
    return {static_cast<float>(static_cast<std::int64_t>(x) * LineW),
            static_cast<float>(static_cast<std::int64_t>(y) * LineW),
            static_cast<float>(static_cast<std::int64_t>(z) * LineW)};
}

// The orbit's centre: the pointed cell, else the place on the plane, else a point ahead.
static D3DXVECTOR3 PivotUnderPointer() {
    if (Pick.Cell)
        return CellCentre(Pick.Cell->X, Pick.Cell->Y, Pick.Cell->Z);
    if (Pick.HasTarget || Pick.Outside)
        return CellCentre(Pick.Target[0], Pick.Target[1], Pick.Target[2]);
    D3DXVECTOR3 eye, dir;
    float reach;
    if (!PickPointerRay(&eye, &dir, &reach)) {
        eye = CameraPos;
        dir = {LookPos.x - CameraPos.x, LookPos.y - CameraPos.y, LookPos.z - CameraPos.z};
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = len > 0 ? D3DXVECTOR3{dir.x / len, dir.y / len, dir.z / len}
                      : D3DXVECTOR3{0, 0, 1};
    }
    const float ahead = 10 * std::fabs(static_cast<float>(LineW));
    return {eye.x + dir.x * ahead, eye.y + dir.y * ahead, eye.z + dir.z * ahead};
}

GestureKind LeftGesture(bool ctrl, bool shift, bool alt) {
    if (alt)
        return GestureOrbit;
    if (ctrl)
        return GestureSelect;
    return shift ? GestureErase : GestureFill;
}

void GestureBegin(GestureKind kind, float x, float y) {
    MouseMove(x, y);
    PickUpdate();
    Gesture = GestureState{};
    Gesture.Kind = kind;
    Gesture.PressX = x;
    Gesture.PressY = y;
    Gesture.HasFrom = PlaceOf(kind, Gesture.From);
    if (kind == GestureOrbit)
        Gesture.Pivot = PivotUnderPointer();
}

// The camera's axes as rows: right, up, forward (the frame's rotation, pitch then yaw).
static void CameraAxes(float rotx, float roty, D3DXMATRIX *m) {
    D3DXMATRIX mx, my;
    D3DXMatrixRotationX(&mx, rotx * k);
    D3DXMatrixRotationY(&my, roty * k);
    D3DXMatrixMultiply(m, &mx, &my);
}

void OrbitCamera(const D3DXVECTOR3 &pivot, float yaw, float pitch) {
    // The pivot in the camera's own axes stays the same, so the picture turns about it.
    D3DXMATRIX before, after;
    CameraAxes(RotX, RotY, &before);
    const float rel[3] = {pivot.x - CameraPos.x, pivot.y - CameraPos.y, pivot.z - CameraPos.z};
    float local[3];
    for (int r = 0; r < 3; r++)
        local[r] = rel[0] * before.m[r][0] + rel[1] * before.m[r][1] + rel[2] * before.m[r][2];
    RotY += yaw;
    RotX += pitch;
    if (RotX < -80)
        RotX = -80;
    if (RotX > 80)
        RotX = 80;
    CameraAxes(RotX, RotY, &after);
    float world[3] = {0, 0, 0};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            world[c] += local[r] * after.m[r][c];
    CameraPos = {pivot.x - world[0], pivot.y - world[1], pivot.z - world[2]};
}

void GestureMove(float x, float y) {
    if (Gesture.Kind == GestureNone)
        return;
    if (std::fabs(x - Gesture.PressX) > Tremor || std::fabs(y - Gesture.PressY) > Tremor)
        Gesture.Moved = true;
    if (Gesture.Kind == GestureOrbit) {
        OrbitCamera(Gesture.Pivot, (x - Gesture.PressX) * OrbitDegrees,
                    (y - Gesture.PressY) * OrbitDegrees);
        Gesture.PressX = x;
        Gesture.PressY = y;
    }
}

bool GestureBox(CellBox *box) {
    if (Gesture.Kind == GestureNone || Gesture.Kind == GestureOrbit || !Gesture.HasFrom)
        return false;
    int to[3];
    if (!PlaceOf(Gesture.Kind, to))
        return false;
    *box = BoxBetween(Gesture.From, to);
    return true;
}

void GestureEnd(float x, float y, bool shift) {
    GestureMove(x, y);
    const GestureState g = Gesture;
    MouseMove(x, y);
    Gesture = GestureState{};
    if (g.Kind == GestureNone || g.Kind == GestureOrbit)
        return;
    // The pick of the picture the user released into, against the map as it is now.
    PickUpdate();
    Gesture = g;
    CellBox box;
    const bool hasBox = GestureBox(&box);
    Gesture = GestureState{};
    const bool one = hasBox && BoxVolume(box) == 1;
    switch (g.Kind) {
    case GestureFill:
        if (!g.Moved || one)
            MouseLeftClick(shift);
        else if (hasBox)
            BoxFill(box, BrushCP, BrushNO);
        break;
    case GestureErase:
        if (!g.Moved && shift)
            MouseLeftClick(true);
        else if (hasBox)
            BoxErase(box);
        break;
    case GestureSelect:
        HasSelection = hasBox;
        if (hasBox)
            Selection = box;
        break;
    default:
        break;
    }
}

void MouseButtonDown(MouseButton button, float x, float y, bool ctrl, bool shift, bool alt) {
    switch (button) {
    case MouseButtonRight:
        if (shift)
            GestureBegin(GestureErase, x, y);
        else
            MouseRightPress(x, y);
        break;
    case MouseButtonMiddle:
        GestureBegin(GestureOrbit, x, y);
        break;
    case MouseButtonLeft:
        GestureBegin(LeftGesture(ctrl, shift, alt), x, y);
        break;
    }
}

void MouseButtonUp(MouseButton button, float x, float y, bool shift) {
    if (button == MouseButtonRight && Gesture.Kind != GestureErase) {
        // The turn goes to where the button was let go, whether or not a move there came
        // first: a fast flick's last stretch, or a move the window system folded into the
        // release, still turns the camera.
        MouseMove(x, y);
        MouseRightRelease();
    }
    else
        GestureEnd(x, y, button == MouseButtonLeft && shift);
}

void MousePointerMove(float x, float y) {
    GestureMove(x, y);
    MouseMove(x, y);
}
