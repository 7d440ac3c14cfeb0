#include "platform/qt/qt_surface.h"

#include <QSurfaceFormat>

void UseViewSurfaceFormat() {
    // The fixed-function pipeline, and the 16-bit depth buffer the device asks for.
    QSurfaceFormat fmt;
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(2, 1);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setDepthBufferSize(16);
    // Presenting waits for the display's refresh where the driver can: no frame is drawn
    // that the display would not show.
    fmt.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(fmt);
}
