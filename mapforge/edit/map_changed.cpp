#include "edit/map_changed.h"

#include <algorithm>
#include <vector>

// The listeners, registered at start-up and kept for the whole run.
static std::vector<MapListener> Listeners;
// X-file lists put in place; from start-up to shutdown.
static unsigned XFileLists;

void OnMapChanged(MapListener fn) {
    if (std::find(Listeners.begin(), Listeners.end(), fn) == Listeners.end())
        Listeners.push_back(fn);
}

void MapChanged() {
    for (MapListener fn : Listeners)
        fn();
}

void XFileListReplaced() { XFileLists++; }

unsigned XFileListRevision() { return XFileLists; }
