#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing,
# and generates the de_DE.UTF-8 locale (a comma decimal point) that a
# formatted-input test switches to.
set -e
pkgs="cmake ninja-build g++ clang pkg-config libssl-dev zlib1g-dev libjson-c-dev
      libgtest-dev libgmock-dev libbenchmark-dev python3 python3-crcmod openssl util-linux
      locales smartmontools sg3-utils"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "generating the de_DE.UTF-8 locale"
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
