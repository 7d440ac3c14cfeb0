// Direct3D 9's material and light records, kept with their field names and order so that the
// mesh and device code reads like the calls it replaces.
#pragma once

#include "platform/math/d3dx_math.h"

struct D3DCOLORVALUE {
    float r, g, b, a;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

// A material as a mesh file gives it: the colours and the texture file name exactly as the
// file stores it (null when the material names none).
struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    char *pTextureFilename;
};

constexpr int D3DLIGHT_POINT = 1;
constexpr int D3DLIGHT_SPOT = 2;
constexpr int D3DLIGHT_DIRECTIONAL = 3;

struct D3DLIGHT9 {
    int Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DXVECTOR3 Position;
    D3DXVECTOR3 Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};
