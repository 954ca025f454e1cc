#!/usr/bin/env python3
"""Fails when a folder of src/ includes a folder above it, or when a core
folder includes anything beyond the C++ standard library and the few
libraries the core is allowed.

From the bottom: support, the platform interfaces (src/platform/*.hpp),
events, the subsystems (proximity, service, lock, ui), app; the platform
backends (platform/linux, platform/sim, platform/qt, platform/headless) sit
on the interfaces; demo and programs are on top. The core is everything from
support to app. A folder this script does not know fails the check, so a new
subsystem names its place here.

usage: check-layering.py SRC_DIR [STAMP_FILE]
"""
import pathlib
import re
import sys

CORE = {'support', 'platform', 'events', 'proximity', 'service', 'lock', 'ui', 'app'}

# What each folder may include, its own folder included.
ALLOWED = {
    'support': {'support'},
    'platform': {'support', 'platform'},
    'events': {'support', 'platform', 'events'},
    'proximity': {'support', 'platform', 'events', 'proximity'},
    'service': {'support', 'platform', 'events', 'service'},
    'lock': {'support', 'platform', 'events', 'service', 'lock'},
    'ui': {'support', 'platform', 'events', 'service', 'lock', 'ui'},
    'app': {'support', 'platform', 'events', 'proximity', 'service', 'lock', 'ui', 'app'},
    'platform/sim': {'support', 'platform', 'platform/sim'},
    # Until a desktop toolkit answers prompts, the Linux platform answers them
    # the headless way.
    'platform/linux': {'support', 'platform', 'platform/headless', 'platform/linux'},
    'platform/headless': {'support', 'platform', 'platform/headless'},
    'platform/qt': {'support', 'platform', 'platform/qt'},
    # The Qt views sit on the models without a toolkit; only they include
    # Qt Widgets.
    'ui/qt': {'support', 'platform', 'events', 'service', 'lock', 'ui', 'ui/qt'},
    # The top: anything, the reference service's headers included.
    'demo': None,
    'programs': None,
}

# Headers the core may take from outside src/: the C++ standard library,
# nlohmann/json (support's JSON helpers) and OpenSSL's libcrypto (the HMAC of
# the rotating code).
STANDARD = set('''
algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes
climits cmath compare concepts condition_variable cstddef cstdint cstdio cstdlib cstring
ctime deque exception filesystem format forward_list functional initializer_list iomanip
ios iosfwd iostream istream iterator limits list locale map memory mutex new numbers
numeric optional ostream queue random ranges ratio regex set shared_mutex source_location
span sstream stack stdexcept stop_token streambuf string string_view system_error thread
tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant
vector version
'''.split())
EXTERNAL = {
    'support': ['nlohmann/'],
    'proximity': ['openssl/hmac.h', 'openssl/evp.h', 'openssl/crypto.h'],
}
# Generated at build time beside the string tables.
GENERATED = {'support': {'EmbeddedStrings.hpp'}}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_of(path, src):
    parts = path.relative_to(src).parts[:-1]
    if parts[:1] in (('platform',), ('ui',)) and len(parts) > 1:
        return parts[0] + '/' + parts[1]
    return parts[0] if parts else ''


def target_folder(include):
    parts = include.split('/')
    if len(parts) < 2:
        return None
    if parts[0] in ('platform', 'ui') and len(parts) > 2:
        return parts[0] + '/' + parts[1]
    return parts[0]


def check(src):
    problems = []
    for path in sorted(src.rglob('*')):
        if path.suffix not in ('.hpp', '.cpp', '.h'):
            continue
        folder = folder_of(path, src)
        if folder not in ALLOWED:
            problems.append(f'{path.relative_to(src.parent)}: folder "{folder}" has no place in the layers')
            continue
        allowed = ALLOWED[folder]
        text = path.read_text(encoding='utf-8', errors='replace')
        for match in INCLUDE.finditer(text):
            kind, include = match.groups()
            line = text.count('\n', 0, match.start()) + 1
            where = f'{path.relative_to(src.parent)}:{line}'
            if kind == '"':
                if include in GENERATED.get(folder, ()):
                    continue
                target = target_folder(include)
                if allowed is not None and target not in allowed:
                    problems.append(f'{where}: {folder} may not include "{include}"')
            elif folder in CORE:
                if include in STANDARD:
                    continue
                if any(include.startswith(p) for p in EXTERNAL.get(folder, ())):
                    continue
                problems.append(f'{where}: the core ({folder}) may not include <{include}>')
    return problems


def main(argv):
    src = pathlib.Path(argv[1]).resolve()
    stamp = pathlib.Path(argv[2]) if len(argv) > 2 else None
    if stamp:
        stamp.unlink(missing_ok=True)  # a failed check must not leave an old pass behind
    problems = check(src)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f'layering: {len(problems)} include(s) break the layers; see tools/check-layering.py',
              file=sys.stderr)
        return 1
    if stamp:
        stamp.touch()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
