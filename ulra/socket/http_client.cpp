#include "ulra/socket/http_client.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <curl/curl.h>

#include "ulra/log_stream.h"

namespace ulra::socket {
namespace {

struct transfer {
  http_client::http_response* response = nullptr;
  bool overflow = false;
  const char* upload = nullptr;
  std::size_t upload_left = 0;
};

std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<transfer*>(user);
  const std::size_t n = size * count;
  if (t->response->message.size() + n > http_client::max_body_bytes) {
    t->overflow = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  t->response->message.append(data, n);
  return n;
}

std::size_t read_callback(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<transfer*>(user);
  const std::size_t n = std::min(t->upload_left, size * count);
  std::memcpy(buffer, t->upload, n);
  t->upload += n;
  t->upload_left -= n;
  return n;
}

CURLcode set_common_options(CURL* handle, transfer& t) {
  CURLcode c;
  if ((c = curl_easy_setopt(handle, CURLOPT_USERAGENT, "OSK Software")) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_callback)) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_WRITEDATA, &t)) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_READFUNCTION, read_callback)) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_READDATA, &t)) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L)) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L)) != CURLE_OK) return c;
  // Requests go to devices on the show network: only HTTP and HTTPS, for the
  // first URL and for every redirect.
  if ((c = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https")) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L)) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L)) != CURLE_OK) return c;
  if ((c = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L)) != CURLE_OK) return c;
  return CURLE_OK;
}

void report(CURLcode code, const char* operation, const std::string& url, const transfer* t = nullptr) {
  if (code == CURLE_OK || code == CURLE_GOT_NOTHING) return;
  ulra::log_warning << ulra::log_module("curl") << operation << " " << url << " failed with error : "
                    << curl_easy_strerror(code)
                    << (t && t->overflow ? " (response larger than the body limit)" : "");
}

struct handle_deleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct list_deleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

http_client::http_response perform(CURL* handle, curl_slist* headers, const std::string& url, transfer& t,
                                   const char* operation) {
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  const CURLcode result = curl_easy_perform(handle);
  report(result, operation, url, &t);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // A failed transfer (a refused redirect, a body over the limit) is not
  // judged by the last status line it saw: a refused 301 is no success.
  const bool failed = result != CURLE_OK && result != CURLE_GOT_NOTHING;
  t.response->code = failed ? 0 : static_cast<std::int32_t>(status);
  if (t.overflow) t.response->message.clear();
  return *t.response;
}

}  // namespace

const char* http_client::content_type(int index) {
  static const char* const types[] = {"application/xml"};
  return index >= 0 && index < 1 ? types[index] : types[0];
}

void http_client::global_init() {
  // The library's default TLS back end (OpenSSL here) is used.
  curl_global_init(CURL_GLOBAL_ALL);
}

void http_client::global_cleanup() { curl_global_cleanup(); }

http_client::http_response http_client::get(const std::string& url) {
  http_response response;
  transfer t;
  t.response = &response;
  std::unique_ptr<CURL, handle_deleter> handle(curl_easy_init());
  const CURLcode setup = handle ? set_common_options(handle.get(), t) : CURLE_FAILED_INIT;
  if (setup != CURLE_OK) {
    report(setup, "http_client::get", url);
    response.code = 0;  // nothing was sent: no status to judge
    return response;
  }
  std::unique_ptr<curl_slist, list_deleter> headers(curl_slist_append(nullptr, "Accept-Language: en-us,en;q=0.5"));
  return perform(handle.get(), headers.get(), url, t, "http_client::request_get");
}

http_client::http_response http_client::put(const std::string& url, const std::string& body,
                                             int content_type_index) {
  http_response response;
  transfer t;
  t.response = &response;
  // Program texts are UTF-8 already, so the body goes out as it is.
  t.upload = body.data();
  t.upload_left = body.size();
  std::unique_ptr<CURL, handle_deleter> handle(curl_easy_init());
  const CURLcode setup = handle ? set_common_options(handle.get(), t) : CURLE_FAILED_INIT;
  if (setup != CURLE_OK) {
    report(setup, "http_client::put", url);
    response.code = 0;  // nothing was sent: no status to judge
    return response;
  }
  const std::string type_line =
      std::string("Content-Type: ") + content_type(content_type_index) + "; charset=UTF-8";
  curl_slist* list = curl_slist_append(nullptr, "Accept-Language: en-us,en;q=0.5");
  if (list) list = curl_slist_append(list, type_line.c_str());
  std::unique_ptr<curl_slist, list_deleter> headers(list);
  curl_easy_setopt(handle.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.size()));
  return perform(handle.get(), headers.get(), url, t, "http_client::request_put");
}

}  // namespace ulra::socket
