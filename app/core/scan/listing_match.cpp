/*
 * Ties one folder's indexed children to the chosen key.
 */
#include "core/scan/listing_match.h"

namespace nv {

// Holds `store` by reference, so it must outlive this.
ListingMatch::ListingMatch(const IndexStore& store, EntryId folder, ListingMatchOptions options)
    : store_(store), options_(options), children_(store, folder, options.key) {}

}  // namespace nv
