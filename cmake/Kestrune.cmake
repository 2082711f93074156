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

# kestrune_test(NAME SOURCES file... LIBS target... [ENV VAR=value...])
# One GoogleTest executable, registered with CTest case by case. Cases are discovered when
# CTest runs, so a test binary never runs during the build.
function(kestrune_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KESTRUNE_SOURCE_DIR="${KESTRUNE_SOURCE_ROOT}"
    KESTRUNE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KESTRUNE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "${T_ENV}" DISCOVERY_TIMEOUT 60)
endfunction()
