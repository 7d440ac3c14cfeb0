#include "platform/qt/palette_window.h"

#include "edit/edit_state.h"
#include "edit/recent_open.h"
#include "edit/recent_files.h"
#include "edit/slot_assign.h"
#include "map/xfile_list.h"
#include "platform/files/file_lookup.h"
#include "platform/files/name_text.h"
#include "view/brush.h"
#include "view/device.h"
#include "view/palette.h"
#include "view/xfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

// Pixels of a preview's side.
constexpr int PreviewSide = 64;
// How often the shown palette looks at the slots, the brush and the recent files.
constexpr int FollowMs = 150;

PaletteWindow::PaletteWindow(QOpenGLWidget *view) : QWidget(view, Qt::Tool), view_(view) {
    setWindowTitle(QStringLiteral("Palette"));
    // Shown by a key in the view, it leaves the keyboard there: the camera keys go on working.
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto *layout = new QVBoxLayout(this);
    auto *meshLabel = new QLabel(QStringLiteral("&Meshes (data/xfile/)"));
    meshes_ = new QListWidget;
    meshes_->setIconSize({PreviewSide, PreviewSide});
    meshes_->setMinimumHeight(3 * (PreviewSide + 8));
    meshLabel->setBuddy(meshes_);
    layout->addWidget(meshLabel);
    layout->addWidget(meshes_);

    auto *slotGrid = new QGridLayout;
    for (int s = 1; s <= 3; s++) {
        auto *button = new QPushButton(QStringLiteral("Slot %1").arg(s));
        button->setToolTip(
            QStringLiteral("Give the chosen mesh to slot %1 and brush with it (Alt+%1)").arg(s));
        // The keyboard stays in the mesh list, and Alt+n assigns at once: a mnemonic would
        // take the focus and click a moment later, after the keys that follow it.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, s] { Assign(s); });
        connect(new QShortcut(QKeySequence(Qt::ALT | (Qt::Key_0 + s)), this),
                &QShortcut::activated, this, [this, s] { Assign(s); });
        slotNames_[s - 1] = new QLabel;
        slotGrid->addWidget(button, s - 1, 0);
        slotGrid->addWidget(slotNames_[s - 1], s - 1, 1);
    }
    slotGrid->setColumnStretch(1, 1);
    layout->addLayout(slotGrid);

    auto *brushRow = new QHBoxLayout;
    brushRow->addWidget(new QLabel(QStringLiteral("Brush:")));
    brush_ = new QButtonGroup(this);
    for (int s = 1; s <= 3; s++) {
        auto *radio = new QRadioButton(QString::number(s));
        brush_->addButton(radio, s);
        brushRow->addWidget(radio);
    }
    checkPoint_ = new QCheckBox(QStringLiteral("check-point"));
    brushRow->addWidget(checkPoint_);
    brushRow->addStretch(1);
    layout->addLayout(brushRow);
    connect(brush_, &QButtonGroup::idClicked, this, [](int id) { BrushNO = id; });
    connect(checkPoint_, &QCheckBox::clicked, this, [](bool on) { BrushCP = on ? 1 : 0; });

    auto *recentLabel = new QLabel(QStringLiteral("&Recent files"));
    recent_ = new QListWidget;
    recentLabel->setBuddy(recent_);
    layout->addWidget(recentLabel);
    layout->addWidget(recent_);
    connect(recent_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const std::string path = item->data(Qt::UserRole).toByteArray().toStdString();
        // After the activation is over: the load's boxes run their own loops.
        QTimer::singleShot(0, view_, [this, path] { LoadRecentMap(view_, path); });
    });

    // The view's brush keys and F3 work here too (before the lists' own key search).
    for (const int vk : {'1', '2', '3', 'P'}) {
        auto *key = new QShortcut(QKeySequence(vk), this);
        connect(key, &QShortcut::activated, this, [this, vk] {
            BrushKey(vk, false);
            Follow();
        });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            &QWidget::hide);

    follow_ = new QTimer(this);
    follow_->setInterval(FollowMs);
    connect(follow_, &QTimer::timeout, this, &PaletteWindow::Follow);
}

void PaletteWindow::Toggle() {
    if (isVisible()) {
        hide();
        return;
    }
    FillMeshes();
    Follow();
    adjustSize();
    PlaceBesideView();
    show();
}

void PaletteWindow::showEvent(QShowEvent *e) {
    follow_->start();
    QWidget::showEvent(e);
}

void PaletteWindow::hideEvent(QHideEvent *e) {
    follow_->stop();
    QWidget::hideEvent(e);
}

void PaletteWindow::PlaceBesideView() {
    // Right of the view's frame, else left of it, else below: never over its picture.
    const QRect view = view_->window()->frameGeometry();
    const QScreen *screen = view_->screen() ? view_->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    const QSize size = frameGeometry().size();
    constexpr int Gap = 4;
    QPoint at(view.right() + 1 + Gap, view.top());
    if (at.x() + size.width() > room.right() + 1 && view.left() - Gap - size.width() >= room.left())
        at.setX(view.left() - Gap - size.width());
    else if (at.x() + size.width() > room.right() + 1)
        at = {view.left(), view.bottom() + 1 + Gap};
    move(at);
}

void PaletteWindow::FillMeshes() {
    const QString chosen = meshes_->currentItem() ? meshes_->currentItem()->text() : QString();
    meshes_->clear();
    for (const std::string &name : PaletteMeshes()) {
        auto *item = new QListWidgetItem(QString::fromStdString(NameToUtf8(name)));
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        const QImage picture = Preview(name);
        if (!picture.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(picture)));
        meshes_->addItem(item);
        if (item->text() == chosen)
            meshes_->setCurrentItem(item);
    }
}

QImage PaletteWindow::Preview(const std::string &name) {
    if (!lpD3DDevice)
        return {};
    std::error_code ec;
    const std::string &work = GetLookupFolder();
    const std::filesystem::path file =
        std::filesystem::path(work.empty() ? "." : work) / XFilePrefix / name;
    const long long time =
        std::filesystem::last_write_time(file, ec).time_since_epoch().count();
    const auto kept = previews_.find(name);
    if (kept != previews_.end() && kept->second.Time == time)
        return kept->second.Picture;
    // Drawn by the view's own device on its context, into a frame buffer of its own; the
    // view's size goes back to the device afterwards, and the next frame sets its camera.
    QImage picture;
    MeshPreview mesh;
    if (MeshPreviewLoad(name, &mesh)) {
        view_->makeCurrent();
        QOpenGLFramebufferObject target(PreviewSide, PreviewSide,
                                        QOpenGLFramebufferObject::Depth);
        if (target.isValid() && target.bind()) {
            MeshPreviewDraw(mesh, PreviewSide, PreviewSide);
            picture = target.toImage().convertToFormat(QImage::Format_RGB32);
            target.release();
        }
    }
    MeshPreviewRelease(&mesh);
    const qreal dpr = view_->devicePixelRatioF();
    DeviceSetSurfaceSize(lpD3DDevice, static_cast<int>(view_->width() * dpr),
                         static_cast<int>(view_->height() * dpr));
    previews_[name] = {time, picture};
    return picture;
}

void PaletteWindow::Follow() {
    for (int s = 1; s <= 3; s++) {
        const std::string name = XFileSlotName(s);
        slotNames_[s - 1]->setText(name.empty() ? QStringLiteral("(none)")
                                                : QString::fromStdString(NameToUtf8(name)));
    }
    if (QAbstractButton *b = brush_->button(BrushNO)) {
        b->setChecked(true);
    } else if (QAbstractButton *on = brush_->checkedButton()) {
        // A NO from the map dialog that no slot button stands for: none is checked.
        brush_->setExclusive(false);
        on->setChecked(false);
        brush_->setExclusive(true);
    }
    checkPoint_->setChecked(BrushCP != 0);
    if (RecentFiles() == recentShown_)
        return;
    recentShown_ = RecentFiles();
    recent_->clear();
    for (const std::string &path : recentShown_) {
        const std::filesystem::path p(path);
        auto *item = new QListWidgetItem(
            QString::fromStdString(NameToUtf8(p.filename().string()) + "  —  " +
                                   NameToUtf8(p.parent_path().string())));
        item->setData(Qt::UserRole, QByteArray::fromStdString(path));
        item->setToolTip(QString::fromStdString(NameToUtf8(path)));
        recent_->addItem(item);
    }
}

void PaletteWindow::Assign(int slot) {
    const QListWidgetItem *item = meshes_->currentItem();
    if (!item)
        return;
    EditAssignSlot(slot, item->data(Qt::UserRole).toByteArray().toStdString());
    // The slot given a mesh is the one the user means to place next.
    BrushNO = slot;
    Follow();
}
