# The Debian packages: `cpack -G DEB` in the build folder (or `cmake --build . --target package`)
# packs each install component (install/CMakeLists.txt) into a package of its own:
#
#   kestrune            the programs, their private libraries, data, menu entry, manuals
#   libdocweave1        libDocweave.so.1 with its converter (libLeafpress and the office helper)
#   libdocweave-dev     Docweave's headers, link name, CMake package and pkg-config file
#   libsealwright1      libSealwright.so.1
#   libsealwright-dev   Sealwright's headers, link name, CMake package and pkg-config file
#
# dpkg-shlibdeps names the libraries each package links; the packages the program needs without
# linking them are named by hand: the office that converts to PDF (started as a separate
# process), the fonts the receipts and the window name, and xdg-utils to open the receipt folder.
# The library packages carry shlibs files for their sonames and the ldconfig trigger; the private
# libraries have no entry there and never enter the system's library cache.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program docweave docweave-dev sealwright sealwright-dev)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrune")
set(CPACK_PACKAGE_CONTACT "Kestrune developers <receipt@example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE kestrune)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries, for dpkg-shlibdeps to resolve what the programs link from the other packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR} ${CMAKE_BINARY_DIR}/${KESTRUNE_PRIVATE_LIB_SUBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# CPack runs ldconfig from postinst and postrm; Debian wants the ldconfig trigger instead.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/ldconfig_trigger.cmake)

set(exact_version "(= ${PROJECT_VERSION})")
set(office "libreoffice-writer-nogui | libreoffice-writer")

# kestrune_deb_package(COMPONENT NAME SECTION section DEPENDS dep... SUMMARY text BODY text)
function(kestrune_deb_package component name)
  cmake_parse_arguments(D "" "SECTION;SUMMARY;BODY" "DEPENDS" ${ARGN})
  string(TOUPPER ${component} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_PACKAGE_SECTION ${D_SECTION} PARENT_SCOPE)
  list(JOIN D_DEPENDS ", " depends)
  set(CPACK_DEBIAN_${c}_PACKAGE_DEPENDS "${depends}" PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_DESCRIPTION "${D_SUMMARY}\n${D_BODY}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${c}_DESCRIPTION "${D_SUMMARY}\n${D_BODY}" PARENT_SCOPE)
  # Each package's own copyright and changelog (install/CMakeLists.txt makes the latter).
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright
                ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
endfunction()

set(program_needs
  "libdocweave1 ${exact_version}" "libsealwright1 ${exact_version}"
  # the office behind the PDF converter (either the one without GUI or the full one)
  ${office}
  # the faces for "標楷體", "Microsoft JhengHei" and "Calibri"; opening the receipt folder
  fonts-noto-cjk fonts-arphic-ukai fonts-crosextra-carlito xdg-utils)
kestrune_deb_package(program kestrune SECTION misc DEPENDS ${program_needs}
  SUMMARY "receipt program 免用統一發票收據軟體"
  BODY "The receipt program kestrune-receipt issues receipts without uniform
invoices as Word and PDF files, from its window or from a JSON request, and
keeps them in a receipt book. The package also holds the command-line tools
docweave (fill Word templates) and sealwright (encrypt and decrypt tokens).")
# Typing Chinese: Qt 6 has no XIM, so 注音 reaches the window only through an input-method
# framework with a Qt 6 module. ibus brings its own (in libqt6gui6); fcitx5 needs its frontend.
# Qt's own dialog texts in Traditional Chinese come with qt6-translations-l10n.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6, qt6-translations-l10n")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "fcitx5-chewing | ibus-chewing, im-config")

kestrune_deb_package(docweave libdocweave1 SECTION libs
  SUMMARY "Word-template engine Docweave (shared library)"
  BODY "Docweave fills .docx templates (placeholders, tables, pictures, repeated
rows) and writes Word files, and PDF files through LibreOffice run as a
separate process.")
# Its PDF output needs the office; filling Word files does not.
set(CPACK_DEBIAN_DOCWEAVE_PACKAGE_RECOMMENDS "${office}")
kestrune_deb_package(docweave-dev libdocweave-dev SECTION libdevel
  DEPENDS "libdocweave1 ${exact_version}" libpugixml-dev
  SUMMARY "Word-template engine Docweave (development files)"
  BODY "The C++20 headers of Docweave, its CMake package (find_package(Docweave))
and its pkg-config file (docweave).")
kestrune_deb_package(sealwright libsealwright1 SECTION libs
  SUMMARY "encryption library Sealwright (shared library)"
  BODY "Sealwright makes and opens tokens with RSA-2048/OAEP-SHA-256 and
AES-CFB128 over OpenSSL 3.")
kestrune_deb_package(sealwright-dev libsealwright-dev SECTION libdevel
  DEPENDS "libsealwright1 ${exact_version}" libgmp-dev
  SUMMARY "encryption library Sealwright (development files)"
  BODY "The C++20 header of Sealwright, its CMake package
(find_package(Sealwright)) and its pkg-config file (sealwright).")

include(CPack)
