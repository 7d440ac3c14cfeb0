// The D3DX-style matrices against values worked out by hand: row vectors, left-handed space,
// depth mapped to 0..1.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/math/d3dx_math.h"

namespace {

constexpr float Eps = 1e-5f;
constexpr float HalfPi = std::numbers::pi_v<float> / 2;

D3DXVECTOR3 Apply(const D3DXMATRIX &m, D3DXVECTOR3 v) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

void ExpectNear(const D3DXVECTOR3 &got, const D3DXVECTOR3 &want) {
    EXPECT_NEAR(got.x, want.x, Eps);
    EXPECT_NEAR(got.y, want.y, Eps);
    EXPECT_NEAR(got.z, want.z, Eps);
}

TEST(D3DXMath, RotationsTurnTheViewDirection) {
    D3DXMATRIX m;
    // Left-handed: a quarter turn about x tips +z down to -y, about y turns +z to +x.
    ExpectNear(Apply(*D3DXMatrixRotationX(&m, HalfPi), {0, 0, 1}), {0, -1, 0});
    ExpectNear(Apply(*D3DXMatrixRotationY(&m, HalfPi), {0, 0, 1}), {1, 0, 0});
    ExpectNear(Apply(*D3DXMatrixRotationY(&m, -HalfPi), {0, 0, 1}), {-1, 0, 0});
}

TEST(D3DXMath, TranslationAndProductOrder) {
    D3DXMATRIX t, r, m;
    ExpectNear(Apply(*D3DXMatrixTranslation(&t, 1, 2, 3), {4, 5, 6}), {5, 7, 9});
    D3DXMatrixRotationY(&r, HalfPi);
    D3DXMatrixTranslation(&t, 10, 0, 0);
    // In a x b the transform a acts first.
    ExpectNear(Apply(*D3DXMatrixMultiply(&m, &r, &t), {0, 0, 1}), {11, 0, 0});
    ExpectNear(Apply(*D3DXMatrixMultiply(&m, &t, &r), {0, 0, 1}), {1, 0, -10});
    // The result may alias an operand.
    D3DXMatrixMultiply(&r, &r, &t);
    ExpectNear(Apply(r, {0, 0, 1}), {11, 0, 0});
}

TEST(D3DXMath, LookAtLH) {
    D3DXMATRIX v;
    D3DXVECTOR3 eye{0, 0, -200}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&v, &eye, &at, &up);
    // Looking along +z from z = -200: the axes stay, the origin is 200 ahead.
    const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 200, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(v.m[i][j], want[i][j], Eps) << i << "," << j;

    // From +x looking at the origin: view x is world +z, view z is world -x.
    eye = {10, 0, 0};
    D3DXMatrixLookAtLH(&v, &eye, &at, &up);
    ExpectNear(Apply(v, {0, 0, 5}), {5, 0, 10});
    ExpectNear(Apply(v, {0, 3, 0}), {0, 3, 10});
    ExpectNear(Apply(v, {-4, 0, 0}), {0, 0, 14});
}

TEST(D3DXMath, PerspectiveFovLH) {
    D3DXMATRIX p;
    // fovy 90 degrees: yscale = 1 / tan(45) = 1; aspect 2 halves x; depth zn 1, zf 101.
    D3DXMatrixPerspectiveFovLH(&p, HalfPi, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(p.m[0][0], 0.5f, Eps);
    EXPECT_NEAR(p.m[1][1], 1.0f, Eps);
    EXPECT_NEAR(p.m[2][2], 1.01f, Eps);
    EXPECT_NEAR(p.m[2][3], 1.0f, Eps);
    EXPECT_NEAR(p.m[3][2], -1.01f, Eps);
    EXPECT_EQ(p.m[3][3], 0.0f);
    // The near plane maps to depth 0, the far plane to 1; x and y divide by the distance.
    ExpectNear(Apply(p, {2, 1, 1}), {1, 1, 0});
    ExpectNear(Apply(p, {0, 0, 101}), {0, 0, 1});
    ExpectNear(Apply(p, {4, 10, 10}), {0.2f, 1.0f, (10 * 1.01f - 1.01f) / 10});
}

} // namespace
