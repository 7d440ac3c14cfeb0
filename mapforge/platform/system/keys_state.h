// The polled keyboard: GetAsyncKeyState over a key table that the window's key events keep.
// Virtual-key codes are Win32's ('A'..'Z' are their ASCII capitals).
#pragma once

constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F12 = 0x7B;

// Bit 0x8000 set while the key is down; 0 otherwise (and for codes outside 0..255).
short GetAsyncKeyState(int vk);

// Called from key press and release events (and by tests).
void SetKeyState(int vk, bool down);
// Every key up: when the window loses the keyboard it hears no more releases.
void ClearKeyStates();
