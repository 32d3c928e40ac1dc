# Shared compiler settings and dependency lookup.

add_library(glyphmaze_warnings INTERFACE)
target_compile_options(glyphmaze_warnings INTERFACE -Wall -Wextra -Werror)
# GCC 12 reports impossible overlaps, sizes and bounds inside std::string at -O3 (its bugs 105329,
# 106297, 105651): not our code's fault.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(glyphmaze_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow -Wno-array-bounds)
endif()

# float-cast-overflow is named: GCC's "undefined" leaves it out, and a float too large for the integer it
# is converted to (a stored or scripted number, a coordinate) is undefined behaviour like any other.
if(GLYPHMAZE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Instrumented code makes GCC's flow analysis report uninitialised reads inside the standard library
    # (<regex>, std::function) that cannot happen; the dev build keeps the warning.
    target_compile_options(glyphmaze_warnings INTERFACE -Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Fuzz build: coverage for libFuzzer and the sanitizers in every library; the fuzzers link libFuzzer itself.
if(GLYPHMAZE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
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
# Debian's JDK package alone installs no /usr/lib/jvm/default-java, so point FindJNI at the JDK of javac.
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  find_program(GLYPHMAZE_JAVAC javac)
  if(GLYPHMAZE_JAVAC)
    file(REAL_PATH "${GLYPHMAZE_JAVAC}" _glyphmaze_javac)
    cmake_path(GET _glyphmaze_javac PARENT_PATH _glyphmaze_jdk_bin)
    cmake_path(GET _glyphmaze_jdk_bin PARENT_PATH JAVA_HOME)
  endif()
endif()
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
