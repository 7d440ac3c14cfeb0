// Common ground for the map model's tests: each test runs in a fresh temporary folder (the
// map file is opened by its bare name, relative to the current folder), with two empty
// lists, LineW 20, FileName "vol.txt" and the scripted dialogs answering.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "edit/file_commands.h"
#include "edit/list_commands.h"
#include "map/map_list.h"
#include "support/scripted_dialogs.h"

struct Cell {
    int x, y, z, code;
    bool operator==(const Cell &) const = default;
};

struct XEntry {
    int number;
    std::string name;
    bool operator==(const XEntry &) const = default;
};

void PrintTo(const Cell &c, std::ostream *os);
void PrintTo(const XEntry &e, std::ostream *os);

class MapTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The lists head to tail, checked for consistent links in both directions and for
    // untouched tail sentinels on the way.
    static std::vector<Cell> Cells();
    static std::vector<XEntry> XEntries();
    // Sets the lists to exactly these records (head to tail), as a map file could bring.
    static void SetCells(const std::vector<Cell> &cells);
    static void SetXEntries(const std::vector<XEntry> &entries);
    // Frees the lists and builds two empty ones, as the map dialog does before a load.
    static void FreshLists();

    static void WriteFile(const std::filesystem::path &path, const std::string &bytes);
    static std::string ReadFile(const std::filesystem::path &path);

    std::filesystem::path dir_;
    ScriptedDialogs *dialogs_ = nullptr;

  private:
    std::filesystem::path old_cwd_;
};
