#pragma once
// A tiny HTTP/1.1 server for tests on 127.0.0.1 and a free port, running on its own thread from
// construction to destruction. It answers each request from a table of fixed responses by path
// (the query is ignored), closes the connection after each answer, and counts requests per path.
//   testing_support::HttpTestServer server;
//   server.serve("/feed.json", R"({"ads": []})", "application/json");
//   downloader.get(server.url("/feed.json"), ...);
//   EXPECT_EQ(server.requestCount("/feed.json"), 1);
// Paths with no response get a 404.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

struct HttpTestResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  // Without Content-Length the body ends when the connection closes.
  bool sendLength = true;
  // Sent as a Location header when not empty.
  std::string location;
  // Accept the request and never answer it, until the server stops.
  bool silent = false;
};

class HttpTestServer {
 public:
  // Throws std::runtime_error when no socket can be opened.
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  void serve(const std::string& path, HttpTestResponse response);
  void serve(const std::string& path, std::string body, std::string contentType = "text/plain", int status = 200);
  // Answers with a 302 to `location` (a path on this server or a full URL).
  void redirect(const std::string& path, const std::string& location);
  // Reads the request and stays silent until the server stops.
  void serveSilence(const std::string& path);

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  // Requests whose headers arrived for `path`, answered or not.
  int requestCount(const std::string& path) const;

 private:
  struct Connection;
  void run();
  // The response for a request line, counting the request.
  HttpTestResponse respond(const std::string& requestHead);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, HttpTestResponse> responses_;
  std::map<std::string, int> counts_;
  std::thread thread_;
};

}  // namespace testing_support
