#!/usr/bin/env python3
"""Makes a seeded, reproducible folder tree for the scan and search benchmarks.

    python3 bench/make_tree.py DIR [--entries 2000000] [--seed 1] [--jobs N]

DIR must not exist yet (or be empty). The tree holds exactly --entries paths,
DIR itself included, so `find DIR | wc -l` prints that number. The same seed
and entry count always give the same names, sizes, times and shape.

Shape: folders hold mostly files, a few hold hundreds or thousands; depth
reaches about 14; names mix words, digits, capitals, extensions, a few
hidden names, a few non-ASCII names (accented Latin, Greek, Arabic, Japanese)
and a few long ones; files get sparse sizes (no data is written) and spread
modification times (folders all get 2010-01-01); a few entries are symbolic links (never followed by the
benchmark, counted as entries by both the benchmark and find).

The plan is made in one process from the seed; folders are made in order,
then files and links are made by --jobs worker processes.
"""

import argparse
import multiprocessing
import os
import random
import sys

WORDS = (
    "report notes draft final backup photo image scan invoice budget plan summary readme setup config "
    "data cache build source test main index module util helper core share local project archive music "
    "video track album cover holiday family work school letter contract manual guide release old new "
    "temp log debug assets styles scripts vendor lib docs media export import sample demo"
).split()
EXTENSIONS = (
    "txt pdf jpg jpeg png gif mp3 flac mp4 mkv docx xlsx pptx odt zip tar gz 7z cpp h py rs js json "
    "html css md csv xml log ini conf so o a bin iso svg webp wav"
).split()
FOREIGN = ["été", "café", "Ωmega", "übersicht", "ملف", "تقرير", "写真", "資料", "naïve", "Ärger"]

MAX_DEPTH = 14


def make_name(rng, is_folder):
    r = rng.random()
    if r < 0.02:
        base = rng.choice(FOREIGN) + "_" + str(rng.randrange(1000))
    elif r < 0.025:
        base = "_".join(rng.choice(WORDS) for _ in range(rng.randrange(12, 30)))  # long names
    elif r < 0.5:
        base = rng.choice(WORDS) + "_" + str(rng.randrange(100000))
    elif r < 0.8:
        base = rng.choice(WORDS) + "-" + rng.choice(WORDS) + str(rng.randrange(100))
    else:
        base = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(rng.randrange(3, 20)))
    if rng.random() < 0.08:
        base = base.capitalize() if rng.random() < 0.7 else base.upper()
    if rng.random() < 0.03:
        base = "." + base
    if not is_folder and rng.random() < 0.92:
        base += "." + rng.choice(EXTENSIONS)
    return base


def plan_tree(entries, seed):
    """Gives (folders, files, links): folders as paths relative to the root in
    creation order, files as (path, size, mtime), links as (path, target)."""
    rng = random.Random(seed)
    folders = []  # relative paths, parent before child
    files = []
    links = []
    count = 1  # the root itself
    queue = [("", 0)]  # (relative path, depth)
    head = 0
    while count < entries:
        if head == len(queue):
            # Ran out of folders: open a new one under the last folder made.
            parent, depth = queue[-1]
            name = "more_%d" % count
            path = parent + "/" + name if parent else name
            folders.append(path)
            queue.append((path, depth + 1))
            count += 1
            continue
        parent, depth = queue[head]
        head += 1
        r = rng.random()
        if r < 0.01:
            children = rng.randrange(300, 3000)
        elif r < 0.1:
            children = rng.randrange(40, 300)
        else:
            children = rng.randrange(0, 40)
        folder_share = 0.0 if depth >= MAX_DEPTH else (0.25 if depth < 3 else 0.1)
        used = set()
        for _ in range(children):
            if count >= entries:
                break
            is_folder = rng.random() < folder_share
            name = make_name(rng, is_folder)
            while name in used:
                name = name + "_" + str(rng.randrange(10))
            used.add(name)
            path = parent + "/" + name if parent else name
            count += 1
            if is_folder:
                folders.append(path)
                queue.append((path, depth + 1))
            elif rng.random() < 0.002:
                target = ".." if rng.random() < 0.5 else "missing_" + str(rng.randrange(100))
                links.append((path, target))
            else:
                size = 0 if rng.random() < 0.1 else int(rng.lognormvariate(9, 2.5))
                mtime = 946684800 + rng.randrange(800000000)  # 2000 .. 2025
                files.append((path, size, mtime))
    return folders, files, links


def make_files(args):
    root, chunk = args
    for path, size, mtime in chunk:
        full = os.path.join(root, path)
        fd = os.open(full, os.O_CREAT | os.O_WRONLY | os.O_EXCL, 0o644)
        if size:
            os.ftruncate(fd, size)
        os.close(fd)
        os.utime(full, (mtime, mtime))
    return len(chunk)


def main():
    ap = argparse.ArgumentParser(description="Make a seeded benchmark folder tree.")
    ap.add_argument("dir")
    ap.add_argument("--entries", type=int, default=2_000_000, help="paths in the tree, the root included")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    a = ap.parse_args()
    if a.entries < 1:
        sys.exit("--entries must be at least 1")
    if os.path.exists(a.dir) and os.listdir(a.dir):
        sys.exit("%s exists and is not empty" % a.dir)

    folders, files, links = plan_tree(a.entries, a.seed)
    os.makedirs(a.dir, exist_ok=True)
    for f in folders:
        os.mkdir(os.path.join(a.dir, f))
    for path, target in links:
        full = os.path.join(a.dir, path)
        os.symlink(target, full)
        os.utime(full, (1262304000, 1262304000), follow_symlinks=False)
    step = 20000
    chunks = [(a.dir, files[i : i + step]) for i in range(0, len(files), step)]
    with multiprocessing.Pool(max(1, a.jobs)) as pool:
        for _ in pool.imap_unordered(make_files, chunks):
            pass
    # Folder times last (children change them), deepest first, the root too.
    stamp = 1262304000  # 2010-01-01
    for f in reversed(folders):
        os.utime(os.path.join(a.dir, f), (stamp, stamp))
    os.utime(a.dir, (stamp, stamp))
    print(
        "entries=%d folders=%d files=%d links=%d seed=%d"
        % (1 + len(folders) + len(files) + len(links), 1 + len(folders), len(files), len(links), a.seed)
    )


if __name__ == "__main__":
    main()
