#pragma once
// Opening a member of a compressed file: the member is copied into a fresh
// subfolder of the private folder (open_folder.h) and that copy is what gets
// opened, previewed or dragged. Members of RAR files are never extracted (the
// caller falls back to the compressed file or reports the refusal).
//
// Blocking; runs on the worker thread of the action that asked; touches no
// shared state but the subfolder counter. Any number may run at once.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/archive/member_copy.h"

namespace nv {

// Extracts the member of the compressed file at `archive_path` whose path
// splits into `components` (first level down to the member) into the private
// folder; gives the extracted file's path. RarNotSupported, and NotFound for a
// name without a compressed-file kind or no components, create nothing; every
// later failure removes the new subfolder with what is in it.
std::expected<std::string, ExtractError> extract_member_to_open(const std::string& archive_path,
                                                                std::span<const std::string> components);

// The same into the private folder `base` (tests use their own).
std::expected<std::string, ExtractError> extract_member_into(const std::string& base,
                                                             const std::string& archive_path,
                                                             std::span<const std::string> components);

// The display label of a member: the compressed file's name and the member's
// names joined by " › " ("x.zip › docs › a.txt").
std::string archive_inner_path_label(std::string_view archive_path, std::span<const std::string> components);

}  // namespace nv
