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
#   bin/                          the users' programs
#   lib/<triplet>/                the public libraries Docweave and Sealwright (with sonames)
#   lib/<triplet>/kestrune/       our private libraries and the window module, found through the
#                                 programs' RUNPATH and never through the system's library cache
#   libexec/kestrune/             the internal helper programs and the modules loaded when needed
#   share/kestrune-receipt/       the receipt program's template, stamps and window pictures
# These variables are the one place that says so; every lookup (common/install_dirs.h, Leafpress's
# helper search, the RUNPATHs in install/) is derived from them.
set(KESTRUNE_PRIVATE_LIB_SUBDIR ${CMAKE_INSTALL_LIBDIR}/kestrune)
set(KESTRUNE_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/kestrune-receipt)
set(KESTRUNE_HELPER_SUBDIR ${CMAKE_INSTALL_LIBEXECDIR}/kestrune)
# The page the window's ? button opens by default, made from README.md (model/readme_page.cpp).
set(KESTRUNE_PRODUCT_PAGE ${CMAKE_BINARY_DIR}/${KESTRUNE_DATA_SUBDIR}/receipt-program.html)
# How a program or library finds its parts, relative to its own folder (common/install_dirs.h).
foreach(subdir BINDIR LIBDIR DATADIR LIBEXECDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${subdir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${subdir} must be relative to the prefix, so the installed "
                        "programs can find each other wherever the prefix is")
  endif()
endforeach()
file(RELATIVE_PATH KESTRUNE_BIN_TO_LIB /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH KESTRUNE_BIN_TO_PRIVATE_LIB /p/${CMAKE_INSTALL_BINDIR} /p/${KESTRUNE_PRIVATE_LIB_SUBDIR})
file(RELATIVE_PATH KESTRUNE_BIN_TO_DATA /p/${CMAKE_INSTALL_BINDIR} /p/${KESTRUNE_DATA_SUBDIR})
file(RELATIVE_PATH KESTRUNE_BIN_TO_HELPER /p/${CMAKE_INSTALL_BINDIR} /p/${KESTRUNE_HELPER_SUBDIR})
file(RELATIVE_PATH KESTRUNE_LIB_TO_PRIVATE_LIB /p/${CMAKE_INSTALL_LIBDIR} /p/${KESTRUNE_PRIVATE_LIB_SUBDIR})
file(RELATIVE_PATH KESTRUNE_PRIVATE_LIB_TO_DATA /p/${KESTRUNE_PRIVATE_LIB_SUBDIR} /p/${KESTRUNE_DATA_SUBDIR})
file(RELATIVE_PATH KESTRUNE_PRIVATE_LIB_TO_HELPER /p/${KESTRUNE_PRIVATE_LIB_SUBDIR} /p/${KESTRUNE_HELPER_SUBDIR})
file(RELATIVE_PATH KESTRUNE_HELPER_TO_LIB /p/${KESTRUNE_HELPER_SUBDIR} /p/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH KESTRUNE_HELPER_TO_PRIVATE_LIB /p/${KESTRUNE_HELPER_SUBDIR} /p/${KESTRUNE_PRIVATE_LIB_SUBDIR})

# kestrune_private_library(target...): a library or module only our own programs load. It is
# built into, and installed (install/) to, the private folder; it finds the others there.
function(kestrune_private_library)
  set_target_properties(${ARGN} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KESTRUNE_PRIVATE_LIB_SUBDIR}
    INSTALL_RPATH "$ORIGIN")
endfunction()

# The tests' runtime folder (XDG_RUNTIME_DIR): the office service that tests start lives there,
# never in the developer's session, and the test leafpress_service_stop ends it after the last
# test (Kestrune通用模組/Leafpress/CMakeLists.txt).
set(KESTRUNE_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${KESTRUNE_TEST_RUNTIME_DIR})
file(CHMOD ${KESTRUNE_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# kestrune_public_library(TARGET NAMESPACE): the shared library TARGET exports only the symbols of
# C++ namespace NAMESPACE (its API); programs and tests that use the project's own helpers link
# those helpers themselves.
function(kestrune_public_library target namespace)
  set(NAMESPACE ${namespace})
  set(map ${CMAKE_BINARY_DIR}/exports/${target}.map)
  configure_file(${KESTRUNE_SOURCE_ROOT}/cmake/public_symbols.map.in ${map} @ONLY)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# kestrune_test_only(target...): a part only the tests use (a support library, a program a test
# starts). With BUILD_TESTING off it is left out of `all`, so release and package builds skip it.
function(kestrune_test_only)
  if(NOT BUILD_TESTING)
    set_target_properties(${ARGN} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# kestrune_test(NAME SOURCES file... LIBS target... [ENV VAR=value...]
#               [PROPERTIES test-property value...] [RUNNER command...])
# One GoogleTest executable, registered with CTest case by case. Cases are discovered when
# CTest runs, so a test binary never runs during the build. PROPERTIES go to every case (e.g.
# FIXTURES_REQUIRED, for cases that share one expensive set-up step). RUNNER is a command that
# starts a service for the test, runs the test inside it and stops it after (dbus-run-session --
# for a session bus of its own; xvfb-run for an X server). Each case, and the listing of the
# cases, runs as `env XDG_RUNTIME_DIR=<the tests' runtime folder> ENV... RUNNER... binary`, and
# every case requires the fixture that stops the tests' office service.
# With BUILD_TESTING off, the executable is only declared (left out of `all`, never registered),
# so the calls that follow it in the caller's folder still find a target.
function(kestrune_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;PROPERTIES;RUNNER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kestrune_test_only(${name})
  if(NOT BUILD_TESTING)
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KESTRUNE_SOURCE_DIR="${KESTRUNE_SOURCE_ROOT}"
    KESTRUNE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KESTRUNE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # The environment goes through env(1), not ctest's ENVIRONMENT property: a list inside
  # gtest_discover_tests' PROPERTIES loses every variable but the first. The target's emulator
  # is the command gtest_discover_tests runs the binary with (CMake 3.25).
  set(launcher env XDG_RUNTIME_DIR=${KESTRUNE_TEST_RUNTIME_DIR} ${T_ENV} ${T_RUNNER})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  set(fixtures leafpress_service)
  list(FIND T_PROPERTIES FIXTURES_REQUIRED at)
  if(NOT at EQUAL -1)
    math(EXPR value_at "${at} + 1")
    list(GET T_PROPERTIES ${value_at} required)
    list(APPEND fixtures ${required})
    list(REMOVE_AT T_PROPERTIES ${value_at} ${at})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${T_PROPERTIES}
                       DISCOVERY_TIMEOUT 60)
  # The fixtures are a list, which gtest_discover_tests does not pass on whole (only the first
  # would arrive): they are set on the discovered cases afterwards, by a script CTest runs after
  # the discovery's own (the variable <name>_TESTS holds the cases).
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${script} "set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
                       "  FIXTURES_REQUIRED [==[${fixtures}]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
