// The palette on Win32: a window owned by the main window, standing beside it (F3), with
// plain controls as the Qt palette has them (platform/qt/palette_window.cpp): the work
// folder's meshes in an owner-drawn list with their previews, the Slot 1-3 buttons, the brush
// radios and check-point box, and the recent files. The previews are drawn by the view's own
// device into a frame buffer of its context and read back into DIB sections.
#include "platform/win32/win32_palette.h"

#include <windows.h>
#include <GL/gl.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Pixels of a preview's side.
constexpr int PreviewSide = 64;
// How often the shown palette looks at the slots, the brush and the recent files, which the
// view, the map dialog and undo change as well.
constexpr UINT FollowMs = 150;
constexpr UINT_PTR FollowTimer = 1;
// The recent file chosen opens after its activation is over: the load's boxes run their own
// message loops.
constexpr UINT WM_APP_OPEN_RECENT = WM_APP + 1;

enum : int {
    IdMeshLabel = 100,
    IdMeshes,
    IdSlot1, // .. IdSlot1 + 2
    IdSlotName1 = IdSlot1 + 3,
    IdBrushLabel = IdSlotName1 + 3,
    IdBrush1, // .. IdBrush1 + 2
    IdCheckPoint = IdBrush1 + 3,
    IdRecentLabel,
    IdRecent,
};

// Client area: a column of controls this wide, with this margin.
constexpr int Margin = 8, Column = 260;
constexpr int ItemHeight = PreviewSide + 4;

HWND Main, Palette, Meshes, SlotNames[3], Brush[3], CheckPoint, Recent;
HFONT Font;
std::vector<std::string> MeshNames;   // the list's items' file names
std::vector<std::string> RecentShown; // the recent list's paths
std::string RecentToOpen;

// One picture per mesh file, made the first time the list shows it; kept for the run with
// the file's time, so that a file changed since is drawn again.
struct Cached {
    long long Time;
    HBITMAP Picture;
};
std::map<std::string, Cached> Previews;

std::wstring Wide(const std::string &utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
    w.resize(static_cast<std::size_t>(n - 1));
    return w;
}

// OpenGL 3.0's frame buffer objects, which opengl32.dll does not export.
constexpr GLenum FRAMEBUFFER = 0x8D40, RENDERBUFFER = 0x8D41, COLOR_ATTACHMENT0 = 0x8CE0,
                 DEPTH_ATTACHMENT = 0x8D00, DEPTH_COMPONENT16 = 0x81A5,
                 FRAMEBUFFER_COMPLETE = 0x8CD5;
struct FrameBufferFunctions {
    void(APIENTRY *Gen)(GLsizei, GLuint *);
    void(APIENTRY *Bind)(GLenum, GLuint);
    void(APIENTRY *GenRb)(GLsizei, GLuint *);
    void(APIENTRY *BindRb)(GLenum, GLuint);
    void(APIENTRY *Storage)(GLenum, GLenum, GLsizei, GLsizei);
    void(APIENTRY *Attach)(GLenum, GLenum, GLenum, GLuint);
    GLenum(APIENTRY *Status)(GLenum);
    void(APIENTRY *Delete)(GLsizei, const GLuint *);
    void(APIENTRY *DeleteRb)(GLsizei, const GLuint *);
};

template <class F> void Load(F *f, const char *name) {
    *f = reinterpret_cast<F>(reinterpret_cast<void *>(wglGetProcAddress(name)));
}

bool LoadFrameBufferFunctions(FrameBufferFunctions *f) {
    Load(&f->Gen, "glGenFramebuffers");
    Load(&f->Bind, "glBindFramebuffer");
    Load(&f->GenRb, "glGenRenderbuffers");
    Load(&f->BindRb, "glBindRenderbuffer");
    Load(&f->Storage, "glRenderbufferStorage");
    Load(&f->Attach, "glFramebufferRenderbuffer");
    Load(&f->Status, "glCheckFramebufferStatus");
    Load(&f->Delete, "glDeleteFramebuffers");
    Load(&f->DeleteRb, "glDeleteRenderbuffers");
    return f->Gen && f->Bind && f->GenRb && f->BindRb && f->Storage && f->Attach && f->Status &&
           f->Delete && f->DeleteRb;
}

// The mesh drawn by the device on its context into a frame buffer of its own, read back into
// a top-down DIB section; null when it cannot be had.
HBITMAP DrawPreview(const std::string &name) {
    HBITMAP picture = nullptr;
    // The load makes the device's context current with the view's own target bound.
    if (PalettePreviewLoad(name)) {
        FrameBufferFunctions f{};
        if (LoadFrameBufferFunctions(&f)) {
            GLuint frame = 0, rb[2] = {0, 0};
            f.Gen(1, &frame);
            f.Bind(FRAMEBUFFER, frame);
            f.GenRb(2, rb);
            f.BindRb(RENDERBUFFER, rb[0]);
            f.Storage(RENDERBUFFER, GL_RGBA8, PreviewSide, PreviewSide);
            f.Attach(FRAMEBUFFER, COLOR_ATTACHMENT0, RENDERBUFFER, rb[0]);
            f.BindRb(RENDERBUFFER, rb[1]);
            f.Storage(RENDERBUFFER, DEPTH_COMPONENT16, PreviewSide, PreviewSide);
            f.Attach(FRAMEBUFFER, DEPTH_ATTACHMENT, RENDERBUFFER, rb[1]);
            if (f.Status(FRAMEBUFFER) == FRAMEBUFFER_COMPLETE) {
                PalettePreviewDraw(PreviewSide);
                std::vector<unsigned char> rgba(PreviewSide * PreviewSide * 4);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, PreviewSide, PreviewSide, GL_RGBA, GL_UNSIGNED_BYTE,
                             rgba.data());
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof info.bmiHeader;
                info.bmiHeader.biWidth = PreviewSide;
                info.bmiHeader.biHeight = -PreviewSide; // top-down
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;
                info.bmiHeader.biCompression = BI_RGB;
                void *bits = nullptr;
                picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                if (picture && bits) {
                    // OpenGL's rows run bottom to top, its pixels RGBA; the DIB's BGRX.
                    auto *out = static_cast<unsigned char *>(bits);
                    for (int y = 0; y < PreviewSide; y++)
                        for (int x = 0; x < PreviewSide; x++) {
                            const unsigned char *s =
                                &rgba[((PreviewSide - 1 - y) * PreviewSide + x) * 4];
                            unsigned char *d = &out[(y * PreviewSide + x) * 4];
                            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 0;
                        }
                    GdiFlush();
                }
            }
            f.Bind(FRAMEBUFFER, 0);
            f.Delete(1, &frame);
            f.DeleteRb(2, rb);
        }
    }
    RECT view{};
    GetClientRect(Main, &view);
    PalettePreviewDone(view.right - view.left, view.bottom - view.top);
    return picture;
}

HBITMAP Preview(const std::string &name) {
    const long long time = PaletteMeshTime(name);
    const auto kept = Previews.find(name);
    if (kept != Previews.end() && kept->second.Time == time) return kept->second.Picture;
    if (kept != Previews.end() && kept->second.Picture) DeleteObject(kept->second.Picture);
    HBITMAP picture = DrawPreview(name);
    Previews[name] = {time, picture};
    return picture;
}

void FillMeshes() {
    const LRESULT at = SendMessageW(Meshes, LB_GETCURSEL, 0, 0);
    const std::string chosen =
        at >= 0 && static_cast<std::size_t>(at) < MeshNames.size() ? MeshNames[at] : "";
    SendMessageW(Meshes, LB_RESETCONTENT, 0, 0);
    MeshNames = PaletteMeshNames();
    for (std::size_t i = 0; i < MeshNames.size(); i++) {
        Preview(MeshNames[i]);
        SendMessageW(Meshes, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Wide(PaletteNameText(MeshNames[i])).c_str()));
        if (MeshNames[i] == chosen) SendMessageW(Meshes, LB_SETCURSEL, i, 0);
    }
}

void SetTextIfChanged(HWND control, const std::wstring &text) {
    wchar_t now[512];
    GetWindowTextW(control, now, 512);
    if (text != now) SetWindowTextW(control, text.c_str());
}

void Follow() {
    // A box or dialog of the view's (the map dialog, a question) holds the whole editor, as
    // the Qt shell's modal windows do: the palette waits with the view.
    const BOOL free = IsWindowEnabled(Main);
    if (IsWindowEnabled(Palette) != free) EnableWindow(Palette, free);
    for (int s = 1; s <= 3; s++) {
        const std::string name = PaletteSlotName(s);
        SetTextIfChanged(SlotNames[s - 1], name.empty() ? L"(none)" : Wide(PaletteNameText(name)));
    }
    // A NO from the map dialog that no slot button stands for: none is checked.
    const int brush = PaletteBrushNumber();
    for (int s = 1; s <= 3; s++)
        SendMessageW(Brush[s - 1], BM_SETCHECK, brush == s ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(CheckPoint, BM_SETCHECK, PaletteBrushCheckPoint() ? BST_CHECKED : BST_UNCHECKED,
                 0);
    if (PaletteRecentFiles() == RecentShown) return;
    RecentShown = PaletteRecentFiles();
    SendMessageW(Recent, LB_RESETCONTENT, 0, 0);
    for (const std::string &path : RecentShown) {
        const std::filesystem::path p(path);
        const std::string text = PaletteNameText(p.filename().string()) + "  \xE2\x80\x94  " +
                                 PaletteNameText(p.parent_path().string());
        SendMessageW(Recent, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
    }
}

void Assign(int slot) {
    const LRESULT at = SendMessageW(Meshes, LB_GETCURSEL, 0, 0);
    if (at < 0 || static_cast<std::size_t>(at) >= MeshNames.size()) return;
    PaletteAssign(slot, MeshNames[at]);
    Follow();
}

void OpenChosenRecent() {
    const LRESULT at = SendMessageW(Recent, LB_GETCURSEL, 0, 0);
    if (at < 0 || static_cast<std::size_t>(at) >= RecentShown.size()) return;
    RecentToOpen = RecentShown[at];
    PostMessageW(Palette, WM_APP_OPEN_RECENT, 0, 0);
}

void PlaceBesideView() {
    // Right of the view's frame, else left of it, else below: never over its picture.
    RECT view{}, own{};
    GetWindowRect(Main, &view);
    GetWindowRect(Palette, &own);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT room = {0, 0, 1 << 15, 1 << 15};
    if (GetMonitorInfoW(MonitorFromWindow(Main, MONITOR_DEFAULTTONEAREST), &monitor))
        room = monitor.rcWork;
    const int w = own.right - own.left;
    constexpr int Gap = 4;
    int x = view.right + Gap, y = view.top;
    if (x + w > room.right && view.left - Gap - w >= room.left)
        x = view.left - Gap - w;
    else if (x + w > room.right)
        x = view.left, y = view.bottom + Gap;
    SetWindowPos(Palette, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawMeshItem(const DRAWITEMSTRUCT *d) {
    if (d->itemID == static_cast<UINT>(-1)) return;
    const bool chosen = (d->itemState & ODS_SELECTED) != 0;
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (d->itemID < MeshNames.size()) {
        const auto kept = Previews.find(MeshNames[d->itemID]);
        if (kept != Previews.end() && kept->second.Picture) {
            HDC memory = CreateCompatibleDC(d->hDC);
            HGDIOBJ old = SelectObject(memory, kept->second.Picture);
            BitBlt(d->hDC, d->rcItem.left + 2, d->rcItem.top + 2, PreviewSide, PreviewSide, memory,
                   0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        RECT text = d->rcItem;
        text.left += PreviewSide + 8;
        SetBkMode(d->hDC, TRANSPARENT);
        SetTextColor(d->hDC, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        HGDIOBJ old = SelectObject(d->hDC, Font);
        DrawTextW(d->hDC, Wide(PaletteNameText(MeshNames[d->itemID])).c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(d->hDC, old);
    }
    if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
}

LRESULT CALLBACK PaletteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MEASUREITEM: {
        auto *m = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
        if (m->CtlID == IdMeshes) {
            m->itemHeight = ItemHeight;
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
        if (d->CtlID == IdMeshes) {
            DrawMeshItem(d);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (!IsWindowEnabled(Main)) return 0;
        if (id >= IdSlot1 && id < IdSlot1 + 3 && code == BN_CLICKED) {
            Assign(id - IdSlot1 + 1);
            // The keyboard stays in the mesh list, for the next choice (as Alt+n leaves it).
            if (GetFocus() == reinterpret_cast<HWND>(lParam)) SetFocus(Meshes);
        } else if (id >= IdBrush1 && id < IdBrush1 + 3 && code == BN_CLICKED) {
            PaletteSetBrush(id - IdBrush1 + 1);
        } else if (id == IdCheckPoint && code == BN_CLICKED) {
            PaletteSetCheckPoint(SendMessageW(CheckPoint, BM_GETCHECK, 0, 0) == BST_CHECKED);
        } else if (id == IdRecent && code == LBN_DBLCLK) {
            OpenChosenRecent();
        } else if (id == IDOK && GetFocus() == Recent) {
            // Return in the recent files list (the dialog keys' default push).
            OpenChosenRecent();
        }
        return 0;
    }
    case WM_APP_OPEN_RECENT: {
        const std::string path = RecentToOpen;
        PaletteOpenRecent(Main, path);
        Follow();
        return 0;
    }
    case WM_TIMER:
        if (wParam == FollowTimer) Follow();
        return 0;
    case WM_SHOWWINDOW:
        if (wParam)
            SetTimer(hwnd, FollowTimer, FollowMs, nullptr);
        else
            KillTimer(hwnd, FollowTimer);
        break;
    case WM_CLOSE:
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case WM_SYSCOMMAND:
        // The Alt keys taken above never reach the default handling, which would take Alt's
        // release for Alt pressed alone and open the system menu with the keys that follow.
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0) return 0;
        break;
    case WM_SETFOCUS:
        // Activated, the keyboard goes to the mesh list, as a dialog's goes to its first
        // control.
        SetFocus(Meshes);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND Control(const wchar_t *cls, const wchar_t *text, DWORD style, int x, int y, int w, int h,
             int id, DWORD exStyle = 0) {
    HWND c = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, Palette,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleW(nullptr), nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    return c;
}

bool InPalette(HWND hwnd) {
    return Palette && hwnd && (hwnd == Palette || IsChild(Palette, hwnd));
}

} // namespace

void Win32PaletteCreate(void *mainWindow) {
    Main = static_cast<HWND>(mainWindow);
    Font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PaletteProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"mapforgePalette";
    RegisterClassExW(&wc);

    constexpr int ListHeight = 3 * (ItemHeight + 4) + 4, RecentHeight = 100, Row = 28;
    const int clientHeight =
        Margin + 18 + ListHeight + 8 + 3 * Row + 4 + 26 + 18 + RecentHeight + Margin;
    // An owned window is never in the task bar; a tool window's frame would be Wine's own,
    // not the window manager's, and never take the keyboard there.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    RECT r{0, 0, Column + 2 * Margin, clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // Owned by the main window: above it, minimised with it, and never in the task bar.
    Palette = CreateWindowExW(exStyle, L"mapforgePalette", L"Palette", style, 0, 0,
                              r.right - r.left, r.bottom - r.top, Main, nullptr, instance, nullptr);
    if (!Palette) return;

    int y = Margin;
    Control(L"STATIC", L"&Meshes (data/xfile/)", 0, Margin, y, Column, 16, IdMeshLabel);
    y += 18;
    Meshes = Control(L"LISTBOX", L"",
                     WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                         LBS_NOINTEGRALHEIGHT,
                     Margin, y, Column, ListHeight, IdMeshes, WS_EX_CLIENTEDGE);
    y += ListHeight + 8;
    for (int s = 0; s < 3; s++) {
        const std::wstring label = L"Slot " + std::to_wstring(s + 1);
        Control(L"BUTTON", label.c_str(), BS_PUSHBUTTON, Margin, y, 64, 24, IdSlot1 + s);
        SlotNames[s] = Control(L"STATIC", L"(none)", SS_NOPREFIX | SS_LEFTNOWORDWRAP, Margin + 72,
                               y + 4, Column - 72, 16, IdSlotName1 + s);
        y += Row;
    }
    y += 4;
    Control(L"STATIC", L"Brush:", SS_NOPREFIX, Margin, y + 4, 40, 16, IdBrushLabel);
    for (int s = 0; s < 3; s++) {
        const std::wstring label = std::to_wstring(s + 1);
        Brush[s] = Control(L"BUTTON", label.c_str(),
                           BS_AUTORADIOBUTTON | (s == 0 ? WS_GROUP | WS_TABSTOP : 0),
                           Margin + 44 + s * 38, y, 36, 22, IdBrush1 + s);
    }
    CheckPoint = Control(L"BUTTON", L"check-point", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP,
                         Margin + 44 + 3 * 38 + 4, y, Column - (44 + 3 * 38 + 4), 22, IdCheckPoint);
    y += 26;
    Control(L"STATIC", L"&Recent files", 0, Margin, y, Column, 16, IdRecentLabel);
    y += 18;
    Recent = Control(L"LISTBOX", L"",
                     WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                     Margin, y, Column, RecentHeight, IdRecent, WS_EX_CLIENTEDGE);
    SendMessageW(Recent, LB_SETHORIZONTALEXTENT, 1000, 0);
}

void Win32PaletteDestroy() {
    if (Palette) DestroyWindow(Palette);
    Palette = nullptr;
    for (auto &kept : Previews)
        if (kept.second.Picture) DeleteObject(kept.second.Picture);
    Previews.clear();
    MeshNames.clear();
    RecentShown.clear();
}

void Win32PaletteToggle() {
    if (!Palette) return;
    if (IsWindowVisible(Palette)) {
        ShowWindow(Palette, SW_HIDE);
        return;
    }
    FillMeshes();
    Follow();
    PlaceBesideView();
    // Shown by a key in the view, it leaves the keyboard there: the camera keys go on working.
    ShowWindow(Palette, SW_SHOWNOACTIVATE);
}

bool Win32PaletteMessage(void *m) {
    auto *msg = static_cast<MSG *>(m);
    if (!Palette || !IsWindowVisible(Palette) || !InPalette(msg->hwnd) || !IsWindowEnabled(Main))
        return false;
    const int vk = static_cast<int>(msg->wParam);
    if (msg->message == WM_SYSKEYDOWN && vk >= '1' && vk <= '3') {
        // Alt+n gives the chosen mesh to slot n at once, the keyboard staying in the list.
        Assign(vk - '0');
        return true;
    }
    // The labels' mnemonics, which a window that is not a dialog's does not get from the
    // dialog keys.
    if (msg->message == WM_SYSKEYDOWN && (vk == 'M' || vk == 'R')) {
        SetFocus(vk == 'M' ? Meshes : Recent);
        return true;
    }
    if (msg->message == WM_KEYDOWN && vk == VK_F3) {
        ShowWindow(Palette, SW_HIDE);
        SetActiveWindow(Main);
        return true;
    }
    // The view's brush keys work here too (before the lists' own key search).
    if (msg->message == WM_KEYDOWN && (vk == '1' || vk == '2' || vk == '3' || vk == 'P') &&
        !(GetKeyState(VK_CONTROL) < 0)) {
        PaletteBrushKey(vk);
        Follow();
        return true;
    }
    return IsDialogMessageW(Palette, msg) != FALSE;
}
