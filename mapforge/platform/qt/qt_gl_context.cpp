// The GL device's contexts (gl_context.h) are Qt's: QOpenGLContext, its function lookup and
// its aboutToBeDestroyed signal.
#include "platform/gl/gl_context.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>

GLContextId GLCurrentContext() { return QOpenGLContext::currentContext(); }

bool GLContextUsable(GLContextId id) {
    auto *ctx = static_cast<QOpenGLContext *>(id);
    if (!ctx || !ctx->isValid() || ctx->isOpenGLES())
        return false;
    const QSurfaceFormat fmt = ctx->format();
    return fmt.version() >= qMakePair(2, 1) && fmt.profile() != QSurfaceFormat::CoreProfile;
}

void *GLProcAddress(const char *name) {
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(name)) : nullptr;
}

void *GLWatchContext(GLContextId id, void (*gone)(void *data), void *data) {
    auto *ctx = static_cast<QOpenGLContext *>(id);
    // The token is the connection; it goes with the one call it makes.
    auto *token = new QMetaObject::Connection;
    *token = QObject::connect(ctx, &QOpenGLContext::aboutToBeDestroyed, [token, gone, data] {
        QObject::disconnect(*token);
        delete token;
        gone(data);
    });
    return token;
}

void GLUnwatchContext(void *token) {
    auto *connection = static_cast<QMetaObject::Connection *>(token);
    if (!connection)
        return;
    QObject::disconnect(*connection);
    delete connection;
}

bool GLProbeContext() {
    QOpenGLContext probe;
    return probe.create();
}
