#include "view/map_load.h"

#include "map/map_file.h"
#include "map/map_list.h"
#include "view/xfile.h"

#include <cstring>

void LoadMap() {
    // A name that is no regular file is refused (DataLoad shows its box) before the map in
    // memory is freed.
    if (!MapFileReadable()) {
        DataLoad();
        return;
    }
    DataAllFree();
    ListInit();
    ListUpInit();
    DataLoad();
    XFileLoadAll();
}

bool LoadMapFile(const char *name) {
    if (std::strlen(name) >= sizeof FileName)
        return false;
    std::strcpy(FileName, name);
    LoadMap();
    return true;
}
