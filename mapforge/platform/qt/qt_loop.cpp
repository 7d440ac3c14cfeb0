/*
 * Leaves Qt's event loop; RunWindow gets the code from QApplication::exec().
 */
#include "platform/system/message_loop.h"

#include <QCoreApplication>

void PostQuitMessage(int code) { QCoreApplication::exit(code); }
