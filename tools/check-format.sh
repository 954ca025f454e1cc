#!/usr/bin/env bash
# Fails when a C++ line changed since the branch left main is not formatted
# as the nearest .clang-format says (the root one, or server/'s own). Only
# changed lines count, so older code is reformatted when it is next touched.
#
# The base is where HEAD's history meets main's first-parent line: on a
# branch, its merge base with main; on main itself, the first parent of the
# last commit (so a merge is checked as a whole). Outside a git checkout, or
# in a clone too shallow to hold the base, there is nothing to compare and
# the check passes with a note.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "format: not a git checkout; nothing to compare"
    exit 0
fi

main_ref=""
for ref in main origin/main; do
    if git rev-parse --verify --quiet "$ref^{commit}" >/dev/null; then
        main_ref=$ref
        break
    fi
done

base=""
if [ -n "$main_ref" ]; then
    base=$(git merge-base HEAD "$main_ref" 2>/dev/null || true)
fi
if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse --verify --quiet 'HEAD^1^{commit}' || true)
fi
if [ -z "$base" ]; then
    echo "format: no base commit to compare with; nothing to check"
    exit 0
fi

# Committed and uncommitted changes alike, against the base.
output=$(git clang-format --diff --extensions cpp,hpp,h "$base" -- 2>&1) || true
case "$output" in
    "" | *"no modified files to format"* | *"did not modify any files"*)
        echo "format: lines changed since $(git rev-parse --short "$base") are formatted"
        ;;
    *)
        echo "$output"
        echo "format: the lines above differ from .clang-format; run: git clang-format $base"
        exit 1
        ;;
esac
