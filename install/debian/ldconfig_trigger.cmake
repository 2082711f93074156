# A CPack post-build script (CPACK_POST_BUILD_SCRIPTS): in every package CPack gave maintainer
# scripts that only run ldconfig (it does so for libraries below /usr/lib), those scripts are
# replaced by the ldconfig trigger Debian asks for ("activate-noawait ldconfig" in the control
# file triggers): dpkg then refreshes the library cache once per run, after all packages are
# unpacked. Each changed package is rebuilt in place with dpkg-deb; a failure stops cpack.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(work "${package}.contents")
  file(REMOVE_RECURSE "${work}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${work}" RESULT_VARIABLE status
                  ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${package} failed: ${error}")
  endif()
  set(changed FALSE)
  foreach(script postinst postrm)
    set(file "${work}/DEBIAN/${script}")
    if(EXISTS "${file}")
      file(READ "${file}" text)
      # CPack's script: a shell header, `set -e`, one `if` that runs ldconfig; nothing else.
      string(REGEX REPLACE "#![^\n]*\n|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]"
                           "" rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${package}: ${script} does more than run ldconfig; not replaced")
      endif()
      file(REMOVE "${file}")
      set(changed TRUE)
    endif()
  endforeach()
  if(changed)
    file(WRITE "${work}/DEBIAN/triggers" "activate-noawait ldconfig\n")
    file(CHMOD "${work}/DEBIAN/triggers" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND dpkg-deb --root-owner-group -b "${work}" "${package}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-deb -b ${package} failed: ${error}")
    endif()
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
