// The mouse's drags that edit or look around, between a button's press and its release:
//   left drag            fills the box between the press and release places with the brush
//   Shift + left drag,
//   Shift + right drag   erase the cells in the box between the pointed cells
//   Ctrl + left drag     selects that box (Ctrl + click on nothing clears the selection)
//   middle drag,
//   Alt + left drag      orbits the camera around the pointed cell
// A press and release on the same place (or without moving) is a click, as before drags.
#pragma once

#include "edit/box_edit.h"
#include "platform/math/d3dx_math.h"

enum GestureKind { GestureNone, GestureFill, GestureErase, GestureSelect, GestureOrbit };

// The drag in progress, from the press until the release.
struct GestureState {
    GestureKind Kind;
    bool HasFrom;        // the press was over a place of the grid
    int From[3];
    float PressX, PressY;
    bool Moved;          // the pointer went further than a click's tremor
    D3DXVECTOR3 Pivot;   // an orbit's centre
};
extern GestureState Gesture;

// The left button's drag for the modifiers held at its press.
GestureKind LeftGesture(bool ctrl, bool shift, bool alt);
// Positions are back-buffer pixels, as for MouseMove. The shell calls GestureMove before
// MouseMove on every move of the pointer. shift is passed on to a click.
void GestureBegin(GestureKind kind, float x, float y);
void GestureMove(float x, float y);
void GestureEnd(float x, float y, bool shift);
// The shells' button events, in one place so that both shells map buttons and modifiers to
// the same gestures. Positions are back-buffer pixels; a press that only brought the window to
// the front is not passed on.
enum MouseButton { MouseButtonLeft, MouseButtonRight, MouseButtonMiddle };
void MouseButtonDown(MouseButton button, float x, float y, bool ctrl, bool shift, bool alt);
void MouseButtonUp(MouseButton button, float x, float y, bool shift);
// Every move of the pointer: the drag's, then the pick's.
void MousePointerMove(float x, float y);
// The box the drag would make if released now; false when it makes none.
bool GestureBox(CellBox *box);
// Turns the camera by degrees of yaw and pitch (pitch within the arrow keys' limits) about
// pivot, which stays where the picture shows it.
void OrbitCamera(const D3DXVECTOR3 &pivot, float yaw, float pitch);
