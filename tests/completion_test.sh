#!/usr/bin/env bash
# Drives the bash completion of kuv, q0png, kuv-studio and kuv-lut the way bash does (COMP_WORDS, COMP_CWORD, then
# COMPREPLY) on a small folder of images, support files and procedure files.
# Usage: completion_test.sh KUV_BINARY COMPLETION_SCRIPT [KUV_LUT_BINARY]
set -uo pipefail
kuv=$1
kuv_lut=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Outside a real completion compopt refuses to run; this one records what was asked.
# shellcheck disable=SC2317  # called by the completion functions
compopt() { compopt_options+=" $*"; }
# shellcheck source=../tools/completion/kuv.bash
source "$2"

mkdir -p "$scratch/work/sub" "$scratch/library" "$scratch/here"
cd "$scratch/work" || exit 1
touch photo.q0 PHOTO2.Q0 photo.ipr notes.txt pic.png look.cube warm.tbl COOL.TBL sub/deep.tbl luma.mtx \
  edge.opr
printf '%s\r\n' 'WARM -twarm -as1.1' '  soft -z5 -f' 'NOBLANK' 'EMPTY ' 'GONE -a1' 'gone ' \
  '#comment' >"$scratch/library/KUV.PRC"
printf 'Wide -as1.2\n' >>"$scratch/library/KUV.PRC"
printf 'HERE -a2\r\n' >"$scratch/here/KUV.PRC"
touch "$scratch/library/FAR.TBL" "$scratch/library/far.mtx" "$scratch/library/warm.tbl"
export KUVPATH=$scratch/library

failures=0
# check WORD... '=>' REPLY...: completes the last WORD and compares the replies, in any order.
check() {
  local -a words=() expected=() actual=()
  while [[ $1 != '=>' ]]; do
    words+=("$1")
    shift
  done
  shift
  expected=("$@")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  compopt_options=
  case ${words[0]##*/} in
    q0png) _q0png ;;
    kuv-studio) _kuv_studio ;;
    kuv-lut) _kuv_lut ;;
    *) _kuv ;;
  esac
  actual=("${COMPREPLY[@]}")
  local got want
  got=$(printf '%s\n' "${actual[@]}" | sort)
  want=$(printf '%s\n' "${expected[@]}" | sort)
  if [[ $got != "$want" ]]; then
    echo "FAIL: ${words[*]}"
    echo "  expected: ${want//$'\n'/ }"
    echo "  got:      ${got//$'\n'/ }"
    failures=$((failures + 1))
  fi
}

# Options, with the selector forms; hue has no gamma.
check "$kuv" -g '=>' -g -gr -gg -gb -gs -gv
check "$kuv" -q '=>' -q -qr -qg -qb -qh -qs -qv
check "$kuv" -c '=>' -ch
check "$kuv" in -e '=>' -e
check "$kuv" -ar1.2 '=>'
# Procedure names as the listing of the program shows them: the last defining line counts,
# a name needs a blank after it and some text, and case does not matter.
check "$kuv" -p '=>' -pWARM -psoft -pWide
check "$kuv" -pw '=>' -pWARM -pWide
check "$kuv" -PSO '=>' -Psoft
check "$kuv" -pgone '=>'
# The procedure file of the current folder comes before the one along KUVPATH.
cd "$scratch/here" || exit 1
check "$kuv" -p '=>' -pHERE
cd "$scratch/work" || exit 1
KUVPATH=$scratch/none check "$kuv" -p '=>'
# Files of the kind each option reads (any case of the extension), and folders to go into; a bare
# name also finds support files along PATH and KUVPATH, each name offered once.
check "$kuv" -t '=>' -twarm.tbl -tCOOL.TBL -tsub/ -tFAR.TBL
check "$kuv" -tF '=>' -tFAR.TBL
check "$kuv" -usub/ '=>' -usub/deep.tbl
check "$kuv" -m '=>' -mluma.mtx -msub/ -mfar.mtx
check "$kuv" -n '=>' -nluma.mtx -nsub/ -nfar.mtx
check "$kuv" -o '=>' -oedge.opr -osub/
check "$kuv" -pWARM '' '=>' photo.q0 PHOTO2.Q0 sub/
check "$kuv" photo.q0 P '=>' PHOTO2.Q0
check q0png '' '=>' photo.q0 PHOTO2.Q0 pic.png sub/
check q0png - '=>' -r -h
check kuv-studio '' '=>' photo.q0 PHOTO2.Q0 pic.png sub/
check kuv-studio --p '=>' --port
check kuv-studio - '=>' --port --open --help
check kuv-studio --port '' '=>'
# kuv-lut: kuv's per-pixel options, its own, and tables to write.
check kuv-lut '' '=>' pic.png look.cube sub/
check kuv-lut -w '=>'
check kuv-lut -q '=>' -q -qr -qg -qb -qh -qs -qv
check kuv-lut --l '=>' --level
check kuv-lut --level '' '=>' 8 12 16
if [[ -n $kuv_lut ]]; then
  check "$kuv_lut" -pw '=>' -pWARM -pWide
fi

# A value follows its option without a blank; a folder is gone into.
check "$kuv" -c '=>' -ch
[[ $compopt_options == *nospace* ]] || { echo "FAIL: no blank after -ch"; failures=$((failures + 1)); }
check "$kuv" -w '=>' -w
[[ $compopt_options != *nospace* ]] || { echo "FAIL: blank after -w"; failures=$((failures + 1)); }
check "$kuv" -ts '=>' -tsub/
[[ $compopt_options == *nospace* ]] || { echo "FAIL: blank after -tsub/"; failures=$((failures + 1)); }

[[ $failures -eq 0 ]] && echo "completion: all passed"
exit $((failures > 0))
