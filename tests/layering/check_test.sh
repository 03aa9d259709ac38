#!/usr/bin/env bash
# The layering check must fail on each kind of wrong-way dependency and pass
# on a tree that points down.
set -uo pipefail
check="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

tree() {  # a small tree that points down
  rm -rf "$work/t" && mkdir -p "$work/t"/{core,platform/db,settings,registration,shell}
  cd "$work/t"
  echo '#include "platform/db/db.h"' > core/meet.cpp
  printf '#pragma once\nclass baoming : public QDialog {};\n' > registration/baoming.h
  printf '#pragma once\nint count();\n' > registration/logic.h
  echo '#include "core/meet.h"' > settings/sysset.cpp
  echo 'add_library(kz_settings STATIC sysset.cpp)
target_link_libraries(kz_settings PUBLIC kz_core)' > settings/CMakeLists.txt
  echo 'target_link_libraries(kz_core PUBLIC kz_platform Qt6::Widgets)' > core/CMakeLists.txt
  echo '#include "registration/baoming.h"' > shell/wiring.cpp
}

expect() {  # expect pass|fail what
  local want=$1 what=$2
  if bash "$check" "$work/t" >/dev/null; then got=pass; else got=fail; fi
  if [[ $got != "$want" ]]; then
    echo "FAILED: $what: expected $want, got $got"
    status=1
  fi
}

tree; expect pass "a tree that points down"
tree; echo '#include "registration/logic.h"' >> settings/sysset.cpp; expect fail "a subsystem including another's logic"
tree; echo '#include "settings/sysset.h"' >> core/meet.cpp; expect fail "core including a subsystem"
tree; echo '#include "shell/welcome.h"' >> core/meet.cpp; expect fail "core including the shell"
tree; echo '#include "core/globals.h"' >> platform/db/db.cpp; expect fail "the platform including core"
tree; echo '#include "registration/baoming.h"' >> settings/sysset.cpp; expect fail "a subsystem including another's window"
tree; echo '#include "shell/wiring.h"' >> settings/sysset.cpp; expect fail "a subsystem including the shell"
tree; echo 'target_link_libraries(kz_settings PUBLIC kz_registration)' >> settings/CMakeLists.txt
expect fail "a subsystem linking another subsystem"
tree; echo 'target_link_libraries(kz_core PUBLIC kz_settings)' > core/CMakeLists.txt; expect fail "core linking a subsystem"
exit $status
