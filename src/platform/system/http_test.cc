#include "platform/system/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace platform {
namespace {

// A one-connection HTTP server on 127.0.0.1 and an ephemeral port. It reads one request
// and sends `response` as it is, or with `hang` sends nothing and waits for the client to
// give up. Every wait is bounded, so a broken client cannot hang the test.
class LoopbackServer {
 public:
  // Binding port 0 lets the kernel pick a free port, which getsockname reads back so that Url can
  // name it. The thread starts last, after listener_ and port_ are set, because Serve reads
  // listener_. When socket, bind or listen fails, the test is marked failed, no thread starts and
  // port_ stays 0.
  explicit LoopbackServer(std::string response, bool hang = false) : response_(std::move(response)), hang_(hang) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // The short-circuit order means bind and listen are only tried on a valid descriptor.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // Joining before closing the listener means Serve is done with listener_ when it is closed. The
  // join returns because every wait in Serve is bounded.
  ~LoopbackServer() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }

  std::string Url(const std::string& path = "/vaversion.txt") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  const std::string& request() const { return request_; }  // read after the client is done

 private:
  // True when poll reports an event on the descriptor within the timeout. A hang-up also counts,
  // so the following recv sees 0. False on timeout or a poll error.
  static bool WaitReadable(int fd, int timeout_ms) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeout_ms) == 1;
  }

  void Serve() {
    // When no client connects within 10 s, Serve returns without accepting, so the destructor's
    // join still ends.
    if (!WaitReadable(listener_, 10000)) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    char buffer[4096];
    // A GET carries no body, so the head ending in a blank line is the whole request. Reading also
    // stops at 64 KB, after 10 s of silence, or when the peer closes.
    while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < 65536 && WaitReadable(client, 10000)) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request_.append(buffer, static_cast<size_t>(got));
    }
    // With SmallOptions the client gives up after 300 ms and closes the connection. recv then
    // returns 0 and the loop ends.
    if (hang_) {
      // Say nothing; return when the client hangs up (or after a bounded wait).
      while (WaitReadable(client, 10000) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
    } else {
      std::string_view rest = response_;
      while (!rest.empty()) {
        // send may take only part of the text, so the loop advances by what was sent. MSG_NOSIGNAL
        // turns a write to a closed peer into an error return instead of SIGPIPE, which would end
        // the test process.
        const ssize_t sent = ::send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;  // the client stopped reading: an oversized body
        rest.remove_prefix(static_cast<size_t>(sent));
      }
    }
    ::close(client);
  }

  std::string response_;
  bool hang_;
  int listener_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// Builds a raw response. Answer("200 OK", "1.4") gives a head with "Content-Length: 3". Without a
// length, the body ends only when the server closes the connection, which "Connection: close"
// announces.
std::string Answer(const std::string& status, const std::string& body, bool with_length = true) {
  std::string head = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
  if (with_length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return head + "\r\n" + body;
}

// A 300 ms total timeout keeps the silent case short. The 1000-byte cap lets a body of exactly
// 1000 bytes pass while 100000 bytes fail. max_redirects and user_agent keep their defaults of 3
// and empty.
HttpOptions SmallOptions() {
  HttpOptions options;
  options.connect_timeout_ms = 2000;
  options.total_timeout_ms = 300;
  options.max_body_bytes = 1000;
  return options;
}

TEST(CurlHttpClientTest, AnswersFromALoopbackServer) {
  struct Case {
    const char* label;
    std::string response;
    bool hang;
    std::string body;    // what GetText must give
    const char* reason;  // a word the failure's description must hold; "" for success
  };
  // "imed out" matches either capitalization of "timed out". The garbage answer is expected to
  // produce an error that names the server's address.
  const Case kCases[] = {
      {"200 with a version text", Answer("200 OK", "1.4"), false, "1.4", ""},
      {"200 without a length", Answer("200 OK", "1.31\r\n", false), false, "1.31\r\n", ""},
      {"body exactly at the cap", Answer("200 OK", std::string(1000, 'x')), false, std::string(1000, 'x'), ""},
      {"404", Answer("404 Not Found", "no such page"), false, "", "404"},
      {"500", Answer("500 Internal Server Error", "oops"), false, "", "500"},
      {"oversized with a length", Answer("200 OK", std::string(100000, 'x')), false, "", "larger"},
      {"oversized without a length", Answer("200 OK", std::string(100000, 'x'), false), false, "", "larger"},
      {"no answer: total timeout", "", true, "", "imed out"},
      {"not HTTP at all", "garbage\r\n\r\n", false, "", "127.0.0.1"},
  };
  for (const auto& c : kCases) {
    LoopbackServer server(c.response, c.hang);
    CurlHttpClient client(SmallOptions());
    EXPECT_EQ(client.GetText(server.Url()), c.body) << c.label;
    // An empty reason marks a success, where LastError must be exactly empty.
    if (*c.reason == '\0') {
      EXPECT_EQ(client.LastError(), "") << c.label;
    } else {
      EXPECT_NE(client.LastError().find(c.reason), std::string::npos) << c.label << ": " << client.LastError();
    }
  }
}

TEST(CurlHttpClientTest, SendsAPlainGetForThePath) {
  LoopbackServer server(Answer("200 OK", "1.0"));
  CurlHttpClient client(SmallOptions());
  EXPECT_EQ(client.GetText(server.Url("/vaversion.txt")), "1.0");
  // Only the request line is checked: the method, the path as given, and HTTP/1.1.
  EXPECT_TRUE(server.request().starts_with("GET /vaversion.txt HTTP/1.1\r\n")) << server.request();
}

// The program names itself to the server as its options say, and only then.
TEST(CurlHttpClientTest, SendsTheUserAgentItIsGiven) {
  struct Case {
    const char* label;
    std::string user_agent;
    bool sent;
  };
  // The empty name stands for HttpOptions' rule that an empty user_agent sends no User-Agent
  // header.
  const Case kCases[] = {{"a program's name", "Example Ledger", true}, {"no name", "", false}};
  for (const auto& c : kCases) {
    LoopbackServer server(Answer("200 OK", "1.0"));
    HttpOptions options = SmallOptions();
    options.user_agent = c.user_agent;
    CurlHttpClient client(options);
    EXPECT_EQ(client.GetText(server.Url()), "1.0") << c.label;
    EXPECT_EQ(server.request().find("\r\nUser-Agent: Example Ledger\r\n") != std::string::npos, c.sent)
        << c.label << ": " << server.request();
    // Besides the exact header line, the header name must be absent altogether when no name is
    // set, so an empty value must not produce an empty header.
    EXPECT_EQ(server.request().find("User-Agent") != std::string::npos, c.sent) << c.label;
  }
}

// Binding to port 0 and closing without listen leaves a port number with no listener behind it, so
// the connection is refused. The file: scheme and an unparseable text cover the targets the client
// refuses.
TEST(CurlHttpClientTest, UnreachableAndForbiddenTargetsGiveAnEmptyText) {
  // A port nobody listens on: bind one, note it, close it.
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/vaversion.txt";

  for (const std::string& url : {refused, std::string("file:///etc/hostname"), std::string("not a url")}) {
    CurlHttpClient client(SmallOptions());
    EXPECT_EQ(client.GetText(url), "") << url;
    EXPECT_NE(client.LastError(), "") << url;
  }
}

// An unknown URL gives "" and a non-empty error. requests() holds every URL in call order, the
// miss as well as the hit.
TEST(FakeHttpClientTest, AnswersFromItsTableAndRecordsRequests) {
  FakeHttpClient http;
  http.SetResponse("http://example.test/vaversion.txt", "1.4");
  EXPECT_EQ(http.GetText("http://example.test/vaversion.txt"), "1.4");
  EXPECT_EQ(http.LastError(), "");
  EXPECT_EQ(http.GetText("http://example.test/other"), "");
  EXPECT_NE(http.LastError(), "");
  EXPECT_EQ(http.requests(),
            (std::vector<std::string>{"http://example.test/vaversion.txt", "http://example.test/other"}));
}

}  // namespace
}  // namespace platform
