#!/usr/bin/env bash
# The qzdev tool and the panel check reach the library through qzdev.h and
# qzdev_internal.h alone: every other quoted include of theirs must be one of
# their own headers. Names each include that is not.
#
#   include_rule_test.sh SOURCE_DIR
set -euo pipefail
top=$1
own_dirs=("$top"/tools/qzdev "$top"/app/*/)
found=0
while IFS=: read -r file line text; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include "([^"]+)".*/\1/' <<<"$text")
    case "$header" in qzdev.h | qzdev_internal.h) continue ;; esac
    own=0
    for dir in "$(dirname "$file")" "${own_dirs[@]}"; do
        [ -f "$dir/$header" ] && own=1 && break
    done
    if [ $own -eq 0 ]; then
        echo "${file#"$top"/}:$line: includes the library's \"$header\"; use qzdev_internal.h"
        found=1
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include "' "$top/tools" "$top/app" \
             --include='*.cpp' --include='*.h' --include='*.in' || true)
exit $found
