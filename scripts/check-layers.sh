#!/usr/bin/env bash
# The layers of the source tree, each using only those below it:
# platform < core < desktop core < subsystems < shell < programs. Fails, naming the file,
# when an include or a library link points the wrong way.
set -uo pipefail
top="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$top"

subsystems=(settings wizard registration schedule competition ranking printjob printhelper
            browser documents records imports webserver)
upper=("${subsystems[@]}" shell apps)
failed=0
fail() { echo "layering: $*"; failed=1; }

includes_of() {  # folder -> "file:line:#include "x/...""
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$1" --include='*.h' --include='*.cpp' 2>/dev/null
}

# Platform, core, desktop core and data include nothing above them; core
# (what the web server links) includes neither the desktop nor the boxes.
above_desktop=$(IFS='|'; echo "${upper[*]}")
for low in platform core desktop data; do
  [[ -d $low ]] || continue
  above=$above_desktop
  [[ $low == core || $low == data ]] && above="$above|desktop|platform/ui"
  [[ $low == platform ]] && above="$above|core|desktop"
  while IFS= read -r hit; do
    [[ -n $hit ]] && fail "$low reaches up: $hit"
  done < <(includes_of "$low" | grep -E "#[[:space:]]*include[[:space:]]*\"($above)/")
done

# A subsystem includes no other subsystem and not the shell: what two
# subsystems share lives in core, and the shell joins them.
for sub in "${subsystems[@]}"; do
  [[ -d $sub ]] || continue
  while IFS= read -r hit; do
    [[ -n $hit ]] || continue
    header=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$hit")
    target=${header%%/*}
    [[ $target == "$sub" ]] && continue
    if [[ $target == shell || " ${subsystems[*]} " == *" $target "* ]]; then
      fail "$sub includes $target: $hit"
    fi
  done < <(includes_of "$sub")
  # Its library links core, the platform and Qt only.
  if [[ -f $sub/CMakeLists.txt ]]; then
    while IFS= read -r lib; do
      case $lib in
        kz_core|kz_desktop|kz_platform|kz_db|kz_ui|kz_text|kz_word|kz_print|kz_ipc|kz_data|Qt6::*|PUBLIC|PRIVATE|INTERFACE|pugixml::*|PkgConfig::*|kz_cups) ;;
        kz_"$sub") ;;
        kz_*)
          other=${lib#kz_}
          if [[ $other == shell || " ${subsystems[*]} " == *" $other "* ]]; then
            fail "$sub/CMakeLists.txt links $lib"
          fi ;;
      esac
    done < <(grep -oE 'target_link_libraries\([^)]*\)' "$sub/CMakeLists.txt" | tr -s ' ()\n' '\n' | grep -v target_link_libraries)
  fi
done

# Core links only the platform and Qt; desktop core links nothing above it.
if grep -oE 'target_link_libraries\(kz_core[^)]*\)' core/CMakeLists.txt | grep -qE 'kz_(desktop|shell|'"$(IFS='|'; echo "${subsystems[*]}")"')\b'; then
  fail "core/CMakeLists.txt links a library above core"
fi
if [[ -f desktop/CMakeLists.txt ]] &&
   grep -oE 'target_link_libraries\(kz_desktop[^)]*\)' desktop/CMakeLists.txt | grep -qE 'kz_(shell|'"$(IFS='|'; echo "${subsystems[*]}")"')\b'; then
  fail "desktop/CMakeLists.txt links a library above desktop core"
fi

((failed)) && exit 1
echo "layering: every include and link points down"
