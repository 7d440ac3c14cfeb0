// The map dialog driven as a user drives it: keystrokes into its fields and clicks on its
// buttons, on a real window under X (Xvfb in the test run). The scripted dialog backend
// answers the message boxes and file dialogs and records them. Each test works in a fresh
// temporary folder, which is also the folder the dialog lists.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/map_fixture.h"
#include "support/patience.h"
#include "view/device.h"
#include "edit/history.h"
#include "platform/qt/qt_map_dialog.h"
#include "view/map_dialog.h"
#include "edit/map_edit.h"
#include "edit/map_name.h"
#include "view/render_offscreen.h"
#include "view/xfile.h"

namespace {

const std::string RangeText = "範囲外の値が設定されています。";
const std::string NotFoundText = "データが見つかりません。";

class DialogTest : public MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        const std::string dir = dir_.string();
        ASSERT_LT(dir.size(), sizeof CurrentPath);
        std::strcpy(CurrentPath, dir.c_str());
        // Each test starts with a map that counts as saved and nothing to undo.
        MapNameReset();
        HistoryClear();
    }

    void TearDown() override {
        delete dialog_;
        dialog_ = nullptr;
        HistoryClear();
        MapTest::TearDown();
    }

    // Opens the dialog on the map as it is now and waits until it is on the screen.
    void Open() {
        dialog_ = CreateMapDialog(nullptr);
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_, 5000 * Patience()));
    }

    QLineEdit *Field(int id) const {
        auto *f = dialog_->findChild<QLineEdit *>(QStringLiteral("IDC_%1").arg(id));
        EXPECT_NE(f, nullptr) << id;
        return f;
    }
    QPushButton *Button(int id) const {
        auto *b = dialog_->findChild<QPushButton *>(QStringLiteral("IDC_%1").arg(id));
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    std::string Text(int id) const { return Field(id)->text().toStdString(); }

    // Selects the field's text (Ctrl+A) and types over it, one keystroke at a time; an empty
    // text clears the field with Backspace.
    void Type(int id, const QString &text) {
        QLineEdit *f = Field(id);
        f->setFocus();
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
        else
            QTest::keyClicks(f, text);
    }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    // Types the cell's coordinates and values and clicks Apply.
    void Place(int x, int y, int z, int no, int cp) {
        Type(IDC_X, QString::number(x));
        Type(IDC_Y, QString::number(y));
        Type(IDC_Z, QString::number(z));
        Type(IDC_NO, QString::number(no));
        Type(IDC_CP, QString::number(cp));
        Click(IDC_APPLY);
    }

    std::vector<std::string> BoxTexts() const { return dialogs_->BoxTexts(); }

    QDialog *dialog_ = nullptr;
};

TEST_F(DialogTest, OpensOnAnEmptyMapWithZerosAndTheCellWidth) {
    Open();
    for (int id : {IDC_X, IDC_Y, IDC_Z, IDC_NO, IDC_CP})
        EXPECT_EQ(Text(id), "0") << id;
    EXPECT_EQ(Text(IDC_LINE), "20");
    // The X field takes the focus with its text selected, so typing replaces the 0. On a busy
    // machine the window's activation can still be on its way when the dialog is exposed.
    for (int i = 0; i < 200 * Patience() && dialog_->focusWidget() != Field(IDC_X); i++)
        QTest::qWait(25);
    EXPECT_EQ(dialog_->focusWidget(), Field(IDC_X));
    EXPECT_EQ(Field(IDC_X)->selectedText(), "0");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_TRUE(Cells().empty());
}

TEST_F(DialogTest, OpeningShowsTheObjectNumberOfTheOriginCellButNeverItsMark) {
    struct Case {
        std::vector<Cell> cells;
        int line_w;
        const char *no, *line;
    } cases[] = {
        {{{0, 0, 0, 102}}, 20, "2", "20"},
        {{{1, 0, 0, 5}, {0, 0, 0, 1203}}, 35, "3", "35"},
        {{{0, 0, 0, -1}}, 20, "-1", "20"}, // the truncating remainder keeps the sign
        {{{0, 0, 1, 7}}, 1, "0", "1"},     // no cell at the origin itself
    };
    for (const Case &c : cases) {
        FreshLists();
        SetCells(c.cells);
        LineW = c.line_w;
        Open();
        EXPECT_EQ(Text(IDC_NO), c.no);
        EXPECT_EQ(Text(IDC_CP), "0");
        EXPECT_EQ(Text(IDC_LINE), c.line);
        EXPECT_EQ(Cells(), c.cells);
        delete dialog_;
        dialog_ = nullptr;
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, TemplateControlsTextsAndTabOrder) {
    Open();
    EXPECT_EQ(dialog_->windowTitle(), "Dialog");
    EXPECT_EQ(dialog_->parent(), nullptr);
    EXPECT_EQ(dialog_->size(), QSize(600, 319)); // 343 x 182 dialog units at 7 x 14
    EXPECT_EQ(dialog_->font().family(), "IPAGothic");
    EXPECT_EQ(dialog_->font().pointSize(), 10);

    const struct {
        const char *name, *text;
    } labels[] = {{"X", "X :"},   {"Y", "Y :"},   {"Z", "Z :"},
                  {"NO", "NO :"}, {"CP", "CP :"}, {"LINE", "LINE :"}};
    for (const auto &l : labels) {
        auto *label = dialog_->findChild<QLabel *>(QStringLiteral("IDC_STATIC_") + l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text().toStdString(), l.text);
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << l.name;
    }
    const struct {
        int id;
        const char *text;
        bool is_default;
    } buttons[] = {{IDC_RANDOM, "乱　数", false}, {IDC_APPLY, "決　定", false},
                   {IDC_ERASE, "消　去", false},  {IDC_SAVE, "書き込み", false},
                   {IDC_LOAD, "読み込み", true},  {IDC_ADD, "追加", false},
                   {IDC_REMOVE, "削除", false}};
    for (const auto &b : buttons) {
        EXPECT_EQ(Button(b.id)->text().toStdString(), b.text) << b.id;
        EXPECT_EQ(Button(b.id)->isDefault(), b.is_default) << b.id;
    }
    // A sample of the geometry: x * 7 / 4, y * 14 / 8, rounded half away from zero.
    EXPECT_EQ(Field(IDC_X)->geometry(), QRect(68, 32, 168, 23));
    EXPECT_EQ(Button(IDC_LOAD)->geometry(), QRect(501, 44, 88, 25));
    EXPECT_EQ(dialog_->findChild<QWidget *>("IDC_1005")->geometry(), QRect(264, 123, 168, 165));
    EXPECT_EQ(dialog_->findChild<QListWidget *>("IDC_1009")->geometry(), QRect(263, 30, 170, 26));

    // Tab from the X field visits the controls in template order and comes back.
    const char *order[] = {"IDC_1001", "IDC_1002",      "IDC_1003", "IDC_1010",
                           "IDC_1013", "IDC_1012",      "IDC_1018", "IDC_1016",
                           "IDC_1017", "IDC_1004",      "IDC_2",    "IDC_1008",
                           "IDC_1011", "IDC_1005_edit", "IDC_1009", "IDC_1001"};
    QWidget *w = Field(IDC_X);
    EXPECT_EQ(w->objectName().toStdString(), order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(dialog_));
        EXPECT_EQ(w->objectName().toStdString(), order[i]) << "tab stop " << i;
    }
}

TEST_F(DialogTest, ComboBoxListsThePlainFilesOfTheStartFolderAndAddCopiesTheFileName) {
    WriteFile(dir_ / "b.dat", "x");
    WriteFile(dir_ / "a.txt", "XFileName ChipData -999-999-999-01");
    WriteFile(dir_ / ".hidden", "x");
    // A map named on a Japanese Windows: "地図.txt" in code page 932 bytes, which Qt's own
    // folder listing leaves out.
    WriteFile(dir_ / "\x92\x6e\x90\x7d.txt", "XFileName ChipData -999-999-999-01");
    std::filesystem::create_directory(dir_ / "data");
    Open();
    auto *list = dialog_->findChild<QListWidget *>("IDC_1005_list");
    auto *edit = dialog_->findChild<QLineEdit *>("IDC_1005_edit");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(edit, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i)
        names.push_back(list->item(i)->text().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.dat", "地図.txt"}));
    EXPECT_EQ(edit->text(), "");

    std::strcpy(FileName, "\x92\x6e\x90\x7d.txt");
    Click(IDC_ADD);
    EXPECT_EQ(edit->text().toStdString(), "地図.txt");
    std::strcpy(FileName, "map7.txt");
    Click(IDC_ADD);
    EXPECT_EQ(edit->text(), "map7.txt");
    // Picking an item puts it into the edit line, as a simple combo box does.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(edit->text(), "b.dat");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, TypingCoordinatesShowsTheAddressedCellsNumberAtOnce) {
    // In an order the search finds them in, as placing them one by one leaves them.
    SetCells({{15, 0, 0, 1207}, {5, 2, 9, 44}, {5, 0, 0, 3}});
    Open();
    Type(IDC_CP, "4");
    const struct {
        int field;
        const char *text, *no;
    } steps[] = {
        {IDC_X, "5", "3"}, {IDC_X, "15", "7"}, {IDC_X, "6", "0"}, {IDC_X, "5", "3"},
        {IDC_Y, "2", "0"}, {IDC_Z, "9", "44"}, {IDC_Z, "", "0"}, // an empty field reads as 0: (5,
                                                                 // 2, 0) has no cell
    };
    for (const auto &s : steps) {
        Type(s.field, s.text);
        EXPECT_EQ(Text(IDC_NO), s.no) << s.field << " <- " << s.text;
        EXPECT_EQ(Text(IDC_CP), "4");
    }
    // Typing "15" passed through "1": each keystroke looks up, the last one shows.
    Type(IDC_Y, "0");
    Type(IDC_Z, "0");
    Type(IDC_X, "1");
    EXPECT_EQ(Text(IDC_NO), "0");
    QTest::keyClicks(Field(IDC_X), "5");
    EXPECT_EQ(Text(IDC_NO), "7");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, ACoordinateOutOfRangeShowsTheRangeBoxAtTheKeystrokeThatMakesIt) {
    Open();
    const struct {
        int field;
        const char *keys;
        int box_after; // index of the keystroke after which the first box shows; -1 none
    } cases[] = {
        {IDC_X, "-998", -1}, {IDC_X, "-999", 3},  {IDC_Y, "-", -1},
        {IDC_Y, "-1000", 4}, {IDC_Z, "2500", -1}, {IDC_Z, "x7", -1},
    };
    for (const auto &c : cases) {
        // Start each case from the origin in all three fields.
        for (int id : {IDC_X, IDC_Y, IDC_Z})
            Field(id)->setText("0");
        dialogs_->boxes.clear();
        QLineEdit *f = Field(c.field);
        f->setFocus();
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        const std::string keys = c.keys;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            QTest::keyClick(f, keys[i]);
            const bool out = c.box_after >= 0 && static_cast<int>(i) >= c.box_after;
            const std::size_t expected = out ? i - c.box_after + 1 : 0;
            ASSERT_EQ(dialogs_->boxes.size(), expected) << c.keys << " keystroke " << i;
        }
        for (const RecordedBox &b : dialogs_->boxes) {
            EXPECT_EQ(b.text, RangeText);
            EXPECT_EQ(b.caption, "ERROR");
            EXPECT_EQ(b.style, MB_OK | MB_ICONERROR);
            EXPECT_EQ(b.owner, nullptr);
        }
    }
}

TEST_F(DialogTest, ApplyCreatesChangesAndDeletesCellsWithoutRewritingFields) {
    Open();
    Place(3, 4, 5, 2, 1);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{3, 4, 5, 102}}));
    Place(1, 0, 0, 0, 1); // a mark without an object: code 100
    EXPECT_EQ(Cells(), (std::vector<Cell>{{3, 4, 5, 102}, {1, 0, 0, 100}}));
    Place(3, 4, 5, 7, 0);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{3, 4, 5, 7}, {1, 0, 0, 100}}));
    for (auto [id, text] : {std::pair{IDC_X, "3"},
                            {IDC_Y, "4"},
                            {IDC_Z, "5"},
                            {IDC_NO, "7"},
                            {IDC_CP, "0"},
                            {IDC_LINE, "20"}})
        EXPECT_EQ(Text(id), text) << id;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

    Place(3, 4, 5, 0, 0);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 0, 0, 100}}));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    Click(IDC_APPLY); // nothing left at (3, 4, 5) to delete
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{NotFoundText});
    EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 0, 0, 100}}));
    EXPECT_EQ(LineW, 20);
}

TEST_F(DialogTest, FieldsReadAtMost63CharactersByTheAtoiRule) {
    Open();
    const struct {
        QString text;
        int x;
    } cases[] = {
        {"12abc", 12},
        {"+7", 7},
        {"  9", 9},
        {"abc", 0},
        {"0x1F", 0},
        {"  -0", 0},
        {"008", 8},
        {QString(62, ' ') + "6", 6}, // 63 characters: the digit is read
        {QString(63, ' ') + "5", 0}, // 64 characters: the digit lies past the limit
    };
    for (const auto &c : cases) {
        FreshLists();
        Type(IDC_X, c.text);
        Type(IDC_Y, "0");
        Type(IDC_Z, "0");
        Type(IDC_NO, "1");
        Type(IDC_CP, "0");
        Click(IDC_APPLY);
        EXPECT_EQ(Cells(), (std::vector<Cell>{{c.x, 0, 0, 1}})) << c.text.toStdString();
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, ApplyWithANewLineAsksAndRescalesOnYesOnly) {
    const struct {
        int answer;
        int line_w_before;
        const char *line;
        int line_w_after;
        std::vector<Cell> after;
    } cases[] = {
        {IDYES, 20, "30", 30, {{3, 3, 2, 1}, {1, 1, 1, 2}}}, // 4 -> 3, 5 -> 3, 3 -> 2
        {IDNO, 20, "30", 30, {{4, 5, 3, 1}, {1, 1, 1, 2}}},
        {IDYES, 20, "40", 40, {{2, 3, 2, 1}, {1, 1, 1, 2}}}, // 3 -> 2 (exact half goes up)
        {IDYES, 20, "10abc", 10, {{8, 10, 6, 1}, {1, 1, 1, 2}}},
    };
    for (const auto &c : cases) {
        FreshLists();
        SetCells({{4, 5, 3, 1}});
        LineW = c.line_w_before;
        Open();
        dialogs_->boxes.clear();
        dialogs_->AnswerBoxes({c.answer});
        Type(IDC_LINE, c.line);
        Place(1, 1, 1, 2, 0);
        ASSERT_EQ(dialogs_->boxes.size(), 1u);
        EXPECT_EQ(dialogs_->boxes[0].text, "Line幅に合わせてデータを変更");
        EXPECT_EQ(dialogs_->boxes[0].caption, "LineW変更");
        EXPECT_EQ(dialogs_->boxes[0].style, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(LineW, c.line_w_after);
        EXPECT_EQ(Cells(), c.after) << c.line;
        // The same width again asks nothing.
        Place(1, 1, 1, 3, 0);
        EXPECT_EQ(dialogs_->boxes.size(), 1u);
        delete dialog_;
        dialog_ = nullptr;
    }
}

TEST_F(DialogTest, EraseRemovesTheCellAndClearsNoButKeepsCp) {
    SetCells({{1, 2, 3, 105}, {9, 9, 9, 2}});
    Open();
    Type(IDC_X, "1");
    Type(IDC_Y, "2");
    Type(IDC_Z, "3");
    EXPECT_EQ(Text(IDC_NO), "5");
    Type(IDC_CP, "1");
    Click(IDC_ERASE);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{9, 9, 9, 2}}));
    EXPECT_EQ(Text(IDC_NO), "0");
    EXPECT_EQ(Text(IDC_CP), "1");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

    Type(IDC_NO, "8");
    Click(IDC_ERASE);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{NotFoundText});
    EXPECT_EQ(Text(IDC_NO), "0");
    EXPECT_EQ(Cells(), (std::vector<Cell>{{9, 9, 9, 2}}));
}

// The values the dialog must propose when it seeds with t: NO first, then X, Y, Z.
struct RandomValues {
    int no, x, y, z;
};
RandomValues ExpectedRandom(std::time_t t) {
    std::srand(static_cast<unsigned>(t));
    RandomValues v;
    v.no = std::rand() % 4 + 10;
    v.x = std::rand() % 200;
    v.y = std::rand() % 200;
    v.z = std::rand() % 200;
    return v;
}

TEST_F(DialogTest, RandomTwiceWithinOneSecondProposesTheSameValues) {
    Open();
    Type(IDC_CP, "3");
    // Retry when the clock's second turns between the two clicks; a few tries always find
    // two clicks within one second.
    bool done = false;
    for (int attempt = 0; attempt < 20 && !done; ++attempt) {
        const std::time_t t0 = std::time(nullptr);
        const RandomValues want = ExpectedRandom(t0);
        // A cell at the proposed place: its look-up runs, but the proposed NO is written last.
        FreshLists();
        SetCells({{want.x, want.y, want.z, 7}});
        Click(IDC_RANDOM);
        const std::vector<std::string> first = {Text(IDC_NO), Text(IDC_X), Text(IDC_Y),
                                                Text(IDC_Z)};
        Click(IDC_RANDOM);
        const std::vector<std::string> second = {Text(IDC_NO), Text(IDC_X), Text(IDC_Y),
                                                 Text(IDC_Z)};
        if (std::time(nullptr) != t0) continue;
        done = true;
        EXPECT_EQ(first, second);
        EXPECT_EQ(first,
                  (std::vector<std::string>{std::to_string(want.no), std::to_string(want.x),
                                            std::to_string(want.y), std::to_string(want.z)}));
    }
    ASSERT_TRUE(done) << "no two clicks within one second in 20 tries";
    EXPECT_EQ(Text(IDC_CP), "3");
    EXPECT_EQ(Cells().size(), 1u); // the map is not changed
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, SaveWritesTheMapToTheChosenFile) {
    SetXEntries({{2, "tree.x"}, {1, "box.x"}});
    Open();
    Place(0, 0, 0, 1, 0);
    Place(1, 0, 0, 2, 1);
    dialogs_->ChooseFile((dir_ / "saved.txt").string());
    Click(IDC_SAVE);
    EXPECT_EQ(ReadFile(dir_ / "saved.txt"),
              "XFileName 1 box.x 2 tree.x ChipData 000 000 000 001 001 000 000 102 "
              "-999-999-999-01");
    EXPECT_STREQ(FileName, "saved.txt");
    ASSERT_EQ(dialogs_->file_dialogs.size(), 1u);
    EXPECT_TRUE(dialogs_->file_dialogs[0].save);
    EXPECT_EQ(dialogs_->file_dialogs[0].title, "保存");
    EXPECT_EQ(dialogs_->file_dialogs[0].owner, static_cast<HWND>(dialog_));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, CancellingTheSaveDialogWritesNothing) {
    WriteFile(dir_ / "vol.txt", "XFileName 1 old.x ChipData -999-999-999-01");
    Open();
    Place(2, 2, 2, 1, 0);
    dialogs_->CancelFile();
    Click(IDC_SAVE);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{}) << "a cancel is no error";
    // The file under the old name is another map's; it stays as it was.
    EXPECT_EQ(ReadFile(dir_ / "vol.txt"), "XFileName 1 old.x ChipData -999-999-999-01");
    EXPECT_STREQ(FileName, "vol.txt");
    EXPECT_EQ(Cells(), (std::vector<Cell>{{2, 2, 2, 1}}));
}

// Loading needs the mesh slots, and they need a device: an off-screen one, with fixture
// meshes in the test folder's data/xfile/.
class DialogLoadTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        const std::filesystem::path xfile = dir_ / "data" / "xfile";
        std::filesystem::create_directories(xfile);
        for (const char *name : {"check.x", "box.x"})
            std::filesystem::copy_file(std::filesystem::path(DIALOG_TEST_DATA_DIR) / "data" /
                                           "xfile" / name,
                                       xfile / name);
        ASSERT_TRUE(OffscreenOpen(64, 48));
    }
    void TearDown() override {
        MakeDeviceCurrent();
        for (XFILE &slot : Obj)
            ReleaseMesh(&slot);
        DeviceRelease(lpD3DDevice);
        lpD3DDevice = nullptr;
        OffscreenClose();
        DialogTest::TearDown();
    }
};

TEST_F(DialogLoadTest, LoadReadsTheChosenFileShowsItsBoxesAndFillsTheSlots) {
    WriteFile(dir_ / "two.txt",
              "XFileName 1 box.x 3 none.x ChipData 000 000 000 101 002 000 000 100 "
              "-999-999-999-01");
    SetCells({{7, 7, 7, 1}});
    Open();
    dialogs_->ChooseFile((dir_ / "two.txt").string());
    Click(IDC_LOAD);
    ASSERT_EQ(dialogs_->file_dialogs.size(), 1u);
    EXPECT_FALSE(dialogs_->file_dialogs[0].save);
    EXPECT_EQ(dialogs_->file_dialogs[0].title, "開く");
    EXPECT_EQ(dialogs_->file_dialogs[0].owner, static_cast<HWND>(dialog_));
    // The load's boxes, then one naming the mesh that could not be had.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"MapData", "box.x", "none.x",
                                                    "Xファイル読み込み失敗: none.x\n(data/xfile/)"}));
    for (std::size_t k = 0; k < dialogs_->boxes.size(); k++)
        EXPECT_EQ(dialogs_->boxes[k].caption, k < 3 ? "SUCCESS" : "ERROR");
    EXPECT_EQ(Cells(), (std::vector<Cell>{{2, 0, 0, 100}, {0, 0, 0, 101}}));
    EXPECT_EQ(XEntries(), (std::vector<XEntry>{{3, "none.x"}, {1, "box.x"}}));
    EXPECT_STREQ(FileName, "two.txt");

    // Slot 0 from check.x (red), slot 1 from box.x (green); none.x is missing: slot 3 empty.
    ASSERT_NE(Obj[0].lpMesh, nullptr);
    ASSERT_EQ(Obj[0].NumMaterials, 1u);
    EXPECT_EQ(Obj[0].Materials[0].Diffuse.r, 1.0f);
    EXPECT_EQ(Obj[0].Materials[0].Diffuse.g, 0.0f);
    ASSERT_NE(Obj[1].lpMesh, nullptr);
    ASSERT_EQ(Obj[1].NumMaterials, 1u);
    EXPECT_EQ(Obj[1].Materials[0].Diffuse.g, 1.0f);
    EXPECT_EQ(Obj[2].lpMesh, nullptr);
    EXPECT_EQ(Obj[3].lpMesh, nullptr);
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(DialogLoadTest, EscapeInTheDialogLoadsInsteadOfClosing) {
    WriteFile(dir_ / "one.txt", "XFileName ChipData 004 005 006 003 -999-999-999-01");
    Open();
    dialogs_->ChooseFile((dir_ / "one.txt").string());
    QTest::keyClick(Field(IDC_Y), Qt::Key_Escape);
    ASSERT_EQ(dialogs_->file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs_->file_dialogs[0].title, "開く");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"MapData"});
    EXPECT_EQ(Cells(), (std::vector<Cell>{{4, 5, 6, 3}}));
    EXPECT_NE(Obj[0].lpMesh, nullptr); // slot 0 is always filled
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(DialogLoadTest, CancellingTheOpenDialogKeepsTheMapInMemory) {
    // The current name holds another map, which a reload would put in place of the edits.
    WriteFile(dir_ / "vol.txt", "XFileName ChipData 009 009 009 009 -999-999-999-01");
    SetXEntries({{1, "box.x"}});
    Open();
    Place(1, 2, 3, 2, 0);
    for (bool by_escape : {false, true}) {
        dialogs_->boxes.clear();
        // The Apply left unsaved work: the load asks first, and No goes on to the open dialog.
        dialogs_->AnswerBoxes({IDNO});
        dialogs_->CancelFile();
        if (by_escape)
            QTest::keyClick(Field(IDC_X), Qt::Key_Escape);
        else
            Click(IDC_LOAD);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"変更を保存しますか?"}));
        EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 2, 3, 2}}));
        EXPECT_EQ(XEntries(), (std::vector<XEntry>{{1, "box.x"}}));
        EXPECT_EQ(Obj[0].lpMesh, nullptr); // no slot was (re)loaded
        EXPECT_TRUE(dialog_->isVisible());
    }
}

TEST_F(DialogLoadTest, LoadingAFileThatCannotBeReadLeavesAnEmptyMap) {
    WriteFile(dir_ / "empty.txt", "");
    SetCells({{1, 1, 1, 1}});
    Open();
    const struct {
        const char *name, *box;
    } cases[] = {{"missing.txt", "マップ読み込み失敗: missing.txt (no such file or directory)"},
                 {"empty.txt", "Not MapData"}};
    for (const auto &c : cases) {
        dialogs_->boxes.clear();
        dialogs_->ChooseFile((dir_ / c.name).string());
        Click(IDC_LOAD);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        EXPECT_TRUE(Cells().empty());
        EXPECT_NE(Obj[0].lpMesh, nullptr);
    }
}

// Something that is no regular file would block the load (a FIFO) or never end it
// (/dev/zero): it is refused before the map in memory is freed.
TEST_F(DialogLoadTest, LoadingSomethingThatIsNoRegularFileKeepsTheMap) {
    mkfifo((dir_ / "map.fifo").c_str(), 0600);
    std::filesystem::create_symlink("/dev/zero", dir_ / "zero.txt");
    std::filesystem::create_directory(dir_ / "maps.txt");
    SetCells({{1, 2, 3, 4}});
    SetXEntries({{1, "box.x"}});
    Open();
    for (const char *name : {"map.fifo", "zero.txt", "maps.txt"}) {
        SCOPED_TRACE(name);
        dialogs_->boxes.clear();
        dialogs_->ChooseFile((dir_ / name).string());
        Click(IDC_LOAD);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"マップ読み込み失敗: " + std::string(name) +
                                                       " (not a regular file)"});
        EXPECT_EQ(Cells(), (std::vector<Cell>{{1, 2, 3, 4}}));
        EXPECT_EQ(XEntries(), (std::vector<XEntry>{{1, "box.x"}}));
        EXPECT_EQ(Obj[0].lpMesh, nullptr); // no slot was (re)loaded
        EXPECT_TRUE(dialog_->isVisible());
    }
}

TEST_F(DialogTest, OtherCommandsDoNothing) {
    SetCells({{0, 0, 0, 4}});
    Open();
    Type(IDC_X, "0");
    const std::vector<std::string> before = {Text(IDC_X),  Text(IDC_Y),  Text(IDC_Z),
                                             Text(IDC_NO), Text(IDC_CP), Text(IDC_LINE)};
    Click(IDC_REMOVE);
    for (int id : {IDOK, IDC_FILES, IDC_LIST, IDC_REMOVE, 4242})
        EXPECT_EQ(DialogFunc(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0), FALSE);
    // Only EN_CHANGE from a coordinate field looks up; other notifications are ignored.
    Field(IDC_NO)->setText("9");
    EXPECT_EQ(DialogFunc(dialog_, WM_COMMAND, MAKEWPARAM(IDC_X, 0x0100), 0), FALSE);
    EXPECT_EQ(Text(IDC_NO), "9");
    EXPECT_EQ(DialogFunc(dialog_, WM_COMMAND, MAKEWPARAM(IDC_X, EN_CHANGE), 0), FALSE);
    EXPECT_EQ(Text(IDC_NO), "4");
    EXPECT_EQ(DialogFunc(dialog_, 0x0200, 0, 0), FALSE);
    const std::vector<std::string> after = {Text(IDC_X),  Text(IDC_Y),  Text(IDC_Z),
                                            Text(IDC_NO), Text(IDC_CP), Text(IDC_LINE)};
    EXPECT_EQ(before, after);
    EXPECT_EQ(Cells(), (std::vector<Cell>{{0, 0, 0, 4}}));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_TRUE(dialogs_->file_dialogs.empty());
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(DialogTest, TheCloseBoxAndAltF4EndTheModalDialog) {
    for (bool alt_f4 : {false, true}) {
        bool was_modal = false;
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            was_modal = modal && modal->windowTitle() == "Dialog";
            if (!modal) return;
            if (alt_f4)
                QTest::keyClick(modal, Qt::Key_F4, Qt::AltModifier);
            else
                modal->close(); // what the window system's close box asks for
        });
        OpenMapDialog(nullptr, nullptr); // returns only once the dialog has ended
        EXPECT_TRUE(was_modal) << alt_f4;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // WM_CLOSE and WM_DESTROY both end the dialog and are the only messages answered TRUE
    // besides WM_INITDIALOG.
    for (UINT message : {WM_CLOSE, WM_DESTROY}) {
        Open();
        EXPECT_EQ(DialogFunc(dialog_, message, 0, 0), TRUE);
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(dialog_->result(), 0);
        delete dialog_;
        dialog_ = nullptr;
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, OpenedOnACellItShowsTheCellWithoutALookUp) {
    // Outside the grid: a look-up would show the range box at each field written.
    SetCells({{-3, 250, 7, 1203}});
    Open();
    ShowCellInMapDialog(dialog_, HeadData->Next);
    EXPECT_EQ(Text(IDC_X), "-3");
    EXPECT_EQ(Text(IDC_Y), "250");
    EXPECT_EQ(Text(IDC_Z), "7");
    EXPECT_EQ(Text(IDC_NO), "3");
    EXPECT_EQ(Text(IDC_CP), "12");
    EXPECT_EQ(Field(IDC_X)->selectedText(), "-3");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(DialogTest, AnApplyIsOneUndoStepAndWhatItStoresBecomesTheBrush) {
    SetCells({{4, 5, 3, 1}});
    Open();
    Type(IDC_LINE, "40");
    Place(1, 1, 1, 2, 1);  // LINE asks (Yes): the rescale, then the cell
    EXPECT_EQ(Cells(), (std::vector<Cell>{{2, 3, 2, 1}, {1, 1, 1, 102}}));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(BrushNO, 2);
    EXPECT_EQ(BrushCP, 1);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Cells(), (std::vector<Cell>{{4, 5, 3, 1}}));
    EXPECT_EQ(LineW, 20);
    // NO 0 and CP 0 erase: the brush stays what was last stored.
    Type(IDC_LINE, "20");
    Place(4, 5, 3, 0, 0);
    EXPECT_TRUE(Cells().empty());
    EXPECT_EQ(BrushNO, 2);
    EXPECT_EQ(BrushCP, 1);
    BrushNO = 1;
    BrushCP = 0;
}

} // namespace

// The application is made only when tests run: listing them needs no display.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "mapforge_dialog_tests";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

  private:
    QApplication *app_ = nullptr;
};

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
