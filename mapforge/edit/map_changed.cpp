#include "edit/map_changed.h"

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

void MapChanged() {
    if (Held > 0) {
        Waiting = true;
        return;
    }
    for (MapListener fn : Listeners)
        fn();
}

void MapChangesHold() { Held++; }

void MapChangesRelease() {
    if (Held > 0 && --Held == 0 && Waiting) {
        Waiting = false;
        MapChanged();
    }
}

void XFileListReplaced() { XFileLists++; }

unsigned XFileListRevision() { return XFileLists; }
