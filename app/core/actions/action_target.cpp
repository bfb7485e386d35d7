/*
 * Turns index entries into self-contained targets, and a target into a path on the local disk. The
 * first step reads the store and needs its read lock; the targets own their strings, so the second
 * can run on a worker after the lock is gone. There a local target passes straight through, an
 * archive member is extracted and a server file is downloaded, and a failure comes back as a
 * translated sentence. Notices travel two ways: through the context while the work runs, and
 * inside the returned LocalFile for the caller to show.
 */
#include "core/actions/action_target.h"

#include "core/actions/extract_member.h"
#include "core/actions/open_folder.h"
#include "core/actions/open_server_file.h"
#include "core/base/paths.h"
#include "core/base/translate.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/remote/remote_error.h"
#include "core/remote/server_path.h"

namespace nv {
namespace {

ActionTarget target_of(const IndexStore& store, EntryId id) {
  // The archive question comes first, so an entry inside a compressed file never reaches the local
  // case at the end, which would give a path that cannot be opened as a file.
  if (auto member = archive_member_location(store, id))
    return ArchiveTarget{std::move(member->archive_path), std::move(member->members)};
  EntryLocation where = entry_location(store, id);
  if (auto* server = std::get_if<ServerLocation>(&where)) {
    // Size and folder flag are copied now because the record must not be read once the lock is
    // released.
    const EntryRecord& r = store.record(id);
    return ServerTarget{std::move(server->root), std::move(server->remote_path), std::uint64_t{r.size}, r.folder()};
  }
  return LocalTarget{entry_path(store, id)};
}

std::string extract_error_text(const ExtractError& e) {
  switch (e.kind) {
    case ExtractErrorKind::NotFound:
      return translate_format("not found in the compressed file", {});
    case ExtractErrorKind::Encrypted:
      return translate_format("the file is encrypted", {});
    case ExtractErrorKind::NoRoom: {
      // Whole MB, the need rounded up and the free space down.
      const std::string needed = std::to_string(e.needed / 1048576 + (e.needed % 1048576 != 0 ? 1 : 0));
      // A need of 1048577 bytes shows as 2 MB and 2097151 free bytes show as 1 MB. Rounding in
      // opposite directions means that a need above the free space always shows the larger number.
      const std::string available = std::to_string(e.available / 1048576);
      return translate_format("not enough free space in the temporary folder: {needed} MB needed, {free} MB free",
                              {{"needed", needed}, {"free", available}});
    }
    // member_file answers RarNotSupported itself before it asks for a text. Message already
    // carries its text, which is returned as it stands.
    case ExtractErrorKind::RarNotSupported:
    case ExtractErrorKind::Message:
      break;
  }
  return e.text;
}

void send(const ActionContext& context, std::string text) {
  // Calling an empty std::function throws, and the notice may be empty.
  if (context.notice) context.notice(std::move(text));
}

std::expected<LocalFile, std::string> member_file(const ArchiveTarget& t, bool rar_fallback,
                                                  const ActionContext& context) {
  const std::string base = context.private_folder.empty() ? private_open_folder() : context.private_folder;
  auto extracted = extract_member_into(base, t.archive_path, t.members);
  if (extracted) return LocalFile{lossy_utf8(*extracted), std::nullopt};
  // RAR is settled before the general message because it can still succeed: with the fallback the
  // caller gets the compressed file's own path, and only the notice tells that this is not the
  // member.
  if (extracted.error().kind == ExtractErrorKind::RarNotSupported) {
    if (rar_fallback) {
      return LocalFile{lossy_utf8(t.archive_path),
                       translate_format("Files inside RAR archives cannot be extracted; the compressed file was "
                                        "opened instead",
                                        {})};
    }
    return std::unexpected(translate_format("Files inside RAR archives cannot be extracted", {}));
  }
  // back() on an empty vector is undefined, and a target without members does get here, as
  // extraction refuses it with NotFound.
  const std::string name = t.members.empty() ? std::string() : t.members.back();
  return std::unexpected(translate_format("Could not open {name} from the compressed file: {e}",
                                          {{"name", name}, {"e", extract_error_text(extracted.error())}}));
}

// The download of opening: a connection of its own, at most 256 MiB, 30 s for
// every step, into the context's private folder.
std::expected<std::string, std::string> download_to_open(const ServerTarget& t, const std::string& private_folder,
                                                         const std::function<void(std::uint64_t)>& progress) {
  const std::string base = private_folder.empty() ? private_open_folder() : private_folder;
  RemoteResult<std::string> copy = open_server_file_into(base, t.root, t.server_path, t.size,
                                                         indexing_remote_options(), progress, connect_server);
  if (!copy) return std::unexpected(remote_error_message(copy.error()));
  return *copy;
}

std::expected<LocalFile, std::string> server_file(const ServerTarget& t, const ActionContext& context) {
  // A folder is refused before any notice is sent or connection made.
  if (t.folder) return std::unexpected(translate_format("Choose a file for this action", {}));
  const std::string name = server_item_name(t.server_path);
  send(context, translate_format("Downloading {name} from the server...", {{"name", name}}));
  DownloadProgressNotice progress(t.size, name, context.notice);
  // The lambda refers to the one progress object on this stack frame, so copies of the callback
  // still share its last reported percentage. A download must not keep the callback after it
  // returns.
  const auto report = [&](std::uint64_t done) { progress(done); };
  std::expected<std::string, std::string> copy =
      context.download ? context.download(t, report) : download_to_open(t, context.private_folder, report);
  if (!copy)
    return std::unexpected(translate_format("Could not download {name}: {e}", {{"name", name}, {"e", copy.error()}}));
  return LocalFile{lossy_utf8(*copy), translate_format("Downloaded {name}", {{"name", name}})};
}

// The folder part of a server path: up to its last "/", "/" when that is the
// first character or there is none.
std::string server_parent_folder(std::string_view server_path) {
  if (server_path.find('/') == std::string_view::npos) return "/";
  return parent_folder(server_path);
}

}  // namespace

std::vector<ActionTarget> action_targets(const IndexStore& store, std::span<const EntryId> ids) {
  std::vector<ActionTarget> out;
  out.reserve(ids.size());
  for (EntryId id : ids) {
    // The range test stands first so that record() is not asked for an id past the table.
    if (id >= store.entry_total() || !store.record(id).live()) continue;
    out.push_back(target_of(store, id));
  }
  return out;
}

std::optional<std::vector<ActionTarget>> read_selected_items(const SharedIndex& index, std::span<const EntryId> ids) {
  // No index and a busy lock both give nullopt, which callers must keep apart from an empty list.
  if (!index) return std::nullopt;
  auto lock = index->try_read();
  if (!lock) return std::nullopt;
  // The list is complete before the lock, a local of this function, is released.
  return action_targets(**lock, ids);
}

std::expected<LocalFile, std::string> local_file_for_action(const ActionTarget& target, bool rar_fallback,
                                                            const ActionContext& context) {
  if (auto* local = std::get_if<LocalTarget>(&target)) return LocalFile{local->path, std::nullopt};
  if (auto* member = std::get_if<ArchiveTarget>(&target)) return member_file(*member, rar_fallback, context);
  // std::get throws on another alternative, so a fourth kind of target added to the variant needs
  // its own branch above; the compiler would not point here.
  return server_file(std::get<ServerTarget>(target), context);
}

std::optional<std::string> server_url_for_entry(const ActionTarget& target) {
  auto* server = std::get_if<ServerTarget>(&target);
  if (server == nullptr) return std::nullopt;
  std::optional<ServerRecord> record = parse_server_path(server->root);
  if (!record) return std::nullopt;
  std::string url = server_address_text(*record) + server_parent_folder(server->server_path);
  // An item at the top level has the parent "/", which already ends the address; a deeper folder
  // such as "/docs" gets its slash here.
  if (!url.ends_with('/')) url += '/';
  return url;
}

std::string archive_file_for_entry(const ActionTarget& target) {
  if (auto* local = std::get_if<LocalTarget>(&target)) return local->path;
  if (auto* member = std::get_if<ArchiveTarget>(&target)) return lossy_utf8(member->archive_path);
  const auto& server = std::get<ServerTarget>(target);
  std::optional<ServerRecord> record = parse_server_path(server.root);
  if (!record) return server.root;
  return server_address_text(*record) + server.server_path;
}

std::string server_item_name(std::string_view server_path) {
  const std::size_t slash = server_path.rfind('/');
  if (slash == std::string_view::npos) return std::string(server_path);
  return std::string(server_path.substr(slash + 1));
}

DownloadProgressNotice::DownloadProgressNotice(std::uint64_t total, std::string name,
                                               std::function<void(std::string)> notice)
    : total_(total == 0 ? 1 : total), name_(std::move(name)), notice_(std::move(notice)) {}

void DownloadProgressNotice::operator()(std::uint64_t done) {
  // More bytes than the expected total can arrive; the cap keeps the percentage at 100 or below.
  // With a total of 0, counted as 1, the first byte gives 100%.
  const std::uint64_t capped = done < total_ ? done : total_;
  // 128-bit: a byte count near 2^64 times 100 must not wrap.
  const auto percent =
      static_cast<std::uint64_t>(static_cast<unsigned __int128>(capped) * 100 / total_);
  // With a total of 1000, 95 bytes give 9% and stay silent, 120 give 12% and are reported, and the
  // next report comes at 22% or above. After a report above 90% nothing more is sent, so the end
  // of a download cannot be read from these notices.
  if (percent < last_percent_ + 10) return;
  last_percent_ = percent;
  if (notice_)
    notice_(translate_format("Downloading {name}: {percent}%", {{"name", name_}, {"percent", std::to_string(percent)}}));
}

}  // namespace nv
