# The warnings every target of ours is built with (libraries, the program, tests, benchmarks).
# Designated initializers that leave fields at their defaults are intended, so that one is off.
set(SPOTLESS_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# The JSON library is most of what a translation unit of ours costs to compile (scene fields,
# traces, records), so each target parses it once, in a precompiled header.
option(SPOTLESS_PCH "Precompile the JSON library and the standard headers every target uses" ON)
function(spotless_precompile target)
  if(SPOTLESS_PCH)
    target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <string> <vector> <memory> <functional> <map>)
  endif()
endfunction()

# spotless_layer(NAME [DIR dir] [DEPS ...] [PRIVATE_DEPS ...])
# One static library per layer. Sources are globbed so a new file needs no CMake edit; the
# include path of a layer exposes only its own headers and those of the layers it links
# publicly, so an include of a layer it may not use does not compile.
function(spotless_layer name)
  cmake_parse_arguments(L "" "DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT L_DIR)
    set(L_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${L_DIR}/src/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${L_DIR}/include)
    target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
    target_compile_options(${name} PRIVATE ${SPOTLESS_WARNINGS})
    spotless_precompile(${name})
  else()
    # A layer with headers only (or none yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${L_DIR}/include)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()
