#include "eventlog.h"

#include <cstdio>

#include "server.h"

const char ch_name[3][255] = {"sira", "usoda", "masiross"};
const char* const CH_NAME_UNKNOWN = "unknown";

const char* ChName(int32_t ch_no) {
  // A client may send any ch_no; reading past the three names would print whatever lies
  // behind the table.
  if (ch_no < 0 || ch_no > 2) return CH_NAME_UNKNOWN;
  return ch_name[ch_no];
}

int32_t LogId(int32_t id) {
  while (id > 100) id -= 100;
  return id;
}

void WriteLog(const char* event, SockAddr address, int32_t id) {
  id = LogId(id);
  const char* name = ChName(RecvPacket.state.ch_no);
  char text[16];
  AddrToText(address.sin_addr, text);
  std::printf("%02d:%02d:%02d\t", NowTime.wHour, NowTime.wMinute, NowTime.wSecond);
  std::printf("addr>%s\t", text);
  std::printf("ID>%d\tch_name>%s\t", id, name);
  std::printf("%s\n", event);
  std::FILE* f = std::fopen(LogFile, "a");
  if (!f) return;
  std::fprintf(f, "%02d:%02d:%02d:%03d\t", NowTime.wHour, NowTime.wMinute, NowTime.wSecond,
               NowTime.wMilliseconds);
  std::fprintf(f, "addr>%s\tprot>%hu\t", text, NetToHost16(address.sin_port));
  std::fprintf(f, "ID>%d\tch_name>%s\t", id, name);
  std::fprintf(f, "%s\n", event);
  std::fclose(f);
}

void WriteRunHeader() {
  std::FILE* f = std::fopen(LogFile, "a");
  if (!f) return;
  std::fprintf(f, "\n%02d:%02d:%02d", NowTime.wHour, NowTime.wMinute, NowTime.wSecond);
  std::fprintf(f, "-----------------------------------------------------------------------------------------\n");
  std::fclose(f);
}

void PrintStartLine(const SockAddr* bound) {
  char text[16];
  AddrToText(bound->sin_addr, text);
  std::printf("%02d:%02d:%02d\t", NowTime.wHour, NowTime.wMinute, NowTime.wSecond);
  std::printf("HOST\t");
  std::printf("addr=%s\t", text);
  std::printf("prot=%hu\n", NetToHost16(bound->sin_port));
}
