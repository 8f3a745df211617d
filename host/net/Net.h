#pragma once
// IPv4 sockets over POSIX: the only code that makes socket calls. Handles are file descriptors
// (-1 none); every call answers as the engine's socket layer expects: a count, 0, or a negative
// result, with the reason kept as a Winsock-numbered error code (LastError) for its error texts.
// Sends never raise SIGPIPE; reads never block unless the handle was put in blocking mode.

#include <cstdint>
#include <string>

namespace host::net {

using Handle = int;
constexpr Handle INVALID_HANDLE = -1;

// Winsock numbers of the errors the engine names.
constexpr int32_t ERROR_WOULD_BLOCK = 10035;
constexpr int32_t ERROR_IN_PROGRESS = 10036;

// The last failure of a call on this thread, as its Winsock number (0 when the errno has none).
int32_t LastError();

Handle CreateStream();
Handle CreateDatagram();
// Two connected local stream handles (no network involved), for feeding a stream bytes directly;
// false when the system has none to give.
bool CreateStreamPair(Handle* first, Handle* second);
// Shuts both directions down and closes; nothing for an invalid handle.
void Close(Handle handle);

int32_t SetNoDelay(Handle handle);
int32_t SetLinger(Handle handle, bool on, int32_t seconds);
int32_t SetReuseAddress(Handle handle);
int32_t SetBroadcast(Handle handle);
int32_t SetNonBlocking(Handle handle, bool on);
int32_t SetReceiveTimeout(Handle handle, int32_t milliseconds);
int32_t SetSendTimeout(Handle handle, int32_t milliseconds);
// The pending error of a connect (SO_ERROR); -1 when it cannot be read.
int32_t PendingError(Handle handle);

// An IPv4 address in network order.
struct Address {
    uint32_t ip = 0;
};
constexpr uint32_t ANY_ADDRESS = 0;
uint32_t LoopbackAddress();
// Dotted text of an address ("%d.%d.%d.%d").
std::string AddressText(Address address);
// A dotted address, else an IPv4 name look-up; `lookupResult` receives getaddrinfo's code (0 when no
// look-up ran or it succeeded).
bool Resolve(const char* text, Address* out, int32_t* lookupResult);

int32_t Bind(Handle handle, Address address, int32_t port);
// The port a handle is bound to (0 when it is not).
int32_t BoundPort(Handle handle);
// The address a handle is bound to (ANY_ADDRESS when it is not).
Address BoundAddress(Handle handle);
int32_t Listen(Handle handle, int32_t backlog);
// A new handle, or INVALID_HANDLE; non-blocking like the listening handle it came from.
Handle Accept(Handle handle);
// 0 connected, ERROR_WOULD_BLOCK when a non-blocking connect goes on, else -1 (LastError has why).
int32_t Connect(Handle handle, Address address, int32_t port);
// The peer's dotted address and port; false when there is none.
bool PeerAddress(Handle handle, std::string* text, int32_t* port);

// Bytes a read would find (FIONREAD); 0 when it cannot be asked. For a datagram handle, only the
// next datagram's size.
int32_t BytesAvailable(Handle handle);
int32_t Recv(Handle handle, void* buffer, int32_t length, int32_t flags);
// One datagram without waiting; -1 when none is pending (LastError ERROR_WOULD_BLOCK) or on failure.
int32_t RecvFrom(Handle handle, void* buffer, int32_t length, std::string* senderText, int32_t* senderPort);
int32_t Send(Handle handle, const void* data, int32_t length, int32_t flags);
int32_t SendTo(Handle handle, Address address, int32_t port, const void* data, int32_t length);

// Readiness without waiting longer than `milliseconds` (0: just look). -1 on failure.
int32_t WaitReadable(Handle handle, int32_t milliseconds);
int32_t WaitWritable(Handle handle, int32_t milliseconds);
// Looks once, without waiting, which of the handles have something to read (or a closed peer);
// `ready[i]` answers for `handles[i]`. The number ready, or -1 on failure.
int32_t PollReadable(const Handle* handles, int32_t count, bool* ready);

// In a test run (VEL_TEST=1) only 127.0.0.0/8 is reachable: names are not looked up, and sends and
// connects elsewhere fail as unreachable. Ports outside 0 to 65535 are refused.

// Where broadcasts go: 255.255.255.255 (127.0.0.1 in a test run) unless a test points it elsewhere.
Address BroadcastAddress();
void SetBroadcastAddress(Address address);

// Test switch VEL_TEST_DATAGRAM_DROP=n: every n-th datagram sent is dropped (reported as sent), so
// tests of reliable delivery see losses. Off (0) unless the environment sets it.
void SetDatagramDropInterval(int32_t every);

} // namespace host::net
