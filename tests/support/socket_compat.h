#pragma once
// The sockets of the test servers on both systems: Winsock has the POSIX
// calls under other names, and no flag nor signal for a peer gone away.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif
#define SHUT_RDWR SD_BOTH

namespace testsupport {
inline int CloseSocket(int fd) { return ::closesocket(static_cast<SOCKET>(fd)); }
inline int PollSockets(pollfd* fds, unsigned long n, int timeout_ms) { return ::WSAPoll(fds, n, timeout_ms); }
inline bool SetNonBlocking(int fd) {
  u_long on = 1;
  return ::ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &on) == 0;
}
// The last call on a non-blocking socket found nothing to do yet.
inline bool WouldBlock() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }
}  // namespace testsupport
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
inline int CloseSocket(int fd) { return ::close(fd); }
inline int PollSockets(pollfd* fds, nfds_t n, int timeout_ms) { return ::poll(fds, n, timeout_ms); }
inline bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}
// The last call on a non-blocking socket found nothing to do yet.
inline bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
}  // namespace testsupport
#endif
