// A file read or written whole, named by the bytes of its name. Writing goes through a new
// file beside the old one that takes its place only once it is complete, so that a write that
// fails half way (a full disk, a quota, a crash) leaves the file as it was.
#pragma once

#include <string>
#include <system_error>

// The reason given for a name that is there but no regular file.
extern const char NotARegularFile[];

// The system's reason for errno value err, as a clause ("no space left on device"); "write
// error" for 0.
std::string ErrorReason(int err);
// The same for a failure the file system library reports (on Windows not an errno value).
std::string ErrorReason(const std::error_code &ec);

// The file's bytes up to its end or the first read error. False, with the reason in *why,
// when it cannot be opened.
bool ReadWholeFile(const char *path, std::string *bytes, std::string *why);

// Puts bytes in the file at path: a link stays a link (the file it points at is replaced),
// the file keeps its permissions, a read-only file and anything but a regular file are not
// written. In a folder that takes no new files the file is written in place, as the only way
// left. False, with the reason in *why, when the file does not hold the bytes.
bool WriteWholeFile(const char *path, const std::string &bytes, std::string *why);
