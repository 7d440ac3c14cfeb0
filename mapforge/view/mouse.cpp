#include "view/mouse.h"

#include "edit/map_edit.h"
#include "view/camera.h"
#include "view/framing.h"
#include "view/pick.h"

// Degrees the camera turns per pixel of a right drag.
constexpr float DragDegrees = 0.25f;
// What one wheel notch reports.
constexpr int WheelNotch = 120;

// The right drag in progress, and the part of a notch a fine-grained wheel has turned so
// far; kept from start-up to shutdown.
static bool Dragging;
static float DragX, DragY;
static int WheelRest;

void MouseMove(float x, float y) {
    if (Dragging) {
        RotY += (x - DragX) * DragDegrees;
        RotX += (y - DragY) * DragDegrees;
        // The arrow keys' limits.
        if (RotX < -80)
            RotX = -80;
        if (RotX > 80)
            RotX = 80;
        DragX = x;
        DragY = y;
    }
    PickPointer(x, y);
}

void MouseLeftClick(bool shift) {
    // The pick of the picture the user clicked into, against the map as it is now.
    PickUpdate();
    if (shift) {
        if (Pick.Cell)
            EditErase(Pick.Cell);
    } else if (Pick.HasTarget) {
        EditPlace(Pick.Target[0], Pick.Target[1], Pick.Target[2]);
    }
}

void MouseRightPress(float x, float y) {
    Dragging = true;
    DragX = x;
    DragY = y;
}

void MouseRightRelease() { Dragging = false; }

void MouseWheel(int delta) {
    WheelRest += delta;
    const int notches = WheelRest / WheelNotch;
    WheelRest -= notches * WheelNotch;
    if (notches != 0)
        ZoomTowardPointer(notches);
}
