// The Qt dialog backend: the filter conversion, and the real QMessageBox and QFileDialog run
// on Qt's offscreen platform, where a timer plays the user's part.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/qt/qt_dialogs.h"
#include "support/patience.h"

namespace fs = std::filesystem;

namespace {

const char SaveFilter[] = "テキストファイル(*.txt)\0*.txt\0"
                          "データファイル\0*.dat\0"
                          "Xファイル(*.x)\0*.x\0"
                          "全てのファイル(*.*)\0*.*\0";

// A description that shows its patterns already is not given them twice.
TEST(QtDialogFilters, ConvertsWin32FilterPairs) {
    EXPECT_EQ(QtNameFilters(SaveFilter), "テキストファイル(*.txt);;データファイル (*.dat);;"
                                         "Xファイル(*.x);;全てのファイル(*.*)");
}

TEST(QtDialogFilters, SeveralPatternsAndEmptyLists) {
    EXPECT_EQ(QtNameFilters("Maps\0*.txt;*.dat\0"), "Maps (*.txt *.dat)");
    EXPECT_EQ(QtNameFilters("Maps(*.txt;*.dat)\0*.txt;*.dat\0"), "Maps(*.txt *.dat)");
    EXPECT_EQ(QtNameFilters("Text(*.txt)\0*.dat\0"), "Text(*.txt) (*.dat)");
    EXPECT_EQ(QtNameFilters(""), "");
    EXPECT_EQ(QtNameFilters(nullptr), "");
}

class QtBackend : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char arg0[] = "mapforge_qt_dialogs_tests";
        static char *argv[] = {arg0, nullptr};
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override {
        old_cwd_ = fs::current_path();
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("mapforge_qtdlg_" + std::to_string(rd()));
        fs::create_directory(dir_);
        SetDialogBackend(QtDialogBackend());
    }
    void TearDown() override {
        SetDialogBackend(nullptr);
        fs::current_path(old_cwd_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Once a modal widget of type W is up, hands it to act (at most 10 s of waiting, scaled).
    template <class W> void WhenShown(std::function<void(W *)> act) {
        auto *timer = new QTimer;
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
            W *w = qobject_cast<W *>(QApplication::activeModalWidget());
            if (!w && clock->elapsed() < 10000 * Patience()) return;
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (w)
                act(w);
            else
                ADD_FAILURE() << "no modal dialog appeared";
        });
        timer->start(10);
    }

    // Chooses path in a file dialog and accepts it, as typing the name and pressing Save or
    // Open does. (selectFile leaves the name field alone while it has the focus, as it has once
    // a dialog was shown before.) The dialog reads its folder in the background: an accept
    // that comes before the name has settled leaves the dialog open, so the choice is made
    // again a little later (at most for the usual wait), and a dialog that never takes it is
    // rejected, never left waiting.
    static void Choose(QFileDialog *d, const QString &path, int tries = 0) {
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            d->selectFile(path);
        static_cast<QDialog *>(d)->accept(); // as the Open or Save button does
        if (!d->isVisible()) return;
        if (tries * 50 >= 10000 * Patience()) {
            ADD_FAILURE() << "the dialog never took " << path.toStdString();
            d->reject();
            return;
        }
        QTimer::singleShot(50, d, [d, path, tries] { Choose(d, path, tries + 1); });
    }

    static inline QApplication *app_ = nullptr;
    fs::path dir_, old_cwd_;
};

TEST_F(QtBackend, MessageBoxShowsCaptionTextIconAndAnswers) {
    WhenShown<QMessageBox>([](QMessageBox *box) {
        EXPECT_EQ(box->windowTitle().toStdString(), "LineW変更");
        EXPECT_EQ(box->text().toStdString(), "Line幅に合わせてデータを変更");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Line幅に合わせてデータを変更", "LineW変更",
                          MB_YESNO | MB_ICONQUESTION),
              IDNO);

    WhenShown<QMessageBox>([](QMessageBox *box) {
        EXPECT_EQ(box->windowTitle().toStdString(), "ERROR");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "マップ読み込み失敗", "ERROR", MB_OK | MB_ICONERROR), IDOK);
}

// Win32's Yes/No box has no answer for Escape; the LINE question must not take it as No.
TEST_F(QtBackend, YesNoBoxIgnoresEscape) {
    bool open_after_escape = false;
    WhenShown<QMessageBox>([&](QMessageBox *box) {
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
        open_after_escape = box->isVisible() && QApplication::activeModalWidget() == box;
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Line幅に合わせてデータを変更", "LineW変更",
                          MB_YESNO | MB_ICONQUESTION),
              IDYES);
    EXPECT_TRUE(open_after_escape);
}

// Maps named on a Japanese Windows carry code page 932 bytes, which Qt's listing leaves out:
// the open dialog lists them itself, decoded, under the selected filter, and yields the bytes.
TEST_F(QtBackend, OpenDialogListsAndYieldsCodePage932Names) {
    const std::string chizu = "\x92\x6e\x90\x7d"; // "地図"
    fs::create_directory(dir_ / "maps");
    for (const std::string &name : {chizu + ".txt", chizu + ".bmp", std::string("plain.txt")})
        std::ofstream(dir_ / "maps" / name) << "XFileName ChipData";
    const std::string start = (dir_ / "maps" / "old.txt").string();
    char file[1024], title[256];
    std::strcpy(file, start.c_str());
    std::strcpy(title, "old.txt");
    OPENFILENAMEA ofn{76,           nullptr,     SaveFilter,
                      file,         sizeof file, title,
                      sizeof title, "開く",      OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, nullptr};
    std::vector<std::string> listed;
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        auto *list = d->findChild<QListWidget *>("undecodedFiles");
        ASSERT_NE(list, nullptr);
        for (int k = 0; k < list->count(); k++) listed.push_back(list->item(k)->text().toStdString());
        if (list->count() == 0) {
            d->reject();
            return;
        }
        list->setCurrentRow(0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(listed, std::vector<std::string>{"地図.txt"}); // the *.txt filter is selected
    EXPECT_EQ(std::string(file), (dir_ / "maps").string() + "/" + chizu + ".txt");
    EXPECT_EQ(std::string(title), chizu + ".txt");
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(dir_ / "maps"));
}

TEST_F(QtBackend, OpenDialogYieldsPathAndTitleAndEntersTheFolder) {
    fs::create_directory(dir_ / "maps");
    std::FILE *f = std::fopen((dir_ / "maps" / "stage1.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string start = (dir_ / "maps" / "old.txt").string();
    char file[1024], title[8];
    std::strcpy(file, start.c_str());
    std::strcpy(title, "old.txt");
    OPENFILENAMEA ofn{76,           nullptr,     SaveFilter,
                      file,         sizeof file, title,
                      sizeof title, "開く",      OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, nullptr};
    const QString chosen = QString::fromStdString((dir_ / "maps" / "stage1.txt").string());
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "開く");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d->nameFilters().join(";;").toStdString(), QtNameFilters(SaveFilter));
        EXPECT_EQ(d->selectedNameFilter().toStdString(), "テキストファイル(*.txt)");
        EXPECT_EQ(QDir(d->directory()).canonicalPath(),
                  QDir(QString::fromStdString((dir_ / "maps").string())).canonicalPath());
        Choose(d, chosen);
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(fs::path(file), dir_ / "maps" / "stage1.txt");
    EXPECT_STREQ(title, "stage1."); // cut to the 8-byte buffer
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(dir_ / "maps"));
}

TEST_F(QtBackend, CancelLeavesTheBuffers) {
    char file[1024] = "/nowhere/kept.txt", title[256] = "kept.txt";
    OPENFILENAMEA ofn{76,           nullptr,     SaveFilter,
                      file,         sizeof file, title,
                      sizeof title, "保存",      OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT, nullptr};
    WhenShown<QFileDialog>([](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "保存");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
        d->reject();
    });
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(file, "/nowhere/kept.txt");
    EXPECT_STREQ(title, "kept.txt");
    EXPECT_EQ(fs::current_path(), old_cwd_);
}

TEST_F(QtBackend, SaveDialogTakesANewFileName) {
    char file[1024] = "", title[256] = "";
    OPENFILENAMEA ofn{76,           nullptr,     SaveFilter,
                      file,         sizeof file, title,
                      sizeof title, "保存",      OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT, nullptr};
    const QString chosen = QString::fromStdString((dir_ / "new map.txt").string());
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::AnyFile);
        Choose(d, chosen);
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(fs::path(file), dir_ / "new map.txt");
    EXPECT_STREQ(title, "new map.txt");
}

// A map saved under a bare name would be listed by no filter of the open dialog: the save
// dialog adds the default extension to a name without one, and keeps one that is given.
TEST_F(QtBackend, SaveDialogAddsTheDefaultExtensionToABareName) {
    for (const auto &[typed, written] :
         std::vector<std::pair<std::string, std::string>>{{"empty1", "empty1.txt"},
                                                          {"level.dat", "level.dat"}}) {
        char file[1024] = "", title[256] = "";
        OPENFILENAMEA ofn{76,           nullptr,     SaveFilter,
                          file,         sizeof file, title,
                          sizeof title, "保存",      OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT, "txt"};
        const QString chosen = QString::fromStdString((dir_ / typed).string());
        WhenShown<QFileDialog>([&](QFileDialog *d) { Choose(d, chosen); });
        ASSERT_TRUE(GetSaveFileNameA(&ofn)) << typed;
        EXPECT_EQ(fs::path(file), dir_ / written) << typed;
        EXPECT_EQ(std::string(title), written) << typed;
    }
}

// A path that does not fit the caller's buffer would name another file once cut: the dialog
// fails and says why, where a cancel says nothing.
TEST_F(QtBackend, APathLongerThanTheBufferFailsACancelIsNoFailure) {
    char file[16] = "", title[256] = "";
    OPENFILENAMEA ofn{76,           nullptr,     SaveFilter,
                      file,         sizeof file, title,
                      sizeof title, "保存",      OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT, nullptr};
    const QString chosen = QString::fromStdString((dir_ / "a rather long map name.txt").string());
    WhenShown<QFileDialog>([&](QFileDialog *d) { Choose(d, chosen); });
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_STREQ(file, "");
    WhenShown<QFileDialog>([](QFileDialog *d) { d->reject(); });
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

} // namespace

// The recent maps' folders, newest first and each once, lead the open dialog's history and
// stand in its sidebar for as long as they are recent: Qt's own memory of the sidebar does
// not keep them.
TEST_F(QtBackend, OpenDialogOffersTheRecentMapsFolders) {
    for (const char *sub : {"a", "b"})
        fs::create_directory(dir_ / sub);
    static std::vector<std::string> recent;
    recent = {(dir_ / "b" / "x.txt").string(), (dir_ / "a" / "y.txt").string(),
              (dir_ / "b" / "z.txt").string()};
    const QStringList folders = {QString::fromStdString((dir_ / "b").string()),
                                 QString::fromStdString((dir_ / "a").string())};
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "recent maps" : "none any more");
        if (offered)
            SetOpenDialogRecent([] { return recent; });
        else
            SetOpenDialogRecent(nullptr);
        char file[1024] = "", title[256] = "";
        OPENFILENAMEA ofn{76,           nullptr,     SaveFilter,
                          file,         sizeof file, title,
                          sizeof title, "開く",      OFN_FILEMUSTEXIST, nullptr};
        WhenShown<QFileDialog>([&](QFileDialog *d) {
            const QList<QUrl> side = d->sidebarUrls();
            EXPECT_EQ(d->history().mid(0, 2) == folders, offered);
            for (const QString &f : folders)
                EXPECT_EQ(side.contains(QUrl::fromLocalFile(f)), offered) << f.toStdString();
            d->reject();
        });
        EXPECT_FALSE(GetOpenFileNameA(&ofn));
    }
}
