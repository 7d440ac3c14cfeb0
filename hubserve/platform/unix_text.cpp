// Encoding conversion through the C library's iconv, and the process's end.
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform.h"

int TextConvert(const char* from, const char* to, const char* in, int len, char* out, int cap) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  char* src = const_cast<char*>(in);
  size_t src_left = len;
  char* dst = out;
  size_t dst_left = cap;
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return -1;
  return static_cast<int>(cap - dst_left);
}

void ProcessExit(int status) {
  // Other threads may still be running (the relay client's receive loop never ends), so no
  // static destructors: give the terminal back, flush, and go.
  // Only the output streams: another thread may hold stdin's lock inside a read.
  ConsoleClose();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
