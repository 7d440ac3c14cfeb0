/*
 * Turns the map model's results into error boxes: a false return or a positive count of cells left
 * unchanged brings one up, and success adds none.
 */
#include "edit/list_commands.h"

#include <string>

#include "map/map_list.h"
#include "platform/dialogs/dialogs.h"

void DataSerch(int x, int y, int z) {
    if (!FindPlace(x, y, z))
        MessageBoxA(nullptr, "範囲外の値が設定されています。", "ERROR", MB_OK | MB_ICONERROR);
}

void DataDelete(int x, int y, int z) {
    if (!RemoveCell(x, y, z))
        MessageBoxA(nullptr, "データが見つかりません。", "ERROR", MB_OK | MB_ICONERROR);
}

void DataLine(int li) {
    const int answer = MessageBoxA(nullptr, "Line幅に合わせてデータを変更", "LineW変更",
                                   MB_YESNO | MB_ICONQUESTION);
    // Answering No does not cancel: SetLineWidth is called either way, and only its second
    // argument changes.
    const int kept = SetLineWidth(li, answer == IDYES);
    if (kept > 0) {
        const std::string text =
            "範囲外になる " + std::to_string(kept) + " 個のデータは変更しませんでした。";
        MessageBoxA(nullptr, text.c_str(), "ERROR", MB_OK | MB_ICONERROR);
    }
}
