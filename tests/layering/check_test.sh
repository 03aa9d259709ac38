#!/usr/bin/env bash
# The layering check must pass on a tree that points down and fail, naming
# the wrong-way dependency, on each way of pointing the wrong way, whichever
# generator CMake used. Each case is a small CMake project in a temporary
# folder, with a copy of the layer list and the real scripts/layers.cmake:
# the good tree, built, then changed by the case and built again.
# Every case runs with Ninja. The generator changes only where the check
# reads the includes from (Ninja's log or the compiler's files beside the
# objects), so with Unix Makefiles, whose every build costs seconds of make
# and CMake runs, the cases an include decides run, and the passing trees.
# A build is what takes the time, so cases an include or a link decides
# share one tree, built and checked once, where their texts cannot be
# mistaken for one another (see shareable below); the calls share a tree,
# and so do the changes of the layer lists and folders (see case_ below);
# the passing trees have one each.
#   check_test.sh SCRIPTS_DIR [CASE_NAME_PATTERN]
# KZ_LAYERING_JOBS sets how many trees of each generator are built side by
# side (1).
set -uo pipefail
scripts=$(cd "${1:?usage: check_test.sh SCRIPTS_DIR}" && pwd)
only=${2:-}
check=$scripts/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each generator's trees are built one after another, beside the other
# generator's: a slot more builds the good tree once more, which costs more
# than it spares on a busy machine.
jobs=${KZ_LAYERING_JOBS:-1}

# The known-good tree in the current folder. Lines that use the desktop layer
# end in "// desktop" or "# desktop", so a case can take the layer out.
tree() {
  mkdir -p fakeqt/QtWidgets platform/{text,db,ui} data core desktop registration settings \
           printjob printhelper ranking webserver shell tests
  cat > CMakeLists.txt <<EOF
cmake_minimum_required(VERSION 3.25)
project(fake CXX)
# The compiler's own archiver where it has one: binutils' ar and ranlib load
# every linker plugin installed (LLVM's takes a quarter of a second a run),
# and the trees hold many small libraries. Make rules print no messages.
if(CMAKE_CXX_COMPILER_AR AND CMAKE_CXX_COMPILER_RANLIB)
  set(CMAKE_AR \${CMAKE_CXX_COMPILER_AR})
  set(CMAKE_RANLIB \${CMAKE_CXX_COMPILER_RANLIB})
endif()
set_property(GLOBAL PROPERTY RULE_MESSAGES OFF)
add_library(Qt6::Widgets INTERFACE IMPORTED)
include_directories(\${CMAKE_SOURCE_DIR} \${CMAKE_SOURCE_DIR}/fakeqt)

set(KZ_LAYER_PLATFORM kz_text kz_db kz_ui kz_http kz_platform kz_data)
set(KZ_LAYER_CORE kz_core)
set(KZ_LAYER_DESKTOP kz_desktop)
set(KZ_SUBSYSTEMS registration settings printjob printhelper ranking webserver)
set(KZ_WINDOWLESS kz_printjob kz_printhelper kz_ranking kz_webserver)
set(KZ_WINDOWLESS_BOXES kz_printhelper)
set(KZ_DESKTOP_FREE kz_webmanager)
set(KZ_LAYER_SHELL kz_shell)
set(KZ_PROGRAMS apps)
set(KZ_OUTSIDE_LAYERS tests bench tools)
set(KZ_PLATFORM_WIDGETS kz_ui)
set(KZ_DATA_FREE kz_printhelper)
set(KZ_PLATFORM_DATA kz_db)
include($scripts/layers.cmake)

add_subdirectory(platform)
add_subdirectory(data)
add_subdirectory(core)
if(EXISTS \${CMAKE_SOURCE_DIR}/desktop)
  add_subdirectory(desktop)
endif()
foreach(sub IN LISTS KZ_SUBSYSTEMS)
  add_subdirectory(\${sub})
endforeach()
add_subdirectory(shell)
add_subdirectory(tests)
EOF
  echo '#pragma once' > fakeqt/QtWidgets/qwidget.h

  unit() {  # unit folder name "includes" "body": folder/name.h and folder/name.cpp
    printf '#pragma once\nint %s();\n' "$2" > "$1/$2.h"
    printf '#include "%s/%s.h"\n%b\nint %s() { return %s; }\n' "$1" "$2" "$3" "$2" "$4" > "$1/$2.cpp"
  }
  unit platform/text text '' 1
  unit platform/db db '#include "platform/text/text.h"' 'text()'
  unit platform/ui ui '#include <QtWidgets/qwidget.h>' 2
  unit data datafile '#include "platform/db/db.h"' 'db()'
  unit core meet '#include "platform/db/db.h"\n#include "data/datafile.h"' 'db() + datafile()'
  unit desktop worker '#include "core/meet.h"\n#include "platform/ui/ui.h"' 'meet() + ui()'
  unit registration logic '#include "core/meet.h"' 'meet()'
  unit registration baoming '#include "registration/logic.h"\n#include "desktop/worker.h" // desktop' 'logic()'
  echo 'int baoming_worker() { return worker(); } // desktop' >> registration/baoming.cpp
  unit settings sysset '#include "core/meet.h"\n#include "platform/ui/ui.h"\n#include "desktop/worker.h" // desktop' 'meet() + ui()'
  unit printjob job '#include "core/meet.h"' 'meet()'
  # A window-free library named as one that still shows its own boxes, and
  # as one that reads no data file: no core, only the code page.
  unit printhelper intake '#include "platform/text/text.h"\n#include "platform/ui/ui.h"' 'text() + ui()'
  # Two folders that each hold a window-free library and one with windows
  # around it: the ranking's boxes on the desktop, the web server's manager
  # window off it.
  unit ranking places '#include "core/meet.h"' 'meet()'
  unit ranking boxui '#include "ranking/places.h"\n#include "desktop/worker.h" // desktop' 'places()'
  echo 'int boxui_worker() { return worker(); } // desktop' >> ranking/boxui.cpp
  unit webserver routes '#include "core/meet.h"' 'meet()'
  unit webserver manager '#include "webserver/routes.h"\n#include "platform/ui/ui.h"' 'routes() + ui()'
  unit shell wiring '#include "registration/baoming.h"\n#include "settings/sysset.h"\n#include "printjob/job.h"' 'baoming() + sysset() + job()'
  unit tests support '#include "shell/wiring.h"\n#include "registration/logic.h"\n#include "platform/ui/ui.h"' 'wiring() + logic() + ui()'

  echo 'add_subdirectory(text)
add_subdirectory(db)
add_subdirectory(ui)
add_library(kz_platform INTERFACE)
target_link_libraries(kz_platform INTERFACE kz_text kz_db kz_ui)' > platform/CMakeLists.txt
  lib() {  # lib FOLDER TARGET "SOURCES" ["LINKS"]: FOLDER/CMakeLists.txt with one static library
    echo "add_library($2 STATIC $3)" > "$1/CMakeLists.txt"
    [[ -z ${4:-} ]] || echo "target_link_libraries($2 PUBLIC $4)" >> "$1/CMakeLists.txt"
  }
  lib platform/text kz_text text.cpp
  lib platform/db kz_db db.cpp kz_text
  lib platform/ui kz_ui ui.cpp Qt6::Widgets
  lib data kz_data datafile.cpp kz_db
  lib core kz_core meet.cpp 'kz_db kz_text kz_data'
  lib desktop kz_desktop worker.cpp 'kz_core kz_ui'
  lib registration kz_registration 'logic.cpp baoming.cpp' kz_core
  lib settings kz_settings sysset.cpp 'kz_core kz_ui'
  lib printjob kz_printjob job.cpp kz_core
  lib printhelper kz_printhelper intake.cpp 'kz_text kz_ui'
  # The boxes first: the folder's headers are still the window-free library's.
  echo 'add_library(kz_rankingboxes STATIC boxui.cpp) # desktop
target_link_libraries(kz_rankingboxes PUBLIC kz_ranking kz_desktop) # desktop
add_library(kz_ranking STATIC places.cpp)
target_link_libraries(kz_ranking PUBLIC kz_core)' > ranking/CMakeLists.txt
  echo 'add_library(kz_webserver STATIC routes.cpp)
target_link_libraries(kz_webserver PUBLIC kz_core)
add_library(kz_webmanager STATIC manager.cpp)
target_link_libraries(kz_webmanager PUBLIC kz_webserver kz_ui)' > webserver/CMakeLists.txt
  lib shell kz_shell wiring.cpp 'kz_registration kz_settings kz_printjob'
  lib tests kz_testsupport support.cpp 'kz_shell kz_platform'
  for sub in registration settings; do
    echo "target_link_libraries(kz_$sub PUBLIC kz_desktop) # desktop" >> "$sub/CMakeLists.txt"
  done
}

# case NAME EXPECT(pass|fail) TEXT_THE_FAILURE_NAMES "commands that change the tree" [cmake args [TREE]]
# Cases given one TREE name are made in one tree, as their author judged
# that none can make a line another looks for: calls that name each their
# own library and function ("calls"), and changes of the layer lists and
# folders that each name their own library or folder ("lists").
cases=() named=()
case_() {
  [[ -z ${6:-} ]] || named[${#cases[@]}]=$6
  cases+=("$1"$'\x1f'"$2"$'\x1f'"$3"$'\x1f'"$4"$'\x1f'"${5:-}")
}

case_ "a tree that points down" pass "" ""
case_ "a tree without the desktop layer" pass "" \
  'rm -r desktop; sed -i "/\(\/\/\|#\) desktop$/d" */CMakeLists.txt */*.cpp'

# Includes, in every spelling.
case_ "a subsystem including another's logic" fail \
  "settings/sysset.cpp [kz_settings (subsystem settings)] includes registration/logic.h, of kz_registration (subsystem registration): a subsystem uses no other subsystem" \
  'echo "#include \"registration/logic.h\"" >> settings/sysset.cpp'
case_ "a subsystem including another's window" fail "includes registration/baoming.h" \
  'echo "#include \"registration/baoming.h\"" >> settings/sysset.cpp'
case_ "a subsystem including the shell" fail "includes shell/wiring.h, of kz_shell (shell): subsystem sits below shell" \
  'echo "#include \"shell/wiring.h\"" >> settings/sysset.cpp'
case_ "core including a subsystem" fail "core/meet.cpp [kz_core (core)] includes settings/sysset.h" \
  'echo "#include \"settings/sysset.h\"" >> core/meet.cpp'
case_ "core including the shell" fail "core/meet.cpp [kz_core (core)] includes shell/wiring.h" \
  'echo "#include \"shell/wiring.h\"" >> core/meet.cpp'
case_ "the platform including core" fail "platform/db/db.cpp [kz_db (platform)] includes core/meet.h, of kz_core (core): platform sits below core" \
  'echo "#include \"core/meet.h\"" >> platform/db/db.cpp'
# (Each spelling in a file of its own, so that their trees may be one.)
case_ "an angle-bracket include" fail "printjob/job.cpp [kz_printjob (subsystem printjob)] includes registration/logic.h" \
  'echo "#include <registration/logic.h>" >> printjob/job.cpp'
case_ "a ../ include" fail "webserver/routes.cpp [kz_webserver (subsystem webserver)] includes registration/logic.h" \
  'echo "#include \"../registration/logic.h\"" >> webserver/routes.cpp'
case_ "a .hpp header" fail "includes registration/draw.hpp, of kz_registration" \
  'echo "#pragma once" > registration/draw.hpp
   echo "#include \"registration/draw.hpp\"" >> settings/sysset.cpp'
case_ "a .inl header" fail "platform/text/text.cpp [kz_text (platform)] includes core/rules.inl, of kz_core" \
  'echo "inline int rule() { return 1; }" > core/rules.inl
   echo "#include \"core/rules.inl\"" >> platform/text/text.cpp'
case_ "a new subsystem folder in the list" fail \
  "records/list.cpp [kz_records (subsystem records)] includes registration/logic.h" \
  'sed -i "s/^set(KZ_SUBSYSTEMS registration/set(KZ_SUBSYSTEMS records registration/" CMakeLists.txt
   mkdir records
   printf "#include \"registration/logic.h\"\nint list() { return logic(); }\n" > records/list.cpp
   echo "add_library(kz_records STATIC list.cpp)" > records/CMakeLists.txt' '' lists
case_ "a desktop including a subsystem" fail "desktop/worker.cpp [kz_desktop (desktop)] includes settings/sysset.h" \
  'echo "#include \"settings/sysset.h\"" >> desktop/worker.cpp'

# Links, however written.
case_ "a subsystem linking another subsystem" fail \
  "kz_settings (subsystem settings) links kz_registration (subsystem registration): a subsystem uses no other subsystem" \
  'echo "target_link_libraries(kz_settings PUBLIC kz_registration)" >> settings/CMakeLists.txt'
case_ "core linking a subsystem" fail "kz_core (core) links kz_settings (subsystem settings): core sits below subsystem" \
  'echo "target_link_libraries(kz_core PUBLIC kz_settings)" >> core/CMakeLists.txt'
# (Each between libraries of its own, so that their trees may be one.)
case_ "a multi-line target_link_libraries" fail "kz_settings (subsystem settings) links kz_printjob (subsystem printjob)" \
  'printf "target_link_libraries(kz_settings\n  PRIVATE\n    kz_core\n    kz_printjob\n)\n" >> settings/CMakeLists.txt'
# shellcheck disable=SC2016 # the CMake variable is for CMake to expand
case_ "a link through a variable" fail "kz_settings (subsystem settings) links kz_ranking (subsystem ranking)" \
  'printf "set(other kz_ranking)\ntarget_link_libraries(kz_settings PUBLIC \${other})\n" >> settings/CMakeLists.txt'
case_ "a link added from the top CMake file" fail "kz_data (platform) links kz_registration (subsystem registration): platform sits below subsystem" \
  'echo "target_link_libraries(kz_data PUBLIC kz_registration)" >> CMakeLists.txt'
case_ "core linking a test library" fail "kz_core (core) links kz_testsupport (outside): it lies outside the layers" \
  'echo "target_link_libraries(kz_core PRIVATE kz_testsupport)" >> CMakeLists.txt'
case_ "a library in no layer" fail "kz_extras (folder extras) belongs to no layer" \
  'mkdir extras && echo "int extras() { return 0; }" > extras/extras.cpp
   echo "add_library(kz_extras STATIC extras.cpp)" > extras/CMakeLists.txt
   echo "add_subdirectory(extras)" >> CMakeLists.txt' '' lists

# A call with no include and no link: only the symbols tell.
case_ "a forward declaration and a call" fail \
  "kz_core (core) (meet.cpp.o) calls sysset(), defined only in kz_settings (subsystem settings)" \
  'printf "int sysset();\nint meet_settings() { return sysset(); }\n" >> core/meet.cpp' '' calls

# Core without Widgets; no cache entry turns that rule off.
case_ "core linking Qt Widgets" fail "kz_core (core) links Qt6::Widgets: core is Widgets-free" \
  'echo "target_link_libraries(kz_core PUBLIC Qt6::Widgets)" >> core/CMakeLists.txt'
case_ "core linking the platform's ui layer" fail "kz_core (core) links kz_ui (platform): core is Widgets-free" \
  'echo "target_link_libraries(kz_core PUBLIC kz_ui)" >> core/CMakeLists.txt'
case_ "core linking the platform bundle" fail "kz_core (core) links kz_platform -> kz_ui: core is Widgets-free" \
  'echo "target_link_libraries(kz_core PUBLIC kz_platform)" >> core/CMakeLists.txt'
case_ "core including Qt Widgets" fail "core/meet.cpp [kz_core (core)] includes Qt Widgets" \
  'echo "#include <QtWidgets/qwidget.h>" >> core/meet.cpp'
case_ "core including Qt Widgets, with the old switch set off" fail "core/meet.cpp [kz_core (core)] includes Qt Widgets" \
  'echo "#include <QtWidgets/qwidget.h>" >> core/meet.cpp' -DKZ_CORE_WIDGETS_FREE=OFF lists
case_ "core including the platform's ui layer" fail "includes platform/ui/ui.h, of kz_ui (platform): core is Widgets-free" \
  'echo "#include \"platform/ui/ui.h\"" >> core/meet.cpp'

# A library without windows keeps off the desktop, and off the library with
# windows beside it in its folder.
case_ "a windowless subsystem linking the desktop" fail \
  "kz_printjob (subsystem printjob) links kz_desktop (desktop): kz_printjob has no windows and uses no desktop" \
  'echo "target_link_libraries(kz_printjob PUBLIC kz_desktop)" >> printjob/CMakeLists.txt'
case_ "a windowless subsystem including the desktop" fail "printjob/job.cpp [kz_printjob (subsystem printjob)] includes desktop/worker.h" \
  'echo "#include \"desktop/worker.h\"" >> printjob/job.cpp'
case_ "a window-free library beside a windowed one including and calling the desktop" fail \
  "ranking/places.cpp [kz_ranking (subsystem ranking)] includes desktop/worker.h, of kz_desktop (desktop): kz_ranking has no windows and uses no desktop" \
  'printf "#include \"desktop/worker.h\"\nint places_worker() { return worker(); }\n" >> ranking/places.cpp'
case_ "a window-free library beside a windowed one calling the desktop undeclared" fail \
  "kz_ranking (subsystem ranking) (places.cpp.o) calls worker(), defined only in kz_desktop (desktop): kz_ranking has no windows and uses no desktop" \
  'printf "int worker();\nint places_worker() { return worker(); }\n" >> ranking/places.cpp' '' calls
case_ "a window-free library beside a windowed one linking the desktop" fail \
  "kz_ranking (subsystem ranking) links kz_desktop (desktop): kz_ranking has no windows and uses no desktop" \
  'echo "target_link_libraries(kz_ranking PUBLIC kz_desktop)" >> ranking/CMakeLists.txt'
case_ "a window-free library calling the windowed one beside it" fail \
  "kz_ranking (subsystem ranking) (places.cpp.o) calls boxui(), defined only in kz_rankingboxes (subsystem ranking): kz_ranking has no windows and uses no library with windows" \
  'printf "int boxui();\nint places_boxes() { return boxui(); }\n" >> ranking/places.cpp' '' calls
case_ "a window-free library linking the windowed one beside it" fail \
  "kz_webserver (subsystem webserver) links kz_webmanager (subsystem webserver): kz_webserver has no windows and uses no library with windows" \
  'echo "target_link_libraries(kz_webserver PUBLIC kz_webmanager)" >> webserver/CMakeLists.txt'
case_ "a library with windows that keeps off the desktop including it" fail \
  "webserver/manager.cpp [kz_webmanager (subsystem webserver)] includes desktop/worker.h, of kz_desktop (desktop): kz_webmanager uses no desktop" \
  'echo "#include \"desktop/worker.h\"" >> webserver/manager.cpp'
case_ "a folder named as window-free" fail "KZ_WINDOWLESS names ranking, which is no library" \
  'sed -i "s/^set(KZ_WINDOWLESS /&ranking /" CMakeLists.txt' '' lists

# A library without windows shows no boxes: it includes, links (also through
# its links) and calls no platform library with Qt Widgets, nor Qt Widgets;
# only one named as still showing boxes may (the good tree's kz_printhelper).
case_ "a window-free library including the platform's ui layer" fail \
  "printjob/job.cpp [kz_printjob (subsystem printjob)] includes platform/ui/ui.h, of kz_ui (platform): kz_printjob has no windows and shows no boxes" \
  'echo "#include \"platform/ui/ui.h\"" >> printjob/job.cpp'
case_ "a window-free library linking the platform's ui layer" fail \
  "kz_printjob (subsystem printjob) links kz_ui (platform): kz_printjob has no windows and shows no boxes" \
  'echo "target_link_libraries(kz_printjob PUBLIC kz_ui)" >> printjob/CMakeLists.txt'
case_ "a window-free library reaching the ui layer through a link" fail \
  "kz_printjob (subsystem printjob) links kz_platform -> kz_ui: kz_printjob has no windows and shows no boxes" \
  'echo "target_link_libraries(kz_printjob PUBLIC kz_platform)" >> printjob/CMakeLists.txt'
case_ "a window-free library calling a box undeclared" fail \
  "kz_printjob (subsystem printjob) (job.cpp.o) calls ui(), defined only in kz_ui (platform): kz_printjob has no windows and shows no boxes" \
  'printf "int ui();\nint job_box() { return ui(); }\n" >> printjob/job.cpp' '' calls
case_ "a window-free library including Qt Widgets" fail \
  "printjob/job.cpp [kz_printjob (subsystem printjob)] includes Qt Widgets (fakeqt/QtWidgets/qwidget.h): kz_printjob has no windows and shows no boxes" \
  'echo "#include <QtWidgets/qwidget.h>" >> printjob/job.cpp'
case_ "a window-free library linking Qt Widgets" fail \
  "kz_printjob (subsystem printjob) links Qt6::Widgets: kz_printjob has no windows and shows no boxes" \
  'echo "target_link_libraries(kz_printjob PUBLIC Qt6::Widgets)" >> printjob/CMakeLists.txt'
case_ "a window-free library with boxes no longer named so" fail \
  "kz_printhelper (subsystem printhelper) links kz_ui (platform): kz_printhelper has no windows and shows no boxes" \
  'sed -i "/^set(KZ_WINDOWLESS_BOXES/s/ kz_printhelper//" CMakeLists.txt' '' lists
case_ "a library with windows named as a window-free one with boxes" fail \
  "KZ_WINDOWLESS_BOXES names kz_settings, which is no window-free library" \
  'sed -i "s/^set(KZ_WINDOWLESS_BOXES/& kz_settings/" CMakeLists.txt' '' lists

# What reads no data file includes, links (also through its links) and calls
# no library of the data file, nor SQLite (the good tree's kz_printhelper).
case_ "a data-free library linking the data layer" fail \
  "kz_printhelper (subsystem printhelper) links kz_db (platform): kz_printhelper uses no data layer" \
  'echo "target_link_libraries(kz_printhelper PUBLIC kz_db)" >> printhelper/CMakeLists.txt'
case_ "a data-free library reaching the data layer through core" fail \
  "kz_printhelper (subsystem printhelper) links kz_core (core): kz_printhelper uses no data layer (kz_core -> kz_db)" \
  'echo "target_link_libraries(kz_printhelper PUBLIC kz_core)" >> printhelper/CMakeLists.txt'
case_ "a data-free library linking SQLite" fail \
  "kz_printhelper (subsystem printhelper) links sqlite3: kz_printhelper uses no data layer" \
  'echo "target_link_libraries(kz_printhelper PUBLIC sqlite3)" >> printhelper/CMakeLists.txt'
case_ "a data-free library including core" fail \
  "printhelper/intake.cpp [kz_printhelper (subsystem printhelper)] includes core/meet.h, of kz_core (core): kz_printhelper uses no data layer (kz_core -> kz_db)" \
  'echo "#include \"core/meet.h\"" >> printhelper/intake.cpp'
case_ "a data-free library calling the data layer undeclared" fail \
  "kz_printhelper (subsystem printhelper) (intake.cpp.o) calls db(), defined only in kz_db (platform): kz_printhelper uses no data layer" \
  'printf "int db();\nint intake_db() { return db(); }\n" >> printhelper/intake.cpp' '' calls
case_ "a data-free program linking the platform bundle" fail \
  "helper (program) links kz_platform (platform): helper uses no data layer (kz_platform -> kz_db)" \
  'mkdir apps && echo "int main() { return 0; }" > apps/helper.cpp
   printf "add_executable(helper helper.cpp)\ntarget_link_libraries(helper PRIVATE kz_printhelper kz_platform)\n" > apps/CMakeLists.txt
   echo "add_subdirectory(apps)" >> CMakeLists.txt
   sed -i "s/^set(KZ_DATA_FREE /&helper /" CMakeLists.txt' '' lists
case_ "a data-free name that is no target" fail "KZ_DATA_FREE names Helper.dat, which is no library or program" \
  'sed -i "s/^set(KZ_DATA_FREE /&Helper.dat /" CMakeLists.txt' '' lists

generators=(Ninja "Unix Makefiles")
# Each case's text, looked up often.
needles=()
for i in "${!cases[@]}"; do
  IFS=$'\x1f' read -r -d '' _ _ needle _ <<<"${cases[$i]}"
  needles[i]=$needle
done

# A slot builds the good tree once, with one generator, at a fixed path and
# keeps a copy; each of its items (one case, or cases sharing a tree) starts
# from that copy (times kept, so the build redoes only what the item
# changed), changes the tree, builds it again and checks it.
run_slot() {  # run_slot GENERATOR_INDEX SLOT ITEM...: runs the items given to the slot; an item is CASE_INDEX[,CASE_INDEX...]
  local g=$1 slot=$work/g$1-slot$2 item i
  mkdir -p "$slot/run/src" "$slot/run/build/CMakeFiles"
  # The compiler was found once, by the generator's seed project: its cache
  # and findings, moved to this slot's folders, spare the slot that search.
  cp -r "$work/seed$g"/build/CMakeFiles/[0-9]* "$slot/run/build/CMakeFiles/"
  sed "s|$work/seed$g/|$slot/run/|g" "$work/seed$g/build/CMakeCache.txt" > "$slot/run/build/CMakeCache.txt"
  if ! { (cd "$slot/run/src" && tree) && cmake -S "$slot/run/src" -B "$slot/run/build" -G "${generators[g]}" &&
         cmake --build "$slot/run/build" -j2; } > "$slot/log" 2>&1; then
    for item in "${@:3}"; do
      for i in ${item//,/ }; do
        { echo "FAILED: ${cases[$i]%%$'\x1f'*} [${generators[g]}]: the good tree did not build"; tail -20 "$slot/log"; } > "$work/result$g-$i"
      done
    done
    return
  fi
  cp -a "$slot/run" "$slot/good"
  for item in "${@:3}"; do
    rm -rf "$slot/run" && cp -a "$slot/good" "$slot/run"
    run_item "$g" "$item" "$slot/run"
  done
}

run_item() {  # run_item GENERATOR_INDEX CASE_INDEX[,CASE_INDEX...] DIR: changes, builds and checks the tree in DIR, a result per case
  local g=$1 dir=$3 i j name expect needle change args all=() got other line changes='' all_args=''
  local -a members lines
  IFS=, read -ra members <<<"$2"
  for i in "${members[@]}"; do
    IFS=$'\x1f' read -r -d '' name expect needle change args <<<"${cases[$i]}"
    all+=("$name")
    changes+=$change all_args+=" $args"
    if ! (cd "$dir/src" && eval "$change") >> "$dir/log" 2>&1; then
      for j in "${members[@]}"; do
        { echo "FAILED: ${cases[$j]%%$'\x1f'*} [${generators[g]}]: the changes of its tree did not apply ($name)"; cat "$dir/log"; } > "$work/result$g-$j"
      done
      return
    fi
  done
  # (The good tree unchanged is built already.)
  # shellcheck disable=SC2086
  if [[ -n ${changes//[[:space:]]/}${all_args//[[:space:]]/} ]] &&
     ! { { [[ -z ${all_args//[[:space:]]/} ]] || cmake $all_args "$dir/build"; } && cmake --build "$dir/build" -j2; } >> "$dir/log" 2>&1; then
    for i in "${members[@]}"; do
      { echo "FAILED: ${cases[$i]%%$'\x1f'*} [${generators[g]}]: the fake tree did not build$( ((${#members[@]} > 1)) && printf ' (shared by: %s)' "$(IFS=';'; echo "${all[*]}")")"
        tail -20 "$dir/log"; } > "$work/result$g-$i"
    done
    return
  fi
  bash "$check" "$dir/build" "$dir/src" > "$dir/out" 2>&1
  case $? in 0) got=pass ;; 1) got=fail ;; *) got=error ;; esac
  mapfile -t lines < "$dir/out"
  for i in "${members[@]}"; do
    IFS=$'\x1f' read -r -d '' name expect needle change args <<<"${cases[$i]}"
    name="$name [${generators[g]}]"
    # In a shared tree a line holding two cases' texts could stand for
    # either: each case's text must be found on a line of its own.
    other=''
    if ((${#members[@]} > 1)) && [[ -n $needle ]]; then
      for line in "${lines[@]}"; do
        [[ $line == *"$needle"* ]] || continue
        for j in "${members[@]}"; do
          if ((j != i)) && [[ $line == *"${needles[j]}"* ]]; then
            other=${cases[$j]%%$'\x1f'*}
            break 2
          fi
        done
      done
    fi
    if [[ -n $other ]]; then
      echo "FAILED: $name: in its shared tree a line says its text and that of \"$other\""; cat "$dir/out"
    elif [[ $got != "$expect" ]]; then
      echo "FAILED: $name: expected $expect, got $got"; cat "$dir/out"
    elif [[ $expect == fail ]] && ! grep -qF -- "$needle" "$dir/out"; then
      echo "FAILED: $name: the failure does not say: $needle"; cat "$dir/out"
    else
      echo "ok: $name"
    fi > "$work/result$g-$i"
  done
}

# Whether a case may share a tree unnamed: it fails, gives no CMake arguments,
# rewrites, removes and makes no folder of the tree, and either adds
# includes to source files (an include line of the check names the file and
# the header; in the good tree no header includes anything, so no other
# line names them) or adds links to CMake files (a link line names the
# linking library and what it links; a library reached through it is named
# after an arrow, "X links kz_core -> kz_ui", a text no case looks for).
shareable() {
  local name expect needle change args
  IFS=$'\x1f' read -r -d '' name expect needle change args <<<"${cases[$1]}"
  [[ -z ${named[$1]:-} && $expect == fail && -z ${args//[[:space:]]/} && ! $change =~ (^|[^a-z])(sed|rm|mkdir)[[:space:]] ]] || return 1
  [[ " $needle" == *" includes "* ]] && return 0
  # Every line it writes goes to a CMake file, and says a link (or the
  # variable a link names).
  local line
  while IFS= read -r line; do
    [[ $line =~ \>\>[[:space:]]*([^[:space:]]*/)?CMakeLists\.txt[[:space:]]*$ && $line == *target_link_libraries* ]] || return 1
  done <<<"$change"
}
# Whether the case's failure is decided by an include, or it passes: what
# runs with every generator.
by_include() {
  local name expect needle change args
  IFS=$'\x1f' read -r -d '' name expect needle change args <<<"${cases[$1]}"
  [[ $expect == pass || " $needle" == *" includes "* ]]
}
# Two cases whose texts one could take for the other's (one holds the
# other) never share a tree: each text must come from its own case.
confusable() {
  [[ ${needles[$1]} == *"${needles[$2]}"* || ${needles[$2]} == *"${needles[$1]}"* ]]
}

# expect_stop GENERATOR_INDEX WHAT TEXT: the check, run on slot 0's build as
# the caller left it, must stop (status 2) saying TEXT.
expect_stop() {
  local build=$work/g$1-slot0/run/build got
  bash "$check" "$build" > "$work/stop" 2>&1
  got=$?
  if ((got == 2)) && grep -qF -- "$3" "$work/stop"; then
    echo "ok: $2 stops the check [${generators[$1]}]"
  else
    echo "FAILED: $2 [${generators[$1]}]: status $got"; cat "$work/stop"; status=1
  fi
}

started=$SECONDS
# Cases share a tree on the good tree's headers including nothing: a line
# about an include then names the one a case added.
mkdir "$work/look"
if ! (cd "$work/look" && tree) || grep -rl --include='*.h' '#include' "$work/look"; then
  echo "FAILED: a header of the good tree includes another: cases may no longer share a tree"; exit 1
fi
for g in "${!generators[@]}"; do
  mkdir -p "$work/seed$g/src"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(fake CXX)\n' > "$work/seed$g/src/CMakeLists.txt"
  cmake -S "$work/seed$g/src" -B "$work/seed$g/build" -G "${generators[g]}" > "$work/seed$g/log" 2>&1 &
done
for g in "${!generators[@]}"; do
  if ! wait -n; then
    echo "FAILED: CMake could not configure an empty project"; cat "$work"/seed*/log; exit 1
  fi
done
picked=()
for i in "${!cases[@]}"; do
  [[ -z $only || ${cases[$i]%%$'\x1f'*} == *$only* ]] && picked+=("$i")
done
# Each generator's items: the cases of a named tree together, the shareable
# cases gathered into trees of cases none of which could be taken for
# another, the others one to a tree.
declare -A runs  # generator index, case index: whether it runs
trees=()
for g in "${!generators[@]}"; do
  items=()
  unset named_items; declare -A named_items=()  # tree name: its item's index
  for i in "${picked[@]}"; do
    ((g == 0)) || by_include "$i" || continue
    runs[$g,$i]=1
    placed=0
    if [[ -n ${named[i]:-} ]]; then
      if [[ -n ${named_items[${named[i]}]:-} ]]; then
        items[named_items[${named[i]}]]+=",$i"
        placed=1
      else
        named_items[${named[i]}]=${#items[@]}
      fi
    elif shareable "$i"; then
      for k in "${!items[@]}"; do
        shareable "${items[k]%%,*}" || continue
        fits=1
        for j in ${items[k]//,/ }; do
          if confusable "$i" "$j"; then fits=0; break; fi
        done
        if ((fits)); then items[k]+=",$i"; placed=1; break; fi
      done
    fi
    ((placed)) || items+=("$i")
  done
  for ((k = 0; k < jobs && k < ${#items[@]}; k++)); do
    mine=()
    for ((j = k; j < ${#items[@]}; j += jobs)); do mine+=("${items[$j]}"); done
    { began=$SECONDS; run_slot "$g" "$k" "${mine[@]}"; echo "$((SECONDS - began))" > "$work/spent$g-$k"; } &
  done
  trees[g]=${#items[@]}
done
wait

status=0
for g in "${!generators[@]}"; do
  for i in "${picked[@]}"; do
    [[ -n ${runs[$g,$i]:-} ]] || continue
    if [[ -f $work/result$g-$i ]]; then
      cat "$work/result$g-$i"
      grep -q '^ok: ' "$work/result$g-$i" || status=1
    else
      echo "FAILED: ${cases[$i]%%$'\x1f'*} [${generators[g]}]: did not run"; status=1
    fi
  done
done
# The check never passes a build it cannot see: not without the dependency
# data the generator keeps, nor with a layered library not built.
for g in "${!generators[@]}"; do
  [[ -d $work/g$g-slot0/run/build ]] || continue
  rm -f "$work/g$g-slot0/run/build/.ninja_deps"
  find "$work/g$g-slot0/run/build" -name '*.o.d' -delete
  expect_stop "$g" "dependency data missing" "no dependency data for the objects of kz_"
  rm -f "$work/g$g-slot0/run/build/core/libkz_core.a"
  expect_stop "$g" "a library not built yet" "kz_core is not built"
done
for g in "${!generators[@]}"; do
  echo "${generators[g]}: ${trees[g]} trees, in $(cat "$work/spent$g"-* 2>/dev/null | sort -n | tail -1) s"
done
echo "${#picked[@]} cases (${#runs[@]} runs under ${#generators[@]} generators) in $((SECONDS - started)) s"
exit $status
