// The start-up baseline: the least a Qt program does to show one OpenGL frame, in the
// editor's set-up (Qt Widgets, a top-level QOpenGLWidget of 640 x 480, an OpenGL 2.1
// compatibility context with a 16-bit depth buffer). It clears, draws one triangle, writes
// "gl_first_frame: startup first-frame SECONDS" (wall clock, as the editor's
// MAPFORGE_STARTUP_TIMES lines) once the frame is on the screen, and quits.
#include <QApplication>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>

#include <chrono>
#include <cstdio>

#include "platform/qt/qt_surface.h"

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

class Window : public QOpenGLWidget {
public:
    Window() {
        connect(this, &QOpenGLWidget::frameSwapped, [this] {
            if (!drawn_)
                return;
            std::printf("gl_first_frame: startup first-frame %.6f\n", Now());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

protected:
    void paintGL() override {
        auto *gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context());
        if (!gl)
            return;
        gl->glClearColor(0, 0, 1, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glBegin(GL_TRIANGLES);
        gl->glColor3f(1, 0, 0);
        gl->glVertex2f(-0.5f, -0.5f);
        gl->glVertex2f(0.5f, -0.5f);
        gl->glVertex2f(0, 0.5f);
        gl->glEnd();
        drawn_ = true;
    }

private:
    bool drawn_ = false;
};

} // namespace

int main(int argc, char **argv) {
    UseViewSurfaceFormat();
    QApplication app(argc, argv);
    Window w;
    w.resize(640, 480);
    w.show();
    return QApplication::exec();
}
