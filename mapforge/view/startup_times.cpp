#include "view/startup_times.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Set once at start, from the environment.
bool TimesOn;
bool Drawn, Shown;

// Presses Enter on each message box once it has painted itself: the box has then been made,
// laid out and drawn, all of which a person would wait for too.
class BoxAnswerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override {
        auto *box = qobject_cast<QMessageBox *>(obj);
        if (box && e->type() == QEvent::Paint && !box->property("startupAnswered").toBool()) {
            box->setProperty("startupAnswered", true);
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return,
                                                           Qt::NoModifier));
        }
        return false;
    }
};

} // namespace

void StartupTimesInit() {
    const char *v = std::getenv("MAPFORGE_STARTUP_TIMES");
    TimesOn = v && *v;
}

void StartupMark(const char *step) {
    if (!TimesOn)
        return;
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "mapforge: startup %s %.6f\n", step, now);
    std::fflush(stderr);
}

void StartupAnswerBoxes() {
    if (TimesOn)
        qApp->installEventFilter(new BoxAnswerer(qApp));
}

void StartupFrameDrawn() {
    if (TimesOn && !Drawn)
        StartupMark("frame-drawn");
    Drawn = true;
}

void StartupFrameShown() {
    if (!TimesOn || !Drawn || Shown)
        return;
    Shown = true;
    StartupMark("first-frame");
    QCoreApplication::quit();
}
