#!/usr/bin/env python3
"""Makes a source tree for the content search benchmark from the sources on this machine.

    python3 bench/make_source_tree.py DIR [--copies 3] [--word kasan_poison_slab] [--plant 60] [--seed 1]

DIR must not exist yet (or be empty). The tree holds --copies copies of every C, C++ and
Python source and header below /usr/include, /usr/share, /usr/src and /usr/lib, so that it
reads like a large source tree: many small files of real text, a few large ones. Each copy
renames its files ("name_K.ext"), and Python files become ".c" files, so that `ext:c` picks
about two thirds of the tree, as in a kernel tree. The word is planted into --plant files
chosen from the seed, in mixed case (word, WORD, Word), at a random place of each file; one
plant straddles the 64 KiB boundary of the largest file. The planted paths are printed.
"""

import argparse
import os
import random
import shutil
import sys

SOURCES = ("/usr/include", "/usr/share", "/usr/src", "/usr/lib")
EXTENSIONS = {".c": ".c", ".h": ".h", ".cc": ".cc", ".cpp": ".cpp", ".hpp": ".hpp", ".py": ".c"}


def source_files():
    seen = set()
    for root in SOURCES:
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                stem, ext = os.path.splitext(name)
                if ext not in EXTENSIONS:
                    continue
                path = os.path.join(folder, name)
                if not os.path.isfile(path) or os.path.islink(path):
                    continue
                real = os.path.realpath(path)
                if real in seen:
                    continue
                seen.add(real)
                yield path, os.path.relpath(folder, "/usr"), stem, EXTENSIONS[ext]


def plant(path, word, at=None, rng=None):
    with open(path, "rb") as f:
        data = f.read()
    if at is None:
        at = rng.randrange(len(data) + 1)
    with open(path, "wb") as f:
        f.write(data[:at] + word.encode() + data[at:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--copies", type=int, default=3)
    parser.add_argument("--word", default="kasan_poison_slab")
    parser.add_argument("--plant", type=int, default=60)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if os.path.exists(args.dir) and os.listdir(args.dir):
        sys.exit(f"{args.dir} is not empty")
    made = []
    files = list(source_files())
    for k in range(args.copies):
        for path, rel, stem, ext in files:
            folder = os.path.join(args.dir, f"copy{k}", rel)
            os.makedirs(folder, exist_ok=True)
            target = os.path.join(folder, f"{stem}_{k}{ext}")
            shutil.copyfile(path, target)
            made.append(target)
    rng = random.Random(args.seed)
    chosen = rng.sample(made, min(args.plant, len(made)))
    forms = (args.word, args.word.upper(), args.word.title())
    for i, path in enumerate(chosen):
        plant(path, forms[i % 3], rng=rng)
    largest = max(made, key=os.path.getsize)
    if os.path.getsize(largest) > 65536:
        plant(largest, args.word.upper(), at=65536 - len(args.word) // 2)
        chosen.append(largest)
    total = sum(os.path.getsize(p) for p in made)
    print(f"{len(made)} files, {total / 1e9:.2f} GB, '{args.word}' planted in {len(set(chosen))} files:")
    for path in sorted(set(chosen)):
        print(path)


if __name__ == "__main__":
    main()
