#include "edit/map_changed.h"

#include "edit/map_touches.h"

#include <algorithm>
#include <vector>

// The listeners, registered at start-up and kept for the whole run.
static std::vector<MapListener> Listeners;
// X-file lists put in place; from start-up to shutdown.
static unsigned XFileLists;
// While a step of the history is being gathered, announcements wait for its end: whoever
// listens must see the step complete (the title asks the history whether the map is saved).
static int Held;
static bool Waiting;

void OnMapChanged(MapListener fn) {
    if (std::find(Listeners.begin(), Listeners.end(), fn) == Listeners.end())
        Listeners.push_back(fn);
}

static void Announce() {
    for (MapListener fn : Listeners)
        fn();
}

void MapChanged() {
    MapTouchesAnnounced();
    if (Held > 0) {
        Waiting = true;
        return;
    }
    Announce();
}

void MapChangesHold() { Held++; }

void MapChangesRelease() {
    if (Held > 0 && --Held == 0 && Waiting) {
        Waiting = false;
        Announce();
    }
}

void XFileListReplaced() { XFileLists++; }

unsigned XFileListRevision() { return XFileLists; }
