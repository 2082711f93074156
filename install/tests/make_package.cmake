# cmake -DBUILD_DIR=<build> -DCPACK=<cpack> -DOUT=<folder> -P make_package.cmake
# Makes the Debian packages from the build's CPack configuration into OUT/deb/ and unpacks each
# with dpkg-deb -x into OUT/root/, the way they would land below / together (OUT is emptied
# first). The build is complete when the tests run, so cpack packs it as it is: naming Ninja as
# the build's generator skips the "preinstall" step of the Makefile generators, which would first
# bring every target of the tree up to date (cpack only asks the generator for that step; it runs
# no build tool).
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}/deb"
                        -D CPACK_CMAKE_GENERATOR=Ninja
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${status}):\n${output}")
endif()
file(GLOB packages "${OUT}/deb/*.deb")
if(NOT packages)
  message(FATAL_ERROR "cpack made no .deb file in ${OUT}/deb:\n${output}")
endif()
foreach(package IN LISTS packages)
  execute_process(COMMAND dpkg-deb -x ${package} "${OUT}/root" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${package} failed: ${status}")
  endif()
endforeach()
