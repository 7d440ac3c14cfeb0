/*
 * Gives each test its own working folder, scripted dialogs and empty global lists, and translates
 * between those linked lists and plain vectors. SetCells and SetXEntries build nodes between the
 * head and tail sentinels; Cells and XEntries read them back and check every link on the way. The
 * lists are shared by the whole process, so SetUp creates them and TearDown frees them.
 */
#include "support/map_fixture.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

// GoogleTest finds this overload by the argument's type and uses it to print values in failed
// comparisons.
void PrintTo(const Cell &c, std::ostream *os) {
    *os << "(" << c.x << ", " << c.y << ", " << c.z << " code " << c.code << ")";
}

void PrintTo(const XEntry &e, std::ostream *os) {
    *os << "(" << e.number << ", " << e.name << ")";
}

void MapTest::SetUp() {
    old_cwd_ = std::filesystem::current_path();
    std::random_device rd;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    for (;;) {
        std::string name = std::string(info->name()).substr(0, 40);
        // A parameterized test's name holds a slash, which would split the path: "Case/3" becomes
        // "Case_3". The cast is needed because isalnum is undefined for negative char values.
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        dir_ = std::filesystem::temp_directory_path() /
               ("mapforge_map_" + name + "_" + std::to_string(rd()));
        if (std::filesystem::create_directory(dir_)) break;
    }
    // Relative names such as FileName's now resolve inside the scratch folder.
    std::filesystem::current_path(dir_);
    dialogs_ = new ScriptedDialogs;
    ListInit();
    ListUpInit();
    LineW = 20;
    std::strcpy(FileName, "vol.txt");
    FullFileName[0] = '\0';
}

void MapTest::TearDown() {
    if (HeadData) DataAllFree();
    delete dialogs_;
    // The old folder is restored first, so the process is not left in a deleted one.
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Sentinels are checked but left out of the result. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
std::vector<Cell> MapTest::Cells() {
    std::vector<Cell> out;
    EXPECT_EQ(HeadData->Prev, nullptr);
    const Data *prev = HeadData;
    for (const Data *d = HeadData->Next; d != TailData; prev = d, d = d->Next) {
        EXPECT_EQ(d->Prev, prev);
        out.push_back({d->X, d->Y, d->Z, d->Code});
    }
    EXPECT_EQ(TailData->Prev, prev);
    EXPECT_EQ(TailData->Next, nullptr);
    EXPECT_EQ((Cell{TailData->X, TailData->Y, TailData->Z, TailData->Code}),
              (Cell{-999, -999, -999, 0}));
    return out;
}

std::vector<XEntry> MapTest::XEntries() {
    std::vector<XEntry> out;
    EXPECT_EQ(XHeadData->Prev, nullptr);
    const XData *prev = XHeadData;
    for (const XData *x = XHeadData->Next; x != XTailData; prev = x, x = x->Next) {
        EXPECT_EQ(x->Prev, prev);
        out.push_back({x->Number, x->Name});
    }
    EXPECT_EQ(XTailData->Prev, prev);
    EXPECT_EQ(XTailData->Next, nullptr);
    EXPECT_EQ(XTailData->Number, 101);
    return out;
}

// Each node goes in right after the head, so the input is walked backwards: for {A, B}, B goes in
// first and A lands before it. Nodes already in the list stay behind the new ones; FreshLists
// empties it first.
void MapTest::SetCells(const std::vector<Cell> &cells) {
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        Data *d = new Data{HeadData, HeadData->Next, it->x, it->y, it->z, it->code};
        HeadData->Next->Prev = d;
        HeadData->Next = d;
    }
}

void MapTest::SetXEntries(const std::vector<XEntry> &entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        XData *x = new XData{XHeadData, XHeadData->Next, it->number, {}};
        // The {} zeroed Name and the last byte is never written, so a longer name is cut but still
        // terminated.
        std::strncpy(x->Name, it->name.c_str(), sizeof x->Name - 1);
        XHeadData->Next->Prev = x;
        XHeadData->Next = x;
    }
}

// Lets a table-driven test start each row from empty lists within one SetUp.
void MapTest::FreshLists() {
    DataAllFree();
    ListInit();
    ListUpInit();
}

void MapTest::WriteFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string MapTest::ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
