// A tiny HTTP server on 127.0.0.1 for tests: it listens on a free port, serves one connection at
// a time on its own thread, records every request and answers through a handler the test sets.
// Besides proper answers it can misbehave on purpose: break a response off, or never answer.
//
//   LoopbackHttpServer server;
//   server.Handle([](const HttpRequest& request) { return HttpReply::Ok("body"); });
//   Bytes body = FetchUrlBytes(server.Url("/path"));
//   EXPECT_EQ(server.Requests().at(0).request_line, "GET /path HTTP/1.0");
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {

struct HttpRequest {
  std::string request_line;  // "GET /path HTTP/1.0", without the line end
  std::string method;        // "GET"
  std::string target;        // "/path?query", or the absolute URI a proxy gets
  std::string version;       // "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent

  // The value of the first header of that name (any letter case); empty when it is missing.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct HttpReply {
  enum class Ending {
    Close,        // send the whole reply, then close the connection
    Reset,        // send `raw` (or the reply cut after `cut_after` body bytes), then reset
    NeverAnswer,  // read the request and keep the connection open without a word
    Trickle,      // send the head, then the body one byte every `interval_ms`
  };

  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Ending ending = Ending::Close;
  std::size_t cut_after = 0;  // for Reset: the body bytes sent before the reset
  int delay_ms = 0;           // silence between the request and the first byte of the reply
  int interval_ms = 0;        // for Trickle

  static HttpReply Ok(std::string body, std::string content_type = "application/octet-stream");
  static HttpReply WithStatus(int status, std::string reason, std::string body);
  static HttpReply Redirect(std::string location, int status = 302);
  // Announces the whole body's length, sends only its first `sent` bytes, then resets.
  static HttpReply ResetAfter(std::string body, std::size_t sent);
  static HttpReply NeverAnswer();
  static HttpReply Trickle(std::string body, int interval_ms);
  // The same reply, after a silence of delay_ms.
  HttpReply After(int delay_ms) &&;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  // Starts listening at once; by default every request gets "404 Not Found".
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void Handle(Handler handler);
  int Port() const { return m_port; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(std::string_view path) const;
  // "http://127.0.0.1:<port>", for proxy settings.
  std::string Origin() const;
  // Every request received so far, oldest first.
  std::vector<HttpRequest> Requests() const;

 private:
  void Serve();
  void ServeConnection(int connection);
  // Waits, unless the test ends or the client goes away first; false when one did.
  bool Wait(int connection, int ms) const;

  int m_listener = -1;
  int m_wake[2] = {-1, -1};  // a byte on this pipe tells the thread to stop
  int m_port = 0;
  mutable std::mutex m_mutex;
  Handler m_handler;
  std::vector<HttpRequest> m_requests;
  std::vector<int> m_held;  // connections kept open without an answer
  std::thread m_thread;
};

}  // namespace tw::test
