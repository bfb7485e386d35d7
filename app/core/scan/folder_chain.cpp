/*
 * Searches a folder's ancestors linearly and extends the chain by copying it, so siblings that
 * share the old chain never see the added folder.
 */
#include "core/scan/folder_chain.h"

#include <algorithm>

namespace nv {

bool chain_holds(const FolderChain& chain, FolderKey key) {
  return chain && std::find(chain->begin(), chain->end(), key) != chain->end();
}

FolderChain extend_chain(const FolderChain& chain, FolderKey folder) {
  auto next = std::make_shared<std::vector<FolderKey>>();
  if (chain) {
    next->reserve(chain->size() + 1);
    next->assign(chain->begin(), chain->end());
  }
  next->push_back(folder);
  return next;
}

}  // namespace nv
