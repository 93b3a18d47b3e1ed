# Bash completion of kuv, q0png, kuv-studio and kuv-lut: options, procedure names and files of the kind each option
# reads. kuv takes an option's value attached to it (-twarm), so the part after the option letter
# is what gets completed there. The build puts the option words (_kuv_options, _kuv_alone) before
# these functions, as they come from kuv's option parser. Needs the bash-completion package
# (Debian: bash-completion, which the kuv package suggests): it loads the installed script at the
# first Tab of a kuv or q0png command line. Without it, source the script from ~/.bashrc.

# Adds to COMPREPLY, each after PREFIX, the folders and the files whose extension is one of
# EXTENSIONS (any case) among the names that begin with TYPED.
_kuv_add_files() {  # PREFIX TYPED EXTENSIONS...
  local prefix=$1 typed=$2 path extension
  shift 2
  while IFS= read -r path; do
    if [[ -d $path ]]; then
      COMPREPLY+=("$prefix$path/")
      continue
    fi
    for extension in "$@"; do
      if [[ ${path,,} == *."$extension" ]]; then
        COMPREPLY+=("$prefix$path")
        break
      fi
    done
  done < <(compgen -f -- "$typed")
  if [[ -n $prefix && $typed != */* ]]; then
    _kuv_add_support_files "$prefix" "$typed" "$@"
  fi
  compopt -o filenames 2>/dev/null
  if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]]; then
    compopt -o nospace 2>/dev/null  # keep going into the folder
  fi
}

# Adds the support files that a bare name finds along PATH and KUVPATH, as the run looks for them.
_kuv_add_support_files() {  # PREFIX TYPED EXTENSIONS...
  local prefix=$1 typed=$2 folder path extension letters letter reply entry known index
  shift 2
  local -a folders=()
  IFS=: read -ra folders <<<"${PATH:-}:${KUVPATH:-}"
  for extension in "$@"; do
    letters=''
    for ((index = 0; index < ${#extension}; index++)); do
      letter=${extension:index:1}
      letters+="[$letter${letter^^}]"
    done
    for folder in "${folders[@]}"; do
      [[ -n $folder && -d $folder ]] || continue
      # shellcheck disable=SC2231  # $letters is a pattern of bracketed letters, no blanks
      for path in "$folder/$typed"*.$letters; do
        [[ -f $path ]] || continue
        reply=$prefix${path##*/}
        known=0
        for entry in "${COMPREPLY[@]}"; do
          [[ $entry == "$reply" ]] && known=1
        done
        [[ $known -eq 1 ]] || COMPREPLY+=("$reply")
      done
    done
  done
}

# Prints the procedure names that PROGRAM -p lists, one a line, each as its last defining
# line spells it. Running the program itself finds the procedure file its runs would find.
_kuv_procedure_names() {  # PROGRAM
  local listing line name text status
  local -A last_text=() spelling=()
  local -a order=()
  listing=$(timeout 5 "$1" -p </dev/null 2>/dev/null)
  status=$?
  [[ $status -eq 1 ]] || return 0  # 2: no procedure file; anything else: not a listing
  [[ $listing == *$'\a''KUV.PRC procedures list:'* ]] || return 0
  listing=${listing#*$'\a''KUV.PRC procedures list:'}
  listing=${listing#$'\r'}
  listing=${listing#$'\n'}
  while IFS= read -r line; do
    line=${line%$'\r'}
    line=${line#"${line%%[! ]*}"}
    [[ $line == *' '* ]] || continue  # a name needs a blank after it
    name=${line%%' '*}
    text=${line#*' '}
    [[ -n ${spelling[${name^^}]+set} ]] || order+=("${name^^}")
    spelling[${name^^}]=$name
    last_text[${name^^}]=$text
  done <<<"$listing"
  for name in "${order[@]}"; do
    # The last line defining a name counts, and one with nothing after the blank defines none.
    [[ -n ${last_text[$name]} ]] && printf '%s\n' "${spelling[$name]}"
  done
}

_kuv() {
  local cur=${COMP_WORDS[COMP_CWORD]} program=${COMP_WORDS[0]} name typed
  COMPREPLY=()
  # shellcheck disable=SC2088  # a tilde that bash has not expanded, as typed
  [[ $program == '~/'* ]] && program=$HOME/${program#'~/'}
  case $cur in
    -[pP]*)
      typed=${cur:2}
      while IFS= read -r name; do
        # The program ignores the case of procedure names; so does their completion.
        [[ ${name^^} == "${typed^^}"* ]] && COMPREPLY+=("${cur:0:2}$name")
      done < <(_kuv_procedure_names "$program")
      ;;
    -[tTuU]*) _kuv_add_files "${cur:0:2}" "${cur:2}" tbl ;;
    -[mMnN]*) _kuv_add_files "${cur:0:2}" "${cur:2}" mtx ;;
    -[oO]*) _kuv_add_files "${cur:0:2}" "${cur:2}" opr ;;
    -*)
      mapfile -t COMPREPLY < <(compgen -W "${_kuv_options[*]}" -- "$cur")
      if [[ ${#COMPREPLY[@]} -gt 1 || (${#COMPREPLY[@]} -eq 1 &&
        " ${_kuv_alone[*]} " != *" ${COMPREPLY[0]} "*) ]]; then
        compopt -o nospace 2>/dev/null  # the value follows without a blank
      fi
      ;;
    *) _kuv_add_files '' "$cur" q0 ;;
  esac
}

_q0png() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  case $cur in
    -*) mapfile -t COMPREPLY < <(compgen -W '-r -h' -- "$cur") ;;
    *) _kuv_add_files '' "$cur" q0 png ;;
  esac
}

_kuv_studio() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  [[ $COMP_CWORD -gt 0 && ${COMP_WORDS[COMP_CWORD - 1]} == --port ]] && return 0  # a number
  case $cur in
    -*) mapfile -t COMPREPLY < <(compgen -W '--port --open --help' -- "$cur") ;;
    *) _kuv_add_files '' "$cur" q0 png ;;
  esac
}

# kuv's options without those that read neighbouring pixels (no table holds them), its own
# options and their values, and the two kinds of table it writes.
_kuv_lut() {
  local cur=${COMP_WORDS[COMP_CWORD]} previous='' option
  local -a offered=()
  COMPREPLY=()
  [[ $COMP_CWORD -gt 0 ]] && previous=${COMP_WORDS[COMP_CWORD - 1]}
  case $previous in
    --level) mapfile -t COMPREPLY < <(compgen -W '8 12 16' -- "$cur") && return 0 ;;
    --size) mapfile -t COMPREPLY < <(compgen -W '17 33 65' -- "$cur") && return 0 ;;
  esac
  case $cur in
    --*) mapfile -t COMPREPLY < <(compgen -W '--level --size --help --version' -- "$cur") ;;
    -[fFzZoOwW]*) ;;
    -*)
      _kuv
      for option in "${COMPREPLY[@]}"; do
        [[ $option == -[fFzZoOwW]* ]] || offered+=("$option")
      done
      COMPREPLY=("${offered[@]}")
      ;;
    *) _kuv_add_files '' "$cur" png cube ;;
  esac
}

complete -F _kuv kuv
complete -F _kuv_lut kuv-lut
complete -F _q0png q0png
complete -F _kuv_studio kuv-studio
