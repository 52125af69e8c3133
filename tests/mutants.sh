#!/usr/bin/env bash
# Finds behaviour that no test guards: changes one thing at a time in a copy of the tree,
# builds the copy and runs the whole suite, and tells for each change which tests failed.
# A change that no test notices is a behaviour left unguarded (or one that changes nothing).
#
#   tests/mutants.sh [LIST]          the changes in LIST, tests/mutants.txt by default
#   tests/mutants.sh --check [LIST]  only whether each change still changes its file (quick:
#                                    nothing is built), so that the list keeps up with the code
#
# Each line of the list is one change: a file, a sed script for it and what the user would
# meet, separated by " | ". A line that begins with "&" adds one more edit (file and sed
# script) to the change above it. Blank lines and lines that begin with "#" are skipped.
# A description that begins with "=" names a change that keeps the behaviour: it is expected
# to go unnoticed. The copy and its build live in MUTANTS_DIR (/tmp/korvela-mutants by default); the tree itself
# is never touched. Exits non-zero when a change went unnoticed, or with --check when one
# changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
check_only=false
if [ "${1:-}" = --check ]; then
  check_only=true
  shift
fi
list=$(realpath "${1:-tests/mutants.txt}")
work=${MUTANTS_DIR:-/tmp/korvela-mutants}
src=$work/src
build=$work/build

# Reads the list into changes: each is its description and its edits, "file<TAB>sed script".
descriptions=()
edits=()
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  continued=false
  if [ "${line:0:1}" = "&" ]; then
    continued=true
    line=${line:1}
  fi
  file=$(sed -E 's/^[[:space:]]*([^ ]+) \| .*/\1/' <<<"$line")
  rest=${line#*" | "}
  if $continued; then
    script=$rest
    edits[${#edits[@]} - 1]+=$'\n'"$file"$'\t'"$script"
  else
    script=${rest% | *}
    descriptions+=("${rest##* | }")
    edits+=("$file"$'\t'"$script")
  fi
done <"$list"

if $check_only; then
  stale=0
  for i in "${!descriptions[@]}"; do
    while IFS=$'\t' read -r file script; do
      if [ ! -f "$file" ]; then
        echo "NO FILE $file: ${descriptions[$i]}"
        stale=$((stale + 1))
      elif ! changed=$(sed -e "$script" "$file"); then
        echo "BAD SCRIPT for $file: ${descriptions[$i]}"
        stale=$((stale + 1))
      elif [ "$changed" = "$(cat "$file")" ]; then
        echo "CHANGES NOTHING in $file: ${descriptions[$i]}"
        stale=$((stale + 1))
      fi
    done <<<"${edits[$i]}"
  done
  echo "${#descriptions[@]} changes, $stale that no longer apply"
  [ "$stale" -eq 0 ]
  exit
fi

# A fresh copy, its files all newer than whatever an earlier run built from its changes.
rm -rf "$src"
mkdir -p "$src"
tar --exclude='./build*' --exclude='./.git' -cf - . | tar -xmf - -C "$src"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel >/dev/null

unnoticed=0
for i in "${!descriptions[@]}"; do
  description=${descriptions[$i]}
  changed=()
  applied=true
  while IFS=$'\t' read -r file script; do
    [ -f "$src/$file.orig" ] || cp -p "$src/$file" "$src/$file.orig"
    changed+=("$file")
    sed -i -e "$script" "$src/$file"
    if cmp -s "$src/$file" "$src/$file.orig"; then applied=false; fi
  done <<<"${edits[$i]}"

  if ! $applied; then
    verdict="NOT APPLIED (the sed script changed nothing)"
    unnoticed=$((unnoticed + 1))
  elif ! cmake --build "$build" --parallel >"$work/build.log" 2>&1; then
    verdict="DOES NOT BUILD (see $work/build.log)"
    unnoticed=$((unnoticed + 1))
  elif QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --parallel "$(nproc)" --timeout 60 \
    >"$work/ctest.log" 2>&1; then
    if [ "${description:0:1}" = "=" ]; then
      verdict="unnoticed, as it keeps the behaviour"
    else
      verdict="UNNOTICED"
      unnoticed=$((unnoticed + 1))
    fi
  else
    failed=$(sed -n '/The following tests FAILED/,$p' "$work/ctest.log" |
      sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p' | paste -sd ' ' -)
    verdict="caught by $failed"
  fi
  printf '%-60s %s\n' "$description" "$verdict"

  for file in "${changed[@]}"; do
    if [ -f "$src/$file.orig" ]; then
      mv "$src/$file.orig" "$src/$file"
      touch "$src/$file"
    fi
  done
done

[ "$unnoticed" -eq 0 ]
