#!/usr/bin/env bash
# Every text a user reads comes from the message catalogue, and the English catalogue translates
# all of them. Fails when, in the folders converted so far (COVERED), a Russian string literal
# stands outside a translation call or xgettext does not find it there, when po/en.po misses a
# text xgettext extracts, or when msgfmt counts an untranslated or fuzzy message in it.
# Usage: scripts/check-translations.sh [source root]   (the ctest test `texts_in_catalogue`)
set -euo pipefail

ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)

# The folders whose every user-visible text goes through the catalogue. Widen as parts are
# converted.
COVERED=(
  apps/tankview-cli
  src/analysis
  src/reading
  src/radio
  src/platform
  src/core
  src/store
  src/exchange
  src/update
  src/report
  src/print
  src/window
  src/ui
  apps/tankview
)

# The marking functions of core/translation.h (and QTranslate of ui/qt_convert.h, Translate for a
# widget; AddJournalEntry, which writes its text in the language in use, and warnClock of
# reading/controller.cpp, which journals), as xgettext keywords. The third Russian plural
# form (TranslatePlural's argument 4) is not a key of the catalogue; it is extracted in a pass of
# its own only to see that xgettext finds it.
KEYWORDS=(--keyword=Translate --keyword=TranslateFormat --keyword=TranslateLater
          --keyword=TranslatePlural:2,3 --keyword=TranslateIn:1c,2 --keyword=QTranslate
          --keyword=AddJournalEntry:2 --keyword=warnClock)
# Texts that are the same in every language, marked core::Untranslated (stored data, names of
# files, answers accepted as typed).
STORED_CALLS="Untranslated"

for tool in xgettext msgfmt msgcmp python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sources=()
for dir in "${COVERED[@]}"; do
  while IFS= read -r -d '' f; do sources+=("$f"); done \
    < <(find "$ROOT/$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
done

xgettext --language=C++ --from-code=UTF-8 --no-wrap -k "${KEYWORDS[@]}" \
  -o "$work/keys.pot" "${sources[@]}"
xgettext --language=C++ --from-code=UTF-8 --no-wrap -k --keyword=TranslatePlural:4 \
  -o "$work/third.pot" "${sources[@]}"
touch "$work/keys.pot" "$work/third.pot"  # xgettext writes nothing when it finds nothing

python3 - "$STORED_CALLS" "$work/keys.pot" "$work/third.pot" "${sources[@]}" <<'PY'
import re, sys

stored = set(sys.argv[1].split())
keywords = {"Translate", "TranslateFormat", "TranslateLater", "TranslatePlural", "TranslateIn", "QTranslate", "AddJournalEntry", "warnClock"}
pots, files = sys.argv[2:4], sys.argv[4:]

def po_unescape(s):
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 't': '\t', 'r': '\r'}.get(m.group(1), m.group(1)), s)

def c_unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c != '\\':
            out.append(c); i += 1; continue
        n = s[i + 1]
        if n in 'ntr':
            out.append({'n': '\n', 't': '\t', 'r': '\r'}[n]); i += 2
        elif n == 'x':
            m = re.match(r'[0-9a-fA-F]+', s[i + 2:]); out.append(chr(int(m.group(0), 16))); i += 2 + len(m.group(0))
        elif n in '01234567':
            m = re.match(r'[0-7]{1,3}', s[i + 1:]); out.append(chr(int(m.group(0), 8))); i += 1 + len(m.group(0))
        else:
            out.append(n); i += 2
    return ''.join(out)

# Every msgid and msgid_plural of xgettext's output, continuation lines joined.
found = set()
for pot in pots:
    is_key, value = False, None
    for line in open(pot, encoding='utf-8'):
        line = line.rstrip('\n')
        m = re.match(r'(msgid_plural|msgid|msgstr(?:\[\d+\])?) "(.*)"$', line)
        c = re.match(r'"(.*)"$', line)
        if c and value is not None:
            value += po_unescape(c.group(1))
            continue
        if is_key:
            found.add(value)
        is_key, value = (m.group(1).startswith('msgid'), po_unescape(m.group(2))) if m else (False, None)
    if is_key:
        found.add(value)

cyrillic = re.compile('[\u0400-\u04FF]')
token = re.compile(r'''//[^\n]*|/\*.*?\*/|R"([^(\s]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"|'(?:[^'\\\n]|\\.)*'|[A-Za-z_][A-Za-z_0-9]*|[(){}\[\]]|\S''', re.S)

problems = []
for path in files:
    text = open(path, encoding='utf-8').read()
    stack, previous = [], None
    literal, literal_line = None, 0
    def flush():
        global literal
        if literal is not None and cyrillic.search(literal):
            calls = [name for name in stack if name]
            line = literal_line
            if any(n in stored for n in calls):
                pass
            elif not any(n in keywords for n in calls):
                problems.append(f'{path}:{line}: outside a translation call: "{literal}"')
            elif literal not in found:
                problems.append(f'{path}:{line}: xgettext does not find: "{literal}"')
        literal = None
    for m in token.finditer(text):
        t = m.group(0)
        if t.startswith('//') or t.startswith('/*'):
            continue
        is_string = m.group(3) is not None or m.group(2) is not None
        if is_string:
            value = m.group(2) if m.group(2) is not None else c_unescape(m.group(3))
            if literal is None:
                literal, literal_line = value, text.count('\n', 0, m.start()) + 1
            else:
                literal += value  # adjacent literals are one text
            previous = None
            continue
        flush()
        if t in '([{':
            stack.append(previous if t == '(' else None)
        elif t in ')]}':
            if stack: stack.pop()
        previous = t if re.match(r'[A-Za-z_]', t) else None
    flush()

for p in problems:
    print(p)
if problems:
    print(f'{len(problems)} Russian text(s) not in the catalogue', file=sys.stderr)
    sys.exit(1)
PY

# Every extracted text has its English translation, and none is fuzzy or empty.
for po in "$ROOT"/po/*.po; do
  if [ -s "$work/keys.pot" ]; then
    msgcmp "$po" "$work/keys.pot"
  fi
  stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1)
  echo "$(basename "$po"): $stats"
  if grep -Eq 'untranslated|fuzzy' <<<"$stats"; then
    echo "$(basename "$po") has untranslated or fuzzy messages" >&2
    exit 1
  fi
done
