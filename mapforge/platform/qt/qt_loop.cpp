#include "platform/qt/qt_loop.h"

#include <QCoreApplication>

void PostQuitMessage(int code) { QCoreApplication::exit(code); }
