# cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -P install_into.cmake
# Installs the build into a fresh PREFIX (anything there before is removed first, so a file the
# install no longer makes cannot linger and pass for installed).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed: ${status}")
endif()
