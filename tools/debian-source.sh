# shellcheck shell=bash
# Debian's own source packages, for the libraries that the Windows build compiles itself:
# apt-get source checks the tarballs against the .dsc checksums, and the .dsc against the
# archive's signed index; dpkg-source checks them again and applies Debian's patches.

# Unpacks the source package PACKAGE into FOLDER/tree (FOLDER is made afresh). Adds a deb-src
# entry beside Debian's deb entry the first time (as root).
debian_source() {  # PACKAGE FOLDER
  local package=$1 folder=$2
  # The source entry mirrors the binary one: the same mirror, suite and key.
  local sources=/etc/apt/sources.list.d/debian.sources
  local source_entry=/etc/apt/sources.list.d/kuv-deb-src.sources
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "run as root once, or add a deb-src entry for $sources" >&2
      return 1
    fi
    test -f "$sources" || { echo "no $sources to copy a deb-src entry from" >&2; return 1; }
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:/ { sub(/Types: deb/, "Types: deb-src"); print; exit }' "$sources" >"$source_entry"
    timeout 600 apt-get update -q >/dev/null
  fi
  rm -rf "$folder"
  mkdir -p "$folder/source"
  (cd "$folder/source" && timeout 600 apt-get source -q --download-only "$package" >/dev/null)
  local dsc
  dsc=$(ls "$folder/source/${package}"_*.dsc)
  (cd "$folder/source" && dpkg-source -x "$dsc" ../tree >/dev/null 2>&1)
}
