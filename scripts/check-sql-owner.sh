#!/usr/bin/env bash
# Only src/store holds SQL and sees SQLite: no other library of src/ may carry SQL text in a string
# literal, call a store::Connection's prepare, exec, forEachRow or probe, hold a connection, a
# transaction or a statement of the store, or name SQLite itself (its header, its handles, its
# result codes). Prints every offending line as file:line and fails when there is one.
# Usage: check-sql-owner.sh [source folder]
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
[ -d src/store ] || { echo "check-sql-owner: no src/store under $root" >&2; exit 2; }

files=$(find src -path src/store -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
found=0
report() {  # pattern, what
    local hits
    # shellcheck disable=SC2086
    hits=$(grep -nHE "$1" $files 2>/dev/null | grep -vE "$3" || true)
    if [ -n "$hits" ]; then
        echo "$hits" | sed "s|\$|    <- $2|"
        found=1
    fi
}
never='^$'
# SQL keywords inside a string literal.
report '"[^"]*(SELECT |INSERT INTO|INSERT OR|UPDATE [A-Za-z]+ SET|DELETE FROM|CREATE (TABLE|INDEX|UNIQUE|TRIGGER|VIEW)|DROP (TABLE|INDEX|TRIGGER|VIEW)|ALTER TABLE|PRAGMA |BEGIN( IMMEDIATE| EXCLUSIVE| DEFERRED| TRANSACTION)?;|COMMIT;|ROLLBACK;|ATTACH |DETACH )' \
    'SQL text outside src/store' "$never"
# The connection's statement calls. Qt's dialogs and menus in src/ui have an exec() of their own,
# without arguments or with a point.
report '(\.|->)(prepare|forEachRow|probe)\(' 'a store::Connection call outside src/store' "$never"
report '(\.|->)exec\(' 'a store::Connection call outside src/store' \
    '^src/ui/[^:]+:[0-9]+:.*(\.|->)exec\((\)|[^")]*(QPoint|mapToGlobal|pos\(\)))'

# SQLite itself: the store answers with results of its own, and what it holds open stays inside it.
report 'SQLITE_[A-Z]' 'an SQLite result code outside src/store' "$never"
report 'sqlite3' 'SQLite itself outside src/store' "$never"
report 'store::(Connection|Transaction|Statement)\b|#include "store/sqlite\.h"' \
    'a store connection outside src/store' "$never"

if [ "$found" -ne 0 ]; then
    echo "check-sql-owner: SQL and SQLite belong in src/store; add a whole operation there that" \
        "returns the store's own result, and call it." >&2
    exit 1
fi
echo "check-sql-owner: no SQL and no SQLite outside src/store"
