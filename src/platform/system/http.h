// HTTP GET of a small text, such as a published version number. Every failure (no such
// host, connection refused, a timeout, a status other than 200, a body larger than the
// cap, a scheme other than http or https) gives an empty text: callers treat "nothing
// came back" as one case. The reason of the last failure stays readable for diagnostics.
//
// The body is returned byte for byte; a caller expecting something other than ASCII or
// UTF-8 decodes it (encoding.h). Not thread-safe; one request at a time per client.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform {

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // The body of a 200 answer to GET `url`, or "" after any failure.
  virtual std::string GetText(const std::string& url) = 0;
  // Why the last GetText gave an empty text ("" after a success).
  virtual std::string LastError() const = 0;
};

// The update check waits for its answer on the UI thread when a book is opened, so a
// silent server may hold the user only a few seconds.
struct HttpOptions {
  long connect_timeout_ms = 3000;
  long total_timeout_ms = 6000;
  size_t max_body_bytes = 64 * 1024;
  int max_redirects = 3;
  // The User-Agent the requests send, the program's name (ProductIdentity::name); none
  // when empty.
  std::string user_agent;
};

// The real client, on libcurl.
class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(HttpOptions options = {});
  std::string GetText(const std::string& url) override;
  std::string LastError() const override { return last_error_; }

 private:
  HttpOptions options_;
  std::string last_error_;
};

// Answers from a table a test fills; a URL not in it behaves as an unreachable server.
class FakeHttpClient : public HttpClient {
 public:
  void SetResponse(const std::string& url, std::string body) { responses_[url] = std::move(body); }
  std::string GetText(const std::string& url) override;
  std::string LastError() const override { return last_error_; }

  const std::vector<std::string>& requests() const { return requests_; }

 private:
  std::map<std::string, std::string> responses_;
  std::vector<std::string> requests_;
  std::string last_error_;
};

}  // namespace platform
