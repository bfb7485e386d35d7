/*
 * Runs the open actions against a fake xdg-open that records the arguments it is started with and
 * can be told to fail or be missing. The first tests call the launcher directly and look at its
 * error texts, inherited descriptors and child processes. The later ones run the thread functions
 * in the calling thread, with requests that mix local, archive and server targets, and compare two
 * results: what the fake opened and which notices came back. Launches that are not waited for must
 * be collected with wait_for before the log is compared.
 */
#include "core/actions/open_items.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/actions/default_app.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/rar_bytes.h"
#include "support/fake_xdg_open.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using nv::testing::FakeXdgOpen;
using nv::testing::TempDir;
using Texts = std::vector<std::string>;

// Collects the notices of a run. The callback captures this, so the object has to outlive every
// request built from its context.
struct Notices {
  Texts texts;
  ActionContext context(const std::string& base) {
    ActionContext c;
    c.notice = [this](std::string text) { texts.push_back(std::move(text)); };
    c.private_folder = base;
    return c;
  }
};

TEST(DefaultApp, TheTextIsTheOnlyArgument) {
  FakeXdgOpen fake;
  // Spaces, quotes and shell syntax stay one argument that
  // no shell ever reads.
  const Texts texts = {"/a b/c.txt", "/x/'$(touch pwned)'; echo", "sftp://host/dir/"};
  // An empty optional means success; a failure returns the text to show.
  for (const std::string& t : texts) EXPECT_EQ(open_with_default_app(t), std::nullopt) << t;
  EXPECT_EQ(fake.opened(), texts);
}

TEST(DefaultApp, FailureTexts) {
  FakeXdgOpen fake;
  fake.exit_with(3);
  EXPECT_EQ(open_with_default_app("/a"), "Could not open file (exit status: 3)");
  fake.remove();
  EXPECT_EQ(open_with_default_app("/a"), "Could not open file: No such file or directory");
}

// Children of this process that have exited and not been waited for.
std::vector<int> zombie_children() {
  // Reads the parent id and state of each process from /proc. A process may exit during the scan;
  // its stat file then gives no line, no ')' is found and it is skipped.
  std::vector<int> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string line;
    std::getline(in, line);
    // The command name stands in parentheses and may itself contain spaces or ')', so fields are
    // counted from the last ')'. Adding 2 skips it and the blank, which leaves the state first and
    // the parent id second.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid() && state == 'Z') out.push_back(std::stoi(name));
  }
  return out;
}

TEST(DefaultApp, NoDescriptorIsInheritedAndEveryChildIsReaped) {
  FakeXdgOpen fake;
  // A descriptor opened without close-on-exec, as a library might.
  const int fd = ::open("/dev/null", O_RDONLY);
  // Numbers 0 to 2 are the standard streams, which a child may well have open, so a descriptor
  // that low would prove nothing.
  ASSERT_GE(fd, 3);
  fake.check_descriptor(fd);
  EXPECT_EQ(open_with_default_app("/a"), std::nullopt);
  EXPECT_EQ(fake.inherited(), "no");
  for (int i = 0; i < 5; ++i) open_containing_folder("/b/c");
  // One direct open plus five folder opens make 6 entries. The folder opens may return before the
  // fake has written its log, hence the wait.
  EXPECT_EQ(fake.wait_for(6).size(), 6u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // An exited child can stay a zombie briefly until it is reaped, so the check polls for up to 5
  // seconds instead of looking once.
  while (!zombie_children().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(zombie_children().empty());
  ::close(fd);
}

TEST(DefaultApp, ContainingFolders) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {{"/home/u/a.txt", "/home/u"}, {"/a.txt", "/"}, {"/home/u/dir/", "/home/u"},
               {"/", "/"},                   {"name", "/"}};
  // A trailing slash does not make a path its own folder: "/home/u/dir/" gives "/home/u". The root
  // and a bare name both give "/".
  for (const Case& c : cases) EXPECT_EQ(containing_folder(c.path), c.want) << c.path;
}

TEST(OpenItems, EveryTargetInOrderEachFailureOnItsOwn) {
  TempDir dir("nvfind-open");
  nv::testing::write_zip(dir.path(), dir / "pack.zip", {{"a.txt", "A"}});
  nv::testing::write_bytes(dir / "old.rar", nv::testing::kRar5Signature + nv::testing::rar5_end());
  FakeXdgOpen fake;
  Notices n;
  OpenRequest request{{LocalTarget{"/one"}, ArchiveTarget{dir / "pack.zip", {"missing.txt"}},
                       ArchiveTarget{dir / "old.rar", {"x.txt"}}, ServerTarget{"sftp://h/", "/d", 0, true},
                       ArchiveTarget{dir / "pack.zip", {"a.txt"}}, LocalTarget{"/two"}},
                      false,
                      n.context(dir / "private")};
  open_items_thread(std::move(request));
  const Texts opened = fake.opened();
  // Six targets give four opens and three notices, because the RAR member counts in both: its
  // archive is opened and a notice explains why. The missing member and the server folder give
  // only notices.
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0], "/one");
  EXPECT_EQ(opened[1], dir / "old.rar");  // a RAR member opens its compressed file
  // The extracted copy lies in the private folder under a subfolder name not known beforehand, so
  // only the prefix and the content can be compared.
  EXPECT_TRUE(opened[2].starts_with(dir / "private/")) << opened[2];
  EXPECT_EQ(nv::testing::read_bytes(opened[2]), "A");
  EXPECT_EQ(opened[3], "/two");
  EXPECT_EQ(n.texts, (Texts{"Could not open missing.txt from the compressed file: not found in the compressed file",
                            "Files inside RAR archives cannot be extracted; the compressed file was opened instead",
                            "Choose a file for this action"}));
}

TEST(OpenItems, ProgramFailuresAreNoticesAndTheRestStillOpen) {
  FakeXdgOpen fake;
  fake.exit_with(3);
  Notices n;
  open_items_thread(OpenRequest{{LocalTarget{"/a"}, LocalTarget{"/b"}}, false, n.context("")});
  // The second launch happens although the first failed, and each failure gives its own notice,
  // even with the same text.
  EXPECT_EQ(fake.opened(), (Texts{"/a", "/b"}));
  EXPECT_EQ(n.texts, (Texts{"Could not open file (exit status: 3)", "Could not open file (exit status: 3)"}));

  fake.remove();
  n.texts.clear();
  open_items_thread(OpenRequest{{LocalTarget{"/a"}}, false, n.context("")});
  EXPECT_EQ(n.texts, (Texts{"Could not open file: No such file or directory"}));
}

TEST(OpenItems, ContainingFolderOfTheFirstTargetOnly) {
  FakeXdgOpen fake;
  Notices n;
  open_items_thread(OpenRequest{{LocalTarget{"/home/u/a.txt"}, LocalTarget{"/srv/b.txt"}}, true, n.context("")});
  EXPECT_EQ(fake.wait_for(1), (Texts{"/home/u"}));

  open_items_thread(OpenRequest{{ArchiveTarget{"/data/pack.zip", {"docs", "a.txt"}}}, true, n.context("")});
  // The fake's log grows over the whole test, so each expected list repeats the earlier entries.
  // For an archive member the folder is the one holding the archive, not "docs" inside it.
  EXPECT_EQ(fake.wait_for(2), (Texts{"/home/u", "/data"}));

  // A server item asks for its folder's address and waits for the answer.
  open_items_thread(OpenRequest{{ServerTarget{"sftp://me@host/srv", "/srv/pub/notes.md", 3, false}}, true,
                                n.context("")});
  // The root already ends in "/srv", so that part of the path is not added twice:
  // "/srv/pub/notes.md" becomes the root plus "/pub/". No wait_for is needed because this call
  // waits for the program.
  EXPECT_EQ(fake.opened(), (Texts{"/home/u", "/data", "sftp://me@host/srv/pub/"}));
  EXPECT_TRUE(n.texts.empty());

  fake.exit_with(4);
  open_items_thread(OpenRequest{{ServerTarget{"ftp://nas/", "/x.txt", 3, false}}, true, n.context("")});
  EXPECT_EQ(n.texts, (Texts{"The system cannot open server folders (ftp://nas/); copy the path instead"}));
  // Nothing of that run opened anything else; let the folder runs finish.
  EXPECT_EQ(fake.wait_for(4).size(), 4u);
}

TEST(SingleFileAction, PreviewAndOpenWith) {
  TempDir dir("nvfind-open");
  nv::testing::write_zip(dir.path(), dir / "pack.zip", {{"docs/a.txt", "A"}});
  nv::testing::write_bytes(dir / "old.rar", nv::testing::kRar5Signature + nv::testing::rar5_end());
  FakeXdgOpen fake;
  Notices n;
  std::vector<PreviewOpen> previews;
  int repaints = 0;
  // Builds a request whose callbacks write into the locals above by reference. This works because
  // single_file_action_thread is called directly here and the locals outlive each call.
  auto request = [&](ActionTarget target, SingleFileAction action, std::optional<std::string> label) {
    SingleActionRequest r;
    r.target = std::move(target);
    r.action = action;
    r.preview_label = std::move(label);
    r.preview_size = 12;
    r.preview_mtime = 1700000000;
    r.context = n.context(dir / "private");
    r.open_preview = [&](PreviewOpen p) { previews.push_back(std::move(p)); };
    r.repaint = [&] { ++repaints; };
    return r;
  };

  single_file_action_thread(request(LocalTarget{"/x/y.txt"}, SingleFileAction::preview, std::nullopt));
  single_file_action_thread(
      request(ArchiveTarget{dir / "pack.zip", {"docs", "a.txt"}}, SingleFileAction::preview, "pack.zip › docs › a.txt"));
  ASSERT_EQ(previews.size(), 2u);
  // A local file is previewed in place, with the size and time taken from the request. An archive
  // member is extracted first, so its preview path is a copy and the label tells where it came
  // from.
  EXPECT_EQ(previews[0], (PreviewOpen{"/x/y.txt", std::nullopt, 12, 1700000000}));
  EXPECT_EQ(previews[1].label, "pack.zip › docs › a.txt");
  EXPECT_EQ(nv::testing::read_bytes(previews[1].path), "A");

  // A RAR member: the preview refuses it, "Open with..." opens the compressed file.
  single_file_action_thread(request(ArchiveTarget{dir / "old.rar", {"x.txt"}}, SingleFileAction::preview, "l"));
  single_file_action_thread(request(ArchiveTarget{dir / "old.rar", {"x.txt"}}, SingleFileAction::open_with, {}));
  EXPECT_EQ(previews.size(), 2u);
  EXPECT_EQ(fake.opened(), (Texts{dir / "old.rar"}));
  EXPECT_EQ(n.texts,
            (Texts{"Files inside RAR archives cannot be extracted",
                   "Files inside RAR archives cannot be extracted; the compressed file was opened instead"}));
  // One repaint for each of the four calls, including the refused preview.
  EXPECT_EQ(repaints, 4);
}

}  // namespace
}  // namespace nv
