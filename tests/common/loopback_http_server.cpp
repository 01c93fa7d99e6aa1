/*
 * A small HTTP server for tests on 127.0.0.1. The constructor binds an ephemeral port and starts a
 * thread that runs Serve, which accepts one connection at a time and hands it to ServeConnection.
 * ServeConnection reads up to the blank line that ends the head, parses it, records the request
 * and asks the handler for an HttpReply; the reply's ending decides how it is sent. The handler
 * and the recorded requests are shared with the test's thread under m_mutex. A byte written by the
 * destructor to the m_wake pipe makes every poll return, so the thread stops even in the middle of
 * a connection.
 */
#include "tests/common/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tw::test {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case is folded for ASCII letters only, so "content-length" matches "Content-Length". Names of
// different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Only spaces and tabs are trimmed; other whitespace stays.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The caller passes the head with its last CRLF but without the blank line, so every header line
// ends in CRLF. Each pass of the loop starts just after the previous CRLF. After the last header,
// the slice starting at the head's end is empty and is skipped, and the failed find ends the loop.
// Lines without a colon are dropped.
HttpRequest ParseRequest(std::string_view head) {
  HttpRequest request;
  std::size_t line_end = head.find("\r\n");
  request.request_line = std::string(head.substr(0, line_end));
  const std::string_view line = request.request_line;
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  // The request line is split at its first and last spaces, so "GET /a b HTTP/1.0" gives the
  // target "/a b". With fewer than two spaces, method, target and version stay empty.
  if (first != std::string_view::npos && last > first) {
    request.method = std::string(line.substr(0, first));
    request.target = std::string(line.substr(first + 1, last - first - 1));
    request.version = std::string(line.substr(last + 1));
  }
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view header = head.substr(start, line_end - start);
    const std::size_t colon = header.find(':');
    if (header.empty() || colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(Trim(header.substr(0, colon))),
                                 std::string(Trim(header.substr(colon + 1))));
  }
  return request;
}

// MSG_NOSIGNAL turns a write to a closed client into an error instead of a SIGPIPE that would end
// the test process. Partial sends are resumed, and EINTR is retried.
bool SendAll(int fd, std::string_view bytes, int flags = 0) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | flags);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// A Content-Length is added only when the handler's headers lack one (in any letter case), so a
// test can announce a length of its own. ResetAfter depends on the whole body's size being
// announced here.
std::string ReplyHead(const HttpReply& reply, std::size_t content_length) {
  std::string head = "HTTP/1.0 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
  bool has_length = false;
  for (const auto& [name, value] : reply.headers) {
    head += name + ": " + value + "\r\n";
    has_length = has_length || SameName(name, "Content-Length");
  }
  if (!has_length) head += "Content-Length: " + std::to_string(content_length) + "\r\n";
  head += "Connection: close\r\n\r\n";
  return head;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) return value;
  }
  return {};
}

bool HttpRequest::HasHeader(std::string_view name) const {
  for (const auto& header : headers) {
    if (SameName(header.first, name)) return true;
  }
  return false;
}

HttpReply HttpReply::Ok(std::string body, std::string content_type) {
  HttpReply reply;
  reply.headers.emplace_back("Content-Type", std::move(content_type));
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::WithStatus(int status, std::string reason, std::string body) {
  HttpReply reply;
  reply.status = status;
  reply.reason = std::move(reason);
  reply.headers.emplace_back("Content-Type", "text/html");
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::Redirect(std::string location, int status) {
  HttpReply reply;
  reply.status = status;
  reply.reason = "Moved";
  reply.headers.emplace_back("Location", std::move(location));
  reply.body = "moved";
  return reply;
}

HttpReply HttpReply::ResetAfter(std::string body, std::size_t sent) {
  HttpReply reply;
  reply.body = std::move(body);
  reply.ending = Ending::Reset;
  reply.cut_after = sent;
  return reply;
}

HttpReply HttpReply::NeverAnswer() {
  HttpReply reply;
  reply.ending = Ending::NeverAnswer;
  return reply;
}

HttpReply HttpReply::Trickle(std::string body, int interval_ms) {
  HttpReply reply = Ok(std::move(body));
  reply.ending = Ending::Trickle;
  reply.interval_ms = interval_ms;
  return reply;
}

// Qualified for rvalues so it chains on a fresh reply, as in HttpReply::Ok("x").After(100).
HttpReply HttpReply::After(int delay) && {
  delay_ms = delay;
  return std::move(*this);
}

// Port 0 lets the kernel choose a free port, which getsockname reads back. On any failure the test
// is marked failed, no thread starts, and Port stays 0.
LoopbackHttpServer::LoopbackHttpServer() {
  m_handler = [](const HttpRequest&) {
    return HttpReply::WithStatus(404, "Not Found", "not found");
  };
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (m_listener < 0 ||
      bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, 16) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(m_wake, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "loopback server: " << std::strerror(errno);
    return;
  }
  m_port = ntohs(address.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

// Held connections are closed only after the join, once the thread can no longer add to m_held.
LoopbackHttpServer::~LoopbackHttpServer() {
  if (m_thread.joinable()) {
    const char stop = 's';
    (void)!write(m_wake[1], &stop, 1);
    m_thread.join();
  }
  for (int fd : m_held) close(fd);
  for (int fd : {m_listener, m_wake[0], m_wake[1]}) {
    if (fd >= 0) close(fd);
  }
}

void LoopbackHttpServer::Handle(Handler handler) {
  std::lock_guard lock(m_mutex);
  m_handler = std::move(handler);
}

std::string LoopbackHttpServer::Origin() const {
  return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string LoopbackHttpServer::Url(std::string_view path) const {
  return Origin() + std::string(path);
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

void LoopbackHttpServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is checked before the listener, so a stop wins over a pending connection.
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) ServeConnection(connection);
    }
  }
}

void LoopbackHttpServer::ServeConnection(int connection) {
  // Read the request's head; stop early when the test ends or the client goes away.
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    char buffer[4096];
    const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  // When the head is incomplete (a stop was asked for, or the client closed), the connection is
  // closed with no reply and nothing is recorded.
  const std::size_t head_end = head.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    close(connection);
    return;
  }

  const HttpRequest request = ParseRequest(std::string_view(head).substr(0, head_end + 2));
  Handler handler;
  {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    // The handler is copied under the lock and called outside it, so a slow handler never blocks
    // Handle or Requests.
    handler = m_handler;
  }
  const HttpReply reply = handler(request);
  if (reply.delay_ms > 0 && !Wait(connection, reply.delay_ms)) {
    close(connection);
    return;
  }

  switch (reply.ending) {
    case HttpReply::Ending::Close:
      // Head and body apart, the head held back to go out with the body: a body of megabytes
      // is not copied to be sent.
      if (SendAll(connection, ReplyHead(reply, reply.body.size()), MSG_MORE)) {
        SendAll(connection, reply.body);
      }
      // Shutting down the write side sends an orderly end before the descriptor is closed.
      shutdown(connection, SHUT_WR);
      close(connection);
      break;
    case HttpReply::Ending::Reset: {
      const int on = 1;
      // TCP_NODELAY pushes the partial bytes out at once. Example: a body of 10 bytes with
      // cut_after 4 announces 10 but sends 4; min keeps cut_after from exceeding the body.
      setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      SendAll(connection, ReplyHead(reply, reply.body.size()) +
                              reply.body.substr(0, std::min(reply.cut_after, reply.body.size())));
      // A reset throws away whatever the client has not yet acknowledged, so let the bytes
      // arrive first: that the client still gets them is the point of this ending.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      int unacknowledged = 0;
      // On Linux, SIOCOUTQ gives the bytes still unacknowledged in the send queue. This checks
      // every millisecond for at most 5 seconds.
      while (ioctl(connection, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
             std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // A zero linger time makes close() send a reset instead of an orderly end.
      linger abort{1, 0};
      setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      close(connection);
      break;
    }
    case HttpReply::Ending::Trickle: {
      const int on = 1;
      setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      bool going = SendAll(connection, ReplyHead(reply, reply.body.size()));
      // One byte is sent per interval, and sending stops at the first failed send or interrupted
      // wait.
      for (std::size_t i = 0; going && i < reply.body.size(); ++i) {
        going = Wait(connection, reply.interval_ms) && SendAll(connection, reply.body.substr(i, 1));
      }
      close(connection);
      break;
    }
    case HttpReply::Ending::NeverAnswer: {
      std::lock_guard lock(m_mutex);
      // The connection stays open, unanswered, until the destructor closes it; Serve moves on to
      // the next connection meanwhile.
      m_held.push_back(connection);
      break;
    }
  }
}

// Rounding the remaining time up keeps a fraction of a millisecond from becoming a zero timeout,
// which would busy-loop. An EINTR loops back and recomputes what is left. POLLRDHUP also reports a
// client that only half-closed.
bool LoopbackHttpServer::Wait(int connection, int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    // The client sends nothing after its request, so anything readable means it closed.
    pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {connection, POLLIN | POLLRDHUP, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready > 0) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace tw::test
