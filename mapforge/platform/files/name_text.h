// Names that files carry, made fit to show and to look up. Maps and X files made on a
// Japanese Windows hold their names in code page 932 (Shift-JIS) bytes; files made elsewhere
// hold UTF-8.
#pragma once

#include <string>

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool IsUtf8(const std::string &bytes);

// The bytes read as code page 932, in UTF-8; false when they are not valid code page 932.
bool Cp932ToUtf8(const std::string &bytes, std::string *utf8);

// A name as UTF-8 for showing: unchanged when it is valid UTF-8, else read as code page 932;
// bytes that neither reading takes are shown as \xNN.
std::string NameToUtf8(const std::string &bytes);

// UTF-8 text with its control characters (C0 but the line break, DEL, C1) written as \xNN,
// for a terminal: a hostile name must not move the cursor, clear the screen or set a title.
std::string EscapeControls(const std::string &utf8);
