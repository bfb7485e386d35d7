#pragma once
// Servers into the index: index_server lists one server source completely,
// over up to max_connections connections at once, and merges the listing in
// one write-locked step (merge_server_listing + apply_folder_diffs);
// refresh_servers does that for a list of sources, one after the other;
// record_server_failure notes why a server was not listed.
//
// A server's tree lives under one root entry named by its server path text.
// Folders are listed breadth-first from a queue shared by the workers: the
// first worker uses the connection index_server opened; another is started
// (with its own connection) only while more folders wait than workers exist.
// A folder the server refuses as missing or unreadable (NotReadable) is
// skipped and keeps its indexed children; any other failure ends that worker,
// counts the folder as missing and becomes the listing's last error. NotReadable
// on the server folder itself fails the listing like any other error there:
// an empty success would hide a mistyped folder.
//
// Threads: index_server runs on the caller's worker thread (the scan, the
// change check) and blocks until its own worker threads have ended. Locks,
// never nested: the SharedIndex write lock (root entry, merge) and read lock
// (memory estimate), never held while a connection is open; the listing's
// mutex, held while a worker files a listed folder's rows and decides on
// growth, released around every network call; the progress's current-item
// lock by try-lock only; the problem-texts lock and the server_errors mutex,
// each alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/remote/connect_server.h"
#include "core/remote/remote_source.h"
#include "core/remote/server_path.h"
#include "core/rules/exclusion_matcher.h"
#include "core/scan/scan_job.h"

namespace nv {

// Lists the source into the index. True only when the server folder was
// listed, no folder is missing, nothing cut the listing short and it was
// merged. Without a merge: the source is excluded by the rules (nothing
// recorded), is not a server address, its root entry cannot be stored (name
// pools full), the secret or the first connection fails (each recorded with
// record_server_failure), the stop flag was raised, or the root entry was
// removed meanwhile. An empty `connect` means connect_server.
bool index_server(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                  std::string_view source, const RemoteOptions& options, const ServerConnector& connect = {});

// The remote options of a scan's or a check's server limits.
RemoteOptions remote_options(const ServerListLimits& limits);

// index_server for each source in order, waiting while paused and leaving at
// stop or end_scan; a source listed completely goes into completed_sources.
// Gives how much (entry total + removed count) grew: 0 means nothing changed.
std::uint64_t refresh_servers(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                              std::span<const std::string> sources, const RemoteOptions& options,
                              const ServerConnector& connect = {});

// "<source> (<message>)" into problem_texts, problem_count + 1, and the error
// into server_errors.
void record_server_failure(IndexProgress& progress, std::string_view source, const RemoteError& error);

}  // namespace nv
