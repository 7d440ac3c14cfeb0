// The end of the Qt shell's event loop, for the editor's window procedure.
#pragma once

// Ends the event loop (all nested ones too) with the given exit code.
void PostQuitMessage(int code);
