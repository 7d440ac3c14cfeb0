// The keys the view takes beyond the specified ones, which stay as they are:
//   Ctrl+Z undo, Ctrl+Y or Ctrl+Shift+Z redo, Ctrl+S save, Ctrl+Shift+S save as,
//   Ctrl+O open, Delete erase the highlighted cell, F2 help, F12 picture of the view.
#pragma once

class QOpenGLWidget;

// qtKey is a Qt::Key. True when the key was one of these; it is then done, except that only
// undo and redo repeat while their key is held.
bool ShortcutKey(QOpenGLWidget *view, int qtKey, bool ctrl, bool shift, bool repeat);
