# Build time. Two measures, applied by target name from the top CMakeLists.txt once the targets exist.
#
# 1. Precompiled headers: the library headers nearly every source of a target includes (the standard library,
# glm, the test framework) are parsed once for a group of targets instead of once per source.
#
#   beamduo_precompile(HEADERS <h>... TARGETS <t>...)
#   beamduo_targets_matching(<regex> <out>)   the targets of this directory whose names match
#
# The first existing target of the list builds the header; the others reuse it when they are compiled with
# the same flags (a precompiled header only fits identical flags; clang refuses one that differs), and
# build their own otherwise. Sources with definitions or options of their own are compiled without it for
# the same reason. Only outside headers go in, never the project's: a source still has to include what it
# uses, and `-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON` builds everything without them to show it does.

set(BEAMDUO_PCH_STD
  <algorithm> <any> <array> <atomic> <chrono> <cmath> <coroutine> <cstddef> <cstdint> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <limits> <map> <memory> <optional> <set> <span> <sstream> <string>
  <string_view> <tuple> <type_traits> <typeindex> <unordered_map> <utility> <variant> <vector>)
set(BEAMDUO_PCH_GLM <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <glm/gtc/quaternion.hpp>)

# What decides whether two targets' sources can share one precompiled header: the options, definitions and
# include folders of the target and those its libraries hand on (link-only dependencies hand on nothing), as
# one list of tagged items in order, each once.
set(_BEAMDUO_PCH_TAGS COMPILE_OPTIONS=O COMPILE_DEFINITIONS=D INCLUDE_DIRECTORIES=I SYSTEM_INCLUDE_DIRECTORIES=I
  COMPILE_FEATURES=F)

function(_beamduo_pch_tagged item prefix out)
  set(tagged "")
  foreach(pair ${_BEAMDUO_PCH_TAGS})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 prop)
    list(GET pair 1 tag)
    get_target_property(values ${item} ${prefix}${prop})
    if(values)
      foreach(v ${values})
        list(APPEND tagged "${tag}:${v}")
      endforeach()
    endif()
  endforeach()
  set(${out} "${tagged}" PARENT_SCOPE)
endfunction()

function(_beamduo_pch_usage item out)
  if(item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${item})
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  get_property(seen GLOBAL PROPERTY _beamduo_pch_usage_${item} SET)
  if(seen)
    get_property(usage GLOBAL PROPERTY _beamduo_pch_usage_${item})
    set(${out} "${usage}" PARENT_SCOPE)
    return()
  endif()
  _beamduo_pch_tagged(${item} INTERFACE_ usage)
  get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
  if(libs)
    foreach(lib ${libs})
      _beamduo_pch_usage("${lib}" sub)
      list(APPEND usage ${sub})
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY _beamduo_pch_usage_${item} "${usage}")
  set(${out} "${usage}" PARENT_SCOPE)
endfunction()

function(_beamduo_pch_signature target out)
  _beamduo_pch_tagged(${target} "" sig)
  foreach(prop COMPILE_FLAGS CXX_STANDARD POSITION_INDEPENDENT_CODE)
    get_target_property(value ${target} ${prop})
    list(APPEND sig "${prop}:${value}")
  endforeach()
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs)
    foreach(lib ${libs})
      _beamduo_pch_usage("${lib}" usage)
      list(APPEND sig ${usage})
    endforeach()
  endif()
  list(REMOVE_DUPLICATES sig)
  set(${out} "${sig}" PARENT_SCOPE)
endfunction()

function(beamduo_precompile)
  cmake_parse_arguments(PCH "" "" "HEADERS;TARGETS" ${ARGN})
  # Group the targets by signature, counting the sources that would use the header.
  set(groups "")
  foreach(target ${PCH_TARGETS})
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(count 0)
    foreach(src ${sources})
      get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
      get_source_file_property(opts ${src} COMPILE_OPTIONS)
      if(defs OR opts)
        set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      elseif(src MATCHES "\\.(cpp|cc|cxx)$")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    _beamduo_pch_signature(${target} sig)
    string(SHA1 key "${sig}")
    if(NOT key IN_LIST groups)
      list(APPEND groups ${key})
      set(members_${key} "")
      set(count_${key} 0)
    endif()
    list(APPEND members_${key} ${target})
    math(EXPR count_${key} "${count_${key}} + ${count}")
  endforeach()
  # One header per group; a group of fewer than three sources does not pay for building it.
  foreach(key ${groups})
    if(count_${key} LESS 3)
      continue()
    endif()
    list(POP_FRONT members_${key} owner)
    target_precompile_headers(${owner} PRIVATE ${PCH_HEADERS})
    foreach(target ${members_${key}})
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endforeach()
    # g++ 12 reports its own std::string code inlined from a precompiled header as out of bounds,
    # overflowing or overreading (the header no longer counts as a system header there); the same sources
    # build clean without the header, and clang's checks still run in the sanitizer build. Every member gets
    # the same options, so their flags stay alike.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      foreach(target ${owner} ${members_${key}})
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
      endforeach()
    endif()
  endforeach()
endfunction()

function(beamduo_targets_matching regex out)
  get_property(all DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  list(FILTER all INCLUDE REGEX "${regex}")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# 2. Test bodies built with -Og instead of -O2: the game's libraries the tests link stay optimised as shipped;
#    the test code itself runs a few times per build and spends most of its compile time in the optimiser.
#    x86-64 floating point does not change with the optimisation level (SSE, no fused multiply-add), so the
#    tests see the same numbers. Debug builds (the sanitizer build) keep their own level.
function(beamduo_quick_optimise)
  foreach(target ${ARGN})
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
    endif()
  endforeach()
endfunction()
