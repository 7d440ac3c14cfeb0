#include "platform/qt/qt_window.h"

#include "edit/map_load.h"
#include "edit/unsaved.h"
#include "platform/system/keys_state.h"
#include "view/device.h"
#include "view/frame.h"
#include "view/gestures.h"
#include "view/messages.h"
#include "view/mouse.h"
#include "view/pick.h"
#include "view/shell.h"
#include "view/shortcuts.h"
#include "view/startup_times.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

int VirtualKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // Win32 uses the ASCII capitals and digits too
    switch (qtKey) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_F1: return VK_F1;
    case Qt::Key_F2: return VK_F2;
    case Qt::Key_F3: return VK_F3;
    case Qt::Key_F4: return VK_F4;
    case Qt::Key_F5: return VK_F5;
    case Qt::Key_F12: return VK_F12;
    default: return -1;
    }
}

// Frames wait while a modal window is open (the dialog's list work shares the cell cursor
// with the drawing walk) or before the device exists.
static bool FramesHeld() { return !lpD3DDevice || QApplication::activeModalWidget(); }

// The next frame comes no sooner than the display's refresh after the last one began, as a
// swap interval of 1 paces it where the driver waits for the display. Where it does not
// (Xvfb, some remote displays) the frames would run back to back and an idle editor would
// hold a core drawing pictures nobody sees.
static QElapsedTimer LastFrame;
static bool FrameWaiting;  // a timer will ask for the next frame

static void NextFrame(QWidget *w) {
    if (FrameWaiting)
        return;
    const QScreen *screen = w->screen();
    const double hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    const qint64 periodNs = static_cast<qint64>(1e9 / hz);
    const qint64 sinceNs = LastFrame.isValid() ? LastFrame.nsecsElapsed() : periodNs;
    if (sinceNs >= periodNs) {
        LastFrame.start();
        w->update();
        return;
    }
    FrameWaiting = true;
    const int ms = static_cast<int>((periodNs - sinceNs + 999999) / 1000000);
    QTimer::singleShot(ms, Qt::PreciseTimer, w, [w] {
        FrameWaiting = false;
        LastFrame.start();
        w->update();
    });
}

void ViewWindow::StartFrames() {
    started_ = true;
    // A timer of a window closed before this one died with it.
    FrameWaiting = false;
    update();
}

ViewWindow::ViewWindow() {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // Qt repaints the view on its own (focus, exposure) while frames are held: without this
    // it would clear the picture first, and a skipped frame would leave the clear colour.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    connect(this, &QOpenGLWidget::frameSwapped, [] { StartupFrameShown(); });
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
    // The idle loop: each frame asks for the next (NextFrame paces them), with the event
    // queue served in between. A held frame asks for none, and the process sleeps until the
    // last modal window goes (event below).
    if (!started_ || FramesHeld())
        return;
    DrawFrame();
    StartupFrameDrawn();
    NextFrame(this);
}

void ViewWindow::keyPressEvent(QKeyEvent *e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int vk = VirtualKey(e->key());
    if (vk < 0)
        return;
    if (ShortcutKey(this, vk, ctrl, e->modifiers() & Qt::ShiftModifier, e->isAutoRepeat()))
        return;
    // With Ctrl down a letter belongs to a shortcut: Ctrl+S saves, it does not fly forward.
    if (ctrl)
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
    if (!MayDiscardChanges(this)) {
        e->ignore();
        return;
    }
    WndFunc(this, WM_DESTROY, 0, 0);
    e->accept();
}

bool ViewWindow::event(QEvent *e) {
    if (e->type() == QEvent::WindowUnblocked)
        update();  // the last modal window has closed: frames resume
    return QOpenGLWidget::event(e);
}

// A position in the widget as a point of the back buffer, which is stretched over it.
static QPointF BackBufferPoint(const QWidget *w, QPointF p) {
    return {(p.x() + 0.5) * param.BackBufferWidth / (w->width() > 0 ? w->width() : 1),
            (p.y() + 0.5) * param.BackBufferHeight / (w->height() > 0 ? w->height() : 1)};
}

// The button a Qt event names, or false for one the view does not take.
static bool ViewButton(Qt::MouseButton b, MouseButton *out) {
    switch (b) {
    case Qt::LeftButton: *out = MouseButtonLeft; return true;
    case Qt::RightButton: *out = MouseButtonRight; return true;
    case Qt::MiddleButton: *out = MouseButtonMiddle; return true;
    default: return false;
    }
}

void ViewWindow::mousePressEvent(QMouseEvent *e) {
    const QPointF p = BackBufferPoint(this, e->position());
    const Qt::KeyboardModifiers mods = e->modifiers();
    MouseButton button;
    if (!ViewButton(e->button(), &button))
        return;
    // A click that only brings the window to the front changes nothing in the map.
    if (button == MouseButtonLeft && !isActiveWindow())
        return;
    MouseButtonDown(button, static_cast<float>(p.x()), static_cast<float>(p.y()),
                    mods & Qt::ControlModifier, mods & Qt::ShiftModifier, mods & Qt::AltModifier);
}

void ViewWindow::mouseReleaseEvent(QMouseEvent *e) {
    const QPointF p = BackBufferPoint(this, e->position());
    MouseButton button;
    if (ViewButton(e->button(), &button))
        MouseButtonUp(button, static_cast<float>(p.x()), static_cast<float>(p.y()),
                      e->modifiers() & Qt::ShiftModifier);
}

void ViewWindow::mouseMoveEvent(QMouseEvent *e) {
    const QPointF p = BackBufferPoint(this, e->position());
    MousePointerMove(static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void ViewWindow::wheelEvent(QWheelEvent *e) {
    MouseWheel(e->angleDelta().y());
    e->accept();
}

void ViewWindow::leaveEvent(QEvent *e) {
    PickLeave();
    QOpenGLWidget::leaveEvent(e);
}

// The first local .txt file among dropped URLs, or "".
static QString DroppedMapFile(const QMimeData *data) {
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile() &&
                url.toLocalFile().endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
                return url.toLocalFile();
    return {};
}

void ViewWindow::dragEnterEvent(QDragEnterEvent *e) {
    if (!DroppedMapFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void ViewWindow::dropEvent(QDropEvent *e) {
    const QByteArray path = QFile::encodeName(DroppedMapFile(e->mimeData()));
    if (path.isEmpty())
        return;
    e->acceptProposedAction();
    // Loaded once the drop is over: the load's boxes must not keep the dragging program waiting.
    QTimer::singleShot(0, this, [this, path] { LoadDroppedMap(this, path.constData()); });
}
