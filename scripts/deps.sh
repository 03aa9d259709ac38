#!/usr/bin/env bash
# Installs the Debian packages the system needs (build, run and, with --test,
# the test tools). Packages already present are skipped; apt-get update runs
# at most once. Works as root or as a user with sudo; never asks questions.
set -euo pipefail

want=(g++ cmake ninja-build pkg-config lld
      qt6-base-dev qt6-translations-l10n libqt6svg6 libsqlite3-dev libzip-dev zlib1g-dev libpugixml-dev libcups2-dev
      libqpdf-dev
      libgtest-dev libbenchmark-dev
      libboost-dev libcap2-bin
      fontconfig fonts-noto-cjk fonts-wqy-zenhei)
want+=(libreoffice-writer-nogui)  # Velpa renders what it prints to PDF with it
want+=(python3-uno)  # and hands each document to the LibreOffice it keeps running through it
if [[ "${1:-}" == "--test" ]]; then
  want+=(poppler-utils)
  want+=(make)  # the layering check's test builds its fake trees with Unix Makefiles too
  want+=(chromium chromium-driver python3-selenium)
  want+=(cups printer-driver-cups-pdf)  # the print test's own cupsd and PDF queue
fi

if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi

missing=()
for p in "${want[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

# Documents name the fonts 宋体 and 黑体; map them to the installed CJK fonts
# so every renderer finds them.
alias_src="$(cd "$(dirname "$0")" && pwd)/65-kz-cjk-alias.conf"
alias_dst=/etc/fonts/conf.d/65-kz-cjk-alias.conf
if ! cmp -s "$alias_src" "$alias_dst" 2>/dev/null; then
  "${SUDO[@]}" install -m 644 "$alias_src" "$alias_dst"
  fc-cache -f >/dev/null 2>&1 || true
fi
