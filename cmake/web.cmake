# The browser build (BEAMDUO_WEB, configured through emcmake; `make web`). What differs from the desktop's:
# - the compiled libraries are our own archives, built by tools/web_libs.sh from Debian's source packages and
#   named in BEAMDUO_WEB_LIBS; each is linked by its path, since a bare -lSDL2 would pick emscripten's own
#   port, which downloads;
# - the header-only packages come through a private include folder holding only them: their CMake files
#   point at the system's include folder, whose C library headers are not emscripten's;
# - no tests, benchmarks, tools or link checks: they run on the desktop build.
# The same target names as the desktop's lookups, so the game's own targets read the same either way.

if(NOT BEAMDUO_WEB_LIBS OR NOT EXISTS "${BEAMDUO_WEB_LIBS}")
  message(FATAL_ERROR "BEAMDUO_WEB needs BEAMDUO_WEB_LIBS, the file tools/web_libs.sh writes (make web does both)")
endif()
include(${BEAMDUO_WEB_LIBS})

# -fexceptions: the option parser and the window's script driver throw, and the emscripten default aborts at
# a throw. clang 14 warns that its experimental coroutines (all libc++ 13 has) will go in the next version.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call -fexceptions)

set(BEAMDUO_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${BEAMDUO_WEB_INCLUDE}/GL)
foreach(dir nlohmann rapidjson glm CLI stb tweeny)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: tools/deps.sh installs the header-only packages")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${BEAMDUO_WEB_INCLUDE}/${dir} SYMBOLIC)
endforeach()
# The desktop's OpenGL declarations (names and types only; the functions are loaded at run time).
file(CREATE_LINK /usr/include/GL/glcorearb.h ${BEAMDUO_WEB_INCLUDE}/GL/glcorearb.h SYMBOLIC)

function(_beamduo_web_library name)
  cmake_parse_arguments(L "" "" "INCLUDE;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${L_LIBS}" INTERFACE_COMPILE_DEFINITIONS "${L_DEFINES}")
endfunction()

_beamduo_web_library(beamduo_web_headers INCLUDE ${BEAMDUO_WEB_INCLUDE})
_beamduo_web_library(nlohmann_json::nlohmann_json LIBS beamduo_web_headers)
_beamduo_web_library(glm::glm LIBS beamduo_web_headers)
_beamduo_web_library(CLI11::CLI11 LIBS beamduo_web_headers)
_beamduo_web_library(Threads::Threads)  # one thread: the page's
set(B ${BEAMDUO_WEB_BULLET_DIR})
_beamduo_web_library(PkgConfig::BULLET INCLUDE ${B}/include/bullet
  LIBS ${B}/lib/libBulletSoftBody.a ${B}/lib/libBulletDynamics.a ${B}/lib/libBulletCollision.a ${B}/lib/libLinearMath.a)
set(R ${BEAMDUO_WEB_RECAST_DIR})
add_library(recastnav INTERFACE)
target_include_directories(recastnav SYSTEM INTERFACE ${R}/include/recastnavigation)
target_link_libraries(recastnav INTERFACE ${R}/lib/libDetourCrowd.a ${R}/lib/libDetour.a ${R}/lib/libRecast.a)
_beamduo_web_library(SDL2::SDL2 INCLUDE ${BEAMDUO_WEB_SDL2_DIR}/include ${BEAMDUO_WEB_SDL2_DIR}/include/SDL2
  LIBS ${BEAMDUO_WEB_SDL2_DIR}/lib/libSDL2.a)
_beamduo_web_library(PkgConfig::SDL2MIXER INCLUDE ${BEAMDUO_WEB_MIXER_DIR}/include ${BEAMDUO_WEB_MIXER_DIR}/include/SDL2
  LIBS ${BEAMDUO_WEB_MIXER_DIR}/lib/libSDL2_mixer.a SDL2::SDL2)
_beamduo_web_library(SQLite::SQLite3 INCLUDE ${BEAMDUO_WEB_SQLITE_DIR}/include LIBS ${BEAMDUO_WEB_SQLITE_DIR}/lib/libsqlite3.a)
set(TWEENY_INCLUDE_DIR ${BEAMDUO_WEB_INCLUDE})
set(RAPIDJSON_INCLUDE_DIR ${BEAMDUO_WEB_INCLUDE})
set(STB_INCLUDE_DIR ${BEAMDUO_WEB_INCLUDE})
set(OPENGL_FOUND TRUE)
_beamduo_web_library(OpenGL::GL)  # emscripten links WebGL by itself
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# -mtail-call only for the sources that hold coroutines, whose symmetric transfer needs it: clang 14 given it
# everywhere turns some calls into tail calls while the caller's stack still holds their arguments (a
# string built by concatenation came out as garbage).
function(_beamduo_web_tail_calls)
  foreach(target beamduo_platform beamduo_base beamduo_game beamduo_registry beamduo_session beamduo_autoplay
          beamduo_app_lib)
    get_target_property(sources ${target} SOURCES)
    foreach(src ${sources})
      file(READ ${src} text)
      if(text MATCHES "co_await|co_return|co_yield|noop_coroutine")
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -mtail-call)
      endif()
    endforeach()
  endforeach()
endfunction()

# Called once the game's targets exist: the page and the runner for node, and the site folder.
function(beamduo_web_programs)
  _beamduo_web_tail_calls()
  set(common -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864)
  # The runner for node reads and writes the machine's own files (content, scripts, stores, traces).
  target_link_options(beamduo-sim PRIVATE ${common} -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)

  # The page's program. Its content is packed into beamduo.data (loaded before main, with a progress bar),
  # with the one font the interface draws with at the path the desktop reads it from.
  set(assets ${CMAKE_SOURCE_DIR}/assets)
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${assets}/*)
  target_link_options(beamduo PRIVATE ${common}
    -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json
    "-sEXPORTED_FUNCTIONS=['_main','_beamduo_query']" "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','ENV']"
    "SHELL:--preload-file ${assets}@/assets" "SHELL:--exclude-file ${assets}/README.md"
    "SHELL:--preload-file ${font}@${font}")
  set_property(TARGET beamduo APPEND PROPERTY LINK_DEPENDS ${asset_files} ${CMAKE_SOURCE_DIR}/web/shell.js)
  target_link_options(beamduo PRIVATE "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/shell.js")
  set_target_properties(beamduo-content PROPERTIES EXCLUDE_FROM_ALL ON)

  set(site ${CMAKE_BINARY_DIR}/site)
  add_custom_command(OUTPUT ${site}/index.html
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${site}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:beamduo>/beamduo.js $<TARGET_FILE_DIR:beamduo>/beamduo.wasm
            $<TARGET_FILE_DIR:beamduo>/beamduo.data ${site}/
    DEPENDS beamduo ${CMAKE_SOURCE_DIR}/web/index.html VERBATIM)
  add_custom_target(site ALL DEPENDS ${site}/index.html)
endfunction()
