// The window's own clipboard owner under a private X server, read back with
// xclip as another program would paste.
#include "ui/shell/x_clipboard.h"

#include <gtest/gtest.h>
// Xlib's macros (None, Bool, Status) after GoogleTest, whose names they would replace.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ui/shell/xvfb_display.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// What `xclip -o` prints for the clipboard in `target` (its exit status in `status`).
std::string paste(const std::string& target, int* status = nullptr) {
  const std::string command = "xclip -o -selection clipboard -t " + target + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Waits until the owner's thread has taken the selection (set_text returns at once).
bool wait_until_served(const std::string& first_target_line) {
  for (int i = 0; i < 200; ++i) {
    if (paste("TARGETS").starts_with(first_target_line)) return true;
    std::this_thread::sleep_for(25ms);
  }
  return false;
}

// A million paths, as Ctrl+C on a million rows gives them: far past the X
// server's largest request, with a name that is not UTF-8 and one in Arabic.
std::string million_paths() {
  std::string text;
  text.reserve(70u << 20);
  for (int i = 0; i < 1'000'000; ++i) {
    text += "/home/user/projects/folder-";
    text += std::to_string(i % 997);
    text += "/sub/file-";
    text += std::to_string(i);
    text += i == 500'000 ? "-\xFF\xFE.bin" : (i == 700'000 ? "-\xD9\x85\xD9\x84\xD9\x81.txt" : ".txt");
    text += '\n';
  }
  return text;
}

class XClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.ok()) GTEST_SKIP() << "Xvfb is not available";
    if (std::system("xclip -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
    clipboard_ = XClipboard::open();
    ASSERT_NE(clipboard_, nullptr);
  }
  test::XvfbDisplay x_;
  std::unique_ptr<XClipboard> clipboard_;
};

TEST_F(XClipboardTest, SmallTextInEveryTarget) {
  const std::string text = "na\xC3\xAFve caf\xC3\xA9 \xE2\x9C\x93\n/second line";  // naïve café ✓
  clipboard_->set_text(text);
  ASSERT_TRUE(wait_until_served("TARGETS"));
  EXPECT_EQ(paste("TARGETS"), "TARGETS\nUTF8_STRING\nTEXT\nSTRING\n");
  EXPECT_EQ(paste("UTF8_STRING"), text);
  EXPECT_EQ(paste("TEXT"), text);
  EXPECT_EQ(paste("STRING"), "na\xEFve caf\xE9 ?\n/second line") << "Latin-1, other characters as ?";
  int status = 0;
  paste("image/png", &status);
  EXPECT_NE(status, 0) << "a target the owner does not offer is refused";
  ASSERT_NE(clipboard_->owned_text(), nullptr);
  EXPECT_EQ(*clipboard_->owned_text(), text);
}

TEST_F(XClipboardTest, CopyingAMillionPathsPastesWholeInPieces) {
  // GLFW put such a text into one property: the paste failed with BadLength
  // and Xlib's default handler ended the program, losing unsaved changes.
  install_x_error_log();
  const std::string text = million_paths();
  ASSERT_GT(text.size(), 16u << 20) << "past the largest X request";
  ASSERT_LT(clipboard_->chunk_bytes(), text.size());
  clipboard_->set_text(text);
  ASSERT_TRUE(wait_until_served("TARGETS"));
  // Two pastes at once, each a transfer of its own.
  std::string second;
  std::thread other([&] { second = paste("UTF8_STRING"); });
  const std::string first = paste("UTF8_STRING");
  other.join();
  EXPECT_TRUE(first == text) << "pasted " << first.size() << " of " << text.size() << " bytes";
  EXPECT_TRUE(second == text) << "pasted " << second.size() << " of " << text.size() << " bytes";
  EXPECT_EQ(paste("STRING"), latin1_of_utf8(text));
}

TEST_F(XClipboardTest, AnAbandonedPasteLeavesTheOwnerServing) {
  install_x_error_log();
  const std::string text = million_paths();
  clipboard_->set_text(text);
  ASSERT_TRUE(wait_until_served("TARGETS"));
  // A paste killed halfway: its window is gone while pieces are owed.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execlp("sh", "sh", "-c", "xclip -o -selection clipboard -t UTF8_STRING >/dev/null 2>&1", nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(150ms);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(paste("UTF8_STRING") == text);
}

TEST_F(XClipboardTest, AnotherProgramTakesTheSelectionAndSetTextTakesItBack) {
  clipboard_->set_text("ours");
  ASSERT_TRUE(wait_until_served("TARGETS"));
  ASSERT_EQ(std::system("printf theirs | xclip -i -selection clipboard -loops 1 >/dev/null 2>&1 &"), 0);
  for (int i = 0; i < 200 && clipboard_->owned_text() != nullptr; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(clipboard_->owned_text(), nullptr);
  EXPECT_EQ(paste("UTF8_STRING"), "theirs");  // ends that xclip (one paste)
  clipboard_->set_text("ours again");
  ASSERT_TRUE(wait_until_served("TARGETS\nUTF8_STRING\nTEXT"));
  EXPECT_EQ(paste("UTF8_STRING"), "ours again");
}

TEST_F(XClipboardTest, XErrorsAreLoggedAndTheProgramGoesOn) {
  // Xlib's default handler ends the process on any X error.
  install_x_error_log();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const std::uint64_t before = x_errors_logged();
  const unsigned char byte = 'x';
  XChangeProperty(display, 0x1fffffff, XInternAtom(display, "NV_TEST", False), XInternAtom(display, "STRING", False),
                  8, PropModeReplace, &byte, 1);  // no such window: BadWindow
  XSync(display, False);
  EXPECT_EQ(x_errors_logged(), before + 1);
  XCloseDisplay(display);
}

TEST(Latin1OfUtf8, Table) {
  const struct {
    std::string_view utf8, latin1;
  } cases[] = {{"", ""},
               {"plain ASCII\n", "plain ASCII\n"},
               {"\xC3\xA9\xC3\xBF", "\xE9\xFF"},             // é ÿ: the last Latin-1 character
               {"\xC4\x80", "?"},                            // Ā: past Latin-1
               {"\xF0\x9F\x98\x80!", "?!"},                  // one character, one ?
               {"a\xFF" "b", "a?b"},                         // not UTF-8
               {"\xD9\x85\xD9\x84\xD9\x81", "???"}};          // Arabic
  for (const auto& c : cases) EXPECT_EQ(latin1_of_utf8(c.utf8), c.latin1) << c.utf8;
}

}  // namespace
}  // namespace nv
