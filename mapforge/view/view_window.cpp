#include "view/view_window.h"

#include "platform/keys_state.h"
#include "view/device.h"
#include "view/frame.h"
#include "view/map_dialog.h"
#include "view/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

void PostQuitMessage(int code) { QCoreApplication::exit(code); }

long WndFunc(HWND hwnd, unsigned msg, unsigned long wParam, long) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // Other keys do nothing here: the camera keys are polled by the frame.
        if (wParam == VK_ESCAPE)
            PostQuitMessage(0);
        else if (wParam == VK_F1)
            OpenMapDialog(nullptr, hwnd);
        return 0;
    default:
        return 0;
    }
}

int VirtualKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // Win32 uses the ASCII capitals and digits too
    switch (qtKey) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_F1: return VK_F1;
    default: return -1;
    }
}

// Frames wait while a modal window is open (the dialog's list work shares the cell cursor
// with the drawing walk) or before the device exists.
static bool FramesHeld() { return !lpD3DDevice || QApplication::activeModalWidget(); }

ViewWindow::ViewWindow() {
    setFocusPolicy(Qt::StrongFocus);
    // Qt repaints the view on its own (focus, exposure) while frames are held: without this
    // it would clear the picture first, and a skipped frame would leave the clear colour.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

void ViewWindow::initializeGL() {
    // Called again whenever Qt gives the widget a new context: the old one's state and
    // resources are gone, and the device puts them back.
    if (lpD3DDevice)
        DeviceReset(lpD3DDevice, &param);
}

void ViewWindow::resizeGL(int w, int h) {
    if (lpD3DDevice)
        DeviceSetSurfaceSize(lpD3DDevice, static_cast<int>(w * devicePixelRatioF()),
                             static_cast<int>(h * devicePixelRatioF()));
}

void ViewWindow::paintGL() {
    // The idle loop: each frame asks for the next, so frames run back to back with the
    // event queue served in between. A held frame asks for none, and the process sleeps
    // until the last modal window goes (event below).
    if (FramesHeld())
        return;
    DrawFrame();
    update();
}

void ViewWindow::keyPressEvent(QKeyEvent *e) {
    int vk = VirtualKey(e->key());
    if (vk < 0)
        return;
    if (!e->isAutoRepeat())
        SetKeyState(vk, true);
    WndFunc(this, WM_KEYDOWN, static_cast<unsigned long>(vk), 0);
}

void ViewWindow::keyReleaseEvent(QKeyEvent *e) {
    int vk = VirtualKey(e->key());
    if (vk >= 0 && !e->isAutoRepeat())
        SetKeyState(vk, false);
}

void ViewWindow::focusOutEvent(QFocusEvent *e) {
    // Releases that happen elsewhere never reach the window: no key may stay held.
    ClearKeyStates();
    QOpenGLWidget::focusOutEvent(e);
}

void ViewWindow::closeEvent(QCloseEvent *e) {
    WndFunc(this, WM_DESTROY, 0, 0);
    e->accept();
}

bool ViewWindow::event(QEvent *e) {
    if (e->type() == QEvent::WindowUnblocked)
        update();  // the last modal window has closed: frames resume
    return QOpenGLWidget::event(e);
}
