# Writes the layer file <build>/layers.txt that scripts/check-layers.sh reads:
# the rules from the layer list in the top CMakeLists.txt and, for every
# library and program target, its layer and the libraries it links as CMake
# resolved them (so a link written from any folder, through a variable or a
# generator expression counts).
#
# The top CMakeLists.txt sets, before including this file:
#   KZ_LAYER_PLATFORM, KZ_LAYER_CORE, KZ_LAYER_DESKTOP, KZ_LAYER_SHELL
#       library names of those layers (a library that does not exist yet is
#       simply absent);
#   KZ_SUBSYSTEMS    the subsystem folders, each one subsystem;
#   KZ_WINDOWLESS    the libraries that have no windows: they use no desktop
#       and no library with windows of their own folder (a folder may hold a
#       window-free library and the windowed one around it), and show no
#       boxes (no KZ_PLATFORM_WIDGETS library, no Qt Widgets);
#   KZ_WINDOWLESS_BOXES window-free libraries that still show boxes;
#   KZ_DESKTOP_FREE  libraries with windows that still use no desktop;
#   KZ_PROGRAMS      the folders of the programs;
#   KZ_OUTSIDE_LAYERS folders that may use anything (tests, tools, ...);
#   KZ_PLATFORM_WIDGETS platform libraries that bring in Qt Widgets (core,
#       Widgets-free, uses neither them nor Qt Widgets; nor does a
#       window-free library not named in KZ_WINDOWLESS_BOXES);
#   KZ_DATA_FREE     libraries and programs that read no data file: they
#       include, link (also through their links) and call no
#       KZ_PLATFORM_DATA library, nor SQLite;
#   KZ_PLATFORM_DATA platform libraries of the data file.
# A library found nowhere in these gets the layer of the nearest folder above
# it that holds a named one (platform/<new>/ is platform), else "none".

function(_kz_layers_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kz_layers_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_kz_layers_write)
  _kz_layers_targets(${CMAKE_SOURCE_DIR} all)
  set(kinds STATIC_LIBRARY SHARED_LIBRARY MODULE_LIBRARY OBJECT_LIBRARY INTERFACE_LIBRARY EXECUTABLE)

  # Named layers first, and the folders that hold them.
  set(targets)
  foreach(t IN LISTS all)
    get_target_property(type ${t} TYPE)
    if(NOT type IN_LIST kinds)
      continue()
    endif()
    list(APPEND targets ${t})
    set(type_${t} ${type})
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    set(rel_${t} "${rel}")
    set(layer_${t} "")
    foreach(layer PLATFORM CORE DESKTOP SHELL)
      if(t IN_LIST KZ_LAYER_${layer})
        string(TOLOWER ${layer} layer_${t})
        if(NOT rel STREQUAL "")
          set(folder_layer_${rel} ${layer_${t}})
        endif()
      endif()
    endforeach()
  endforeach()

  set(lines "")
  foreach(t IN LISTS targets)
    set(rel "${rel_${t}}")
    string(REGEX REPLACE "/.*" "" top "${rel}")
    set(layer "${layer_${t}}")
    set(unit "")
    if(NOT layer STREQUAL "")
      # Named in a layer list.
    elseif(top IN_LIST KZ_SUBSYSTEMS)
      set(layer subsystem)
      set(unit ${top})
    elseif(top IN_LIST KZ_PROGRAMS)
      set(layer program)
    elseif(top IN_LIST KZ_OUTSIDE_LAYERS)
      set(layer outside)
    else()
      set(layer none)
      set(up "${rel}")
      while(NOT up STREQUAL "")
        if(DEFINED folder_layer_${up})
          set(layer ${folder_layer_${up}})
          break()
        endif()
        get_filename_component(up "${up}" DIRECTORY)
      endwhile()
    endif()
    if(unit STREQUAL "")
      set(unit ${layer})
    endif()
    set(type ${type_${t}})
    set(file "-")
    if(type MATCHES "^(STATIC|SHARED|MODULE)_LIBRARY$|^EXECUTABLE$")
      set(file "$<TARGET_FILE:${t}>")
    endif()
    if(rel STREQUAL "")
      set(rel ".")
    endif()
    if(layer STREQUAL "outside")
      # Tests and tools may link anything, in any form CMake allows.
      set(links "")
    else()
      set(links "$<TARGET_GENEX_EVAL:${t},$<TARGET_PROPERTY:${t},LINK_LIBRARIES>>")
      set(links "${links};$<TARGET_GENEX_EVAL:${t},$<TARGET_PROPERTY:${t},INTERFACE_LINK_LIBRARIES>>")
    endif()
    string(APPEND lines "target\t${t}\t${type}\t${layer}\t${unit}\t${rel}\t${file}\t${links}\n")
  endforeach()

  # Links may name an alias; the check wants the real target.
  foreach(t IN LISTS targets)
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${t} ${prop})
      foreach(item IN LISTS items)
        if(TARGET "${item}")
          get_target_property(real "${item}" ALIASED_TARGET)
          if(real)
            string(APPEND lines "alias\t${item}\t${real}\n")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()

  string(JOIN " " subsystems ${KZ_SUBSYSTEMS})
  string(JOIN " " windowless ${KZ_WINDOWLESS})
  string(JOIN " " windowless_boxes ${KZ_WINDOWLESS_BOXES})
  string(JOIN " " desktop_free ${KZ_DESKTOP_FREE})
  string(JOIN " " widgets ${KZ_PLATFORM_WIDGETS})
  string(JOIN " " data_free ${KZ_DATA_FREE})
  string(JOIN " " platform_data ${KZ_PLATFORM_DATA})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT
"source\t${CMAKE_SOURCE_DIR}
binary\t${CMAKE_BINARY_DIR}
generator\t${CMAKE_GENERATOR}
subsystems\t${subsystems}
windowless\t${windowless}
windowless_boxes\t${windowless_boxes}
desktop_free\t${desktop_free}
platform_widgets\t${widgets}
data_free\t${data_free}
platform_data\t${platform_data}
${lines}")
endfunction()

# Runs when the top folder is done, so every target and link is known.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _kz_layers_write)
