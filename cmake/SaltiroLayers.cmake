# The architecture as a table: every library of the product and its layer. A library may link
# only libraries of a lower layer (and outside ones: Qt, OpenNI, the C++ library); configuring
# fails on any other link, so a back edge cannot creep in. Tests and benchmarks sit above all
# of them and may link anything.
#
# Folders take the layer of their libraries; the include check (tests/structure) reads the same
# table to refuse a header included from a folder above.
set(SALTIRO_LAYERS
  # library                     layer  folder
  "saltiro_base                   0    base"
  "saltiro_cpu                    0    cpu"
  "saltiro_platform               1    platform"
  "saltiro_res                   10    res"
  "saltiro_common                10    common"
  "saltiro_effects               20    effects"
  "saltiro_sensor_api            30    sensor"
  "saltiro_sensor                31    sensor"
  "saltiro_games                 40    games"
  "saltiro_composition_core      50    viewer"
  "saltiro_composition_effects   51    viewer"
  "saltiro_viewer                52    viewer"
  "saltiro_app                   60    app"
  "saltiro_ni_module_core         1    ni_module"
  "saltiro_ni_module              2    ni_module"
  "saltiro_scene_core             3    scene"
  "SaltiroScene                   4    scene"
  "saltiro_tracker_core           5    tracker"
  "SaltiroTracker                 6    tracker"
)

function(_saltiro_layer_of target out_layer)
  set(${out_layer} "" PARENT_SCOPE)
  foreach(row IN LISTS SALTIRO_LAYERS)
    string(REGEX MATCHALL "[^ ]+" fields "${row}")
    list(GET fields 0 name)
    if(name STREQUAL target)
      list(GET fields 1 layer)
      set(${out_layer} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Checks the links of every library in the table; call once, after all folders are added.
function(saltiro_check_link_graph)
  set(graph "")
  foreach(row IN LISTS SALTIRO_LAYERS)
    string(REGEX MATCHALL "[^ ]+" fields "${row}")
    list(GET fields 0 target)
    list(GET fields 1 layer)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    list(REMOVE_DUPLICATES links)
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> and similar wrappers name the target inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      _saltiro_layer_of(${link} link_layer)
      if(link_layer STREQUAL "")
        continue()
      endif()
      if(NOT link_layer LESS layer)
        message(FATAL_ERROR "${target} (layer ${layer}) links ${link} (layer ${link_layer}): "
                            "a library may link only libraries below it (cmake/SaltiroLayers.cmake)")
      endif()
      list(APPEND graph "${target} -> ${link}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES graph)
  list(JOIN graph "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/link_graph.txt "${text}\n")
endfunction()
