# The frame composition as libraries of their own, so that tests and benchmarks can be built
# from these sources without the rest of the program. Included by the test and benchmark
# folders; whichever comes first defines the targets.
if(NOT TARGET saltiro_composition_core)
  add_library(saltiro_composition_core STATIC
    ${PROJECT_SOURCE_DIR}/viewer/frame_composition.cpp
    ${PROJECT_SOURCE_DIR}/viewer/frame_buffers.cpp)
  target_include_directories(saltiro_composition_core PUBLIC ${PROJECT_SOURCE_DIR})

  add_library(saltiro_composition_effects STATIC
    ${PROJECT_SOURCE_DIR}/viewer/frame_composition_effects.cpp)
  target_link_libraries(saltiro_composition_effects PUBLIC saltiro_composition_core
                                                           saltiro_effects)
endif()
