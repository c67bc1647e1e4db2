# Every outside library comes from Debian's packages (scripts/install-deps installs them: the program's alone, or with
# --tests also those of the tests and the benchmarks, which only a build with ORV_TESTS or ORV_BENCH looks for; the
# fuzz build's seed writer uses the test helpers too).
if(ORV_TESTS OR ORV_BENCH OR ORV_FUZZ)
  set(ORV_TEST_HELPERS ON)
else()
  set(ORV_TEST_HELPERS OFF)
endif()
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# Strict JSON and writing JSON; lenient reading goes through platform/json.
find_package(nlohmann_json 3 REQUIRED)

if(ORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # -O1 and line tables only: unoptimised instrumented code with full debug information made the test build about
  # 11 GB (79 test programs of up to 500 MB each) and filled a build machine's disk. This keeps it near a quarter of
  # that, runs the tests faster, and still gives every sanitizer report and backtrace its files and lines.
  add_compile_options(-O1 -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
  # Every executable made from here on carries the sanitizers' default options (cmake/SanitizerDefaults.cpp).
  add_library(orv_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:orv_sanitizer_defaults>")
endif()

# The fuzz build gives all code libFuzzer's coverage instrumentation; fuzz/ links the fuzzer itself. Clang 14 cannot
# emit UBSan's function-type check beside the coverage counters in a coroutine ("Cannot represent a difference across
# sections"), so the fuzz build goes without that one check.
if(ORV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()

# The shared test helpers (testing/) also serve the benchmarks, so GoogleTest is found for either.
if(ORV_TEST_HELPERS)
  find_package(GTest REQUIRED)
endif()
if(ORV_BENCH)
  find_package(benchmark REQUIRED)
endif()

# --- Music emulation: game-music-emu, mGBA, zlib (Orv::gme, Orv::mgba, ZLIB::ZLIB) ---
# libmgba ships no pkg-config or CMake file, so it is found by path; its headers need <mgba/flags.h>
# included first.
find_package(ZLIB REQUIRED)
if(NOT TARGET Orv::gme)
  pkg_check_modules(GME REQUIRED IMPORTED_TARGET libgme)
  add_library(Orv::gme INTERFACE IMPORTED)
  target_link_libraries(Orv::gme INTERFACE PkgConfig::GME)
endif()
if(NOT TARGET Orv::mgba)
  find_library(MGBA_LIBRARY mgba REQUIRED)
  find_path(MGBA_INCLUDE_DIR mgba/flags.h REQUIRED)
  add_library(Orv::mgba UNKNOWN IMPORTED)
  set_target_properties(Orv::mgba PROPERTIES
    IMPORTED_LOCATION "${MGBA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MGBA_INCLUDE_DIR}")
endif()
# The name the GSF player loads libmgba by when it first needs it (the library's SONAME).
if(NOT MGBA_SONAME)
  find_library(MGBA_LIBRARY mgba REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${MGBA_LIBRARY}" OUTPUT_VARIABLE MGBA_DYNAMIC_SECTION)
  string(REGEX MATCH "SONAME +([^\n]+)" MGBA_SONAME_LINE "${MGBA_DYNAMIC_SECTION}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "The SONAME of ${MGBA_LIBRARY} could not be read")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" MGBA_SONAME_FOUND)
  set(MGBA_SONAME "${MGBA_SONAME_FOUND}" CACHE STRING "The name libmgba is loaded by")
endif()
# --- end of music emulation ---

# --- The decoder helper's system-call filter: libseccomp (Orv::seccomp) ---
if(NOT TARGET Orv::seccomp)
  pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
  add_library(Orv::seccomp INTERFACE IMPORTED)
  target_link_libraries(Orv::seccomp INTERFACE PkgConfig::SECCOMP)
endif()
# --- end of the system-call filter ---

# --- Databases: SQLite through SQLiteCpp (target SQLiteCpp) ---
find_package(SQLiteCpp REQUIRED)
# --- end of databases ---

# --- The favorites backup's XML: expat reads it (EXPAT::EXPAT); libxml2 checks it in the tests and the benchmark
#     (LibXml2::LibXml2) ---
find_package(EXPAT REQUIRED)
if(ORV_TEST_HELPERS)
  find_package(LibXml2 REQUIRED)
endif()
# --- end of the favorites backup's XML ---

# --- Sound output: SDL2's audio device (target SDL2::SDL2) ---
if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 REQUIRED)
endif()
# The window's X11 properties (X11::X11), set beside SDL on an X11 desktop.
find_package(X11 REQUIRED)
# --- end of sound output ---

# --- UI text, pictures and resources: FreeType, HarfBuzz, libpng, libjpeg-turbo, libwebp
#     (Freetype::Freetype, Orv::harfbuzz, PNG::PNG, JPEG::JPEG, Orv::webp) and the bundle folder of a build ---
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
if(NOT TARGET Orv::harfbuzz)
  pkg_check_modules(ORV_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
  add_library(Orv::harfbuzz INTERFACE IMPORTED)
  target_link_libraries(Orv::harfbuzz INTERFACE PkgConfig::ORV_HARFBUZZ)
endif()
if(NOT TARGET Orv::webp)
  pkg_check_modules(ORV_WEBP REQUIRED IMPORTED_TARGET libwebp)
  add_library(Orv::webp INTERFACE IMPORTED)
  target_link_libraries(Orv::webp INTERFACE PkgConfig::ORV_WEBP)
endif()
# The generated part of the app bundle (string tables, fonts copied from the system) lives here; the
# committed part is assets/ of the source tree.
set(ORV_BUNDLE_DIR "${PROJECT_BINARY_DIR}/share/orveltide")
# --- end of UI text, pictures and resources ---

# --- Desktop media controls: sdbus-c++ on the session bus (target SDBusCpp::sdbus-c++) ---
if(NOT TARGET SDBusCpp::sdbus-c++)
  find_package(sdbus-c++ REQUIRED)
endif()
# The tests that use the session bus each run under a bus of their own (set(CMAKE_CROSSCOMPILING_EMULATOR
# ${ORV_TEST_BUS}) before orv_tests), one that starts none of the machine's services on demand.
if(ORV_TESTS)
  find_program(ORV_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  set(ORV_TEST_BUS "${ORV_DBUS_RUN_SESSION}" "--config-file=${PROJECT_SOURCE_DIR}/testing/session-bus.conf" --)
endif()
# --- end of desktop media controls ---

# --- Network: libcurl for the one HTTP client (CURL::libcurl); cpp-httplib and OpenSSL for the tests' loopback
#     HTTPS servers (Orv::httplib, OpenSSL::SSL) ---
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
if(ORV_TEST_HELPERS AND NOT TARGET Orv::httplib)
  pkg_check_modules(ORV_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(Orv::httplib INTERFACE IMPORTED)
  target_link_libraries(Orv::httplib INTERFACE PkgConfig::ORV_HTTPLIB)
endif()
# --- end of network ---
