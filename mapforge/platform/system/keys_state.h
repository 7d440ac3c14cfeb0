// The polled keyboard: GetAsyncKeyState over a key table that the window's key events keep.
// Virtual-key codes are Win32's ('A'..'Z' are their ASCII capitals).
#pragma once

constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F1 = 0x70;

// Bit 0x8000 set while the key is down; 0 otherwise (and for codes outside 0..255).
short GetAsyncKeyState(int vk);

// Called from key press and release events (and by tests).
void SetKeyState(int vk, bool down);
// Every key up: when the window loses the keyboard it hears no more releases.
void ClearKeyStates();
