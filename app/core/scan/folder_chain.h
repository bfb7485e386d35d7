#pragma once
// The folders a walk went through to reach a folder, by device and inode, so
// that it never enters a folder it is already inside. A tree mounted into
// itself (a bind mount, a loop of bind mounts) is reached again under a
// longer path with the same device and inode; entering it would walk the tree
// once more at every level, for as long as paths may grow.
//
// A chain is a value shared by the folders listed from one folder: read-only
// once made, any thread.

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace nv {

struct FolderKey {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FolderKey&) const = default;
};

inline FolderKey folder_key(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The ancestors of a folder, outermost first; null for none known.
using FolderChain = std::shared_ptr<const std::vector<FolderKey>>;

// Whether `key` is one of the chain's folders.
bool chain_holds(const FolderChain& chain, FolderKey key);

// The chain of a folder's children: the folder's own chain and the folder.
FolderChain extend_chain(const FolderChain& chain, FolderKey folder);

}  // namespace nv
