// The Qt file dialogs are given the map file filters in Qt's "description (patterns)" form.
#include <string>

#include <gtest/gtest.h>

#include "platform/qt_dialogs.h"

namespace {

TEST(QtDialogFilters, ConvertsWin32FilterPairs) {
    const char save_filter[] = "テキストファイル(*.txt)\0*.txt\0"
                               "データファイル\0*.dat\0"
                               "Xファイル(*.x)\0*.x\0"
                               "全てのファイル(*.*)\0*.*\0";
    EXPECT_EQ(QtNameFilters(save_filter),
              "テキストファイル(*.txt) (*.txt);;データファイル (*.dat);;"
              "Xファイル(*.x) (*.x);;全てのファイル(*.*) (*.*)");
}

TEST(QtDialogFilters, SeveralPatternsAndEmptyLists) {
    EXPECT_EQ(QtNameFilters("Maps\0*.txt;*.dat\0"), "Maps (*.txt *.dat)");
    EXPECT_EQ(QtNameFilters(""), "");
    EXPECT_EQ(QtNameFilters(nullptr), "");
}

TEST(QtDialogFilters, BackendIsComplete) {
    const DialogBackend *b = QtDialogBackend();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->message_box, nullptr);
    EXPECT_NE(b->open_file, nullptr);
    EXPECT_NE(b->save_file, nullptr);
}

} // namespace
