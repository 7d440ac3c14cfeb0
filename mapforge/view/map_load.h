// Loading a map file: the one sequence behind the map dialog's Load and the command line's
// --map.
#pragma once

// Loads the map FileName names: fresh lists, DataLoad (with its boxes), then the mesh slots
// the map names. A name that is there but is no regular file shows the read-failure box and
// leaves the map and the slots as they are.
void LoadMap();
// Sets FileName to name and loads it as LoadMap does. False, with nothing changed, when name
// does not fit FileName.
bool LoadMapFile(const char *name);
