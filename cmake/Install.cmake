# Installing like a desktop program: the three programs in bin, the desktop entry, the icon
# in the hicolor theme, the man page of kirav-decode; and the Debian package made by
# `cpack -G DEB` from the build folder.
include(GNUInstallDirs)

install(TARGETS kirav-decode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${PROJECT_SOURCE_DIR}/dist/kirav-decode.1.in
               ${CMAKE_BINARY_DIR}/man/kirav-decode.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/man/kirav-decode.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(KIRAV_BUILD_GUI)
  install(TARGETS kirav nconvert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/dist/kirav.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The icon theme's PNGs, drawn by the program's own icon code at build time.
  set(KIRAV_ICON_SIZES 16 22 24 32 48 64 128 256)
  set(icon_root ${CMAKE_BINARY_DIR}/icons/hicolor)
  set(icon_files)
  foreach(size IN LISTS KIRAV_ICON_SIZES)
    list(APPEND icon_files ${icon_root}/${size}x${size}/apps/kirav.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:kirav-render-icon> ${icon_root} ${KIRAV_ICON_SIZES}
    DEPENDS kirav-render-icon
    COMMENT "Rendering the program's icon at ${KIRAV_ICON_SIZES} pixels")
  add_custom_target(kirav_icons ALL DEPENDS ${icon_files})
  install(DIRECTORY ${icon_root} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_PACKAGE_NAME kirav)
set(CPACK_PACKAGE_VENDOR "The KIRAV developers")
set(CPACK_PACKAGE_CONTACT "The KIRAV developers <kirav@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kirav.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CW telemetry beacon decoder")
set(CPACK_PACKAGE_DESCRIPTION
    "Decodes the CW (Morse) telemetry beacon of a small satellite: a window that shows and\n"
    "plots the 19 channels of every frame, and kirav-decode, which prints them as CSV.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# kirav_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
# The libraries come from dpkg-shlibdeps; the fonts the window asks for by name are added.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KIRAV_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation")
endif()
include(CPack)
