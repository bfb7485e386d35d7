/*
 * Turns a path into the facts and content a preview shows. load_preview takes the facts from
 * stat(), then picks load_picture or load_text by the file name's extension. Both open the file,
 * read a bounded start with read_start and turn a failure into a message in place of the content.
 * Pictures go on through the decoder and fit_picture, while text bytes go to preview_text_of,
 * which tells UTF-16 from UTF-8 and refuses what is neither.
 */
#include "core/actions/preview_load.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/actions/picture_scale.h"
#include "core/base/missing_time.h"
#include "core/base/read_file.h"
#include "core/base/text.h"
#include "core/base/translate.h"
#include "core/base/unicode.h"

namespace nv {
namespace {

PreviewMessage message(std::string_view source) { return PreviewMessage{translate_format(source, {})}; }

PreviewMessage message(std::string_view source, std::string_view name, std::string_view value) {
  return PreviewMessage{translate_format(source, {{name, value}})};
}

PreviewMessage not_text() {
  return message(
      tr_key("Content preview supports text and PNG/JPEG/BMP images. Use Open file or Open with for this format."));
}

// The extension of the file name; empty for none. A name that starts with
// its only "." (".png") has none.
std::string_view file_extension(std::string_view path) {
  // The folders go first, so a dot in a folder name ("a.d/notes") is not taken for an extension.
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Extensions compare without regard to ASCII case: photo.JPG is a picture.
bool is_picture_extension(std::string_view ext) {
  return iequals_ascii(ext, "png") || iequals_ascii(ext, "jpg") || iequals_ascii(ext, "jpeg") ||
         iequals_ascii(ext, "bmp");
}

// Reads up to `limit` bytes from the start of the open file; the read error's
// text on failure.
std::expected<std::string, std::string> read_start(const RegularFile& file, std::size_t limit,
                                                   const std::string& path) {
  std::string bytes(limit, '\0');
  std::size_t have = 0;
  while (have < limit) {
    const ssize_t n = ::read(file.fd(), bytes.data() + have, limit - have);
    if (n < 0) {
      // A signal interrupted the read before it gave any bytes; have is unchanged, so the same
      // request is repeated.
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno, path).message());
    }
    // End of file. A read may also return fewer bytes than asked for before the end, so only 0
    // stops the loop early.
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  return bytes;
}

PreviewContent load_picture(const std::string& path, std::uint64_t size) {
  // This size comes from the earlier stat() and spares opening a file that is plainly too large;
  // the bytes really read are counted again below.
  if (size > kPreviewPictureFileBytes)
    return message(tr_key("Image is too large for preview (32 MB limit). Use Open file."));
  const auto unavailable = [](std::string_view why) {
    return message(tr_key("Image preview unavailable: {error}"), "error", why);
  };
  auto file = RegularFile::open(path);
  if (!file) return unavailable(file.error().message());
  // One byte more than allowed tells a file that grew since it was looked at.
  auto bytes = read_start(*file, kPreviewPictureFileBytes + 1, path);
  if (!bytes) return unavailable(bytes.error());
  if (bytes->size() > kPreviewPictureFileBytes)
    return message(tr_key("Image is too large for preview (32 MB limit). Use Open file."));
  auto decoded = decode_picture(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!decoded) return unavailable(decoded.error());
  return fit_picture(*decoded);
}

PreviewContent load_text(const std::string& path) {
  auto file = RegularFile::open(path);
  if (!file) return message(tr_key("Cannot read preview: {error}"), "error", file.error().message());
  auto bytes = read_start(*file, kPreviewTextBytes + 1, path);
  if (!bytes) return message(tr_key("Cannot read preview: {error}"), "error", bytes.error());
  std::optional<std::string> text = preview_text_of(*bytes);
  if (!text) return not_text();
  return PreviewText{std::move(*text)};
}

// Of the control bytes below 0x20 only tab, line feed, form feed and carriage return pass. Bytes
// from 0x80 up pass too and are left to the UTF-8 check.
bool allowed_text_byte(unsigned char c) { return c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D; }

// Whether `tail` (the bytes after the last complete character) is the start
// of some valid UTF-8 character: it is when one of the few continuations that
// cover every lead byte's allowed second byte completes it.
bool is_character_start(std::string_view tail) {
  // The longest unfinished character is 3 bytes of a 4-byte one.
  if (tail.empty() || tail.size() > 3) return false;
  const auto lead = static_cast<unsigned char>(tail[0]);
  // The length the lead byte announces. ASCII and continuation bytes give 1, which the next test
  // refuses because nothing is missing from them.
  const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (need <= tail.size()) return false;
  // 0x80 suits most lead bytes, but F0 needs a second byte from 0x90 and E0 one from 0xA0. A
  // second byte already in the tail is kept: E2 82 is tried as E2 82 80.
  for (char second : {'\x80', '\x90', '\xA0'}) {
    std::string whole(tail);
    if (whole.size() == 1) whole += second;
    while (whole.size() < need) whole += '\x80';
    if (is_valid_utf8(whole)) return true;
  }
  return false;
}

// The kept bytes as text when they are valid UTF-8, or when the only fault
// is a character cut by the read limit at the very end.
std::optional<std::string_view> valid_text(std::string_view kept, bool cut) {
  if (is_valid_utf8(kept)) return kept;
  if (!cut) return std::nullopt;
  std::size_t start = kept.size();
  // Steps back to the last byte that is not a continuation (10xxxxxx). For text ending in E2 82,
  // start stops at E2 and head is all before it. Three continuations in a row leave a tail that
  // is_character_start refuses.
  for (int back = 0; back < 3 && start > 0; ++back) {
    --start;
    if ((static_cast<unsigned char>(kept[start]) & 0xC0) != 0x80) break;
  }
  std::string_view head = kept.substr(0, start);
  // Both parts must pass, so damage earlier in the text still refuses the file even when its end
  // was cut.
  if (is_character_start(kept.substr(start)) && is_valid_utf8(head)) return head;
  return std::nullopt;
}

}  // namespace

std::vector<char16_t> utf16_units_from_bytes(std::span<const std::uint8_t> bytes, bool big_endian) {
  std::vector<char16_t> units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t a = bytes[i], b = bytes[i + 1];
    units.push_back(big_endian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
  }
  return units;
}

std::string utf8_from_utf16(std::span<const char16_t> units) {
  std::string out;
  out.reserve(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high surrogate whose partner
    // fell behind the read limit fails the bounds test and becomes U+FFFD below.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::optional<std::string> preview_text_of(std::string_view bytes) {
  const bool cut = bytes.size() > kPreviewTextBytes;
  std::string_view kept = bytes.substr(0, kPreviewTextBytes);
  std::string text;
  const bool le = kept.starts_with("\xFF\xFE"), be = kept.starts_with("\xFE\xFF");
  // UTF-16 skips the control byte check, since its ASCII characters hold zero bytes. The limit and
  // the mark are both even, so a cut never splits a unit.
  if (le || be) {
    auto body = kept.substr(2);
    text = utf8_from_utf16(utf16_units_from_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), /*big_endian=*/be));
  } else {
    for (char c : kept)
      if (!allowed_text_byte(static_cast<unsigned char>(c))) return std::nullopt;
    std::optional<std::string_view> valid = valid_text(kept, cut);
    if (!valid) return std::nullopt;
    while (valid->starts_with("\xEF\xBB\xBF")) valid->remove_prefix(3);
    // valid still views the caller's bytes, now without leading byte-order marks; text takes its
    // own copy.
    text.assign(*valid);
  }
  // The note comes on top of the limit, so the result can be longer than kPreviewTextBytes.
  if (cut) {
    text += "\n\n";
    text += translate_format("[Preview limited to the first 256 KB]", {});
  }
  return text;
}

PreviewLoad load_preview(const std::string& path) {
  struct stat st {};
  // stat() follows symbolic links, so a link is judged by its target.
  if (::stat(path.c_str(), &st) != 0) {
    return PreviewLoad{std::nullopt, message(tr_key("Cannot preview this file: {error}"), "error",
                                             IoError::from_errno(errno, path).message())};
  }
  const std::int64_t mtime = st.st_mtim.tv_sec >= 0 ? std::int64_t{st.st_mtim.tv_sec} : kMissingTime;
  // The facts are set before any content is loaded, so they remain when the content ends up as a
  // refusal or error message.
  PreviewLoad load{PreviewFileFacts{static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)), mtime},
                   PreviewMessage{}};
  if (!S_ISREG(st.st_mode)) {
    load.content = message(tr_key("Select a file to preview its contents."));
  } else if (is_picture_extension(file_extension(path))) {
    load.content = load_picture(path, load.facts->size);
  } else {
    // Only the name leads here, so a picture without a picture extension is judged as text.
    load.content = load_text(path);
  }
  return load;
}

}  // namespace nv
