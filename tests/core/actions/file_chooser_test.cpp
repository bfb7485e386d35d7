// The desktop's file chooser through the portal, against a stand-in portal on
// a private bus (and against a bus with no portal, and no bus at all).
#include "core/actions/file_chooser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/fake_portal.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using namespace std::chrono_literals;
using testing::FakePortal;
using testing::PrivateBus;

// The repaint request runs right after the answer is stored, on the
// request's thread: give it a moment.
int repaints_after(const std::atomic<int>& repaints) {
  // Polls 200 times 10 ms, so at most about two seconds, and returns at the first repaint seen. If
  // none comes it returns 0 and the caller's comparison fails.
  for (int i = 0; i < 200 && repaints.load() == 0; ++i) std::this_thread::sleep_for(10ms);
  return repaints.load();
}

// The scheme and "localhost" match in either case, and an empty host means this machine. Escapes
// are decoded once the URI has been split, so "%3F" becomes a question mark in the name while a
// bare "?" starts a query and refuses the URI. "%2F" becomes an ordinary slash.
TEST(LocalPathFromUri, TakesOnlyLocalFilesAndDecodesToBytes) {
  struct Case {
    const char* uri;
    // nullopt means the URI must be refused. That covers other hosts and schemes, broken escapes,
    // and "%00", since a path cannot hold a NUL byte.
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"file:///home/me/a.txt", "/home/me/a.txt"},
      {"file://localhost/home/me", "/home/me"},
      {"FILE://LOCALHOST/x", "/x"},
      {"file:///a%20b/c%2Fd", "/a b/c/d"},
      {"file:///caf%C3%A9", "/caf\xC3\xA9"},
      {"file:///bad%FFname", "/bad\xFFname"},  // not UTF-8: kept as bytes
      {"file:///a%3Fb%23c", "/a?b#c"},
      {"file:///", "/"},
      {"file://otherhost/x", std::nullopt},
      {"file:/x", std::nullopt},
      {"file://", std::nullopt},
      {"sftp://host/x", std::nullopt},
      {"/plain/path", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:///a?query", std::nullopt},
      {"file:///a#frag", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(local_path_from_uri(c.uri), c.want) << c.uri;
  // The window id is written in lowercase hex without a 0x prefix.
  EXPECT_EQ(x11_parent_window(0x1a00007), "x11:1a00007");
}

// Fills in every field that the first portal test compares with what arrived on the bus. The start
// folder has a non-ASCII name, to show that its bytes come through unchanged.
ChooserQuestion export_question() {
  ChooserQuestion q;
  q.kind = ChooserKind::save_file;
  q.title = "Export selected paths";
  q.filters = {{"Text file", {"*.txt"}}};
  q.proposed_name = "selected-files.txt";
  q.start_folder = "/tmp/caf\xC3\xA9";
  q.parent_window = x11_parent_window(0x2c00004);
  return q;
}

class PortalChooser : public ::testing::Test {
 protected:
  // Each test gets a bus of its own, and the chooser finds it through the environment, so the
  // variable must be set before `ask`. When no bus could be started the skip returns at once, and
  // the test body does not run.
  void SetUp() override {
    if (!bus_.unavailable().empty()) GTEST_SKIP() << bus_.unavailable();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
  }
  PrivateBus bus_;
};

TEST_F(PortalChooser, AnAnsweredSaveGivesThePathAndAsksForARepaint) {
  // The script's fields are whether to stay silent, the response code, and the URI to answer with.
  // Response 0 means the user chose something.
  FakePortal portal(bus_.address(), {false, 0, "file:///tmp/out%20dir/list.txt"});
  ASSERT_TRUE(portal.ready());
  std::atomic<int> repaints{0};
  // The callback runs on the request's thread, hence the atomic counter. The counter is declared
  // before the request, so it outlives that thread.
  auto request = portal_file_chooser()->ask(export_question(), [&] { ++repaints; });
  const auto answer = request->answer()->wait_for(10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, ChooserOutcome::chosen);
  EXPECT_EQ(answer->path, "/tmp/out dir/list.txt");
  EXPECT_EQ(repaints_after(repaints), 1);
  const auto call = portal.wait_for_call(1s);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method, "SaveFile");
  EXPECT_EQ(call->title, "Export selected paths");
  EXPECT_EQ(call->parent_window, "x11:2c00004");
  EXPECT_EQ(call->current_name, "selected-files.txt");
  EXPECT_EQ(call->current_folder, "/tmp/caf\xC3\xA9");
  ASSERT_EQ(call->filters.size(), 1u);
  EXPECT_EQ(call->filters[0].first, "Text file");
  EXPECT_EQ(call->filters[0].second, std::vector<std::string>{"*.txt"});
  EXPECT_FALSE(call->directory);
}

TEST_F(PortalChooser, AFolderChoiceAsksForADirectory) {
  FakePortal portal(bus_.address(), {false, 0, "file:///srv/target"});
  ASSERT_TRUE(portal.ready());
  ChooserQuestion q;
  q.kind = ChooserKind::choose_folder;
  q.title = "Copy to...";
  // The temporary request lives until the end of this statement, so it is still open while
  // `wait_for` runs. Dropping it earlier would answer the question as a cancel. The empty callback
  // shows that a caller need not ask for repaints.
  const auto answer = portal_file_chooser()->ask(q, {})->answer()->wait_for(10s);
  ASSERT_TRUE(answer);
  // Compares the whole answer, so a success must also leave the last field empty.
  EXPECT_EQ(*answer, (ChooserAnswer{ChooserOutcome::chosen, "/srv/target", {}}));
  const auto call = portal.wait_for_call(1s);
  ASSERT_TRUE(call);
  // There is no separate method for folders: it is OpenFile with the directory option set.
  EXPECT_EQ(call->method, "OpenFile");
  EXPECT_TRUE(call->directory);
  EXPECT_TRUE(call->filters.empty());
}

// Escape in the GTK backend answers 2, a dismissed dialog 1; an answer that
// is no local file is no choice either.
TEST_F(PortalChooser, EveryOtherResponseAndANonFileAnswerAreACancel) {
  // The last script is a success by its response code, but `local_path_from_uri` refuses its URI,
  // so there is no path to hand on.
  const FakePortal::Script scripts[] = {{false, 1, {}}, {false, 2, {}}, {false, 0, "sftp://host/folder"}};
  for (const auto& script : scripts) {
    FakePortal portal(bus_.address(), script);
    ASSERT_TRUE(portal.ready());
    const auto answer = portal_file_chooser()->ask(export_question(), {})->answer()->wait_for(10s);
    ASSERT_TRUE(answer) << script.response << " " << script.uri;
    EXPECT_EQ(answer->outcome, ChooserOutcome::cancelled) << script.response << " " << script.uri;
    EXPECT_TRUE(answer->path.empty());
  }
}

// The bus runs but no FakePortal is created on it. The outcome must differ from a cancel, because
// the user was never shown a dialog, and the repaint is still asked for so that the message can
// appear.
TEST_F(PortalChooser, ABusWithoutAPortalIsUnavailableNotCancelled) {
  std::atomic<int> repaints{0};
  auto request = portal_file_chooser()->ask(export_question(), [&] { ++repaints; });
  const auto answer = request->answer()->wait_for(10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, ChooserOutcome::unavailable);
  EXPECT_NE(answer->message.find("The desktop's file chooser is not available"), std::string::npos) << answer->message;
  EXPECT_EQ(repaints_after(repaints), 1);
}

TEST(PortalChooserWithoutBus, NoSessionBusIsUnavailable) {
  // The address set below names a socket in this empty folder that nobody created, so connecting
  // to the bus itself fails. "/" binds tighter than "+", so the path is joined first and the
  // "unix:path=" prefix added after.
  testing::TempDir dir("nvfind-nobus");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir / "no-bus").c_str(), 1);
  const auto answer = portal_file_chooser()->ask(export_question(), {})->answer()->wait_for(10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, ChooserOutcome::unavailable);
}

// A portal that never answers must not hold a closing window: closing (or
// dropping) the request answers it as a cancel at once and closes the
// portal's request, so its dialog goes away.
TEST_F(PortalChooser, ClosingARequestThePortalNeverAnswersEndsItPromptly) {
  FakePortal portal(bus_.address(), {true, 0, {}});
  ASSERT_TRUE(portal.ready());
  auto request = portal_file_chooser()->ask(export_question(), {});
  // The portal must have the request before it is closed; otherwise there would be no portal
  // request to close, and the count below could not be 1.
  ASSERT_TRUE(portal.wait_for_call(10s));
  // Still no answer after 200 ms, so the one seen below comes from `close` and not from the
  // portal.
  EXPECT_FALSE(request->answer()->wait_for(200ms));
  const auto start = std::chrono::steady_clock::now();
  request->close();
  const auto answer = request->answer()->wait_for(2s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, ChooserOutcome::cancelled);
  // Holds on to the answer so that it can still be read once the request is gone.
  const auto answer_keeper = request->answer();
  request.reset();  // joins the request's thread
  // The clock started before `close`, so the two seconds cover closing, answering and joining the
  // thread together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Exactly one close reaches the portal, although the request was both closed and then destroyed.
  EXPECT_EQ(portal.wait_for_close(2s), 1);
  EXPECT_EQ(answer_keeper->peek()->outcome, ChooserOutcome::cancelled);
}

TEST_F(PortalChooser, DroppingAnOpenRequestClosesIt) {
  FakePortal portal(bus_.address(), {true, 0, {}});
  ASSERT_TRUE(portal.ready());
  auto request = portal_file_chooser()->ask(export_question(), {});
  const auto answer = request->answer();
  ASSERT_TRUE(portal.wait_for_call(10s));
  const auto start = std::chrono::steady_clock::now();
  request.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Read without waiting: the cancel must already be stored when the destructor returns.
  ASSERT_TRUE(answer->peek());
  EXPECT_EQ(answer->peek()->outcome, ChooserOutcome::cancelled);
}

}  // namespace
}  // namespace nv
