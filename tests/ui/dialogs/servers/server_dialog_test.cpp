// The server list and the server form drawn in a headless ImGui context with
// a real font, driven through frames with synthetic clicks, keys and typed
// characters, as an owner window (a list, a form slot, a notice, pending
// secrets) draws them.

#include "ui/dialogs/servers/server_dialog.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/remote/server_credentials.h"
#include "core/remote/server_errors.h"
#include "kit/input/frame_input.h"
#include "support/scripted_chooser.h"
#include "ui/dialogs/servers/secret_field.h"
#include "ui/i18n/language_scope.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

using kit::KeyMods;
using kit::KeyPress;

// GLFW's key numbers, as the program's window reports them.
enum Key : int { kA = 65, kC = 67, kV = 86, kX = 88, kBackspace = 259, kDelete = 261, kLeft = 263 };

ServerRecord ftps(std::string host) {
  ServerRecord r;
  r.protocol = ServerProtocol::Ftps;
  r.host = std::move(host);
  r.port = 21;
  r.user = "u";
  r.folder = "/";
  return r;
}

// Plays the owner window. Each frame draws the list and the form, and the draw code reports every
// control's name and rectangle, which click() uses to aim the mouse. Connection tests are replaced
// by hooks: starting one only queues its body, and run_tests() runs the queue and draws a frame
// that takes the answers. A test can therefore look at the state between the start and the answer.
class ServerDialogTest : public ::testing::Test {
 protected:
  ServerDialogTest() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_A] = kA;
    io.KeyMap[ImGuiKey_C] = kC;
    io.KeyMap[ImGuiKey_V] = kV;
    io.KeyMap[ImGuiKey_X] = kX;
    io.KeyMap[ImGuiKey_Backspace] = kBackspace;
    io.KeyMap[ImGuiKey_Delete] = kDelete;
    io.KeyMap[ImGuiKey_LeftArrow] = kLeft;
    // Scripted answers are used up from the front; once none are left, each connection succeeds
    // with 7 items. The record and secret of each call are kept for the test to check.
    context.test_hooks.connect = [this](const ServerRecord& r, const std::optional<std::string>& secret,
                                        const RemoteOptions&) {
      tested.push_back(r);
      secrets_seen.push_back(secret);
      if (answers.empty()) return ServerTestResult(std::uint64_t{7});
      ServerTestResult next = answers.front();
      answers.erase(answers.begin());
      return next;
    };
    // Test bodies run when the test says so.
    context.test_hooks.start_thread = [this](std::function<void()> body) -> std::optional<std::string> {
      // Returning nullopt reports that the thread started; a string would be an error text. The
      // body waits here until run_tests().
      bodies.push_back(std::move(body));
      return std::nullopt;
    };
    context.repaint = [this] { ++repaints; };
    context.on_control = [this](std::string_view name, ImVec2 min, ImVec2 max) {
      controls[std::string(name)] = ImRect(min, max);
    };
    // Listing errors live outside the fixture, so they are cleared both before and after each test
    // to keep one test's error out of the next one's list.
    clear_server_errors_for_tests();
  }
  ~ServerDialogTest() override {
    // The destructor body runs before the members are destroyed, so the ImGui context is still
    // current here.
    kit::forget_frame_input(ImGui::GetCurrentContext());
    clear_server_errors_for_tests();
  }

  // One frame of the owner: its window with the list, then the form.
  // `after` runs at the end (a later reader of the frame's keys).
  void frame(std::vector<KeyPress> presses = {}, std::u32string typed = {}, const std::function<void()>& after = {}) {
    // Emptied first, so that drawn() speaks only of the latest frame and a control that has
    // vanished is not found by its old rectangle.
    controls.clear();
    ImGui::NewFrame();
    kit::frame_input().begin_frame(std::move(presses), std::move(typed));
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    // Without NoBringToFrontOnFocus, a click on the list would raise this window, which fills the
    // display area, above the form.
    ImGui::Begin("owner", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
    draw_server_list(owner, context);
    ImGui::End();
    server_dialog(owner, context);
    // Runs after the list and the form have had their turn at the keys, so it sees only what they
    // left unclaimed.
    if (after) after();
    ImGui::Render();
  }
  // Frames until the directional areas have settled.
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
  bool drawn(const std::string& name) const { return controls.contains(name); }
  // Press and release over the control `name` (ImGui's buttons act on release).
  void click(const std::string& name) {
    // Settling first gives a rectangle that no longer moves. The mouse then rests over the control
    // for one frame before the press, and press and release each get their own frame. Disabled
    // controls are clicked the same way, which is how the tests show that nothing happens. The
    // assertion leaves only click(), not the calling test.
    settle();
    ASSERT_TRUE(drawn(name)) << name << " is not drawn";
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = controls[name].GetCenter();
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
  void type_into(const std::string& name, std::u32string text) {
    click(name);
    frame({}, std::move(text));
  }
  void run_tests() {
    // The queue is moved out before anything runs, so a body queued meanwhile waits for the next
    // call and cannot disturb this loop.
    auto held = std::move(bodies);
    bodies.clear();
    for (auto& body : held) body();
    frame();
  }
  static KeyPress key(int k, KeyMods mods = {}) { return {k, mods, false, 0}; }
  static KeyPress ctrl(int k) { return key(k, {.ctrl = true}); }

  // Declared first, so the ImGui context exists before the constructor body uses it and outlives
  // the other members.
  testing::ImGuiFixture im;
  std::vector<ServerRecord> servers;
  std::optional<ServerForm> form;
  std::string notice;
  PendingSecrets pending;
  // Refers to the four members above, so what the dialogs change through it shows up directly in
  // servers, form, notice and pending. It has to stay declared after them.
  ServerListOwner owner{servers, form, notice, pending};
  ServerListDrawContext context;
  std::map<std::string, ImRect> controls;
  std::vector<std::function<void()>> bodies;
  std::vector<ServerRecord> tested;
  std::vector<std::optional<std::string>> secrets_seen;
  std::vector<ServerTestResult> answers;
  int repaints = 0;
};

TEST_F(ServerDialogTest, AddingAnFtpsServerThroughTheForm) {
  settle();
  EXPECT_FALSE(drawn("host")) << "no form before Add server...";
  click("add_server");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->port_text, "22");
  click("add_server");  // disabled while the form is open
  EXPECT_EQ(form->port_text, "22");

  type_into("host", U"files.example");
  type_into("user", U"maria");
  click("protocol:FTPS");
  EXPECT_EQ(form->protocol, ServerProtocol::Ftps);
  // Choosing another protocol replaces the default port, 22 for SFTP, with that protocol's own.
  EXPECT_EQ(form->port_text, "21");
  EXPECT_FALSE(drawn("sign_in:1")) << "sign-in is for SFTP only";
  type_into("secret", U"pw\u00e9");

  click("test");
  EXPECT_EQ(form->status, "Connecting...");
  ASSERT_EQ(bodies.size(), 1u);
  click("test");  // disabled while a test runs
  EXPECT_EQ(bodies.size(), 1u);
  run_tests();
  EXPECT_EQ(form->status, "Connected: 7 items in the folder");
  ASSERT_EQ(secrets_seen.size(), 1u);
  EXPECT_EQ(secrets_seen[0], "pw\u00e9") << "the typed secret goes to the test";
  EXPECT_EQ(repaints, 1);

  // The system accepted the certificate: Save without a fingerprint.
  click("save");
  EXPECT_FALSE(form);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(server_path_text(servers[0]), "ftps://maria@files.example/");
  // Saving puts the secret among the pending ones under the server's account; storing it is left
  // to the owner.
  ASSERT_EQ(pending.by_account.size(), 1u);
  EXPECT_EQ(pending.by_account.begin()->first, server_secret_account(servers[0]));
  EXPECT_EQ(pending.by_account.begin()->second.view(), "pw\u00e9");
  settle();
  EXPECT_TRUE(drawn("remove:0"));
  EXPECT_TRUE(drawn("edit:0"));
}

TEST_F(ServerDialogTest, SftpSavesOnlyAfterTheKeyWasTrustedAndAHostEditTakesTheTrustBack) {
  click("add_server");
  type_into("host", U"127.0.0.1");
  settle();
  EXPECT_TRUE(drawn("sign_in:1"));
  click("save");
  EXPECT_TRUE(form) << "Save is disabled before a key was trusted";

  // Only one answer is scripted. The first test reports the unknown key, and the one started by
  // "trust" finds the list empty and so succeeds.
  answers = {fail(RemoteError{RemoteErrorCode::NewServerKey, "SHA256:new", 0})};
  click("test");
  run_tests();
  ASSERT_EQ(form->seen_fingerprint, "SHA256:new");
  // Trust moves the fingerprint from seen to trusted and queues a new test at once, without
  // another click on "test".
  click("trust");
  EXPECT_EQ(form->trusted_fingerprint, "SHA256:new");
  EXPECT_FALSE(form->seen_fingerprint);
  ASSERT_EQ(bodies.size(), 1u) << "trusting tests again";
  run_tests();
  EXPECT_EQ(form->status, "Connected: 7 items in the folder");
  settle();
  EXPECT_FALSE(drawn("trust"));

  type_into("host", U"2");
  EXPECT_EQ(form->host, "127.0.0.12");
  EXPECT_TRUE(form->trusted_fingerprint.empty()) << "a trusted key belongs to the host it came from";
  click("save");
  EXPECT_TRUE(form);

  click("test");
  // Setting the answer after the click still works, because the connect hook reads the list only
  // when run_tests() runs the body.
  answers = {fail(RemoteError{RemoteErrorCode::NewServerKey, "SHA256:other", 0})};
  run_tests();
  click("trust");
  run_tests();
  click("save");
  EXPECT_FALSE(form);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].trusted_fingerprint, "SHA256:other");
  EXPECT_EQ(servers[0].host, "127.0.0.12");
}

TEST_F(ServerDialogTest, TheMaskedFieldKeepsItsSecretOffTheClipboard) {
  click("add_server");
  type_into("secret", U"s3cr\u00e9t");
  EXPECT_EQ(form->secret.view(), "s3cr\u00e9t");
  // One bullet for each character, not each byte: the secret is six characters but seven bytes in
  // UTF-8.
  EXPECT_EQ(secret_bullets(form->secret), "\u2022\u2022\u2022\u2022\u2022\u2022");

  ImGui::SetClipboardText("before");
  bool later_saw_copy = true;
  // All five keys arrive in a single frame. The field must claim Ctrl+C and Ctrl+X even though it
  // copies nothing, or a later reader of the same frame would act on them.
  frame({ctrl(kA), ctrl(kC), ctrl(kX), key(kLeft), key(kDelete)}, {}, [&] {
    later_saw_copy = kit::frame_input().pressed(kC) || kit::frame_input().pressed(kX);
  });
  EXPECT_STREQ(ImGui::GetClipboardText(), "before");
  EXPECT_EQ(form->secret.view(), "s3cr\u00e9t") << "Ctrl+X cuts nothing, Delete after Left deletes nothing";
  EXPECT_FALSE(later_saw_copy) << "the window's own Ctrl+C must not copy anything else meanwhile";

  // Backspace takes a whole character; a paste adds the clipboard's first line.
  frame({key(kBackspace), key(kBackspace)});
  // Two presses remove "t" and then both bytes of "é". That only two characters go also shows that
  // the earlier Ctrl+A left nothing selected.
  EXPECT_EQ(form->secret.view(), "s3cr");
  ImGui::SetClipboardText("ab\ncd");
  frame({ctrl(kV)});
  EXPECT_EQ(form->secret.view(), "s3crab");

  // Cancel wipes it with the form.
  click("cancel");
  EXPECT_FALSE(form);
  EXPECT_TRUE(pending.by_account.empty());
}

TEST_F(ServerDialogTest, BrowseAnswersLandInTheFormThatAskedAndOnlyUsablePathsAreTaken) {
  struct Case {
    const char* what;
    ChooserAnswer answer;
    const char* key_file;  // after the answer
    const char* status;
  };
  // A refused path keeps the old key file and asks again through the status, a cancel changes
  // neither, and a missing chooser puts its own error text in the status.
  const Case cases[] = {
      {"a chosen key file", {ChooserOutcome::chosen, "/home/u/.ssh/id_ed25519", ""}, "/home/u/.ssh/id_ed25519", ""},
      {"a path that is not UTF-8", {ChooserOutcome::chosen, "/home/u/\xff.key", ""}, "/old", "Choose the key file"},
      {"a name with a line feed", {ChooserOutcome::chosen, "/home/u/a\nb", ""}, "/old", "Choose the key file"},
      {"cancelled", {ChooserOutcome::cancelled, "", ""}, "/old", ""},
      {"no chooser on the desktop", {ChooserOutcome::unavailable, "", "no portal"}, "/old", "no portal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptedChooser chooser(c.answer);
    context.chooser = &chooser;
    context.parent_window = "x11:2a";
    form = server_form_for_add();
    // The key file row with its browse button belongs to this sign-in choice.
    form->sign_in = 1;
    form->key_file = "/old";
    click("browse");
    ASSERT_EQ(chooser.questions.size(), 1u);
    EXPECT_EQ(chooser.questions[0].kind, ChooserKind::choose_file);
    EXPECT_EQ(chooser.questions[0].title, "Choose the key file");
    EXPECT_EQ(chooser.questions[0].parent_window, "x11:2a");
    // One more frame, so that an answer given during the click is sure to have been taken by the
    // form.
    frame();
    EXPECT_EQ(form->key_file, c.key_file);
    EXPECT_EQ(form->status, c.status);
    EXPECT_FALSE(form->browse);
    form.reset();
    // A frame without a form lets the dialog close before the next case opens a new one.
    frame();
  }
  // The choosers were local to the loop, so the context must not keep pointing at the last one.
  context.chooser = nullptr;
}

TEST_F(ServerDialogTest, AClosedFormDropsItsChooserAndAReopenedOneNeverSeesTheAnswer) {
  testing::ScriptedChooser never(std::nullopt);
  context.chooser = &never;
  form = server_form_for_add();
  form->sign_in = 1;
  click("browse");
  ASSERT_TRUE(form->browse);
  // This extra reference keeps the request alive after the form is gone, so that the late answer
  // can still be given below.
  std::shared_ptr<ChooserRequest> request = form->browse;
  click("browse");  // one request at a time
  EXPECT_EQ(never.questions.size(), 1u);

  // The close button in the title bar.
  ImGuiWindow* window = ImGui::FindWindowByName("###server_form");
  ASSERT_NE(window, nullptr);
  // The title bar's button is ImGui's own and is not reported through on_control, so its centre is
  // worked out from the window: in from the right edge by the padding and half the button's size,
  // which is the font size, and halfway down the title bar.
  const ImVec2 close(window->Pos.x + window->Size.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() / 2,
                     window->Pos.y + window->TitleBarHeight() / 2);
  controls["close"] = ImRect(close, close);
  ImGui::GetIO().MousePos = close;
  frame();
  ImGui::GetIO().MouseDown[0] = true;
  frame();
  ImGui::GetIO().MouseDown[0] = false;
  frame();
  ASSERT_FALSE(form);

  click("add_server");
  ASSERT_TRUE(form);
  // Given while a new form is open, the worst moment: the answer must stay with the old request
  // and not reach this form's key file.
  request->answer()->give(ChooserAnswer{ChooserOutcome::chosen, "/late", ""});
  form->sign_in = 1;
  settle();
  EXPECT_TRUE(form->key_file.empty());
  EXPECT_FALSE(form->browse);
  context.chooser = nullptr;
}

TEST_F(ServerDialogTest, ClosingWhileConnectingDiscardsTheAnswer) {
  form = server_form_for_add();
  form->protocol = ServerProtocol::Ftp;
  form->port_text = "21";
  form->host = "nas";
  click("test");
  ASSERT_EQ(bodies.size(), 1u);
  click("cancel");
  ASSERT_FALSE(form);
  // Runs the body after its form is gone, then draws a frame; the reopened form must show no
  // status from it.
  run_tests();  // the answer arrives with nobody to take it
  click("add_server");
  EXPECT_TRUE(form->status.empty());
}

TEST_F(ServerDialogTest, TheListRemovesEditsShowsErrorsAndASaveReplacesTheNotice) {
  servers = {ftps("a"), ftps("b"), ftps("c")};
  set_server_error(server_path_text(servers[1]), RemoteError::timeout());
  click("remove:0");
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0].host, "b");
  EXPECT_EQ(servers[1].host, "c");
  // b's last listing failed: its message takes a line under its row, until
  // a clean listing clears it.
  auto row_step = [&] {
    settle();
    // The distance between two neighbouring rows grows by whatever is drawn under the first, so it
    // shows the error line without reading any text.
    return controls["remove:1"].Min.y - controls["remove:0"].Min.y;
  };
  const float with_error = row_step();
  // Index 0 is b here, since removing a moved it up from index 1.
  clear_server_error(server_path_text(servers[0]));
  EXPECT_LT(row_step(), with_error - 5);

  click("edit:1");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->edited_path, "ftps://u@c/");
  click("edit:0");  // an open form stays as it is
  EXPECT_EQ(form->edited_path, "ftps://u@c/");

  // Editing the folder moves the server to the end under its new path.
  type_into("folder", U"x");
  EXPECT_EQ(form->folder, "/x");
  notice = "No credential store on this system: the password is kept only until Nelvo Find closes.";
  click("save");
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(server_path_text(servers[1]), "ftps://u@c/x");
  EXPECT_TRUE(notice.empty()) << "a Save replaces the notice";
}

TEST_F(ServerDialogTest, RowsRunInTheReadingDirection) {
  for (UiLanguage language : {UiLanguage::english, UiLanguage::arabic}) {
    testing::LanguageScope scope(language);
    const bool rtl = language == UiLanguage::arabic;
    SCOPED_TRACE(rtl ? "Arabic" : "English");
    servers = {ftps("a")};
    form = server_form_for_add();
    settle();
    ASSERT_TRUE(drawn("save") && drawn("cancel") && drawn("remove:0") && drawn("edit:0") && drawn("host"));
    // The first of a row stands at the starting edge.
    EXPECT_EQ(controls["save"].Min.x < controls["cancel"].Min.x, !rtl);
    // Comparing with !rtl lets one line check both languages: the first control is left of the
    // second in English and right of it in Arabic.
    EXPECT_EQ(controls["remove:0"].Min.x < controls["edit:0"].Min.x, !rtl);
    EXPECT_EQ(controls["protocol:SFTP"].Min.x < controls["protocol:FTP"].Min.x, !rtl);
    // Fields line up in one column after the labels, from the starting edge.
    auto start_of = [&](const char* name) { return rtl ? controls[name].Max.x : controls[name].Min.x; };
    // The labels differ in length, so equal starting edges show that the fields share a column
    // instead of following their own labels.
    EXPECT_FLOAT_EQ(start_of("user"), start_of("host"));
    EXPECT_FLOAT_EQ(start_of("port"), start_of("host"));
    // Closes the form so that the next language starts with a newly opened one.
    form.reset();
    frame();
  }
}

}  // namespace
}  // namespace nv
