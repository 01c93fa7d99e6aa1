// FetchUrlBytes: one blocking HTTP GET through libcurl, behaving like an old desktop browser's
// fetch (its user agent, HTTP/1.0, never cached, redirects followed, the status ignored) but
// bounded, so that a bad server can neither hang the game nor fill its memory.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>

#include "runtime/services_api.h"
#include "runtime/services.h"

namespace tw {
namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr long kMaxRedirects = 10;

// A single thread fetches; the tests change these between fetches.
long g_connect_timeout_ms = kFetchConnectTimeoutMs;
long g_total_timeout_ms = kFetchTotalTimeoutMs;
long g_low_speed_bytes = kFetchLowSpeedBytesPerSecond;
long g_low_speed_seconds = kFetchLowSpeedSeconds;
std::size_t g_body_cap = kFetchBodyCap;

// What is left of the current press's network budget; negative outside any press.
long g_press_left_ms = -1;
// Less than this left of a press's budget is not worth a connection.
constexpr long kMinFetchMs = 200;

// libcurl, with the TLS, LDAP and Kerberos libraries it pulls in, is loaded at the first fetch
// rather than at start: most runs show their first frame long before they fetch anything, and
// loading that stack costs about a tenth of an empty window's start-up.
struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The library once loaded and set up; nullptr when it is missing or would not start, and then
// every fetch gives nothing.
const CurlLibrary* Curl() {
  static const CurlLibrary* const library = []() -> const CurlLibrary* {
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static CurlLibrary loaded;
    bool found = true;
    auto bind = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      found = found && function != nullptr;
    };
    bind(loaded.global_init, "curl_global_init");
    bind(loaded.easy_init, "curl_easy_init");
    bind(loaded.easy_setopt, "curl_easy_setopt");
    bind(loaded.easy_perform, "curl_easy_perform");
    bind(loaded.easy_cleanup, "curl_easy_cleanup");
    bind(loaded.slist_append, "curl_slist_append");
    bind(loaded.slist_free_all, "curl_slist_free_all");
    if (!found || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &loaded;
  }();
  return library;
}

struct Sink {
  Bytes* bytes;
  std::size_t cap;
};

// Keeps what arrives up to the cap; past it, returning short makes curl stop the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  // Room for the whole cap at once: a body of megabytes grown by doubling would be copied and
  // allocated twice over. Only the pages written are ever touched.
  if (sink->bytes->capacity() == 0) sink->bytes->reserve(sink->cap);
  const std::size_t length = size * count;
  const std::size_t room = sink->cap - sink->bytes->size();
  const std::size_t take = length < room ? length : room;
  sink->bytes->insert(sink->bytes->end(), reinterpret_cast<std::uint8_t*>(data),
                      reinterpret_cast<std::uint8_t*>(data) + take);
  return take == length ? length : 0;
}

// Options that cannot fail on a sound libcurl are still checked: a refused option means a
// bound is missing, and then nothing is fetched.
template <typename T>
bool Set(CURL* curl, CURLoption option, T value, bool& ok) {
  ok = ok && Curl()->easy_setopt(curl, option, value) == CURLE_OK;
  return ok;
}

}  // namespace

// The URL as the request line carries it: the game's texts are sent in code page 936 like
// everything else it stores, and every byte that may not stand in a request line (controls,
// space, DEL, the bytes of a non-ASCII character) is percent-encoded.
static std::string RequestLineUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string gbk = Utf8ToGbk(url);
  std::string out;
  out.reserve(gbk.size());
  for (char ch : gbk) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x20 || byte >= 0x7F) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

Bytes FetchUrlBytes(std::string_view url) {
  Bytes bytes;
  if (url.empty()) return bytes;

  long total_ms = g_total_timeout_ms;
  if (g_press_left_ms >= 0) {
    if (g_press_left_ms < kMinFetchMs) return bytes;
    total_ms = std::min(total_ms, g_press_left_ms);
  }
  const CurlLibrary* lib = Curl();
  if (lib == nullptr) return bytes;

  CURL* curl = lib->easy_init();
  if (curl == nullptr) return bytes;
  curl_slist* headers = nullptr;
  headers = lib->slist_append(headers, "Cache-Control: no-cache");
  headers = lib->slist_append(headers, "Pragma: no-cache");

  const std::string url_text = RequestLineUrl(url);
  Sink sink{&bytes, g_body_cap};
  bool ok = headers != nullptr;
  Set(curl, CURLOPT_URL, url_text.c_str(), ok);
  Set(curl, CURLOPT_PROTOCOLS_STR, "http,https", ok);
  Set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https", ok);
  Set(curl, CURLOPT_FOLLOWLOCATION, 1L, ok);
  Set(curl, CURLOPT_MAXREDIRS, kMaxRedirects, ok);
  Set(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0), ok);
  Set(curl, CURLOPT_USERAGENT, kUserAgent, ok);
  Set(curl, CURLOPT_HTTPHEADER, headers, ok);
  Set(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(g_connect_timeout_ms, total_ms), ok);
  Set(curl, CURLOPT_TIMEOUT_MS, total_ms, ok);
  Set(curl, CURLOPT_LOW_SPEED_LIMIT, g_low_speed_bytes, ok);
  Set(curl, CURLOPT_LOW_SPEED_TIME, g_low_speed_seconds, ok);
  Set(curl, CURLOPT_NOSIGNAL, 1L, ok);  // no SIGALRM for name lookups in a GUI process
  Set(curl, CURLOPT_WRITEFUNCTION, &OnBody, ok);
  Set(curl, CURLOPT_WRITEDATA, &sink, ok);
  // The proxy is left to curl's defaults, which honour http_proxy, https_proxy and no_proxy.
  if (ok) {
    // The result does not matter: whatever arrived before a failure is the answer, and a
    // failure before any byte leaves it empty.
    const auto start = std::chrono::steady_clock::now();
    lib->easy_perform(curl);
    if (g_press_left_ms >= 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      g_press_left_ms = std::max(0L, g_press_left_ms - static_cast<long>(spent.count()));
    }
  }
  lib->slist_free_all(headers);
  lib->easy_cleanup(curl);
  // A small body gives back the room it did not use; a large one is not copied to do so.
  if (bytes.capacity() / 2 > bytes.size()) bytes.shrink_to_fit();
  return bytes;
}

void SetFetchTimeoutsForTesting(long connect_ms, long total_ms) {
  g_connect_timeout_ms = connect_ms;
  g_total_timeout_ms = total_ms;
}

void SetFetchLowSpeedForTesting(long bytes_per_second, long seconds) {
  g_low_speed_bytes = bytes_per_second;
  g_low_speed_seconds = seconds;
}

PressNetworkScope::PressNetworkScope() : m_outer_left_ms(g_press_left_ms) {
  g_press_left_ms = kPressNetworkBudgetMs;
}

PressNetworkScope::~PressNetworkScope() {
  g_press_left_ms = m_outer_left_ms;
}

void SetFetchBodyCapForTesting(std::size_t bytes) {
  g_body_cap = bytes;
}

}  // namespace tw
