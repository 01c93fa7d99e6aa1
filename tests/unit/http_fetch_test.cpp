// FetchUrlBytes against a loopback server: what is sent, what comes back, and how bad servers
// and bad URLs end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/services_api.h"
#include "runtime/services.h"
#include "tests/common/loopback_http_server.h"

namespace tw {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LoopbackHttpServer;

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Repeats a to z, so every prefix can be checked: Pattern(28) is the alphabet followed by "ab".
// Tests compare cut-off bodies against prefixes of it.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// Every test starts without proxy settings (so loopback requests go straight to the server)
// and with the fetch's real bounds; whatever a test changes is put back.
class Fetch : public testing::Test {
 protected:
  // The usual proxy variables in both lower and upper case. Any of them left set could send
  // loopback requests through a proxy.
  static constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                    "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                                    "no_proxy",    "NO_PROXY"};

  // A variable that is unset is saved as nullopt, so TearDown can tell it apart from one set to an
  // empty string and remove it again.
  void SetUp() override {
    for (const char* name : kProxyVariables) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }

  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // Restores the real bounds after every test, since a test may shorten them and the tests that
    // follow expect the real values.
    SetFetchTimeoutsForTesting(kFetchConnectTimeoutMs, kFetchTotalTimeoutMs);
    SetFetchLowSpeedForTesting(kFetchLowSpeedBytesPerSecond, kFetchLowSpeedSeconds);
    SetFetchBodyCapForTesting(kFetchBodyCap);
  }

  // gtest builds a fresh fixture for each test, so each test gets its own server and never sees
  // another test's requests.
  LoopbackHttpServer m_server;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(Fetch, SendsAnOldBrowsersUncachedHttp10Get) {
  // The body starts with a non-ASCII byte, to show that the bytes come back unaltered.
  m_server.Handle([](const HttpRequest&) { return HttpReply::Ok("\x89PNG body"); });
  const std::string url =
      m_server.Url("/headimg_dl?bs=qq&dst_uin=10001&src_uin=tarnwyld.example&fid=blog&spec=100");
  EXPECT_EQ(AsString(FetchUrlBytes(url)), "\x89PNG body");

  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const HttpRequest& request = requests[0];
  EXPECT_EQ(request.request_line,
            "GET /headimg_dl?bs=qq&dst_uin=10001&src_uin=tarnwyld.example&fid=blog&spec=100 "
            "HTTP/1.0");
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(request.Header("Pragma"), "no-cache");
  EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(m_server.Port()));
  // The fetch sends no conditional headers. Together with the no-cache headers, this means a
  // cached reply is never asked for.
  EXPECT_FALSE(request.HasHeader("If-Modified-Since"));
  EXPECT_FALSE(request.HasHeader("If-None-Match"));
}

TEST_F(Fetch, TheRequestLineCarriesTheTextInCodePage936WithUnsafeBytesEncoded) {
  m_server.Handle([](const HttpRequest&) { return HttpReply::Ok("ok"); });
  const struct {
    const char* path;
    const char* sent;
  } cases[] = {
      {"/monster/怪物.png", "/monster/%B9%D6%CE%EF.png"},
      {"/a b\tc", "/a%20b%09c"},
      {"/q?x=1&y=%41", "/q?x=1&y=%41"},  // what is already a valid URL goes unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(AsString(FetchUrlBytes(m_server.Url(c.path))), "ok");
    // The server keeps its requests across the loop, so each case checks only the last one.
    EXPECT_EQ(m_server.Requests().back().request_line, std::string("GET ") + c.sent + " HTTP/1.0");
  }
}

TEST_F(Fetch, TheStatusIsIgnored) {
  const struct {
    int status;
    const char* body;
  } cases[] = {{404, "<html>missing</html>"}, {500, "oops"}, {204, ""}, {200, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    m_server.Handle(
        [&](const HttpRequest&) { return HttpReply::WithStatus(c.status, "Status", c.body); });
    // A 404 page or a 500 body is returned like any other body. A 204 and an empty 200 both give
    // an empty result.
    EXPECT_EQ(AsString(FetchUrlBytes(m_server.Url("/x"))), c.body);
  }
}

TEST_F(Fetch, FollowsRedirects) {
  // The first redirect uses a relative Location and the second an absolute URL. Both are followed,
  // which makes three requests in all.
  m_server.Handle([this](const HttpRequest& request) {
    if (request.target == "/start") return HttpReply::Redirect("/middle", 302);
    if (request.target == "/middle") return HttpReply::Redirect(m_server.Url("/final"), 301);
    return HttpReply::Ok("the picture");
  });
  EXPECT_EQ(AsString(FetchUrlBytes(m_server.Url("/start"))), "the picture");
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].request_line, "GET /middle HTTP/1.0");
  EXPECT_EQ(requests[2].request_line, "GET /final HTTP/1.0");
  // The final hop carries the same User-Agent as the first request.
  EXPECT_EQ(requests[2].Header("User-Agent"), requests[0].Header("User-Agent"));
}

TEST_F(Fetch, ARedirectLoopEnds) {
  m_server.Handle([](const HttpRequest&) { return HttpReply::Redirect("/again"); });
  EXPECT_TRUE(FetchUrlBytes(m_server.Url("/again")).empty());
  // A server that always redirects gives an empty result, and the fetch stops after at most twelve
  // requests.
  EXPECT_LE(m_server.Requests().size(), 12u);
}

TEST_F(Fetch, OnlyHttpAndHttpsAreFetched) {
  EXPECT_TRUE(FetchUrlBytes("file:///etc/passwd").empty());
  EXPECT_TRUE(FetchUrlBytes("ftp://127.0.0.1/x").empty());
  // Not through a redirect either.
  m_server.Handle([](const HttpRequest&) { return HttpReply::Redirect("file:///etc/passwd"); });
  const std::string body = AsString(FetchUrlBytes(m_server.Url("/to-file")));
  EXPECT_EQ(body.find("root:"), std::string::npos);
  // The redirect to a file URL is not followed: only the first request reaches the server, and no
  // file contents appear in the body.
  EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(Fetch, NothingForAnEmptyOrBrokenUrl) {
  EXPECT_TRUE(FetchUrlBytes("").empty());
  EXPECT_TRUE(FetchUrlBytes("http://").empty());
  EXPECT_TRUE(FetchUrlBytes("not a url at all").empty());
  // None of the broken URLs produces a request to the server.
  EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(Fetch, NothingWhenTheConnectionIsRefused) {
  int closed_port = 0;
  {
    LoopbackHttpServer gone;
    // The port comes from a server that is destroyed at the end of this block, so nothing is
    // listening on it when the fetch runs.
    closed_port = gone.Port();
  }
  EXPECT_TRUE(FetchUrlBytes("http://127.0.0.1:" + std::to_string(closed_port) + "/x").empty());
}

TEST_F(Fetch, ABrokenTransferGivesTheBytesThatArrived) {
  const std::string body = Pattern(4000);
  m_server.Handle([&](const HttpRequest&) { return HttpReply::ResetAfter(body, 1500); });
  // The server resets the connection after 1500 of the 4000 bytes, and the result is exactly those
  // first 1500 bytes.
  EXPECT_EQ(AsString(FetchUrlBytes(m_server.Url("/broken"))), body.substr(0, 1500));
}

// Each way a server can hold a fetch up ends it within its bounds (shortened here; the real
// ones are measured by the game's press test), keeping what arrived.
TEST_F(Fetch, AServerThatHoldsTheFetchUpIsGivenUpOn) {
  constexpr long kTotalMs = 1500;
  // With a 500 ms connect bound, a 1500 ms total and a low speed of 256 bytes/s over 1 s, every
  // case must end within 3500 ms (1500 plus 2000 of slack).
  SetFetchTimeoutsForTesting(500, kTotalMs);
  SetFetchLowSpeedForTesting(256, 1);
  const std::string body = Pattern(100'000);
  const struct {
    const char* name;
    std::function<HttpReply(const HttpRequest&)> reply;
  } cases[] = {
      {"never answers", [](const HttpRequest&) { return HttpReply::NeverAnswer(); }},
      {"stalls after the head", [&](const HttpRequest&) { return HttpReply::Trickle(body, 60'000); }},
      {"trickles below the low speed", [&](const HttpRequest&) { return HttpReply::Trickle(body, 50); }},
      {"trickles above the low speed", [&](const HttpRequest&) { return HttpReply::Trickle(body, 1); }},
      {"redirects slowly",
       [](const HttpRequest& r) { return HttpReply::Redirect(r.target + "x").After(400); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_server.Handle(c.reply);
    const auto start = std::chrono::steady_clock::now();
    const std::string got = AsString(FetchUrlBytes(m_server.Url("/slow")));
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(spent, std::chrono::milliseconds(kTotalMs + 2000));
    EXPECT_LT(got.size(), body.size());
    // Each case ends early with fewer than the 100000 bytes sent, and what arrived is an exact
    // prefix of the body.
    EXPECT_EQ(got, body.substr(0, got.size()));
  }
}

TEST_F(Fetch, TheBodyIsCapped) {
  // With a cap of 1000, only the first 1000 of the 5000 bytes come back.
  SetFetchBodyCapForTesting(1000);
  const std::string body = Pattern(5000);
  m_server.Handle([&](const HttpRequest&) { return HttpReply::Ok(body); });
  EXPECT_EQ(AsString(FetchUrlBytes(m_server.Url("/big"))), body.substr(0, 1000));
  // Exactly the cap is not cut.
  SetFetchBodyCapForTesting(5000);
  EXPECT_EQ(AsString(FetchUrlBytes(m_server.Url("/big"))), body);
}

TEST_F(Fetch, ABinaryBodyComesBackByteForByte) {
  std::string body;
  // 7 shares no factor with 256, so i * 7 % 256 passes through every byte value, including zero,
  // in each run of 256 values of i.
  for (int i = 0; i < 70000; ++i) body += static_cast<char>(i * 7 % 256);
  m_server.Handle([&](const HttpRequest&) { return HttpReply::Ok(body, "image/jpeg"); });
  EXPECT_EQ(AsString(FetchUrlBytes(m_server.Url("/pic.jpg"))), body);
}

TEST_F(Fetch, TheProxyVariableIsHonoured) {
  m_server.Handle([](const HttpRequest&) { return HttpReply::Ok("via proxy"); });
  // Pointing http_proxy at the loopback server makes it act as the proxy. The name example.invalid
  // never resolves, so the fetch can only succeed through the proxy. The request line then carries
  // the absolute URL, and Host names the target rather than the proxy.
  setenv("http_proxy", m_server.Origin().c_str(), 1);
  EXPECT_EQ(AsString(FetchUrlBytes("http://example.invalid/x?y=1")), "via proxy");
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line, "GET http://example.invalid/x?y=1 HTTP/1.0");
  EXPECT_EQ(requests[0].Header("Host"), "example.invalid");
  EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
}

}  // namespace
}  // namespace tw
