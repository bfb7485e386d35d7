// The server form's "Test" in the window's frames: the form is drawn in a
// toolkit context of its own, one frame whenever the test thread asks for one
// (and at least every 16 ms, as a window with a blinking caret would), and the
// program prints how long "Connecting..." lasted, what the status became, and
// the longest frame meanwhile.
//
//   ui_server_form_bench SERVER_PATH_TEXT [--trust FINGERPRINT] [--key FILE] [--runs N]
//   ui_server_form_bench --silent sftp|ftps
//
// The password (or key passphrase) comes from NVFIND_BENCH_SECRET. --silent
// opens a port on 127.0.0.1 that accepts connections and never answers, and
// tests against it once. bench/server_form_bench.sh starts a loopback sshd and
// an FTPS server and times this beside sftp -b and lftp.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <imgui.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/env_secret.h"
#include "core/remote/server_credentials.h"
#include "core/remote/server_path.h"
#include "kit/input/frame_input.h"
#include "ui/dialogs/servers/server_dialog.h"

namespace {

// The run loop's wait: until a repaint is asked for, or 16 ms.
struct Wake {
  std::mutex mu;
  std::condition_variable cv;
  bool asked = false;
  void ask() {
    std::lock_guard lock(mu);
    asked = true;
    cv.notify_one();
  }
  void wait() {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::milliseconds(16), [&] { return asked; });
    asked = false;
  }
};

struct RunResult {
  double ms = 0;
  double longest_frame_ms = 0;
  int frames = 0;
  std::string status;
};

RunResult run_test(const nv::ServerRecord& record, const std::string& key_file) {
  std::vector<nv::ServerRecord> servers{record};
  std::optional<nv::ServerForm> form = nv::server_form_for_edit(record);
  std::string notice;
  nv::PendingSecrets pending;
  nv::ServerListOwner owner{servers, form, notice, pending};
  if (!key_file.empty()) {
    form->sign_in = 1;
    form->key_file = key_file;
  }
  Wake wake;
  nv::ServerListDrawContext context;
  context.repaint = [&wake] { wake.ask(); };

  auto frame = [&] {
    ImGui::NewFrame();
    nv::kit::frame_input().begin_frame({}, {});
    nv::server_dialog(owner, context);
    ImGui::Render();
  };
  frame();  // the form as it opens
  RunResult r;
  const auto start = bench::Clock::now();
  nv::start_server_test(*form, pending, nv::default_server_test_hooks(context.repaint));
  while (form->pending_test) {
    wake.wait();
    const auto frame_start = bench::Clock::now();
    frame();
    r.longest_frame_ms = std::max(r.longest_frame_ms, bench::ms_since(frame_start));
    ++r.frames;
  }
  r.ms = bench::ms_since(start);
  r.status = form->status;
  return r;
}

// A port on 127.0.0.1 whose connections the system accepts (the listen
// queue) and nobody ever reads from or writes to.
int silent_port(int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return -1;
  }
  return ntohs(a.sin_port);
}

void print(const char* what, const RunResult& r) {
  std::printf("%s: %.1f ms until \"%s\"; %d frames, longest %.2f ms\n", what, r.ms, r.status.c_str(), r.frames,
              r.longest_frame_ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "bench: usage: ui_server_form_bench SERVER_PATH_TEXT [--trust FP] [--key FILE] [--runs N]\n"
                 "              ui_server_form_bench --silent sftp|ftps\n");
    return 2;
  }
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1000, 640);
  io.DeltaTime = 1.0f / 60.0f;
  io.Fonts->AddFontDefault();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  nv::set_secret_store_for_tests(std::make_shared<bench::EnvSecret>());

  const std::string first = argv[1];
  if (first == "--silent") {
    int fd = -1;
    const int port = silent_port(fd);
    if (port < 0) {
      std::fprintf(stderr, "bench: no port to listen on\n");
      return 2;
    }
    const bool ftps = argc > 2 && std::string(argv[2]) == "ftps";
    nv::ServerRecord record;
    record.protocol = ftps ? nv::ServerProtocol::Ftps : nv::ServerProtocol::Sftp;
    record.host = "127.0.0.1";
    record.port = static_cast<std::uint16_t>(port);
    record.user = "nobody";
    record.folder = "/";
    record.trusted_fingerprint = "SHA256:unused";
    print(ftps ? "silent port, FTPS" : "silent port, SFTP", run_test(record, ""));
    ::close(fd);
    return 0;
  }

  auto record = nv::parse_server_address(first);
  if (!record) {
    std::fprintf(stderr, "bench: not a server address: %s\n", first.c_str());
    return 2;
  }
  std::string key_file;
  int runs = 5;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--trust") {
      record->trusted_fingerprint = argv[i + 1];
    } else if (flag == "--key") {
      key_file = argv[i + 1];
    } else if (flag == "--runs") {
      runs = std::atoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "bench: unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  std::vector<double> times;
  double longest = 0;
  for (int i = 0; i < runs; ++i) {
    const RunResult r = run_test(*record, key_file);
    if (r.status.rfind("Connected", 0) != 0) {
      std::fprintf(stderr, "bench: the test failed: %s\n", r.status.c_str());
      return 2;
    }
    if (i == 0) print("first run", r);
    times.push_back(r.ms);
    longest = std::max(longest, r.longest_frame_ms);
  }
  std::printf("Test until Connected: median %.1f ms of %d runs; longest frame %.2f ms\n", bench::median(times), runs,
              longest);
  return 0;
}
