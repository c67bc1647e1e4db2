# Every outside library comes from Debian's packages (scripts/install-deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

if(ORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The shared test helpers (testing/) also serve the benchmarks, so GoogleTest is always found.
find_package(GTest REQUIRED)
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
# --- end of music emulation ---
