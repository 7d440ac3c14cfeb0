#include "view/map_changed.h"

#include <algorithm>
#include <vector>

// The listeners, registered at start-up and kept for the whole run.
static std::vector<MapListener> Listeners;

void OnMapChanged(MapListener fn) {
    if (std::find(Listeners.begin(), Listeners.end(), fn) == Listeners.end())
        Listeners.push_back(fn);
}

void MapChanged() {
    for (MapListener fn : Listeners)
        fn();
}
