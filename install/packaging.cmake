# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build . --target package`)
# packs everything `cmake --install` puts below /usr into kestrune_<version>_<arch>.deb.
#
# Its dependencies are named by hand, not by dpkg-shlibdeps, because the program also needs
# what it never links: the office that converts to PDF (started as a separate process), the
# fonts the receipts and the window name, and xdg-utils to open the receipt folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrune")
set(CPACK_PACKAGE_CONTACT "Kestrune developers <receipt@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "receipt program 免用統一發票收據軟體 with the Docweave and Sealwright libraries")
set(CPACK_PACKAGE_DESCRIPTION
    "The receipt program kestrune-receipt issues receipts without uniform invoices as Word and\n\
PDF files, from its window or from a JSON request. The package also holds the Word-template\n\
engine Docweave and the encryption library Sealwright with their headers, CMake package and\n\
pkg-config files, and the command-line tools docweave and sealwright.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(kestrune_runtime_packages
  # linked libraries
  libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libgmp10
  libgmpxx4ldbl libicu72 libzip4 libdeflate0 libpugixml1v5 libssl3 libspdlog1.10 libfmt9
  libsimdjson14 libcups2 libseccomp2 libqpdf29 libxlsxwriter4 libarchive13
  # the office behind the PDF converter (either the one without GUI or the full one)
  "libreoffice-writer-nogui | libreoffice-writer"
  # the faces for "標楷體", "Microsoft JhengHei" and "Calibri"; opening the receipt folder
  fonts-noto-cjk fonts-arphic-ukai fonts-crosextra-carlito xdg-utils)
if(KESTRUNE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A sanitized build (for tests only) links GCC 12's sanitizer runtimes.
  list(APPEND kestrune_runtime_packages libasan8 libubsan1)
endif()
list(JOIN kestrune_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Typing Chinese: Qt 6 has no XIM, so 注音 reaches the window only through an input-method
# framework with a Qt 6 module. ibus brings its own (in libqt6gui6); fcitx5 needs its frontend.
# Qt's own dialog texts in Traditional Chinese come with qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-chewing | ibus-chewing, im-config")

include(CPack)
