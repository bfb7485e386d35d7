#pragma once
// The whole user configuration: what to index, the exclusion rules and
// presets, the configured servers, and the appearance and history options.
//
// A plain value. The application object owns one; every worker and dialog gets
// its own copy (a copy shares nothing: texts, lists and server records are
// copied). The file form is settings_file.h; where the file lives is
// settings_dir.h; what the rule fields mean is rule_texts.h and rule_pattern.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/remote/server_path.h"

namespace nv {

struct Settings {
  std::string language = "auto";             // "auto" (follow the system), "en" or "ar"
  std::string index_folder;                  // folder of index.bin; empty: the settings folder
  std::vector<std::string> skip_drives;      // detected drives left out despite all_fixed_drives
  std::vector<std::string> folders;          // extra absolute folders to index
  std::vector<std::string> exclude_folders;  // custom folder rules, one rule text per item
  std::string exclude_files;                 // custom file rules, items separated by ";" or ","
  std::string only_files;                    // include-only file rules; empty: every file
  std::vector<ServerRecord> servers;         // configured servers, no two with one server path text
  // "v1|..." fingerprint of the exclusion fields of settings written before the
  // presets existed; set only by the read that migrated them, never written.
  std::optional<std::string> legacy_exclusion_fingerprint;
  std::uint64_t history_limit = 50;          // recent searches kept, 0..200
  std::uint64_t index_memory_mb = 0;         // 0: automatic, else 256..3500
  std::uint32_t exclusion_presets_version = 1;  // 0: written before the presets
  bool dark_mode = false;
  bool striped_rows = true;
  bool group_identical = false;
  bool arabic_loose = true;
  bool keep_history = true;
  bool check_on_startup = false;
  bool indexing_paused = false;
  bool all_fixed_drives = true;
  bool skip_rules_enabled = true;            // the three custom rule fields apply
  bool skip_hidden = false;
  bool skip_system = false;
  bool skip_build_folders = true;            // preset "Developer build folders"
  bool preset_temporary = true;              // preset "Temporary files and caches"
  bool preset_application = true;            // preset "Application data"
  bool preset_system = true;                 // preset "System"
  bool preset_notice_pending = true;         // the default-exclusions banner is still to be shown
  bool look_inside_packages = false;
  bool index_archives = false;               // list the members of compressed files

  bool operator==(const Settings&) const = default;
};

// The defaults above: presets version 1, no legacy fingerprint.
Settings default_settings();

// A deep copy of every field (servers and the legacy fingerprint included).
Settings clone_settings(const Settings& settings);

}  // namespace nv
