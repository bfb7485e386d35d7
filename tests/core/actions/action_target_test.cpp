/*
 * Checks how selected index entries become action targets, and how a target becomes a local file,
 * a notice or an error message. The index tests build a small Tree in memory and pass its entry
 * ids to action_targets or read_selected_items. The file tests write archives into a temporary
 * folder and collect notices through an ActionContext. One test replaces the server download with
 * a lambda, while another leaves the default in place and gives it an address that is refused. The
 * last tests compare address and name strings.
 */
#include "core/actions/action_target.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/archive/rar_bytes.h"
#include "core/base/missing_time.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using nv::testing::TempDir;

EntryId add(IndexStore& s, EntryId parent, std::string_view name, bool folder = false, std::uint64_t size = 0) {
  return s.insert_entry_next(name, parent, folder, size, kMissingTime);
}

// A local tree, a compressed file with a folder and a member, and a server.
struct Tree {
  // Members are initialised in declaration order, so the store must come first and each parent
  // before its children.
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/data", true);
  EntryId doc = add(s, root, "doc.txt", false, 5);
  EntryId zip = add(s, root, "pack.zip", false, 100);
  EntryId zip_dir = add(s, zip, "docs", true);
  EntryId member = add(s, zip_dir, "a.txt", false, 7);
  // The root's name is the whole server address. Paths below it start from the address's own path,
  // so "pub" is expected as "/srv/pub".
  EntryId server = add(s, kNoEntry, "sftp://me@host:2222/srv", true);
  EntryId server_dir = add(s, server, "pub", true);
  EntryId server_file = add(s, server_dir, "notes.md", false, 42);
  EntryId gone = add(s, root, "gone.txt");
};

TEST(ActionTargets, EachKindOfEntry) {
  Tree t;
  const EntryId ids[] = {t.doc, t.zip, t.zip_dir, t.member, t.server_dir, t.server_file, t.doc};
  std::vector<ActionTarget> want = {
      LocalTarget{"/data/doc.txt"},
      LocalTarget{"/data/pack.zip"},  // a compressed file itself opens as a file
      ArchiveTarget{"/data/pack.zip", {"docs"}},
      ArchiveTarget{"/data/pack.zip", {"docs", "a.txt"}},
      ServerTarget{"sftp://me@host:2222/srv", "/srv/pub", 0, true},
      ServerTarget{"sftp://me@host:2222/srv", "/srv/pub/notes.md", 42, false},
      LocalTarget{"/data/doc.txt"},  // ids are not de-duplicated
  };
  EXPECT_EQ(action_targets(t.s, ids), want);
}

TEST(ActionTargets, RemovedAndUnknownIdsAreSkipped) {
  Tree t;
  const EntryId gone[] = {t.gone};
  // Removal has to happen before the store is moved into the shared index; after the move only the
  // ids in t are still used.
  t.s.remove_entries(gone);
  const EntryId ids[] = {t.gone, 999999, kNoEntry};
  auto targets = read_selected_items(make_shared_index(std::move(t.s)), ids);
  ASSERT_TRUE(targets.has_value());  // the lock was free: an empty list, not "busy"
  EXPECT_TRUE(targets->empty());
}

TEST(ActionTargets, BusyWhileAWriterHoldsOrWaitsForTheLock) {
  Tree t;
  SharedIndex index = make_shared_index(std::move(t.s));
  // Which id is asked for does not matter here: the checks look only at whether a list came back
  // at all.
  const EntryId ids[] = {0};
  {
    // The enclosing block drops the write lock at its end, before this same thread asks for a read
    // lock below.
    auto w = index->write();
    EXPECT_FALSE(read_selected_items(index, ids).has_value());
  }
  // A writer waiting behind a reader makes the attempt fail as well.
  auto reader = std::make_unique<decltype(index->read())>(index->read());
  std::atomic<bool> writing{false};
  std::thread writer([&] {
    auto w = index->write();
    writing = true;
  });
  // The pause lets the writer thread reach write() and queue behind the reader, the state the next
  // check needs.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(read_selected_items(index, ids).has_value());
  // The reader must go before the join: the writer waits for this lock, so joining first would
  // leave both threads waiting. Once joined, the writer has dropped its own lock and the last read
  // succeeds.
  reader.reset();
  writer.join();
  EXPECT_TRUE(writing);
  EXPECT_TRUE(read_selected_items(index, ids).has_value());
}

// Collects the notices an action sends. The callback in the returned context holds a pointer to
// this object, so the object must outlive the context and must not move.
struct Notices {
  std::vector<std::string> texts;
  ActionContext context(const std::string& base) {
    ActionContext c;
    c.notice = [this](std::string text) { texts.push_back(std::move(text)); };
    c.private_folder = base;
    return c;
  }
};

TEST(LocalFileForAction, MembersRarFallbackAndFailures) {
  TempDir dir("nvfind-targets");
  nv::testing::write_zip(dir.path(), dir / "pack.zip", {{"docs/", ""}, {"docs/a.txt", "hello"}});
  nv::testing::write_bytes(dir / "old.rar", nv::testing::kRar5Signature + nv::testing::rar5_end());
  // The tar declares 2^62 bytes for huge.bin. At 2^20 bytes per MB that is 2^42 = 4398046511104
  // MB, the figure in the message expected below.
  ASSERT_TRUE(nv::testing::write_tar_declaring(dir.path(), dir / "huge.tar", "huge.bin", 1ull << 62));
  Notices n;
  const ActionContext context = n.context(dir / "private");

  // A local target comes back unchanged and without a message, although this test creates nothing
  // at /x/y.
  auto local = local_file_for_action(LocalTarget{"/x/y"}, true, context);
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, (LocalFile{"/x/y", std::nullopt}));

  auto member = local_file_for_action(ArchiveTarget{dir / "pack.zip", {"docs", "a.txt"}}, true, context);
  ASSERT_TRUE(member) << member.error();
  EXPECT_EQ(nv::testing::read_bytes(member->path), "hello");
  EXPECT_TRUE(member->path.starts_with(dir / "private/"));

  const ArchiveTarget rar{dir / "old.rar", {"inner", "x.txt"}};
  auto fallback = local_file_for_action(rar, /*rar_fallback=*/true, context);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, (LocalFile{dir / "old.rar",
                                  "Files inside RAR archives cannot be extracted; the compressed file was opened "
                                  "instead"}));
  auto refused = local_file_for_action(rar, /*rar_fallback=*/false, context);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Files inside RAR archives cannot be extracted");

  // Each message names the last part of the inner path. An empty inner path leaves that name
  // empty, which is why one expected text has two spaces in a row.
  struct Case {
    ArchiveTarget target;
    std::string want;
  } cases[] = {
      {{dir / "pack.zip", {"docs", "b.txt"}}, "Could not open b.txt from the compressed file: not found in the compressed file"},
      {{dir / "pack.zip", {}}, "Could not open  from the compressed file: not found in the compressed file"},
      {{dir / "missing.zip", {"a.txt"}}, "Could not open a.txt from the compressed file: "},
      {{dir / "huge.tar", {"huge.bin"}},
       "Could not open huge.bin from the compressed file: not enough free space in the temporary folder: "
       "4398046511104 MB needed, "},
  };
  // Only the start of each message is compared, so the missing zip's reason and whatever follows
  // the tar's needed size are left open.
  for (const Case& c : cases) {
    auto r = local_file_for_action(c.target, true, context);
    ASSERT_FALSE(r) << c.want;
    EXPECT_TRUE(r.error().starts_with(c.want)) << r.error();
  }
  // The RAR fallback message travels in the returned LocalFile and not through the notice
  // callback, so nothing has been collected.
  EXPECT_TRUE(n.texts.empty());
}

TEST(LocalFileForAction, ServerItems) {
  TempDir dir("nvfind-targets");
  Notices n;
  ActionContext context = n.context(dir / "private");
  std::vector<std::uint64_t> sizes_seen;
  context.download = [&](const ServerTarget& t, const std::function<void(std::uint64_t)>& progress) {
    sizes_seen.push_back(t.size);
    // For the 1000-byte file below this reports 0, 50, 90, 150, 300, 310 and 1000 bytes. Notices
    // are expected at 15%, 30% and 100%; the steps at 0, 5, 9 and 31% must stay silent.
    for (std::uint64_t done : {0, 5, 9, 15, 30, 31, 100}) progress(done * t.size / 100);
    nv::testing::write_bytes(dir / "copy", "x");
    return std::expected<std::string, std::string>(dir / "copy");
  };

  auto folder = local_file_for_action(ServerTarget{"sftp://h/", "/pub", 0, true}, true, context);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Choose a file for this action");
  EXPECT_TRUE(n.texts.empty());  // nothing is downloaded

  auto file = local_file_for_action(ServerTarget{"sftp://h/", "/pub/a.bin", 1000, false}, true, context);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, (LocalFile{dir / "copy", "Downloaded a.bin"}));
  EXPECT_EQ(n.texts, (std::vector<std::string>{"Downloading a.bin from the server...", "Downloading a.bin: 15%",
                                               "Downloading a.bin: 30%", "Downloading a.bin: 100%"}));

  // A size of 0 reports against a total of 1, and a path ending in "/" has an
  // empty name.
  n.texts.clear();
  context.download = [&](const ServerTarget&, const std::function<void(std::uint64_t)>& progress) {
    progress(0);
    // Seven bytes against a total of 1 must read as 100%, not 700%, and the report of 0 before it
    // adds no notice.
    progress(7);
    return std::expected<std::string, std::string>(std::unexpected("Connection refused"));
  };
  auto failed = local_file_for_action(ServerTarget{"sftp://h/", "/pub/", 0, false}, true, context);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Could not download : Connection refused");
  EXPECT_EQ(n.texts, (std::vector<std::string>{"Downloading  from the server...", "Downloading : 100%"}));
}

TEST(LocalFileForAction, TheRealDownloadReportsItsError) {
  TempDir dir("nvfind-targets");
  Notices n;
  // No server record answers to this text: refused before any connection.
  auto r = local_file_for_action(ServerTarget{"sftp://", "/a.txt", 3, false}, true, n.context(dir / "private"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Could not download a.txt: ")) << r.error();
  // The prefix check alone would accept a message without a reason, so the length check demands
  // some text after it.
  EXPECT_GT(r.error().size(), std::string("Could not download a.txt: ").size());
  EXPECT_EQ(n.texts, (std::vector<std::string>{"Downloading a.txt from the server..."}));
}

TEST(ServerAddresses, FolderUrlAndLocationText) {
  const ServerTarget nested{"sftp://me@host:2222/srv", "/srv/pub/notes.md", 1, false};
  const ServerTarget top{"ftp://nas/", "/x.txt", 1, false};
  const ServerTarget bare{"ftps://nas/", "x.txt", 1, false};
  const ServerTarget bad{"sftp://", "/a", 1, false};
  // The path already contains the root's /srv, so it must not be repeated: /srv/pub/notes.md gives
  // .../srv/pub/, the folder that holds the file.
  EXPECT_EQ(server_url_for_entry(nested), "sftp://me@host:2222/srv/pub/");
  EXPECT_EQ(server_url_for_entry(top), "ftp://nas/");
  EXPECT_EQ(server_url_for_entry(bare), "ftps://nas/");
  EXPECT_EQ(server_url_for_entry(bad), std::nullopt);
  EXPECT_EQ(server_url_for_entry(LocalTarget{"/a/b"}), std::nullopt);
  EXPECT_EQ(server_url_for_entry(ArchiveTarget{"/a.zip", {"b"}}), std::nullopt);

  EXPECT_EQ(archive_file_for_entry(LocalTarget{"/a/b"}), "/a/b");
  EXPECT_EQ(archive_file_for_entry(ArchiveTarget{"/a.zip", {"b", "c"}}), "/a.zip");
  EXPECT_EQ(archive_file_for_entry(nested), "sftp://me@host:2222/srv/pub/notes.md");
  // For an address that yields no folder URL, the location text is the address as given, without
  // the item's path.
  EXPECT_EQ(archive_file_for_entry(bad), "sftp://");
}

TEST(ServerAddresses, ItemNames) {
  EXPECT_EQ(server_item_name("/a/b.txt"), "b.txt");
  // Nothing follows the last slash, so the name is empty, as in the "Could not download :" message
  // above.
  EXPECT_EQ(server_item_name("/a/"), "");
  EXPECT_EQ(server_item_name("plain"), "plain");
}

}  // namespace
}  // namespace nv
