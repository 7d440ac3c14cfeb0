// The handful of D3DX vector and matrix functions the editor uses, with D3DX's own
// conventions: row vectors (a point p becomes p x M, so in A x B the transform A acts
// first), left-handed space, projections that map depth to 0..1.
//
// The memory layout, m[row][col], is also what OpenGL's fixed-function matrix calls take:
// a row-vector matrix stored row-major equals the column-vector matrix stored column-major.
#pragma once

struct D3DXVECTOR3 {
    float x, y, z;
};

struct D3DXMATRIX {
    float m[4][4];
};

D3DXMATRIX *D3DXMatrixIdentity(D3DXMATRIX *out);
D3DXMATRIX *D3DXMatrixTranslation(D3DXMATRIX *out, float x, float y, float z);
D3DXMATRIX *D3DXMatrixRotationX(D3DXMATRIX *out, float angle);
D3DXMATRIX *D3DXMatrixRotationY(D3DXMATRIX *out, float angle);
// out = a x b; out may alias a or b.
D3DXMATRIX *D3DXMatrixMultiply(D3DXMATRIX *out, const D3DXMATRIX *a, const D3DXMATRIX *b);
// (v, 1) x m, divided by the resulting w.
D3DXVECTOR3 *D3DXVec3TransformCoord(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m);
D3DXMATRIX *D3DXMatrixLookAtLH(D3DXMATRIX *out, const D3DXVECTOR3 *eye, const D3DXVECTOR3 *at,
                               const D3DXVECTOR3 *up);
D3DXMATRIX *D3DXMatrixPerspectiveFovLH(D3DXMATRIX *out, float fovy, float aspect, float zn,
                                       float zf);
