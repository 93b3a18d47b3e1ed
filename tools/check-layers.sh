#!/usr/bin/env bash
# Fails on either of two faults.
#
# The host line. Only src/host/ knows which host it is built for: no other C++ file of the tree
# (src/, tests/, fuzz/, bench/, tools/) includes a host header (HOST_HEADERS below: windows.h,
# unistd.h, sys/..., fcntl.h, dirent.h, io.h and the like) or asks for a host switch
# (HOST_SWITCHES: _WIN32, __linux__, __APPLE__...) in a preprocessor line, nor asks the processor
# itself (HOST_CALLS). Code outside src/host/ that must differ by host asks the constant
# kWindowsHost (host/host_kind.h) at run time, or calls src/host/ (the tests through
# host/test_host.h and host/child_process.h). CMake may still pick a whole test file per host
# (tests/cli_windows_test.cc or tests/cli_hosts_test.cc): such a file holds no host header or
# switch either; its choice is the build's, not the source's.
#
# The layers. A file under src/ includes only headers of the areas it may use; dependencies
# point one way:
#   colour/            nothing of ours
#   host/              the shared records at the top of src/ only
#   files/, pipeline/  colour/, host/ and the shared records
#   q0png/             files/, colour/, host/ and the shared records
#   driver/            everything but studio/ and lut/
#   lut/               everything but studio/ and main.cc
#   studio/            everything but main.cc
#   main.cc            driver/, host/ and the shared records
#   top of src/        the shared records only
# Nothing outside driver/, lut/, studio/ and main.cc includes driver/; only studio/ includes
# lut/; nothing includes studio/.
# Tests (x_test.cc, test_x.*) may also include the test support in tests/, and only they (and
# host/ itself) include the test headers of the host. A quoted include is looked for as the
# compiler does: beside the file, then under src/ (version.h is made from src/version.h.in),
# then tests/.
#
# The wire format. Only the studio server's edge knows the JSON of its requests and answers:
# no file under src/ but those of WIRE_EDGE (and tests) includes the JSON library.
#
# The narrow names. The narrow file calls stop at 260 characters on Windows: no file of the
# programs under src/ (tests aside) makes a name call of the C library (fopen, remove, rename
# and the like: NARROW_RUNTIME_CALLS) outside src/host/, whose Windows files (*_windows.*,
# theirs included) make none either, nor a Win32 call of a name in the code page
# (NARROW_WIN32_CALLS: CreateFileA, MoveFileExA...). They take each name through
# host/wide_names.h instead, which gives it the long form where it needs one.
# Usage: tools/check-layers.sh [source folder, default src]
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-src}

# ---- The host line: the one list of what belongs to src/host/ alone.
HOST_HEADERS=(
  'windows\.h' 'win[a-z0-9_]*\.h' 'io\.h' 'direct\.h' 'process\.h' 'conio\.h' 'share\.h'
  'tchar\.h' 'shlobj\.h' 'shellapi\.h' 'unistd\.h' 'fcntl\.h' 'dirent\.h' 'spawn\.h'
  'pty\.h' 'termios\.h' 'langinfo\.h' 'poll\.h' 'pwd\.h' 'grp\.h' 'dlfcn\.h' 'pthread\.h'
  'sched\.h' 'semaphore\.h' 'utime\.h' 'glob\.h' 'fnmatch\.h' 'libgen\.h' 'netdb\.h'
  'cpuid\.h' '(sys|netinet|arpa|linux|mach|asm)/[A-Za-z0-9_/]+\.h'
)
HOST_SWITCHES=(
  _WIN32 _WIN64 WIN32 __MINGW32__ __MINGW64__ __CYGWIN__ __linux__ __linux __gnu_linux__
  __APPLE__ __MACH__ __unix__ __unix __FreeBSD__ __NetBSD__ __OpenBSD__ _POSIX_VERSION
)
HOST_CALLS=(__builtin_cpu_init __builtin_cpu_supports __builtin_cpu_is)

joined() {  # joined WORD...: the words as one alternation
  local IFS='|'
  echo "$*"
}
header_pattern="(#[[:space:]]*include|__has_include[[:space:]]*\\()[[:space:]]*[<\"]($(joined "${HOST_HEADERS[@]}"))[>\"]"
switch_pattern="^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)\\b.*\\b($(joined "${HOST_SWITCHES[@]}"))\\b"
call_pattern="\\b($(joined "${HOST_CALLS[@]}"))\\b"

faults=0
host_faults=0
while IFS= read -r found; do
  rest=${found#*:}
  echo "${found%%:*}:${rest%%:*}: host-specific outside src/host/: ${rest#*:}"
  host_faults=$((host_faults + 1))
done < <(find src tests fuzz bench tools -path src/host -prune -o \( -name '*.h' -o -name '*.cc' \) \
  -type f -print0 2>/dev/null |
  xargs -0 -r grep -n -H -E -e "$header_pattern" -e "$switch_pattern" -e "$call_pattern")
if [ "$host_faults" -gt 0 ]; then
  echo "$host_faults line(s) that belong in src/host/"
fi

# ---- The narrow names.
NARROW_RUNTIME_CALLS=(
  fopen freopen _fsopen _open _sopen _sopen_s _creat _unlink _mkdir _rmdir _chdir _access
  _stat _stat64 _chmod _findfirst tmpnam _tempnam tmpfile _mktemp
)
NARROW_WIN32_CALLS=(
  CreateFileA DeleteFileA MoveFileA MoveFileExA MoveFileWithProgressA ReplaceFileA CopyFileA
  CopyFileExA CreateDirectoryA CreateDirectoryExA RemoveDirectoryA GetFileAttributesA
  GetFileAttributesExA SetFileAttributesA FindFirstFileA FindFirstFileExA GetFullPathNameA
  GetLongPathNameA GetShortPathNameA GetTempFileNameA GetTempPathA CreateHardLinkA
  CreateSymbolicLinkA GetFinalPathNameByHandleA SetCurrentDirectoryA GetCurrentDirectoryA
  SearchPathA CreateProcessA OpenFile _lopen _lcreat
)
# remove and rename of the C library, told from the algorithm std::remove by their argument: a
# name (a quoted one, or a string's c_str()).
name_argument='[[:space:]]*("|[A-Za-z_][A-Za-z0-9_.>-]*(\.|->)c_str\(\))'
runtime_pattern="(^|[^A-Za-z0-9_.>])($(joined "${NARROW_RUNTIME_CALLS[@]}"))[[:space:]]*\(|(^|[^A-Za-z0-9_.>])(remove|rename)[[:space:]]*\($name_argument"
win32_pattern="\\b($(joined "${NARROW_WIN32_CALLS[@]}"))[[:space:]]*\\("
narrow_faults=0
while IFS= read -r found; do
  rest=${found#*:}
  code=${rest#*:}
  if ! grep -q -E -e "$runtime_pattern" -e "$win32_pattern" <<<"${code%%//*}"; then
    continue  # named in a comment
  fi
  echo "${found%%:*}:${rest%%:*}: a narrow name call (host/wide_names.h): $code"
  narrow_faults=$((narrow_faults + 1))
done < <({
  find src -path src/host -prune -o \( -name '*.h' -o -name '*.cc' \) ! -name '*_test.cc' \
    ! -name 'test_*' -type f -print0 2>/dev/null | xargs -0 -r grep -n -H -E -e "$runtime_pattern" || true
  find src/host \( -name '*_windows.*' -o -name 'windows_*' -o -name 'wide_names*' \) -type f \
    -print0 2>/dev/null | xargs -0 -r grep -n -H -E -e "$runtime_pattern" -e "$win32_pattern" || true
} | sort -u)
if [ "$narrow_faults" -gt 0 ]; then
  echo "$narrow_faults narrow name call(s)"
fi

# ---- The layers.
test_host_headers=" host/test_host.h host/child_process.h "
WIRE_EDGE=(
  studio/studio_requests.h studio/studio_requests.cc studio/studio_answers.h
  studio/studio_answers.cc studio/studio_server.cc studio/guarded_http.cc studio/page_text.h
  studio/page_text.cc
)
wire_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*<nlohmann/'

allowed() {  # allowed FROM-AREA: the areas it may include, beside itself
  case $1 in
    colour) echo "" ;;
    host) echo "shared" ;;
    files | pipeline) echo "colour host shared" ;;
    q0png) echo "files colour host shared" ;;
    driver) echo "colour files host pipeline q0png shared" ;;
    lut) echo "driver q0png files pipeline colour host shared" ;;
    studio) echo "lut driver q0png files pipeline colour host shared" ;;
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

while IFS= read -r -d '' file; do
  relative=${file#"$root"/}
  from=$(area_of "$relative")
  base=$(basename "$file")
  is_test=false
  if [[ $base == *_test.cc || $base == test_* ]]; then
    is_test=true
  fi
  if ! $is_test && [[ " ${WIRE_EDGE[*]} " != *" $relative "* ]]; then
    while IFS=: read -r line _; do
      echo "$file:$line: the wire format belongs to the server's edge (${WIRE_EDGE[0]}...)"
      faults=$((faults + 1))
    done < <(grep -n -E "$wire_pattern" "$file")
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
    elif [ "$from" != host ] && ! $is_test && [[ $test_host_headers == *" $target "* ]]; then
      echo "$file:$line: only tests may include $target"
      faults=$((faults + 1))
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
    sed -E 's/^([0-9]+):[^"<]*(["<])([^">]*).*/\1:\2:\3/')
done < <(find "$root" \( -name '*.h' -o -name '*.cc' \) -print0)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the direction of the layers"
fi
if [ "$faults" -gt 0 ] || [ "$host_faults" -gt 0 ] || [ "$narrow_faults" -gt 0 ]; then
  exit 1
fi
