/*
 * Builds 4x4 transforms for row vectors and applies them to points. The translation, rotation and
 * view builders start from the identity and overwrite only the cells they need, while the
 * projection starts from zeros because its last diagonal cell must be 0. Each matrix function
 * fills the caller's out and returns it, so calls can be nested.
 */
#include "platform/math/d3dx_math.h"

#include <cmath>
#include <cstring>

namespace {

D3DXVECTOR3 Sub(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DXVECTOR3 Cross(const D3DXVECTOR3 &a, const D3DXVECTOR3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back as zero instead of dividing by 0.
D3DXVECTOR3 Normalize(const D3DXVECTOR3 &v) {
    float len = std::sqrt(Dot(v, v));
    if (len == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len};
}

} // namespace

D3DXMATRIX *D3DXMatrixIdentity(D3DXMATRIX *out) {
    std::memset(out, 0, sizeof *out);
    for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
    return out;
}

D3DXMATRIX *D3DXMatrixTranslation(D3DXMATRIX *out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

D3DXMATRIX *D3DXMatrixRotationX(D3DXMATRIX *out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->m[1][1] = c;
    out->m[1][2] = s;
    // With row vectors the minus sits below the diagonal: at 90 degrees (0, 1, 0) becomes (0, 0,
    // 1).
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

D3DXMATRIX *D3DXMatrixRotationY(D3DXMATRIX *out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

D3DXMATRIX *D3DXMatrixMultiply(D3DXMATRIX *out, const D3DXMATRIX *a, const D3DXMATRIX *b) {
    // The product is gathered in a local, since writing to out directly would spoil a or b when
    // they are the same matrix.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a->m[i][k] * b->m[k][j];
            r.m[i][j] = sum;
        }
    *out = r;
    return out;
}

D3DXVECTOR3 *D3DXVec3TransformCoord(D3DXVECTOR3 *out, const D3DXVECTOR3 *v, const D3DXMATRIX *m) {
    float x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0];
    float y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1];
    float z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2];
    float w = v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + m->m[3][3];
    // A w of 0 leaves the point undivided.
    if (w == 0.0f) w = 1.0f;
    *out = {x / w, y / w, z / w};
    return out;
}

D3DXMATRIX *D3DXMatrixLookAtLH(D3DXMATRIX *out, const D3DXVECTOR3 *eye, const D3DXVECTOR3 *at,
                               const D3DXVECTOR3 *up) {
    D3DXVECTOR3 zaxis = Normalize(Sub(*at, *eye));
    D3DXVECTOR3 xaxis = Normalize(Cross(*up, zaxis));
    // zaxis and xaxis are perpendicular unit vectors, so this cross product needs no normalising.
    // If up is parallel to the view direction, xaxis and yaxis are both zero.
    D3DXVECTOR3 yaxis = Cross(zaxis, xaxis);
    D3DXMatrixIdentity(out);
    out->m[0][0] = xaxis.x; out->m[0][1] = yaxis.x; out->m[0][2] = zaxis.x;
    out->m[1][0] = xaxis.y; out->m[1][1] = yaxis.y; out->m[1][2] = zaxis.y;
    out->m[2][0] = xaxis.z; out->m[2][1] = yaxis.z; out->m[2][2] = zaxis.z;
    out->m[3][0] = -Dot(xaxis, *eye);
    out->m[3][1] = -Dot(yaxis, *eye);
    out->m[3][2] = -Dot(zaxis, *eye);
    return out;
}

D3DXMATRIX *D3DXMatrixPerspectiveFovLH(D3DXMATRIX *out, float fovy, float aspect, float zn,
                                       float zf) {
    float yscale = 1.0f / std::tan(fovy / 2.0f);
    float xscale = yscale / aspect;
    std::memset(out, 0, sizeof *out);
    out->m[0][0] = xscale;
    out->m[1][1] = yscale;
    // Depth zn maps to 0 and zf to 1 after the division by w, which is the view z. With zn = 1 and
    // zf = 100, z = 100 gives (10000 - 100) / 99 = 100, and 100 / 100 = 1.
    out->m[2][2] = zf / (zf - zn);
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zn * zf / (zf - zn);
    return out;
}
