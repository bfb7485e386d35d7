/*
 * Turns the settings that choose an index's sources into one text and tests a stored text against
 * it. Exclusion settings stay out of that text and have their own field-by-field comparison.
 */
#include "core/settings/index_key.h"

#include "core/base/text.h"
#include "core/settings/index_sources.h"

namespace nv {
namespace {

const char* bool_word(bool b) { return b ? "true" : "false"; }

}  // namespace

// The byte length before each item lets it hold ":" or "|" without ambiguity: "ab" and "c" give
// "2:2:ab1:c".
std::string encode_key_list(const std::vector<std::string>& items) {
  std::string out = std::to_string(items.size()) + ":";
  for (const auto& item : items) {
    out += std::to_string(item.size());
    out += ':';
    out += item;
  }
  return out;
}

std::string index_key_text(const Settings& settings) {
  std::string key = "v2|";
  key += bool_word(settings.all_fixed_drives);
  key += '|';
  key += encode_key_list(settings.skip_drives);
  key += '|';
  key += encode_key_list(settings.folders);
  // The optional parts are left out entirely when unused, so the key then ends after the folder
  // list.
  if (settings.index_archives) key += "|arc1";
  if (!settings.servers.empty()) key += "|srv" + encode_key_list(server_source_texts(settings));
  return key;
}

bool index_key_matches(const Settings& settings, std::string_view stored) {
  if (stored == index_key_text(settings)) return true;
  std::string tail = "|";
  tail += bool_word(settings.all_fixed_drives);
  tail += '|' + join_lower(settings.skip_drives);
  tail += '|' + join_lower(settings.folders);
  tail += '|';
  // The first word of a "v1|" key may be either value and isn't compared with the settings; after
  // the matching prefix another true/false word and "|" must follow.
  for (const char* first : {"true", "false"}) {
    std::string prefix = std::string("v1|") + first + tail;
    if (!stored.starts_with(prefix)) continue;
    std::string_view rest = stored.substr(prefix.size());
    if (rest.starts_with("true|") || rest.starts_with("false|")) return true;
  }
  return false;
}

bool exclusion_settings_differ(const Settings& a, const Settings& b) {
  return a.skip_rules_enabled != b.skip_rules_enabled || a.skip_hidden != b.skip_hidden ||
         a.skip_system != b.skip_system || a.exclude_folders != b.exclude_folders ||
         a.exclude_files != b.exclude_files || a.only_files != b.only_files ||
         a.skip_build_folders != b.skip_build_folders || a.preset_temporary != b.preset_temporary ||
         a.preset_application != b.preset_application || a.preset_system != b.preset_system;
}

}  // namespace nv
