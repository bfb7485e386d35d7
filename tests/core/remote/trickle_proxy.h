#pragma once
// A TCP proxy on 127.0.0.1 in front of a real server that answers slowly on
// purpose: what the client sends passes at once, what the server sends passes
// one byte per `delay` once the trickle has begun. It begins at once, or once
// the client has sent `trigger` and the server's next line has passed whole
// (so "AUTH TLS" lets the 234 reply through and trickles the TLS handshake).
// Ten seconds into the trickle the proxy closes both ends, so a client that
// never gives up fails the test in bounded time with a closed connection.
//
// Each accepted connection is served on its own thread until either side
// closes or the proxy is dropped.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nv::testing {

class TrickleProxy {
 public:
  TrickleProxy(int target_port, std::chrono::milliseconds delay, std::string trigger = {});
  ~TrickleProxy();
  TrickleProxy(const TrickleProxy&) = delete;
  TrickleProxy& operator=(const TrickleProxy&) = delete;

  int port() const { return port_; }

 private:
  void serve();
  void relay(int client);

  int target_port_;
  std::chrono::milliseconds delay_;
  std::string trigger_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> quit_{false};
  std::mutex mu_;
  std::vector<std::thread> relays_;
  std::thread thread_;
};

}  // namespace nv::testing
