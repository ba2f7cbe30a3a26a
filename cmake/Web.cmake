# The browser build (emscripten): the libraries the desktop build finds on the system come from
# elsewhere here. The JSON library and stb are header-only and used from Debian's packages; SQLite
# is compiled from its amalgamation (scripts/web fetches it); threads are not used (the engine
# and the sandbox clients fall back to running their work on the main thread).

# Debian's headers sit beside the host's C library, so only their own folders are exposed.
set(_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${_host_include})
foreach(dir nlohmann stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} not found: install the Debian package listed for it in scripts/packages.txt")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${_host_include}/${dir} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_host_include})

enable_language(C)
set(SPOTLESS_SQLITE_SOURCE "" CACHE PATH "Folder holding sqlite3.c and sqlite3.h (the amalgamation)")
if(NOT EXISTS "${SPOTLESS_SQLITE_SOURCE}/sqlite3.c")
  message(FATAL_ERROR "SPOTLESS_SQLITE_SOURCE must name a folder with SQLite's amalgamation (scripts/web fetches it)")
endif()
add_library(spotless_sqlite3 STATIC ${SPOTLESS_SQLITE_SOURCE}/sqlite3.c)
target_include_directories(spotless_sqlite3 SYSTEM PUBLIC ${SPOTLESS_SQLITE_SOURCE})
# One thread, no loadable extensions; the rollback journal, since the browser's file system has
# no shared memory for a write-ahead log.
target_compile_definitions(spotless_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_WAL
                                                    SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED)
target_compile_options(spotless_sqlite3 PRIVATE -O2 -w)
add_library(SQLite::SQLite3 ALIAS spotless_sqlite3)

add_library(Threads::Threads INTERFACE IMPORTED)

# C++ exceptions are caught (every bad file becomes one clear message), and the standard library
# gaps of this toolchain are filled by backends/web/compat.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/backends/web/compat)
