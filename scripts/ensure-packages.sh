#!/usr/bin/env bash
# ensure-packages.sh PKG...
# ensure-packages.sh --missing PKG...
#
# Makes sure the named Debian packages are installed. Silent when they all
# are. As root, installs the missing ones (one `apt-get update`, then a single
# non-interactive install). As anyone else, names them and exits 1.
#
# With --missing, only prints the names of those not installed, on one line
# (an empty line when none is missing), and exits 0.
set -euo pipefail

only_list=0
if [ "${1:-}" = "--missing" ]; then
    only_list=1
    shift
fi

missing=()
for pkg in "$@"; do
    # An unknown package makes dpkg-query fail; its message then stands in
    # the status, which is not "installed".
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>&1 || true)
    if [ "$status" != "installed" ]; then
        missing+=("$pkg")
    fi
done

if [ "$only_list" = 1 ]; then
    echo "${missing[*]}"
    exit 0
fi

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "velsift needs these Debian packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi

apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
