# The architecture as a table: every library of the product and its layer. A library may link
# only libraries of a lower layer (and outside ones: Qt, OpenNI, the C++ library); configuring
# fails on any other link, so a back edge cannot creep in. Tests and benchmarks sit above all
# of them and may link anything; the libraries they alone may link are listed below the table.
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

# Libraries that only tests and benchmarks link: hooks that watch and drive the product from
# outside. No library of the table and no program links one; configuring fails on such a link.
set(SALTIRO_TEST_ONLY_LIBRARIES saltiro_platform_testing saltiro_sensor_testing)
# The product's programs, held to the same rule.
set(SALTIRO_PROGRAMS saltiro)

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

# The direct and interface links of a target, wrappers such as $<LINK_ONLY:x> taken off.
function(_saltiro_links_of target out_links)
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
  list(TRANSFORM links REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1")
  list(REMOVE_DUPLICATES links)
  set(${out_links} ${links} PARENT_SCOPE)
endfunction()

# Checks the links of every library in the table; call once, after all folders are added.
function(saltiro_check_link_graph)
  set(graph "")
  set(product ${SALTIRO_PROGRAMS})
  foreach(row IN LISTS SALTIRO_LAYERS)
    string(REGEX MATCHALL "[^ ]+" fields "${row}")
    list(GET fields 0 target)
    list(APPEND product ${target})
  endforeach()
  # Followed through every library in between, ours or not.
  foreach(target IN LISTS product)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(pending ${target})
    set(seen "")
    while(pending)
      list(POP_FRONT pending current)
      _saltiro_links_of(${current} links)
      foreach(link IN LISTS links)
        if(link IN_LIST SALTIRO_TEST_ONLY_LIBRARIES)
          message(FATAL_ERROR "${target} links ${link} (through ${current}), which only tests "
                              "may link (cmake/SaltiroLayers.cmake)")
        endif()
        if(TARGET ${link} AND NOT link IN_LIST seen)
          list(APPEND seen ${link})
          list(APPEND pending ${link})
        endif()
      endforeach()
    endwhile()
  endforeach()
  foreach(row IN LISTS SALTIRO_LAYERS)
    string(REGEX MATCHALL "[^ ]+" fields "${row}")
    list(GET fields 0 target)
    list(GET fields 1 layer)
    if(NOT TARGET ${target})
      continue()
    endif()
    _saltiro_links_of(${target} links)
    foreach(link IN LISTS links)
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
  foreach(target IN LISTS SALTIRO_TEST_ONLY_LIBRARIES)
    if(NOT TARGET ${target})
      continue()
    endif()
    _saltiro_links_of(${target} links)
    foreach(link IN LISTS links)
      _saltiro_layer_of(${link} link_layer)
      if(NOT link_layer STREQUAL "")
        list(APPEND graph "${target} -> ${link} (tests only)")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES graph)
  list(JOIN graph "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/link_graph.txt "${text}\n")
endfunction()
