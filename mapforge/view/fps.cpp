/*
 * Counts frames in windows of at least a second and draws the text overlay. Each GetFPS call
 * formats the last completed count with the camera's cell, appends the optional lines to the same
 * buffer, draws it if there is a font, and only then counts the frame.
 */
#include "view/fps.h"

#include "map/map_list.h"
#include "platform/system/clock_ms.h"
#include "view/brush.h"
#include "view/device.h"
#include "view/pick.h"
#include "view/snapshot.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

int FPS = 0;
int SaveFPS = 0;
std::uint32_t SaveTime = 0;

static int CellCoordinate(float pos, int linew) {
    if (linew == 0)
        return 0;
    float q = std::trunc(pos / static_cast<float>(linew));
    if (std::isnan(q))
        return 0;
    // INT_MAX has no exact float, so the test uses 2^31, the first value that does not fit; -2^31
    // itself still fits.
    if (q >= 2147483648.0f)
        return INT_MAX;
    if (q < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(q);
}

void FormatFPSText(char *buf, std::size_t size, int fps, const D3DXVECTOR3 *CameraPos, int linew) {
    std::snprintf(buf, size, "FPS = %d\nx:%d y:%d z:%d", fps, CellCoordinate(CameraPos->x, linew),
                  CellCoordinate(CameraPos->y, linew), CellCoordinate(CameraPos->z, linew));
}

// The lines below the first two, each only while it has something to say: the cell
// under the pointer with the brush, then what F12 wrote.
static void AppendOverlayLines(char *text, std::size_t size) {
    if (PictureFrame)
        return;
    char line[128];
    PickOverlayLine(line, sizeof line);
    BrushOverlayAppend(line, sizeof line);
    const char *extra[] = {line, SnapshotNote()};
    for (const char *e : extra) {
        if (!*e)
            continue;
        // Measured again for each line, as the previous one lengthened the text.
        const std::size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "\n%s", e);
    }
}

void GetFPS(const D3DXVECTOR3 *CameraPos) {
    char text[1024];
    FormatFPSText(text, sizeof text, SaveFPS, CameraPos, LineW);
    AppendOverlayLines(text, sizeof text);
    if (lpFont)
        FontDrawText(lpFont, text, 0xFF32B400u);
    FPS += 1;
    std::uint32_t now = timeGetTime();
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps.
    if (now - SaveTime >= 1000) {
        SaveTime = now;
        SaveFPS = FPS;
        FPS = 0;
    }
}
