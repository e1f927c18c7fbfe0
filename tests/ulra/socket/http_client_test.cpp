// The HTTP client against local servers: Python's http.server (files,
// missing files), a small handler of its own for PUT, redirects and an
// oversized body, and a socat listener that closes without a reply.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/free_port.h"
#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "test_peers.h"
#include "ulra/socket/http_client.h"

namespace ulra::socket {
namespace {

bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// A program started for the test (the socket tests' own peer launcher, so
// this binary has one child-process type), ended with it.
struct local_server {
  std::unique_ptr<test::spawned_process> child;
  bool start(int port, std::vector<std::string> argv) {
    child = std::make_unique<test::spawned_process>(argv);
    return child->started() && test::wait_until([&] { return port_accepts(port); }, std::chrono::seconds(10));
  }
};

constexpr const char* handler_script = R"(
import http.server, sys
port = int(sys.argv[1])
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def reply(self, code, body=b'', headers=()):
        self.send_response(code)
        for k, v in headers: self.send_header(k, v)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path == '/to-ftp': self.reply(301, headers=[('Location', 'ftp://127.0.0.1:%d/x' % port)])
        elif self.path == '/to-hello': self.reply(301, headers=[('Location', '/hello')])
        elif self.path == '/hello': self.reply(200, b'hello')
        elif self.path == '/big': self.reply(200, b'x' * (17 << 20))
        else: self.reply(404)
    def do_PUT(self):
        n = int(self.headers['Content-Length'])
        body = self.rfile.read(n)
        self.reply(201, (self.headers['Content-Type'] + '|').encode() + body)
http.server.HTTPServer(('127.0.0.1', port), H).serve_forever()
)";

class HttpClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { http_client::global_init(); }
  static void TearDownTestSuite() { http_client::global_cleanup(); }
  std::string url(int port, const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

TEST_F(HttpClient, GetsFilesFromPythonHttpServer) {
  test::temp_folder folder;
  std::ofstream(folder / "device.xml") << "<state>on</state>";
  const int port = test::free_port();
  local_server server;
  const std::string port_text = std::to_string(port), dir = folder.path().string();
  ASSERT_TRUE(server.start(port, {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir, port_text}));
  const auto found = http_client::get(url(port, "/device.xml"));
  EXPECT_EQ(found.code, 200);
  EXPECT_TRUE(found.ok());
  EXPECT_EQ(found.message, "<state>on</state>");
  const auto missing = http_client::get(url(port, "/none.xml"));
  EXPECT_EQ(missing.code, 404);
  EXPECT_FALSE(missing.ok());
}

TEST_F(HttpClient, PutsRedirectsAndLimits) {
  test::temp_folder folder;
  std::ofstream(folder / "handler.py") << handler_script;
  const int port = test::free_port();
  local_server server;
  const std::string port_text = std::to_string(port), script = (folder / "handler.py").string();
  ASSERT_TRUE(server.start(port, {"python3", script, port_text}));

  // UTF-8 text goes out with the length of its bytes.
  const std::string body = "<cue name=\"Caf\xC3\xA9\"/>";
  const auto put = http_client::put(url(port, "/cue"), body, 0);
  EXPECT_EQ(put.code, 201);
  EXPECT_EQ(put.message, "application/xml; charset=UTF-8|" + body);

  const auto followed = http_client::get(url(port, "/to-hello"));
  EXPECT_EQ(followed.code, 200);
  EXPECT_EQ(followed.message, "hello");

  test::report_capture capture;
  const auto to_ftp = http_client::get(url(port, "/to-ftp"));
  EXPECT_EQ(to_ftp.code, 0) << "a redirect to FTP is refused, not reported as the 301";
  EXPECT_FALSE(to_ftp.ok());
  ASSERT_EQ(capture.records("curl").size(), 1u);
  EXPECT_NE(capture.records("curl")[0].text.find("http_client::request_get " + url(port, "/to-ftp") +
                                                 " failed with error : "),
            std::string::npos);

  capture.clear();
  const auto big = http_client::get(url(port, "/big"));
  EXPECT_EQ(big.code, 0);
  EXPECT_FALSE(big.ok());
  EXPECT_TRUE(big.message.empty());
  EXPECT_EQ(capture.count("larger than the body limit"), 1);
}

TEST_F(HttpClient, EmptyReplyIsNotOkAndNotLogged) {
  const int port = test::free_port();
  local_server server;
  const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
  ASSERT_TRUE(server.start(port, {"socat", "-T1", listen, "EXEC:true"}));
  test::report_capture capture;
  const auto r = http_client::get(url(port, "/"));
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(capture.records("curl").empty());
}

}  // namespace
}  // namespace ulra::socket
