#!/usr/bin/env python3
"""Layer check: every #include "..." in app/ and kit/ must stay within the floors.

A folder may include itself and the folders its row below names, nothing else.
Exits 1 naming each offending line; 0 when the tree is clean.

    python3 scripts/check_layers.py [ROOT]      check a checkout (default: this one)
    python3 scripts/check_layers.py --self-test plant a wrong include in a copy and expect a failure
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CORE_ALL = ['core/base', 'core/rules', 'core/archive', 'core/remote', 'core/index', 'core/scan',
            'core/settings', 'core/content', 'core/values', 'core/query', 'core/search', 'core/live',
            'core/actions', 'core/jobs']
UI_BELOW_WINDOW = ['ui/shell', 'ui/widgets', 'ui/text', 'ui/i18n', 'kit'] + \
    [c for c in CORE_ALL if c != 'core/jobs']

UI_BELOW_APP = UI_BELOW_WINDOW + ['ui/table', 'ui/window', 'ui/dialogs', 'core/jobs']

# Every folder may use core/base: it is the floor of the whole program.
ALLOWED = {
    'core/base': [],
    'core/rules': [],
    'core/archive': [],
    'core/remote': [],
    'core/index': ['core/rules', 'core/archive/archive_kind.h', 'core/remote/server_path.h'],
    'core/scan': ['core/rules', 'core/index'],
    'core/settings': ['core/rules', 'core/remote'],
    'core/content': [],
    'core/values': [],
    'core/query': ['core/index', 'core/content', 'core/values'],
    'core/search': ['core/rules', 'core/index', 'core/content', 'core/values', 'core/query'],
    'core/live': ['core/rules', 'core/index', 'core/scan'],
    'core/actions': ['core/index', 'core/archive', 'core/remote'],
    'core/jobs': CORE_ALL,
    'kit': [],
    'ui/i18n': [],
    'ui/text': ['kit', 'ui/i18n'],
    'ui/widgets': ['ui/text', 'ui/i18n', 'kit'],
    'ui/shell': ['ui/widgets', 'ui/text', 'ui/i18n', 'kit'],
    # The results table sits below the window's commands and menus, which
    # read its rows and selection; the table never asks what a command is.
    'ui/table': UI_BELOW_WINDOW,
    'ui/window': UI_BELOW_WINDOW + ['ui/table'],
    'ui/dialogs': UI_BELOW_WINDOW,
    # The application object's folders, each above the one before: the object
    # and its plain parts, the index work it starts, the commands carried out
    # on it, the panels that draw it; ui/app (construction and the frame
    # update) sits on top of all of them.
    'ui/state': UI_BELOW_APP,
    'ui/indexing': UI_BELOW_APP + ['ui/state'],
    'ui/actions': UI_BELOW_APP + ['ui/state', 'ui/indexing'],
    'ui/panels': UI_BELOW_APP + ['ui/state', 'ui/indexing', 'ui/actions'],
    'ui/app': ['*'],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(rel):
    """The floor a file belongs to, from its path in the checkout ('' when unchecked)."""
    parts = rel.split('/')
    if parts[0] == 'kit':
        return 'kit'
    if parts[0] == 'app' and len(parts) >= 4 and parts[1] in ('core', 'ui'):
        return parts[1] + '/' + parts[2]
    return ''


def target_folder(inc):
    parts = inc.split('/')
    if parts[0] == 'kit':
        return 'kit'
    if parts[0] in ('core', 'ui') and len(parts) >= 3:
        return parts[0] + '/' + parts[1]
    return ''


def allowed(src, inc):
    dst = target_folder(inc)
    if not dst or dst == src or dst == 'core/base':
        return True
    rules = ALLOWED.get(src)
    if rules is None:
        return False  # a folder the layout does not know
    for r in rules:
        if r == '*' or r == dst or r == inc:
            return True
    return False


def check(root):
    bad = []
    unknown = set()
    for top in ('app', 'kit'):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                src = folder_of(rel)
                if not src:
                    continue
                if src not in ALLOWED:
                    unknown.add(src)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and not allowed(src, m.group(1)):
                            bad.append(f'{rel}:{n}: {src} may not include "{m.group(1)}"')
    for u in sorted(unknown):
        bad.append(f'{u}: a folder the layout does not name; add it to scripts/check_layers.py')
    return bad


def self_test(root):
    with tempfile.TemporaryDirectory() as tmp:
        for top in ('app', 'kit'):
            shutil.copytree(os.path.join(root, top), os.path.join(tmp, top))
        clean = check(tmp)
        if clean:
            print('self-test: the tree itself is not clean', file=sys.stderr)
            return 1
        # A sideways include between two core folders, an upward one from
        # a folder below the query language, one from the results table up
        # into the commands over it, and one from the application object up
        # into the panels that draw it.
        planted = {'app/core/index/planted.h': 'core/settings/settings.h',
                   'app/core/values/planted.h': 'core/query/query_node.h',
                   'app/ui/table/planted.h': 'ui/window/commands.h',
                   'app/ui/state/planted.h': 'ui/panels/panels.h'}
        for rel, inc in planted.items():
            with open(os.path.join(tmp, rel), 'w') as f:
                f.write(f'#pragma once\n#include "{inc}"\n')
        found = check(tmp)
        wanted = [rel + ':2' for rel in planted]
        if len(found) != len(wanted) or any(not any(w in b for b in found) for w in wanted):
            print('self-test: the planted includes were not reported:', found, file=sys.stderr)
            return 1
    print('layer check self-test: planted wrong includes are reported')
    return 0


def main():
    args = sys.argv[1:]
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
    if args and args[0] == '--self-test':
        return self_test(root)
    if args:
        root = args[0]
    bad = check(root)
    for b in bad:
        print(b)
    if bad:
        print(f'layer check: {len(bad)} include(s) cross a floor (see the layout in app/core/README.md)',
              file=sys.stderr)
        return 1
    print('layer check: every include stays within its floor')
    return 0


if __name__ == '__main__':
    sys.exit(main())
