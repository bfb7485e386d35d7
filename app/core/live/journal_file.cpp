/*
 * Turns a map of cursors into the bytes of the side file and back, and refuses bytes bound to
 * another index.bin or key. Writing takes the identity of index.bin from disk, encodes everything
 * in memory and replaces the file only when its bytes differ. Reading treats any mismatch as no
 * cursors at all, so a caller gets a complete map or an empty one. The identity is taken at the
 * time of the call, so index.bin must already be in its final state when the side file is written.
 */
#include "core/live/journal_file.h"

#include "core/base/fresh_file.h"
#include "core/base/read_file.h"
#include "core/base/unicode.h"
#include "core/index/index_file_bytes.h"
#include "core/index/index_file_paths.h"

namespace nv {
namespace {

constexpr std::string_view kMagic = "IFJ1";
constexpr std::uint32_t kMaxStringBytes = 1048576;
constexpr std::uint32_t kMaxVolumes = 256;
constexpr std::size_t kHeaderBytes = 24;  // magic, length, seconds, nanoseconds

// A read position that fails softly: every take gives none past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  template <class T>
  std::optional<T> take() {
    // A failed take consumes nothing, so a later take of a smaller type could still succeed.
    if (rest_.size() < sizeof(T)) return std::nullopt;
    const T v = get_le<T>(rest_.data());
    rest_.remove_prefix(sizeof(T));
    return v;
  }
  // A u32 length (at most kMaxStringBytes) and that many bytes of UTF-8.
  std::optional<std::string_view> text() {
    const auto len = take<std::uint32_t>();
    if (!len || *len > kMaxStringBytes || rest_.size() < *len) return std::nullopt;
    const std::string_view t = rest_.substr(0, *len);
    if (!is_valid_utf8(t)) return std::nullopt;
    rest_.remove_prefix(*len);
    return t;
  }
  bool done() const { return rest_.empty(); }

 private:
  // Borrowed, as are the views that text gives out: the caller's buffer must outlive them.
  std::string_view rest_;
};

Result<IndexFileIdentity> journal_identity(const std::string& index_path) {
  auto identity = index_file_identity(index_path);
  if (!identity) return identity;
  // The seconds are stored as a u64, where -1 would turn into 18446744073709551615.
  if (identity->mtime_seconds < 0) return fail(IoError::invalid_data("index timestamp predates epoch"));
  return identity;
}

Result<void> append_text(std::string& out, std::string_view text) {
  // The length field is a u32: a text of exactly 4 GiB would be written with length 0.
  if (text.size() >= (std::uint64_t{1} << 32)) return fail(IoError::invalid_data("oversized journal sidecar string"));
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
  return {};
}

}  // namespace

std::optional<std::string> volume_root_name(std::string_view source) {
  if (source.size() < 2 || source.size() > 3 || source[1] != ':') return std::nullopt;
  const char letter = source[0];
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!is_letter || (source.size() == 3 && source[2] != '\\' && source[2] != '/')) return std::nullopt;
  const char upper = letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
  // Braces build a string of these two characters; parentheses would pick the count constructor
  // and give 67 colons for 'C'. Both "c:\" and "C:/" end up as "C:".
  return std::string{upper, ':'};
}

std::string journal_path(const std::string& index_path) { return replace_extension(index_path, "journal"); }

Result<std::string> encode_journal_sidecar(const JournalCursors& cursors, const IndexFileIdentity& identity,
                                           std::string_view key_text) {
  std::string out(kMagic);
  append_le<std::uint64_t>(out, identity.length);
  append_le<std::uint64_t>(out, static_cast<std::uint64_t>(identity.mtime_seconds));
  append_le<std::uint32_t>(out, identity.mtime_nanos);
  if (auto r = append_text(out, key_text); !r) return fail(r.error());
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(cursors.size()));
  for (const auto& [name, c] : cursors) {  // a std::map: byte order of the names
    if (auto r = append_text(out, name); !r) return fail(r.error());
    append_le<std::uint32_t>(out, c.volume);
    append_le<std::uint64_t>(out, c.journal);
    append_le<std::int64_t>(out, c.position);
  }
  return out;
}

std::optional<JournalCursors> decode_journal_sidecar(std::string_view bytes, const IndexFileIdentity& identity,
                                                     std::string_view key_text) {
  if (bytes.size() > kMaxJournalFileBytes || bytes.size() < kHeaderBytes || !bytes.starts_with(kMagic))
    return std::nullopt;
  // This identity may not have come through journal_identity, so the sign is checked again before
  // the cast below.
  if (identity.mtime_seconds < 0) return std::nullopt;
  Reader in(bytes.substr(kMagic.size()));
  // The fields are taken left to right in file order, and an absent value never equals a present
  // one, so bytes that end early fail here too.
  if (in.take<std::uint64_t>() != identity.length ||
      in.take<std::uint64_t>() != static_cast<std::uint64_t>(identity.mtime_seconds) ||
      in.take<std::uint32_t>() != identity.mtime_nanos)
    return std::nullopt;
  if (in.text() != key_text) return std::nullopt;
  const auto count = in.take<std::uint32_t>();
  if (!count || *count > kMaxVolumes) return std::nullopt;
  JournalCursors cursors;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto name = in.text();
    if (!name) return std::nullopt;
    const auto volume = volume_root_name(*name);
    const auto value = in.take<std::uint32_t>();
    const auto journal = in.take<std::uint64_t>();
    const auto position = in.take<std::int64_t>();
    // Testing position also covers value and journal: the sizes run 4, 8, 8 and a failed take
    // leaves the rest as it was. With 6 bytes left the u32 succeeds, 2 bytes remain and both
    // 8-byte takes fail. Reordering the fields would break this.
    if (!volume || !position || *position < 0) return std::nullopt;
    // Names are normalised before the insert, so "c:" and "C:\" in one file count as a repeated
    // volume.
    if (!cursors.emplace(*volume, JournalCursor{*value, *journal, *position}).second) return std::nullopt;
  }
  if (!in.done()) return std::nullopt;
  return cursors;
}

JournalCursors read_journal_sidecar(const std::string& index_path, std::string_view key_text) {
  auto bytes = read_file(journal_path(index_path), kMaxJournalFileBytes);
  // Tested before index.bin is looked at, so a missing or foreign side file costs no metadata
  // lookup.
  if (!bytes || bytes->size() < kHeaderBytes || !std::string_view(*bytes).starts_with(kMagic)) return {};
  auto identity = journal_identity(index_path);
  if (!identity) return {};
  return decode_journal_sidecar(*bytes, *identity, key_text).value_or(JournalCursors{});
}

Result<void> write_journal_sidecar(const JournalCursors& cursors, const std::string& index_path,
                                   std::string_view key_text) {
  auto identity = journal_identity(index_path);
  if (!identity) return fail(identity.error());
  auto bytes = encode_journal_sidecar(cursors, *identity, key_text);
  if (!bytes) return fail(bytes.error());
  const std::string path = journal_path(index_path);
  // Saving twice without a change writes once.
  if (auto old = read_file(path, bytes->size()); old && *old == *bytes) return {};
  return replace_through_temp(replace_extension(index_path, "journal.pending"), path, *bytes);
}

}  // namespace nv
