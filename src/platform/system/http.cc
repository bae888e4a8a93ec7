#include "platform/system/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <fmt/core.h>

namespace platform {
namespace {

void InitializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Download {
  std::string body;
  size_t limit;
  bool too_large = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  const size_t bytes = size * count;
  if (download->body.size() + bytes > download->limit) {
    download->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  download->body.append(data, bytes);
  return bytes;
}

}  // namespace

CurlHttpClient::CurlHttpClient(HttpOptions options) : options_(options) { InitializeCurlOnce(); }

std::string CurlHttpClient::GetText(const std::string& url) {
  last_error_.clear();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    last_error_ = "cannot create an HTTP request";
    return "";
  }
  Download download{{}, options_.max_body_bytes};
  char error_buffer[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, options_.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(options_.max_redirects));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options_.connect_timeout_ms);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options_.total_timeout_ms);
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.max_body_bytes));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  if (!options_.user_agent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, options_.user_agent.c_str());

  const CURLcode result = curl_easy_perform(handle);
  if (download.too_large || result == CURLE_FILESIZE_EXCEEDED) {
    last_error_ = fmt::format("{}: the answer is larger than {} bytes", url, options_.max_body_bytes);
    return "";
  }
  if (result != CURLE_OK) {
    last_error_ = fmt::format("{}: {}", url, error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result));
    return "";
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    last_error_ = fmt::format("{}: the server answered with status {}", url, status);
    return "";
  }
  return std::move(download.body);
}

std::string FakeHttpClient::GetText(const std::string& url) {
  requests_.push_back(url);
  const auto it = responses_.find(url);
  if (it == responses_.end()) {
    last_error_ = fmt::format("{}: cannot connect", url);
    return "";
  }
  last_error_.clear();
  return it->second;
}

}  // namespace platform
