#!/usr/bin/env bash
# Fails when a file under src/ includes a header of an area it may not use. Dependencies point
# one way:
#   colour/            nothing of ours
#   host/              the shared records at the top of src/ only
#   files/, pipeline/  colour/, host/ and the shared records
#   q0png/             files/, colour/, host/ and the shared records
#   driver/            everything
#   main.cc            driver/, host/ and the shared records
#   top of src/        the shared records only
# Nothing outside driver/ and main.cc includes driver/. Tests (x_test.cc, test_x.*) may also
# include the test support in tests/. A quoted include is looked for as the compiler does:
# beside the file, then under src/ (version.h is made from src/version.h.in), then tests/.
# Usage: tools/check-layers.sh [source folder, default src]
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-src}

allowed() {  # allowed FROM-AREA: the areas it may include, beside itself
  case $1 in
    colour) echo "" ;;
    host) echo "shared" ;;
    files | pipeline) echo "colour host shared" ;;
    q0png) echo "files colour host shared" ;;
    driver) echo "colour files host pipeline q0png shared" ;;
    main) echo "driver host shared" ;;
    shared) echo "shared" ;;
    *) echo "?" ;;
  esac
}

area_of() {  # area_of PATH-UNDER-ROOT: the folder, or "shared" for a header at the top
  case $1 in
    */*) echo "${1%%/*}" ;;
    main.cc) echo main ;;
    *) echo shared ;;
  esac
}

faults=0
while IFS= read -r -d '' file; do
  relative=${file#"$root"/}
  from=$(area_of "$relative")
  base=$(basename "$file")
  is_test=false
  if [[ $base == *_test.cc || $base == test_* ]]; then
    is_test=true
  fi
  while IFS=: read -r line quote name; do
    if [ -f "$(dirname "$file")/$name" ] && [ "$quote" = '"' ]; then
      target=$(realpath --relative-to="$root" "$(dirname "$file")/$name")
    elif [ -f "$root/$name" ] || [ -f "$root/$name.in" ]; then
      target=$name
    elif [ "$quote" = '<' ]; then
      continue  # a system or library header
    elif [ -f "tests/$name" ] && $is_test; then
      continue
    else
      echo "$file:$line: \"$name\" is no header of ours that this file may include"
      faults=$((faults + 1))
      continue
    fi
    to=$(area_of "$target")
    if [ "$to" != "$from" ] && [[ " $(allowed "$from") " != *" $to "* ]]; then
      echo "$file:$line: $from may not include $target"
      faults=$((faults + 1))
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
    sed -E 's/^([0-9]+):[^"<]*(["<])([^">]*).*/\1:\2:\3/')
done < <(find "$root" \( -name '*.h' -o -name '*.cc' \) -print0)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the direction of the layers"
  exit 1
fi
