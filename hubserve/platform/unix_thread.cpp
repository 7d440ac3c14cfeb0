// Threads, the re-entrant lock and the worker wake-up, on the C++ runtime's primitives
// (pthreads underneath on Linux).
#include "platform.h"

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

struct Thread {
    std::thread t;
};

Thread *ThreadStart(ThreadEntry entry, void *arg) {
    Thread *th = new (std::nothrow) Thread;
    if (!th) return nullptr;
    // The stop and list signals are for the thread that started the others: it is the one
    // that waits in short slices and looks for them. A worker blocked in a long receive would
    // otherwise be handed one and, where the handler's run waits for that call to return (as
    // under a sanitizer's runtime), hold the stop back for the whole of its wait.
    sigset_t hold, old;
    sigemptyset(&hold);
    sigaddset(&hold, SIGINT);
    sigaddset(&hold, SIGTERM);
    sigaddset(&hold, SIGHUP);
    sigaddset(&hold, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &hold, &old);
    bool started = true;
    try {
        th->t = std::thread(entry, arg);
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!started) {
        delete th;
        return nullptr;
    }
    return th;
}

void ThreadJoin(Thread *t) {
    if (!t) return;
    if (t->t.joinable()) t->t.join();
    delete t;
}

struct Lock {
    std::recursive_mutex m;
};

Lock *LockCreate() {
    return new Lock;
}
void LockEnter(Lock *l) {
    l->m.lock();
}
void LockLeave(Lock *l) {
    l->m.unlock();
}
void LockDelete(Lock *l) {
    delete l;
}

struct Event {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;
};

Event *EventCreate() {
    return new Event;
}

void EventSignal(Event *e) {
    {
        std::lock_guard<std::mutex> g(e->m);
        e->set = true;
    }
    e->cv.notify_one();
}

int EventWait(Event *e, int timeout_ms) {
    std::unique_lock<std::mutex> g(e->m);
    if (!e->cv.wait_for(g, std::chrono::milliseconds(timeout_ms), [e] { return e->set; })) return 0;
    e->set = false;
    return 1;
}

void EventDelete(Event *e) {
    delete e;
}
