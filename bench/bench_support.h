// What the editor's benchmarks share.
#pragma once

#include <string>

#include "platform/dialogs/dialogs.h"

// A steady clock in milliseconds.
double NowMs();
// Boxes answered OK unseen and file dialogs cancelled: a benchmark's loads show boxes.
extern const DialogBackend SilentDialogs;
// Writes text to the file, or exits with the reason.
void WriteText(const std::string &name, const std::string &text);
