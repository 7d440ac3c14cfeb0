// The main window: a QOpenGLWidget whose client area is the 3D view. Its events are handed
// to WndFunc and the key table; frames are drawn one per refresh of the display while no
// modal window is open, and while one is, the view keeps its last frame and the process
// idles. The mouse, the shortcuts and dropped map files go to mouse.h, shortcuts.h and
// map_load.h.
#pragma once

#include <QOpenGLWidget>

class ViewWindow : public QOpenGLWidget {
public:
    ViewWindow();
    // Start-up is complete: frames may be drawn from now on, the first one at once.
    void StartFrames();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    // False until start-up is complete. Until then the lists may not exist yet, though the
    // window is shown and repainted between the start-up's message boxes.
    bool started_ = false;
};

// Win32's virtual-key code for a Qt key, or -1.
int VirtualKey(int qtKey);
