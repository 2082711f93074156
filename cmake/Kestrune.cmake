# Project-wide compiler settings and the helpers every subdirectory uses.

add_compile_options(-Wall -Wextra)

if(KESTRUNE_SANITIZE)
  # Every target of ours runs under both sanitizers; the office helper opts out (it loads
  # LibreOffice's own libraries, which are not built for them).
  set(KESTRUNE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                               -fno-sanitize-recover=undefined)
  add_compile_options(${KESTRUNE_SANITIZER_FLAGS})
  add_link_options(${KESTRUNE_SANITIZER_FLAGS})
endif()

set(KESTRUNE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# The folders of the installed layout below the prefix, each mirrored below the build folder:
# the receipt program's template, stamps and window pictures, and the internal helper programs.
set(KESTRUNE_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/kestrune-receipt)
set(KESTRUNE_HELPER_SUBDIR ${CMAKE_INSTALL_LIBEXECDIR}/kestrune)
# How a program or library finds its parts, relative to its own folder (common/install_dirs.h).
foreach(subdir BINDIR LIBDIR DATADIR LIBEXECDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${subdir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${subdir} must be relative to the prefix, so the installed "
                        "programs can find each other wherever the prefix is")
  endif()
endforeach()
file(RELATIVE_PATH KESTRUNE_BIN_TO_LIB /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH KESTRUNE_BIN_TO_DATA /p/${CMAKE_INSTALL_BINDIR} /p/${KESTRUNE_DATA_SUBDIR})
file(RELATIVE_PATH KESTRUNE_LIB_TO_DATA /p/${CMAKE_INSTALL_LIBDIR} /p/${KESTRUNE_DATA_SUBDIR})
file(RELATIVE_PATH KESTRUNE_LIB_TO_HELPER /p/${CMAKE_INSTALL_LIBDIR} /p/${KESTRUNE_HELPER_SUBDIR})

# kestrune_test(NAME SOURCES file... LIBS target... [ENV VAR=value...]
#               [PROPERTIES test-property value...] [RUNNER command...])
# One GoogleTest executable, registered with CTest case by case. Cases are discovered when
# CTest runs, so a test binary never runs during the build. PROPERTIES go to every case (e.g.
# FIXTURES_REQUIRED, for cases that share one expensive set-up step). RUNNER is a command that
# starts a service for the test, runs the test inside it and stops it after (dbus-run-session --
# for a session bus of its own; xvfb-run for an X server). Each case, and the listing of the
# cases, runs as `env ENV... RUNNER... binary`.
function(kestrune_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;PROPERTIES;RUNNER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KESTRUNE_SOURCE_DIR="${KESTRUNE_SOURCE_ROOT}"
    KESTRUNE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KESTRUNE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # The environment goes through env(1), not ctest's ENVIRONMENT property: a list inside
  # gtest_discover_tests' PROPERTIES loses every variable but the first. The target's emulator
  # is the command gtest_discover_tests runs the binary with (CMake 3.25).
  set(launcher ${T_RUNNER})
  if(T_ENV)
    set(launcher env ${T_ENV} ${T_RUNNER})
  endif()
  if(launcher)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${T_PROPERTIES}
                       DISCOVERY_TIMEOUT 60)
endfunction()
