# Helpers shared by the folders' CMakeLists.

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt.
function(saltiro_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The targets defined in a source folder and all folders below it, into the variable `out`.
function(saltiro_targets_below folder out)
  get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    saltiro_targets_below(${child} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether a target links GoogleTest, itself or through a library of the project, into `out`.
function(saltiro_links_gtest target out)
  set(result FALSE)
  set(links "")
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links interface_links)
    if(link MATCHES "^GTest::")
      set(result TRUE)
    elseif(TARGET ${link} AND NOT link MATCHES "::")
      saltiro_links_gtest(${link} below)
      if(below)
        set(result TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A static library from the given sources; while a folder is still empty it stays a valid
# target so that the rest of the tree configures.
function(saltiro_static_library name)
  set(sources ${ARGN})
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A library of headers only.
function(saltiro_header_library name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
endfunction()

# Gives an OpenNI registry folder that the build makes (ROOT/var/lib/ni) its licenses file.
# OpenNI's initialisation creates ROOT/var/lib/ni/licenses.xml when it is missing, by truncating
# and then writing it; a second process that starts at that moment finds the file there but
# empty and fails with "The file is corrupted!". Tests start many processes on one registry at
# once, so the file is written here, before anything runs (and rewritten only if it changes).
function(saltiro_openni_licenses root)
  file(CONFIGURE OUTPUT ${root}/var/lib/ni/licenses.xml CONTENT "<Licenses />\n")
endfunction()
