/*
 * Wraps the system's IPv4 sockets for callers that expect Winsock's manner: a failed call mostly
 * answers -1 and leaves a Winsock error number for the calling thread to fetch. Results pass
 * through one helper that does this translation, while the simple queries answer 0, false or an
 * empty address instead. Connecting and sending first check the port and, in test runs, that the
 * target is on this machine. Datagrams can also be dropped on purpose at a set interval, with a
 * counter shared by all sockets.
 */
#include "host/net/Net.h"
#include "host/fs/Fs.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host::net {

namespace {

// A success does not reset this, so it tells something only right after a call that failed.
thread_local int32_t LastErrorCode = 0;

// An errno without a case gives 0, so failure is told by the -1 result and not by this number.
int32_t WinsockNumber(int error) {
    switch (error) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    case EAGAIN:
        return ERROR_WOULD_BLOCK;
    case EINPROGRESS:
        return ERROR_IN_PROGRESS;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case EOPNOTSUPP:
        return 10045;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    default:
        return 0;
    }
}

// Keeps the failure and passes the call's result on.
int32_t Checked(long result) {
    if (result < 0) LastErrorCode = WinsockNumber(errno);
    return result < 0 ? -1 : int32_t(result);
}

// The address is already in network byte order and is copied as it is; only the port is converted.
sockaddr_in SocketAddress(Address address, int32_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address.ip;
    in.sin_port = htons(uint16_t(port));
    return in;
}

int32_t SetOption(Handle handle, int level, int name, const void* value, socklen_t size) {
    return Checked(setsockopt(handle, level, name, value, size));
}

int32_t SetFlag(Handle handle, int level, int name) {
    const int on = 1;
    return SetOption(handle, level, name, &on, sizeof on);
}

int32_t SetTimeout(Handle handle, int name, int32_t milliseconds) {
    timeval time{};
    // 1500 ms becomes 1 s and 500000 µs; the microseconds must stay below a million.
    time.tv_sec = milliseconds / 1000;
    time.tv_usec = (milliseconds % 1000) * 1000;
    return SetOption(handle, SOL_SOCKET, name, &time, sizeof time);
}

// Answers 1 when ready, 0 when the time ran out and -1 on failure; negative milliseconds wait
// without end. An error or hang-up counts as ready, so that the caller's next call on the socket
// meets it instead of waiting on.
int32_t Wait(Handle handle, short events, int32_t milliseconds) {
    pollfd entry{handle, events, 0};
    const int result = poll(&entry, 1, milliseconds);
    if (result <= 0) return Checked(result);
    return (entry.revents & (events | POLLERR | POLLHUP)) ? 1 : 0;
}

// Test runs (VEL_TEST=1) reach this machine only: no name look-ups, nothing sent or connected to an
// address outside 127.0.0.0/8, and broadcasts go to 127.0.0.1.
bool LoopbackOnly() {
    static const bool testRun = TestRun();
    return testRun;
}

bool Reachable(Address address) {
    return !LoopbackOnly() || (ntohl(address.ip) >> 24) == 127;
}

// Checked before the port is cut to 16 bits, where 65536 would turn into 0.
bool ValidPort(int32_t port) {
    return port >= 0 && port <= 65535;
}

// Refuses a target the call may not use, as the system refuses an unreachable one.
int32_t Refused(int error) {
    // Set as a failed system call would, so that Checked translates it: EINVAL becomes 10022.
    errno = error;
    return Checked(-1);
}

// INADDR_BROADCAST is all ones, the same in either byte order, so it alone needs no htonl.
Address BroadcastTarget{LoopbackOnly() ? htonl(INADDR_LOOPBACK) : INADDR_BROADCAST};

int32_t DropInterval() {
    static const int32_t fromEnvironment = [] {
        const char* text = std::getenv("VEL_TEST_DATAGRAM_DROP");
        return text ? std::atoi(text) : 0;
    }();
    return fromEnvironment;
}
// Below 0 the environment's interval holds; 0 turns dropping off even when the environment sets
// one.
int32_t DropIntervalOverride = -1;
int32_t DatagramsSent = 0;

bool DropThisDatagram() {
    const int32_t every = DropIntervalOverride >= 0 ? DropIntervalOverride : DropInterval();
    // An interval of 3 drops the 3rd, 6th and 9th datagram. The count moves only while dropping is
    // on.
    return every > 0 && ++DatagramsSent % every == 0;
}

} // namespace

int32_t LastError() {
    return LastErrorCode;
}

Handle CreateStream() {
    return Checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

Handle CreateDatagram() {
    return Checked(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
}

// Both ends belong to the caller, who closes each; on failure neither is written.
bool CreateStreamPair(Handle* first, Handle* second) {
    int pair[2];
    if (Checked(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair)) < 0) return false;
    *first = pair[0];
    *second = pair[1];
    return true;
}

void Close(Handle handle) {
    if (handle < 0) return;
    // Ends both directions even if another descriptor still refers to the socket, which close
    // alone would not do.
    shutdown(handle, SHUT_RDWR);
    close(handle);
}

int32_t SetNoDelay(Handle handle) {
    return SetFlag(handle, IPPROTO_TCP, TCP_NODELAY);
}

int32_t SetLinger(Handle handle, bool on, int32_t seconds) {
    linger value{on ? 1 : 0, seconds};
    return SetOption(handle, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

int32_t SetReuseAddress(Handle handle) {
    return SetFlag(handle, SOL_SOCKET, SO_REUSEADDR);
}

int32_t SetBroadcast(Handle handle) {
    return SetFlag(handle, SOL_SOCKET, SO_BROADCAST);
}

int32_t SetNonBlocking(Handle handle, bool on) {
    // The flags are read first so that the others survive the change.
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0) return Checked(flags);
    return Checked(fcntl(handle, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

int32_t SetReceiveTimeout(Handle handle, int32_t milliseconds) {
    return SetTimeout(handle, SO_RCVTIMEO, milliseconds);
}

int32_t SetSendTimeout(Handle handle, int32_t milliseconds) {
    return SetTimeout(handle, SO_SNDTIMEO, milliseconds);
}

// Reading SO_ERROR also clears it, so a second call answers 0 unless something new failed. The
// answer is a plain errno value, not a Winsock number.
int32_t PendingError(Handle handle) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) < 0) return Checked(-1);
    return error;
}

uint32_t LoopbackAddress() {
    return htonl(INADDR_LOOPBACK);
}

std::string AddressText(Address address) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&address.ip);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

bool Resolve(const char* text, Address* out, int32_t* lookupResult) {
    *lookupResult = 0;
    in_addr dotted{};
    // Dotted text needs no look-up, so it works in test runs too.
    if (inet_pton(AF_INET, text, &dotted) == 1) {
        out->ip = dotted.s_addr;
        return true;
    }
    // lookupResult stays 0 here, so the false result alone tells of the failure.
    if (LoopbackOnly()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    *lookupResult = getaddrinfo(text, nullptr, &hints, &found);
    if (*lookupResult != 0 || !found) return false;
    // Only the first address found is used; the hints ask for IPv4 alone, which makes the cast
    // valid.
    out->ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

// Port 0 lets the system choose one, which BoundPort then tells.
int32_t Bind(Handle handle, Address address, int32_t port) {
    if (!ValidPort(port)) return Refused(EINVAL);
    const sockaddr_in in = SocketAddress(address, port);
    return Checked(bind(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in));
}

int32_t BoundPort(Handle handle) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&in), &size) < 0) return 0;
    return ntohs(in.sin_port);
}

Address BoundAddress(Handle handle) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&in), &size) < 0) return Address{};
    return Address{in.sin_addr.s_addr};
}

int32_t Listen(Handle handle, int32_t backlog) {
    return Checked(listen(handle, backlog));
}

Handle Accept(Handle handle) {
    const int flags = fcntl(handle, F_GETFL, 0);
    // Linux does not hand the listener's non-blocking mode to the accepted socket, so it is
    // carried over here.
    const int inherited = flags >= 0 && (flags & O_NONBLOCK) ? SOCK_NONBLOCK : 0;
    return Checked(accept4(handle, nullptr, nullptr, SOCK_CLOEXEC | inherited));
}

int32_t Connect(Handle handle, Address address, int32_t port) {
    if (!ValidPort(port)) return Refused(EINVAL);
    if (!Reachable(address)) return Refused(ENETUNREACH);
    const sockaddr_in in = SocketAddress(address, port);
    if (connect(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0) return 0;
    // Under way on a non-blocking socket: this is the result itself, and LastError is left alone.
    // WaitWritable tells when the attempt has ended, and PendingError whether it failed.
    if (errno == EINPROGRESS) return ERROR_WOULD_BLOCK;
    return Checked(-1);
}

bool PeerAddress(Handle handle, std::string* text, int32_t* port) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&in), &size) < 0) return false;
    *text = AddressText(Address{in.sin_addr.s_addr});
    *port = ntohs(in.sin_port);
    return true;
}

int32_t BytesAvailable(Handle handle) {
    int count = 0;
    if (ioctl(handle, FIONREAD, &count) < 0) return 0;
    return count;
}

// Never blocks, whatever the socket's mode: with nothing to read it answers -1 and LastError is
// ERROR_WOULD_BLOCK. On a stream, 0 means the peer has finished sending.
int32_t Recv(Handle handle, void* buffer, int32_t length, int32_t flags) {
    return Checked(recv(handle, buffer, size_t(length), flags | MSG_DONTWAIT));
}

int32_t RecvFrom(Handle handle, void* buffer, int32_t length, std::string* senderText, int32_t* senderPort) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    const int32_t count = Checked(
        recvfrom(handle, buffer, size_t(length), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&in), &size));
    // The sender is written only on success; 0 is a datagram without content and has a sender too.
    if (count >= 0) {
        *senderText = AddressText(Address{in.sin_addr.s_addr});
        *senderPort = ntohs(in.sin_port);
    }
    return count;
}

int32_t Send(Handle handle, const void* data, int32_t length, int32_t flags) {
    // Without MSG_NOSIGNAL, sending on a connection the peer has closed would raise SIGPIPE, which
    // by default ends the program. A stream may take fewer bytes than asked, and the result says
    // how many.
    return Checked(send(handle, data, size_t(length), flags | MSG_NOSIGNAL));
}

int32_t SendTo(Handle handle, Address address, int32_t port, const void* data, int32_t length) {
    if (!ValidPort(port)) return Refused(EINVAL);
    if (!Reachable(address)) return Refused(ENETUNREACH);
    // Reported as sent in full, as a datagram lost on the way would be. Refused targets return
    // earlier and do not count towards the interval.
    if (DropThisDatagram()) return length;
    const sockaddr_in in = SocketAddress(address, port);
    return Checked(sendto(handle, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&in),
                          sizeof in));
}

int32_t WaitReadable(Handle handle, int32_t milliseconds) {
    return Wait(handle, POLLIN, milliseconds);
}

int32_t WaitWritable(Handle handle, int32_t milliseconds) {
    return Wait(handle, POLLOUT, milliseconds);
}

int32_t PollReadable(const Handle* handles, int32_t count, bool* ready) {
    std::vector<pollfd> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        entries[size_t(i)] = pollfd{handles[i], POLLIN, 0};
    // A timeout of 0 looks once and returns. If poll fails, every ready entry is set to false and
    // the result is -1.
    const int result = poll(entries.data(), nfds_t(count), 0);
    for (int32_t i = 0; i < count; ++i)
        ready[i] = result > 0 && (entries[size_t(i)].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    return Checked(result);
}

Address BroadcastAddress() {
    return BroadcastTarget;
}

void SetBroadcastAddress(Address address) {
    BroadcastTarget = address;
}

void SetDatagramDropInterval(int32_t every) {
    DropIntervalOverride = every;
    // Counting starts afresh, so an interval of 3 drops the third datagram from now.
    DatagramsSent = 0;
}

} // namespace host::net
