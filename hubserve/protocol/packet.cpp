#include "packet.h"

#include <cstring>

void CopyAddr(SockAddr* dst, const SockAddr* src) {
  dst->sin_family = src->sin_family;
  dst->sin_port = src->sin_port;
  dst->sin_addr = src->sin_addr;
  std::memcpy(dst->sin_zero, src->sin_zero, sizeof dst->sin_zero);
}

void CopyTime(SysTime* dst, const SysTime* src) {
  dst->wYear = src->wYear;
  dst->wMonth = src->wMonth;
  dst->wDayOfWeek = src->wDayOfWeek;
  dst->wDay = src->wDay;
  dst->wHour = src->wHour;
  dst->wMinute = src->wMinute;
  dst->wSecond = src->wSecond;
  dst->wMilliseconds = src->wMilliseconds;
}

void CopyState(ClientState* dst, const ClientState* src) {
  std::memcpy(dst->pos, src->pos, sizeof dst->pos);
  std::memcpy(dst->mat1, src->mat1, sizeof dst->mat1);
  std::memcpy(dst->mat2, src->mat2, sizeof dst->mat2);
  dst->i1 = src->i1;
  dst->i2 = src->i2;
  dst->i3 = src->i3;
  dst->i4 = src->i4;
  dst->i5 = src->i5;
  dst->i6 = src->i6;
  dst->i7 = src->i7;
  dst->b1 = src->b1;
  dst->ch_no = src->ch_no;
  std::memcpy(dst->bytes, src->bytes, sizeof dst->bytes);
}
