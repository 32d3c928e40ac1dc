# Shared compiler settings and dependency lookup.

add_library(glyphmaze_warnings INTERFACE)
target_compile_options(glyphmaze_warnings INTERFACE -Wall -Wextra -Werror)

if(GLYPHMAZE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(CAIRO IMPORTED_TARGET cairo)
find_package(JNI)  # only jni.h is needed: the JVM loads our library, we never link libjvm
if(GLYPHMAZE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(GLYPHMAZE_BENCH)
  find_package(benchmark REQUIRED)
endif()

# glyphmaze_glob(VAR DIR...) collects the .cpp files below each DIR, so new files need no CMake edit.
function(glyphmaze_glob out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
