/*
 * Serves canned HTTP answers from threads. AcceptLoop runs on one thread, waiting for connections
 * or for a byte in the wake pipe, and starts a thread running Serve for each connection. Serve
 * reads the request, records it, waits while answers are held, calls the handler and sends what it
 * returns. The test's calls and these threads share flags, counters and lists under m_mutex, and
 * m_changed wakes whoever waits on them. The destructor sets m_stopping, wakes everyone and joins
 * the threads before it closes the listener and the pipe.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace {

// Polls of a bounded wait: generous, so a loaded machine still gets there; ctest's timeout bounds the rest.
constexpr int kWaitPolls = 6000;
// 6000 polls of 10 ms come to about a minute, or less when notifications end some waits early.
constexpr auto kPoll = std::chrono::milliseconds(10);

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a client that has gone
// an error here instead of a SIGPIPE, which would end the process.
bool SendAll(int socket, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads one request: the head up to its blank line, then a body of its Content-Length.
bool ReadRequest(int socket, LoopbackRequest* request) {
    std::string data;
    char chunk[4096];
    size_t headEnd;
    // The blank line may be split between two reads, so all that has come is searched each time. A
    // peer that closes before it gives false.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        data.append(chunk, size_t(got));
    }
    const std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t space = first.find(' ');
    request->method = first.substr(0, space);
    // The path lies between the first two spaces: in "GET /a HTTP/1.1" they are at 3 and 6, which
    // leaves 6 - 3 - 1 = 2 characters.
    request->path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
    // lineEnd is at the line break before the next header. The head was cut before its last break,
    // so the final line finds none and ends the loop.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t value = colon + 1;
        while (value < line.size() && line[value] == ' ')
            ++value;
        // A name that comes again replaces the earlier value.
        request->headers[Lower(line.substr(0, colon))] = line.substr(value);
    }
    const auto length = request->headers.find("content-length");
    const size_t bodyLength = length == request->headers.end() ? 0 : std::stoul(length->second);
    // The reads for the head may already have brought some of the body, or all of it.
    request->body = data.substr(headEnd + 4);
    while (request->body.size() < bodyLength) {
        const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        request->body.append(chunk, size_t(got));
    }
    return true;
}

std::string HeadOf(const LoopbackResponse& response) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Counts the whole body even if it pauses on the way, but not the pieces from `more`.
    if (response.contentLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

} // namespace

// Each early return leaves m_listener at -1, so Listening() tells whether the setup worked.
LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    if (pipe(m_wake) != 0) return;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname then tells which.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(listener);
        return;
    }
    // Listener and port are set before the thread starts, so they can be read without the lock
    // from then on.
    m_listener = listener;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

// The order matters: first the flag, then waking every thread, then joining, and only then closing
// the descriptors those threads use.
LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Shutting a socket down ends a recv or send that its thread is blocked in; closing it is
        // left to that thread.
        for (int socket : m_sockets)
            shutdown(socket, SHUT_RDWR);
    }
    m_changed.notify_all();
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(m_wake[1], &byte, 1);
    }
    // The acceptor goes first: once it has ended, nothing adds to m_connections, and the list can
    // be walked without the lock.
    if (m_acceptor.joinable()) m_acceptor.join();
    for (std::thread& connection : m_connections)
        connection.join();
    if (m_listener >= 0) close(m_listener);
    for (int end : m_wake)
        if (end >= 0) close(end);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttpServer::Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = true;
}

void LoopbackHttpServer::Release() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    m_changed.notify_all();
}

// A token given before any response waits is kept for a later one. With two tokens and three held
// requests, two are answered and the third waits on.
void LoopbackHttpServer::ReleaseOne() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_releaseTokens;
    }
    m_changed.notify_all();
}

void LoopbackHttpServer::AnswerBeforeReading() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerFirst = true;
}

void LoopbackHttpServer::ReleaseRest() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Nothing sets this back, so later responses with a pause go straight through.
        m_restReleased = true;
    }
    m_changed.notify_all();
}

bool LoopbackHttpServer::WaitForOpenConnections(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (int poll = 0; poll < kWaitPolls && m_open < count; ++poll)
        m_changed.wait_for(lock, kPoll);
    return m_open >= count;
}

int LoopbackHttpServer::OpenConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

int LoopbackHttpServer::MostConnectionsAtOnce() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mostOpen;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::AcceptLoop() {
    pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        // A poll that fails, as when a signal interrupts it, is simply tried again.
        if (poll(watched, 2, -1) < 0) continue;
        if (watched[1].revents) return;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The destructor has already shut down the sockets it knew. One added now would be missed,
        // and its thread could block in recv and hold up the join.
        if (m_stopping) {
            close(connection);
            return;
        }
        ++m_open;
        m_mostOpen = std::max(m_mostOpen, m_open);
        m_sockets.push_back(connection);
        // The lock is still held, so Serve cannot get to removing its socket before the lists are
        // complete. A finished thread stays in the list until the destructor joins it.
        m_connections.emplace_back([this, connection] { Serve(connection); });
        m_changed.notify_all();
    }
}

void LoopbackHttpServer::Serve(int connection) {
    LoopbackRequest request;
    bool answerFirst;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answerFirst = m_answerFirst;
    }
    if (answerFirst || ReadRequest(connection, &request)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Recorded before the wait, so a test can see a request whose answer is still held.
        if (!answerFirst) m_requests.push_back(request);
        m_changed.wait(lock, [this] { return !m_held || m_releaseTokens > 0 || m_stopping; });
        // A token is used up only while responses are held.
        if (m_held && m_releaseTokens > 0) --m_releaseTokens;
        // The handler runs without the lock, so several connections may be in it at once, and data
        // it shares needs its own guard. When answering first, it gets an empty request.
        lock.unlock();
        const LoopbackResponse response = m_handler(request);
        const std::string head = HeadOf(response);
        // For a body of 10 bytes, a pause after 4 sends 4 and later 6; a pause after 20 sends all
        // 10 with no wait.
        const size_t pause = response.pauseAfter < 0
                                 ? response.body.size()
                                 : std::min(response.body.size(), size_t(response.pauseAfter));
        if (SendAll(connection, head.data(), head.size()) &&
            SendAll(connection, response.body.data(), pause) && pause < response.body.size()) {
            lock.lock();
            m_changed.wait(lock, [this] { return m_restReleased || m_stopping; });
            lock.unlock();
            SendAll(connection, response.body.data() + pause, response.body.size() - pause);
        }
        std::string piece;
        // An empty piece sends nothing and the loop goes on; only false, a failed send or the
        // server stopping ends it.
        while (response.more && !Stopping() && response.more(piece) &&
               SendAll(connection, piece.data(), piece.size()))
            piece.clear();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Closed under the lock, so the destructor never shuts a number down that was handed out again.
    shutdown(connection, SHUT_RDWR);
    close(connection);
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), connection));
    --m_open;
    m_changed.notify_all();
}

// Takes the lock itself, so it must not be called with m_mutex held.
bool LoopbackHttpServer::Stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

int RefusedLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is bound but never listened on, which is why connections to it are refused. If no
    // port can be had, 1 is returned.
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(probe);
    return bound ? ntohs(address.sin_port) : 1;
}
