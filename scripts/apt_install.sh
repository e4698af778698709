#!/usr/bin/env bash
# Installs the Debian packages named as arguments: directly as root, else
# through sudo (never asking for a password when no one is there to type it).
set -euo pipefail
[ $# -gt 0 ] || exit 0
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if [ -t 0 ]; then SUDO=(sudo); else SUDO=(sudo -n); fi
  echo "Installing through sudo: $*"
else
  echo "Installing as root: $*"
fi
"${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$@"
