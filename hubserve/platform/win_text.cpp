// Encoding conversion on Win32: through UTF-16 with the system's code page tables.
#include "platform.h"

#include <windows.h>

#include <cstring>

static UINT CodePage(const char* name) {
  if (std::strcmp(name, "UTF-8") == 0) return CP_UTF8;
  if (std::strcmp(name, "CP932") == 0) return 932;
  return 0;
}

int TextConvert(const char* from, const char* to, const char* in, int len, char* out, int cap) {
  UINT src = CodePage(from);
  UINT dst = CodePage(to);
  if (!src || !dst || len < 0 || cap < 0) return -1;
  if (len == 0) return 0;
  int wide_len = MultiByteToWideChar(src, MB_ERR_INVALID_CHARS, in, len, nullptr, 0);
  if (wide_len <= 0) return -1;
  wchar_t* wide = new wchar_t[wide_len];
  MultiByteToWideChar(src, MB_ERR_INVALID_CHARS, in, len, wide, wide_len);
  // A character the target lacks must fail the conversion, not turn into '?' silently.
  BOOL lossy = FALSE;
  int n = dst == CP_UTF8 ? WideCharToMultiByte(dst, WC_ERR_INVALID_CHARS, wide, wide_len, nullptr, 0, nullptr, nullptr)
                         : WideCharToMultiByte(dst, WC_NO_BEST_FIT_CHARS, wide, wide_len, nullptr, 0, nullptr, &lossy);
  int r = -1;
  if (n > 0 && n <= cap && !lossy) {
    r = dst == CP_UTF8 ? WideCharToMultiByte(dst, WC_ERR_INVALID_CHARS, wide, wide_len, out, cap, nullptr, nullptr)
                       : WideCharToMultiByte(dst, WC_NO_BEST_FIT_CHARS, wide, wide_len, out, cap, nullptr, nullptr);
    if (r <= 0) r = -1;
  }
  delete[] wide;
  return r;
}
