/*
 * Recognises one switch prefix at the start of a query word by scanning a constant table from top
 * to bottom, and writes its effect into the caller's TermFlags. One call takes one prefix, so a
 * word carrying several is handled by calling again on what is left until 0 comes back. Nothing is
 * kept between calls.
 */
#include "core/query/query_modifiers.h"

#include <array>

#include "core/base/text.h"

namespace nv {

namespace {

enum class Switch : unsigned char { None, Case, WholeWord, Path, Regex, WholeFileName, FilesOnly, FoldersOnly };

// `value` goes unread for None, FilesOnly and FoldersOnly rows.
struct Modifier {
  std::string_view prefix;
  Switch target;
  std::uint8_t value;
};

// The closing colon keeps "file:" from matching "files:x", so rows may stand in any order. Adding
// a row means raising the array count too.
constexpr std::array<Modifier, 31> kModifiers{{
    {"nocase:", Switch::Case, 0},
    {"case:", Switch::Case, 1},
    {"nowholewords:", Switch::WholeWord, 0},
    {"nowholeword:", Switch::WholeWord, 0},
    {"noww:", Switch::WholeWord, 0},
    {"wholewords:", Switch::WholeWord, 1},
    {"wholeword:", Switch::WholeWord, 1},
    {"ww:", Switch::WholeWord, 1},
    {"nopath:", Switch::Path, 0},
    {"path:", Switch::Path, 1},
    {"noregex:", Switch::Regex, 0},
    {"regex:", Switch::Regex, 1},
    {"nowholefilename:", Switch::WholeFileName, 0},
    {"nowfn:", Switch::WholeFileName, 0},
    {"noexact:", Switch::WholeFileName, 0},
    {"wholefilename:", Switch::WholeFileName, 1},
    {"wfn:", Switch::WholeFileName, 1},
    {"exact:", Switch::WholeFileName, 1},
    {"files:", Switch::FilesOnly, 1},
    {"file:", Switch::FilesOnly, 1},
    {"nofolders:", Switch::FilesOnly, 1},
    {"folders:", Switch::FoldersOnly, 1},
    {"folder:", Switch::FoldersOnly, 1},
    {"nofiles:", Switch::FoldersOnly, 1},
    {"nodiacritics:", Switch::None, 0},
    {"diacritics:", Switch::None, 0},
    {"ascii:", Switch::None, 0},
    {"utf8:", Switch::None, 0},
    {"noascii:", Switch::None, 0},
    {"wildcards:", Switch::None, 0},
    {"nowildcards:", Switch::None, 0},
}};

}  // namespace

std::size_t apply_modifier_prefix(std::string_view text, TermFlags& flags) {
  for (const Modifier& m : kModifiers) {
    if (!starts_with_ascii_ci(text, m.prefix)) continue;
    switch (m.target) {
      case Switch::None: break;
      case Switch::Case: flags.case_sensitive = m.value; break;
      case Switch::WholeWord: flags.whole_word = m.value; break;
      case Switch::Path: flags.path = m.value; break;
      case Switch::Regex: flags.regex = m.value; break;
      case Switch::WholeFileName: flags.whole_file_name = m.value; break;
      case Switch::FilesOnly: flags.files_only = 1; break;
      case Switch::FoldersOnly: flags.folders_only = 1; break;
    }
    // No prefix is empty, so 0 stays free to mean no match: on "nocase:ww:foo" successive calls
    // give 7, 3 and 0, leaving "foo".
    return m.prefix.size();
  }
  return 0;
}

}  // namespace nv
