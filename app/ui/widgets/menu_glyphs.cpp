/*
 * Maps an entry's untranslated label to a short UTF-8 glyph, with kMenuBullet as the answer when
 * the label is not listed or the font cannot draw its glyph. menu_glyph_in_font ties the steps
 * together: it looks the label up with menu_icon_for_label, then asks font_has_glyph about the
 * result. Nothing is cached, so a different font counts from the next call on. The returned views
 * point at string literals and stay valid for the whole run.
 */
#include "ui/widgets/menu_glyphs.h"

#include "core/base/unicode.h"

namespace nv {

using std::string_view_literals::operator""sv;

// A label is found only in the case of its own byte length; placed under another length it would
// never be compared. A label of a new length needs its own case, closed by a break. "Copy to...",
// for example, has 7 characters and 3 full stops and so belongs under 10. The comparison is exact:
// "bytes" is found, "Bytes" is not.
std::string_view menu_icon_for_label(std::string_view label) {
  // Dispatching on the length first keeps the lookup to a few fixed-size
  // compares: it runs for every entry of every open menu in every frame.
  switch (label.size()) {
    case 2:
      // The units share their glyph with "bytes" and "Size" below, so changing one of them alone
      // would make related entries look different.
      if (label == "GB"sv) return "\xE2\x86\x94"sv;
      if (label == "KB"sv) return "\xE2\x86\x94"sv;
      if (label == "MB"sv) return "\xE2\x86\x94"sv;
      break;
    case 4:
      if (label == "Undo"sv) return "\xE2\x86\xB6"sv;
      if (label == "Name"sv) return "\xE2\x89\xA1"sv;
      if (label == "Edit"sv) return "\xE2\x9C\x8E"sv;
      // "Delete...", "Delete selected...", "Clear history" and "Clear search history" return this
      // same glyph.
      if (label == "Exit"sv) return "\xC3\x97"sv;
      if (label == "Size"sv) return "\xE2\x86\x94"sv;
      if (label == "File"sv) return "\xE2\x96\xA4"sv;
      if (label == "Dark"sv) return "\xE2\x97\x90"sv;
      if (label == "Path"sv) return "\xE2\x86\xB3"sv;
      if (label == "Open"sv) return "\xE2\x86\x97"sv;
      if (label == "Help"sv) return "?"sv;
      if (label == "View"sv) return "\xE2\x97\x89"sv;
      break;
    case 5:
      if (label == "Video"sv) return "\xE2\x96\xB7"sv;
      if (label == "Audio"sv) return "\xE2\x99\xAB"sv;
      if (label == "bytes"sv) return "\xE2\x86\x94"sv;
      if (label == "Light"sv) return "\xE2\x98\xBC"sv;
      if (label == "Tools"sv) return "\xE2\x9A\x99"sv;
      break;
    case 6:
      if (label == "Arabic"sv) return "\xE2\x87\x84"sv;
      if (label == "Search"sv) return "\xE2\x8C\x95"sv;
      break;
    case 7:
      if (label == "Folders"sv) return "\xE2\x96\xB1"sv;
      if (label == "English"sv) return "\xE2\x87\x84"sv;
      if (label == "Picture"sv) return "\xE2\x96\xA7"sv;
      if (label == "Refresh"sv) return "\xE2\x86\xBB"sv;
      if (label == "Sort by"sv) return "\xE2\x87\x85"sv;
      if (label == "Filters"sv) return "\xE2\x96\xBD"sv;
      break;
    case 8:
      if (label == "Document"sv) return "\xE2\x96\xA4"sv;
      break;
    case 9:
      if (label == "Extension"sv) return "\xE2\x8B\x86"sv;
      if (label == "All files"sv) return "\xE2\x96\xA6"sv;
      // Equal length does not mean equal glyph: "Open file" in this same case shares its glyph
      // with "Open" instead.
      if (label == "Open Path"sv) return "\xE2\x96\xB1"sv;
      if (label == "Ascending"sv) return "\xE2\x86\x91"sv;
      if (label == "Delete..."sv) return "\xC3\x97"sv;
      if (label == "Dark Mode"sv) return "\xE2\x97\x90"sv;
      if (label == "Open file"sv) return "\xE2\x86\x97"sv;
      if (label == "Bookmarks"sv) return "\xE2\x98\x86"sv;
      break;
    case 10:
      if (label == "Exclusions"sv) return "\xE2\x8A\x96"sv;
      if (label == "Executable"sv) return "\xE2\x96\xB6"sv;
      if (label == "Compressed"sv) return "\xE2\x96\xA5"sv;
      if (label == "Match Case"sv) return "\xE2\x89\xA0"sv;
      if (label == "Descending"sv) return "\xE2\x86\x93"sv;
      if (label == "Status Bar"sv) return "\xE2\x96\xB0"sv;
      if (label == "Copy to..."sv) return "\xE2\x96\xA4"sv;
      if (label == "Files only"sv) return "\xE2\x96\xA4"sv;
      if (label == "Select All"sv) return "\xE2\x98\x91"sv;
      if (label == "Move to..."sv) return "\xE2\x86\xAA"sv;
      if (label == "Match Path"sv) return "\xE2\x86\xB3"sv;
      break;
    case 11:
      if (label == "This folder"sv) return "\xE2\x96\xB1"sv;
      break;
    case 12:
      if (label == "Folders only"sv) return "\xE2\x96\xB1"sv;
      if (label == "Enable Regex"sv) return "\xE2\x88\x97"sv;
      if (label == "Open with..."sv) return "\xE2\x96\xA3"sv;
      if (label == "Search Guide"sv) return "?"sv;
      if (label == "Preview file"sv) return "\xE2\x97\x89"sv;
      break;
    case 13:
      if (label == "Rebuild Index"sv) return "\xE2\x86\xBB"sv;
      if (label == "Clear history"sv) return "\xC3\x97"sv;
      // These are the same bytes as kClockGlyph in menu_entries.cpp, which marks the rows of the
      // recent-searches list; "Recent searches" returns them too.
      if (label == "Date Modified"sv) return "\xE2\x97\xB7"sv;
      if (label == "Export TXT..."sv) return "\xE2\x87\xA7"sv;
      break;
    case 14:
      if (label == "Undo exclusion"sv) return "\xE2\x86\xB6"sv;
      if (label == "Custom rule..."sv) return "\xE2\x9C\x8E"sv;
      if (label == "Preferences..."sv) return "\xE2\x9A\x99"sv;
      break;
    case 15:
      if (label == "Recent searches"sv) return "\xE2\x97\xB7"sv;
      break;
    case 16:
      if (label == "Match Whole Word"sv) return "\xE2\x89\xA1"sv;
      if (label == "What to Index..."sv) return "\xE2\x96\xB1"sv;
      if (label == "No bookmarks yet"sv) return "\xE2\x98\x86"sv;
      break;
    case 17:
      if (label == "Files and folders"sv) return "\xE2\x96\xA6"sv;
      if (label == "New Search Window"sv) return "\xE2\x8A\x9E"sv;
      break;
    case 18:
      if (label == "Exclude from index"sv) return "\xE2\x8A\x96"sv;
      if (label == "Delete selected..."sv) return "\xC3\x97"sv;
      if (label == "Advanced Search..."sv) return "\xE2\x8C\x95"sv;
      break;
    case 19:
      if (label == "About Nelvo Find..."sv) return "\xE2\x93\x98"sv;
      if (label == "Copy selected to..."sv) return "\xE2\x96\xA4"sv;
      if (label == "Move selected to..."sv) return "\xE2\x86\xAA"sv;
      break;
    case 20:
      if (label == "Clear search history"sv) return "\xC3\x97"sv;
      if (label == "Alternate row colors"sv) return "\xE2\x96\xA4"sv;
      break;
    case 21:
      // The placeholder is part of the key, so the lookup needs the pattern itself and not the
      // text with the name filled in.
      if (label == "Any file named {name}"sv) return "\xE2\x89\xA1"sv;
      if (label == "Group identical files"sv) return "\xE2\x96\xA6"sv;
      break;
    case 22:
      if (label == "Open containing folder"sv) return "\xE2\x96\xB1"sv;
      if (label == "Copy Name to Clipboard"sv) return "\xE2\x96\xA4"sv;
      if (label == "Copy Path to Clipboard"sv) return "\xE2\x86\xB3"sv;
      break;
    case 23:
      if (label == "Any folder named {name}"sv) return "\xE2\x89\xA1"sv;
      break;
    case 24:
      if (label == "This file type (*.{ext})"sv) return "\xE2\x8B\x86"sv;
      // The pattern is 24 bytes long. Filled in as "This folder only: /tmp" it would have 22, land
      // in another case and get the bullet.
      if (label == "This folder only: {path}"sv) return "\xE2\x96\xB1"sv;
      break;
    case 25:
      if (label == "Export selected as TXT..."sv) return "\xE2\x87\xA7"sv;
      break;
    case 26:
      if (label == "Show all {count} locations"sv) return "\xE2\x96\xA6"sv;
      break;
    case 27:
      if (label == "Automatic (system language)"sv) return "\xE2\x97\x8E"sv;
      if (label == "Copy Full Name to Clipboard"sv) return "\xE2\x96\xA4"sv;
      break;
    case 28:
      if (label == "Files in this folder: {path}"sv) return "\xE2\x96\xB1"sv;
      break;
    case 29:
      if (label == "This name everywhere ({name})"sv) return "\xE2\x89\xA1"sv;
      break;
    case 33:
      if (label == "Any folder starting with {marker}"sv) return "\xE2\x89\xA1"sv;
      break;
    default:
      break;
  }
  // Reached from the default and also from a case in which no label matched, since each case ends
  // in a break.
  return kMenuBullet;
}

bool font_has_glyph(const ImFont* font, std::string_view glyph) {
  // An empty glyph is answered here, before the decoder is asked for a first character.
  if (font == nullptr || glyph.empty()) return false;
  size_t pos = 0;
  // Only the first character is decoded; the position after it is not used.
  char32_t cp = decode_utf8(glyph, pos);
  // Characters are 16-bit in this ImGui build: anything beyond has no glyph.
  if (cp > 0xFFFF) return false;
  // The variant without fallback matters: the ordinary lookup hands back the font's substitute
  // glyph, so a missing character would look present.
  return font->FindGlyphNoFallback(static_cast<ImWchar>(cp)) != nullptr;
}

std::string_view menu_glyph_in_font(const ImFont* font, std::string_view label) {
  std::string_view glyph = menu_icon_for_label(label);
  // The bullet is returned without asking the font, because there is nothing further to fall back
  // to. For "Size" in a font that lacks its glyph, the test fails and the bullet is returned
  // instead.
  if (glyph == kMenuBullet || font_has_glyph(font, glyph)) return glyph;
  return kMenuBullet;
}

}  // namespace nv
