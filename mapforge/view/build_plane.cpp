#include "view/build_plane.h"

#include "map/map_list.h"
#include "view/camera.h"
#include "view/device.h"
#include "view/view_state.h"

#include <cmath>
#include <cstdint>
#include <vector>

int PlaneLayer = 0;

// Cells on each side of the middle of the drawn grid: enough to build on around the pointer
// without drawing the plane out to the horizon.
constexpr int PlaneReach = 16;

void PlaneRaise(int layers) {
    const long long y = static_cast<long long>(PlaneLayer) + layers;
    if (y < GridMin || y > 2000000000LL)
        return;
    PlaneLayer = static_cast<int>(y);
}

static float PlaneHeight(int linew) {
    return static_cast<float>(static_cast<std::int64_t>(PlaneLayer) * linew) -
           std::fabs(static_cast<float>(linew)) / 2;
}

// A grid coordinate from a world one, to the nearest cell; false beyond the integers.
static bool GridOf(float world, int linew, int *out) {
    const double c = std::floor(static_cast<double>(world) / linew + 0.5);
    if (!(std::fabs(c) < 2e9))
        return false;
    *out = static_cast<int>(c);
    return true;
}

bool PlaneTarget(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &dir, float reach, int linew,
                 int target[3]) {
    if (linew == 0 || dir.y == 0)
        return false;
    const float t = (PlaneHeight(linew) - eye.y) / dir.y;
    if (!(t > 0) || t >= reach)
        return false;
    if (!GridOf(eye.x + dir.x * t, linew, &target[0]) ||
        !GridOf(eye.z + dir.z * t, linew, &target[2]))
        return false;
    target[1] = PlaneLayer;
    return true;
}

void DrawBuildPlane() {
    if (!lpD3DDevice || LineW == 0 || !Pick.Inside)
        return;
    // Around the place the pointer is at on the plane, else around the camera.
    int mid[3];
    if (!(Pick.HasTarget || Pick.Outside) || Pick.Target[1] != PlaneLayer ||
        Pick.Cell) {
        if (!GridOf(CameraPos.x, LineW, &mid[0]) || !GridOf(CameraPos.z, LineW, &mid[2]))
            return;
    } else {
        mid[0] = Pick.Target[0];
        mid[2] = Pick.Target[2];
    }
    const float w = static_cast<float>(LineW), half = std::fabs(w) / 2;
    const float y = PlaneHeight(LineW);
    const float cx = static_cast<float>(mid[0]) * w, cz = static_cast<float>(mid[2]) * w;
    const float span = static_cast<float>(PlaneReach) * std::fabs(w) + half;
    std::vector<D3DXVECTOR3> lines;
    for (int i = -PlaneReach; i <= PlaneReach + 1; i++) {
        const float off = static_cast<float>(i) * std::fabs(w) - half;
        lines.push_back({cx + off, y, cz - span});
        lines.push_back({cx + off, y, cz + span});
        lines.push_back({cx - span, y, cz + off});
        lines.push_back({cx + span, y, cz + off});
    }
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    DeviceSetTransform(lpD3DDevice, D3DTS_WORLD, &world);
    DeviceDrawSceneLines(lpD3DDevice, lines.data(), static_cast<unsigned>(lines.size()),
                         PlaneColour);
}
