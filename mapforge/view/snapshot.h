// F12: a PNG of the view as shown (without the help overlay), written next to the map's
// file (in the working folder while the map has none) as <map>-NNN.png with the first
// number no file has, never over a file; the overlay names it for two seconds.
#pragma once

class QOpenGLWidget;

void SaveViewPicture(QOpenGLWidget *view);
// What the overlay says about the last picture while that is fresh, else "".
const char *SnapshotNote();
