#!/usr/bin/env bash
# Installs the Debian packages that a build needs and the machine lacks.
#   tools/setup.sh [release|python|test|fuzz]   (default: release)
# Every build needs the release packages; the others add their own, and the
# tests, which build and test the Python module too, also the python ones.
# Without the rights to install, it names what is missing and the command that
# installs it, and exits 1 before anything is built.
set -euo pipefail
purpose=${1:-release}
case "$purpose" in
  release|python|test|fuzz) ;;
  *) echo "tools/setup.sh: unknown purpose '$purpose' (release, python, test or fuzz)" >&2; exit 2 ;;
esac

list="$(dirname "$0")/packages.txt"
missing=()
while read -r what package _; do
  case "$what" in ''|'#'*) continue ;; esac
  [ "$what" = release ] || [ "$what" = "$purpose" ] ||
    { [ "$purpose" = test ] && [ "$what" = python ]; } || continue
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done <"$list"
[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  {
    echo "tools/setup.sh: these Debian packages are missing: ${missing[*]}"
    echo "Install them as root (nothing was built):"
    echo "  apt-get update && ${install[*]}"
  } >&2
  exit 1
fi
echo "tools/setup.sh: installing the missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The package lists of a fresh machine may be empty or old: read them once before installing.
"${as_root[@]}" apt-get update -q </dev/null
"${as_root[@]}" "${install[@]}" </dev/null
