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

# The vector bodies of the fast paths: files named for their instruction set
# (gdi_blit_avx2.cpp, frame_composition_histogram_sse2.cpp), x86-64 code each built with its
# flag, beside portable bodies that build everywhere and that cpu::Uses falls back on. A vector
# file uses no inline function or template that another file also uses (std::vector's, a
# header's helpers): the linker keeps one copy of such a function, and it could be the one built
# with the flag.
set(SALTIRO_VECTOR_ISAS sse2 ssse3 avx2)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(saltiro_x86_kernels_default ON)
else()
  set(saltiro_x86_kernels_default OFF)
endif()
option(SALTIRO_X86_KERNELS "Build the x86-64 vector bodies of the fast paths"
       ${saltiro_x86_kernels_default})

# Moves the vector bodies out of the list SOURCES into the list BODIES.
function(saltiro_split_vector_bodies sources bodies)
  list(JOIN SALTIRO_VECTOR_ISAS "|" isas)
  set(vector ${${sources}})
  list(FILTER vector INCLUDE REGEX "_(${isas})\\.cpp$")
  set(portable ${${sources}})
  list(FILTER portable EXCLUDE REGEX "_(${isas})\\.cpp$")
  set(${sources} ${portable} PARENT_SCOPE)
  set(${bodies} ${vector} PARENT_SCOPE)
endfunction()

# Adds the vector bodies given to TARGET where SALTIRO_X86_KERNELS is on, each with the flag of
# the instruction set in its name after the options it has already, and without the precompiled
# headers (they are built without the flag). SALTIRO_CPU_X86_BODIES (1 or 0) tells the target's
# callers whether the bodies are in it.
function(saltiro_vector_bodies target)
  if(NOT SALTIRO_X86_KERNELS)
    target_compile_definitions(${target} PRIVATE SALTIRO_CPU_X86_BODIES=0)
    return()
  endif()
  foreach(body IN LISTS ARGN)
    string(REGEX MATCH "_([a-z0-9]+)\\.cpp$" ignored ${body})
    if(NOT CMAKE_MATCH_1 IN_LIST SALTIRO_VECTOR_ISAS)
      message(FATAL_ERROR "${body}: a vector body is named for its instruction set")
    endif()
    get_source_file_property(options ${body} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    list(APPEND options -m${CMAKE_MATCH_1})
    set_source_files_properties(${body} PROPERTIES COMPILE_OPTIONS "${options}"
                                SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
  target_sources(${target} PRIVATE ${ARGN})
  target_compile_definitions(${target} PRIVATE SALTIRO_CPU_X86_BODIES=1)
endfunction()
