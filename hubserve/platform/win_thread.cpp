// Threads, the re-entrant lock and the worker wake-up on Win32: a thread of the C runtime, a
// critical section (re-entrant, as NodeLock needs) and an auto-reset event.
#include "platform.h"

#include <windows.h>
#include <process.h>

#include <new>

struct Thread {
    HANDLE h;
    ThreadEntry entry;
    void *arg;
};

static unsigned __stdcall ThreadRun(void *p) {
    Thread *t = static_cast<Thread *>(p);
    t->entry(t->arg);
    return 0;
}

Thread *ThreadStart(ThreadEntry entry, void *arg) {
    Thread *t = new (std::nothrow) Thread{nullptr, entry, arg};
    if (!t) return nullptr;
    // _beginthreadex rather than CreateThread, so the C runtime's per-thread state is set up.
    uintptr_t h = _beginthreadex(nullptr, 0, ThreadRun, t, 0, nullptr);
    if (h == 0) {
        delete t;
        return nullptr;
    }
    t->h = reinterpret_cast<HANDLE>(h);
    return t;
}

void ThreadJoin(Thread *t) {
    if (!t) return;
    WaitForSingleObject(t->h, INFINITE);
    CloseHandle(t->h);
    delete t;
}

struct Lock {
    CRITICAL_SECTION cs;
};

Lock *LockCreate() {
    Lock *l = new Lock;
    InitializeCriticalSection(&l->cs);
    return l;
}

void LockEnter(Lock *l) {
    EnterCriticalSection(&l->cs);
}
void LockLeave(Lock *l) {
    LeaveCriticalSection(&l->cs);
}

void LockDelete(Lock *l) {
    DeleteCriticalSection(&l->cs);
    delete l;
}

// Auto-reset: a wait that returns takes the signal with it, as EventWait promises.
struct Event {
    HANDLE h;
};

Event *EventCreate() {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!h) return nullptr;
    return new Event{h};
}

void EventSignal(Event *e) {
    SetEvent(e->h);
}

int EventWait(Event *e, int timeout_ms) {
    return WaitForSingleObject(e->h, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms)) ==
           WAIT_OBJECT_0;
}

void EventDelete(Event *e) {
    if (!e) return;
    CloseHandle(e->h);
    delete e;
}
