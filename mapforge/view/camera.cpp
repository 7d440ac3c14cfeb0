/*
 * Flies the camera from held keys and turns its position and angles into the device's view and
 * projection. InputKey changes the values behind its pointers, while SetCamera reads the globals,
 * so movement reaches the device only at the next SetCamera. Both overwrite mRotY, and each
 * computes it afresh before use.
 */
#include "view/camera.h"

#include "platform/system/keys_state.h"
#include "view/device.h"

D3DXVECTOR3 CameraPos = {0, 0, -200};
float RotX = 0;
float RotY = 0;
D3DXVECTOR3 LookPos = {0, 0, 0};
D3DXMATRIX mRotX;
D3DXMATRIX mRotY;
D3DXMATRIX mWorld;

void SetCamera() {
    D3DXMatrixRotationX(&mRotX, RotX * k);
    D3DXMatrixRotationY(&mRotY, RotY * k);
    // D3DX transforms row vectors, so pitch applies first, then yaw. At RotX 0 and RotY 90, look
    // turns from (0, 0, 100) to about (100, 0, 0).
    D3DXMatrixMultiply(&mWorld, &mRotX, &mRotY);
    D3DXVECTOR3 look = {0, 0, 100};
    D3DXVec3TransformCoord(&look, &look, &mWorld);
    LookPos = {CameraPos.x + look.x, CameraPos.y + look.y, CameraPos.z + look.z};
    D3DXMATRIX view, proj;
    D3DXVECTOR3 up = {0, 1, 0};
    D3DXMatrixLookAtLH(&view, &CameraPos, &LookPos, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 1.0471975803375244f, 1.3333333730697632f, 1.0f, 1000.0f);
    DeviceSetTransform(lpD3DDevice, D3DTS_VIEW, &view);
    DeviceSetTransform(lpD3DDevice, D3DTS_PROJECTION, &proj);
}

static bool Down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Adds (sign = 1) or subtracts v turned by the yaw.
static void Move(D3DXVECTOR3 *pos, float yaw, D3DXVECTOR3 v, float sign) {
    D3DXMatrixRotationY(&mRotY, yaw * k);
    D3DXVec3TransformCoord(&v, &v, &mRotY);
    pos->x += sign * v.x;
    pos->y += sign * v.y;
    pos->z += sign * v.z;
}

void InputKey(D3DXVECTOR3 *CameraPos, float *RotX, float *RotY) {
    if (Down('S'))
        Move(CameraPos, *RotY, {0, 0, 5}, 1);
    if (Down('X'))
        Move(CameraPos, *RotY, {0, 0, 5}, -1);
    if (Down('C'))
        Move(CameraPos, *RotY, {5, 0, 0}, 1);
    if (Down('Z'))
        Move(CameraPos, *RotY, {5, 0, 0}, -1);
    if (Down('A'))
        CameraPos->y += 5;
    if (Down('D'))
        CameraPos->y -= 5;
    if (Down(VK_UP)) {
        *RotX -= 1;
        // Stays short of 90 degrees, where the view direction would be parallel to up and the
        // look-at matrix would have no sideways axis.
        if (*RotX < -80)
            *RotX = -80;
    }
    if (Down(VK_DOWN)) {
        *RotX += 1;
        if (*RotX > 80)
            *RotX = 80;
    }
    if (Down(VK_LEFT))
        *RotY -= 1;
    if (Down(VK_RIGHT))
        *RotY += 1;
}
