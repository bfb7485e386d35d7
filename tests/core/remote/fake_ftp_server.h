#pragma once
// A scripted FTP server on a thread, for the reply-level cases real servers
// will not produce on demand: USER answered with 230, TYPE I refused, FEAT in
// lower case or failing, 425 on LIST, a PASV reply naming another address, a
// data connection that stalls, a 550 on RETR, ABOR answered with 426 and 226,
// a listing far longer than any real folder, a listing sent a byte at a time.
//
// It serves one control connection at a time, answering each command from
// its FakeFtpScript; every command line it received is kept for the test.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nv::testing {

struct FakeFtpScript {
  std::string welcome = "220 fake ready";
  // USER: 331 asks for PASS; 230 logs in at once.
  int user_reply = 331;
  std::string pass_reply = "230 logged in";
  std::string type_reply = "200 type set";
  // The FEAT reply's lines; one line alone is sent as a single-line reply.
  std::vector<std::string> feat_reply = {"211-Features:", " MLST type*;size*;modify*;", " UTF8", "211 End"};
  // The address a PASV reply names (the client must ignore it).
  std::string pasv_host = "127,0,0,1";
  // The opening reply of LIST and MLSD; anything but 1xx means no transfer.
  std::string list_reply = "150 here it comes";
  std::vector<std::string> mlsd_lines = {"type=file;size=3;modify=20240131235959; a.txt",
                                         "type=dir;modify=20240131235959; sub"};
  std::vector<std::string> list_lines = {"-rw-r--r-- 1 u g 3 Jan 31 2024 a.txt",
                                         "drwxr-xr-x 2 u g 4096 Jan 31 2024 sub"};
  // After the lines above, this many more generated file lines ("f<i>").
  std::size_t extra_listing_lines = 0;
  // Listing data sent one byte per this many milliseconds (0: at once), until
  // the client closes its end.
  int listing_byte_delay_ms = 0;
  // After the lines, bytes without a line end, as fast as the client reads,
  // until it closes its end.
  bool listing_endless_junk = false;
  // RETR: the file's bytes; stall after sending this many bytes (-1: never).
  std::string file_content = "abc";
  long stall_after = -1;
  bool retr_missing = false;
};

class FakeFtpServer {
 public:
  explicit FakeFtpServer(FakeFtpScript script);
  ~FakeFtpServer();
  FakeFtpServer(const FakeFtpServer&) = delete;
  FakeFtpServer& operator=(const FakeFtpServer&) = delete;

  int port() const { return port_; }
  // Every command line received so far, in order ("USER bob", "PASV", ...).
  std::vector<std::string> commands() const;
  bool received(const std::string& verb) const;

 private:
  void serve();
  void session(int control);
  // Sends a listing's data; false when the client closed its end first.
  bool send_listing(int data_fd, const std::string& head, bool list_form);

  FakeFtpScript script_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> quit_{false};
  std::atomic<int> active_control_{-1};
  mutable std::mutex mu_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

}  // namespace nv::testing
