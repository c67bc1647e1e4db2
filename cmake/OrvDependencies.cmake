# Every outside library comes from Debian's packages (scripts/install-deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)

if(ORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ORV_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORV_BENCH)
  find_package(benchmark REQUIRED)
endif()
