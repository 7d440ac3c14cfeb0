// The palette: a tool window beside the view (F3) with the work folder's meshes and their
// previews, buttons that give the chosen mesh to slot 1, 2 or 3, the brush, and the recent
// files. What each control does is the editing layer's and view/palette.h's; this holds the
// widgets.
#pragma once

#include <QImage>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QOpenGLWidget;
class QTimer;

class PaletteWindow : public QWidget {
public:
    // view: the window whose device draws the previews, and beside which the palette stands.
    explicit PaletteWindow(QOpenGLWidget *view);
    // F3: shown beside the view, or hidden.
    void Toggle();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void PlaceBesideView();
    void FillMeshes();
    QImage Preview(const std::string &name);
    // Follows the slots, the brush and the recent files, which the view, the map dialog and
    // undo change as well.
    void Follow();
    void Assign(int slot);

    QOpenGLWidget *view_;
    QListWidget *meshes_;
    QLabel *slotNames_[3];
    QButtonGroup *brush_;
    QCheckBox *checkPoint_;
    QListWidget *recent_;
    QTimer *follow_;
    std::vector<std::string> recentShown_;
    // One picture per mesh file, made the first time the list shows it; kept for the run
    // with the file's time, so that a file changed since is drawn again.
    struct Cached {
        long long Time;
        QImage Picture;
    };
    std::map<std::string, Cached> previews_;
};
