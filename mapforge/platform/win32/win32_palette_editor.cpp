// The Win32 palette's editor half: each control's work, done by the editing layer and
// view/palette.h as the Qt palette does it (platform/qt/palette_window.cpp).
#include "platform/win32/win32_palette.h"

#include "edit/edit_state.h"
#include "edit/recent_files.h"
#include "edit/recent_open.h"
#include "edit/slot_assign.h"
#include "map/xfile_list.h"
#include "platform/files/file_lookup.h"
#include "platform/files/name_text.h"
#include "view/brush.h"
#include "view/device.h"
#include "view/palette.h"
#include "view/xfile.h"

#include <filesystem>
#include <system_error>

namespace {

// Shared by the load, draw and done calls, so one preview exists at a time. PreviewHeld keeps the
// last load's result, which lets a draw after a failed load do nothing.
MeshPreview Preview;
bool PreviewHeld;

} // namespace

std::vector<std::string> PaletteMeshNames() {
    return PaletteMeshes();
}

long long PaletteMeshTime(const std::string &name) {
    std::error_code ec;
    const std::string &work = GetLookupFolder();
    const std::filesystem::path file =
        std::filesystem::path(work.empty() ? "." : work) / XFilePrefix / name;
    // With ec passed, a missing or unreadable file does not throw: the call gives the clock's
    // minimum, the same number each time. The count is in the file clock's own ticks, so it serves
    // for comparing, not for showing as a date.
    return std::filesystem::last_write_time(file, ec).time_since_epoch().count();
}

bool PalettePreviewLoad(const std::string &name) {
    PreviewHeld = MeshPreviewLoad(name, &Preview);
    return PreviewHeld;
}

void PalettePreviewDraw(int side) {
    if (PreviewHeld) MeshPreviewDraw(Preview, side, side);
}

void PalettePreviewDone(int viewWidth, int viewHeight) {
    // Released whether or not the load succeeded.
    MeshPreviewRelease(&Preview);
    PreviewHeld = false;
    // The device may not exist yet or any more. When it does, its size must go back from the
    // preview's square to the view's, or later drawing would keep the preview's size.
    if (lpD3DDevice) DeviceSetSurfaceSize(lpD3DDevice, viewWidth, viewHeight);
}

std::string PaletteSlotName(int slot) {
    return XFileSlotName(slot);
}

int PaletteBrushNumber() {
    return BrushNO;
}
bool PaletteBrushCheckPoint() {
    // Any nonzero value counts as on, while the setter below writes just 1 or 0.
    return BrushCP != 0;
}
void PaletteSetBrush(int number) {
    BrushNO = number;
}
void PaletteSetCheckPoint(bool on) {
    BrushCP = on ? 1 : 0;
}
void PaletteBrushKey(int vk) {
    BrushKey(vk, false);
}

void PaletteAssign(int slot, const std::string &name) {
    EditAssignSlot(slot, name);
    // The slot given a mesh is the one the user means to place next.
    BrushNO = slot;
}

const std::vector<std::string> &PaletteRecentFiles() {
    return RecentFiles();
}

void PaletteOpenRecent(void *owner, const std::string &path) {
    LoadRecentMap(owner, path);
}

std::string PaletteNameText(const std::string &bytes) {
    return NameToUtf8(bytes);
}
