#pragma once
// Sending the search worker a request for the current search.
//
// Every change of the search text, the filter, the match toggles, the sort key,
// the direction, grouping or Arabic folding sends one request at once, without
// a delay. The request carries the window's next generation, which is stored
// in SortGeneration first so that older work stops; a change of the query
// itself also renews the query key, while a change of order or grouping alone
// keeps it and lets the worker reuse its last matches.
//
// GUI thread only. Never fails on the window's side: a worker that has ended
// drops the request.

#include "core/search/search_request.h"

namespace nv {

struct MainApp;

void request_search(MainApp& app, SearchRequestKind kind);

}  // namespace nv
