// A go-between for the demo under Wine (not part of the kit): Wine starts a Linux program for a
// Windows one but gives it no handle to follow, so pelto-service.exe cannot supervise the
// Linux example till server itself. This Windows program starts the server and ends when the
// server does, which it notices by the server's port no longer taking connections; the host
// then logs the end and starts the go-between, and with it the server, anew.
//
//   till-server-bridge.exe PORT PROGRAM [ARGUMENT]...
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool accepts(unsigned short port) {
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (probe == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  closesocket(probe);
  return connected;
}

// The arguments as one command line, each quoted so that the program gets them unchanged.
std::wstring command_line(int argc, wchar_t** argv, int first) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += L' ';
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t* c = argv[i]; *c != 0; ++c) {
      if (*c == L'\\') {
        ++backslashes;
        continue;
      }
      line.append(*c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += *c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

}  // namespace

// MinGW's headers do not declare the entry point of a -municode program.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: till-server-bridge.exe PORT PROGRAM [ARGUMENT]...\n");
    return 2;
  }
  auto port = static_cast<unsigned short>(std::wcstoul(argv[1], nullptr, 10));
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return 1;

  std::wstring line = command_line(argc, argv, 2);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    std::printf("till-server-bridge: could not start the server (error %lu)\n", GetLastError());
    return 1;
  }
  // The server opens its database before it listens: give it a minute.
  for (int waited = 0; !accepts(port); waited += 200) {
    if (waited > 60000) {
      std::printf("till-server-bridge: the server never listened on port %u\n", port);
      return 1;
    }
    Sleep(200);
  }
  std::printf("till-server-bridge: the server listens on port %u\n", port);
  std::fflush(stdout);
  for (int misses = 0; misses < 2; misses = accepts(port) ? 0 : misses + 1) Sleep(300);
  std::printf("till-server-bridge: the server on port %u is gone\n", port);
  return 1;
}
