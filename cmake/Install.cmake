# What `cmake --install` puts where, and the Debian package made from it by `cpack -G DEB`:
# the four programs in bin/, the first run's data in share/tessaron, the desktop entry, the
# icons drawn from the list's folder icon, the AppStream metainfo with screenshots made by the
# headless mode, and the manual pages written from the README's tables.
include(GNUInstallDirs)

# The metainfo names the program by a reverse domain name and points at published
# screenshots; a distribution sets these to its own.
set(TS_APP_ID "org.example.Tessaron" CACHE STRING "The desktop and AppStream ID of the program")
set(TS_HOMEPAGE "https://tessaron.example.org" CACHE STRING "The program's home page")
set(TS_SCREENSHOT_URL "${TS_HOMEPAGE}/screenshots" CACHE STRING
    "Where the screenshots of the metainfo are published")

set(TS_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(TS_STAGE ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS tsfile tessaron_launcher tscommand tslzw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaron)

configure_file(${TS_PACKAGING}/tessaron.desktop.in ${TS_STAGE}/${TS_APP_ID}.desktop COPYONLY)
configure_file(${TS_PACKAGING}/tessaron.metainfo.xml.in ${TS_STAGE}/${TS_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${TS_STAGE}/${TS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TS_STAGE}/${TS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: from 32 pixels on, the folder fits at its own size or a whole multiple of it.
set(TS_ICON_SIZES 32 48 64 128 256)
add_executable(ts_icongen ${CMAKE_SOURCE_DIR}/tools/icongen.cpp)
target_link_libraries(ts_icongen PRIVATE ts_app PNG::PNG)
set(TS_ICONS "")
foreach(size ${TS_ICON_SIZES})
  list(APPEND TS_ICONS ${TS_STAGE}/icons/${size}x${size}.png)
  install(FILES ${TS_STAGE}/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tessaron.png)
endforeach()
add_custom_command(
  OUTPUT ${TS_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TS_STAGE}/icons
  COMMAND ts_icongen ${TS_STAGE}/icons ${TS_ICON_SIZES}
  DEPENDS ts_icongen
  COMMENT "Drawing the icons")

# The manual pages, gzip-compressed as Debian installs them (man reads them either way).
add_executable(ts_mangen ${CMAKE_SOURCE_DIR}/tools/mangen.cpp)
set(TS_MAN_PAGES "")
foreach(page tsfile tessaron tscommand tslzw)
  set(out ${TS_STAGE}/man/${page}.1)
  add_custom_command(
    OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TS_STAGE}/man
    COMMAND ts_mangen ${CMAKE_SOURCE_DIR}/README.md ${TS_PACKAGING}/man/${page}.1.in
            ${PROJECT_VERSION} ${out}
    COMMAND gzip -9nf ${out}
    DEPENDS ts_mangen ${CMAKE_SOURCE_DIR}/README.md ${TS_PACKAGING}/man/${page}.1.in
    COMMENT "Writing the manual page ${page}(1)")
  list(APPEND TS_MAN_PAGES ${out}.gz)
endforeach()
install(FILES ${TS_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The metainfo's screenshots, for whoever publishes them: NAME.png from packaging/screenshots/
# NAME.script.
file(GLOB TS_SCREENSHOT_SCRIPTS CONFIGURE_DEPENDS ${TS_PACKAGING}/screenshots/*.script)
set(TS_SCREENSHOTS "")
foreach(script ${TS_SCREENSHOT_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  list(APPEND TS_SCREENSHOTS ${TS_STAGE}/screenshots/${name}.png)
endforeach()
add_custom_command(
  OUTPUT ${TS_SCREENSHOTS}
  COMMAND ${CMAKE_COMMAND} -DTSFILE=$<TARGET_FILE:tsfile> -DSCRIPTS=${TS_PACKAGING}/screenshots
          -DWORK=${TS_STAGE}/screenshot-runs -DOUTPUT=${TS_STAGE}/screenshots
          -P ${CMAKE_SOURCE_DIR}/cmake/Screenshots.cmake
  DEPENDS tsfile ${TS_SCREENSHOT_SCRIPTS} ${CMAKE_SOURCE_DIR}/cmake/Screenshots.cmake
  COMMENT "Taking the screenshots of the metainfo")
install(FILES ${TS_SCREENSHOTS} DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaron/screenshots)

# Debian wants its copyright file and a changelog with every package.
set(TS_DOC ${CMAKE_INSTALL_DATADIR}/doc/tessaron)
add_custom_command(
  OUTPUT ${TS_STAGE}/changelog.gz
  COMMAND gzip -9nc ${TS_PACKAGING}/debian/changelog > ${TS_STAGE}/changelog.gz
  DEPENDS ${TS_PACKAGING}/debian/changelog
  COMMENT "Compressing the Debian changelog")
install(FILES ${TS_PACKAGING}/debian/copyright ${TS_STAGE}/changelog.gz
        DESTINATION ${TS_DOC})

add_custom_target(ts_install_files ALL DEPENDS ${TS_ICONS} ${TS_MAN_PAGES} ${TS_SCREENSHOTS}
                                               ${TS_STAGE}/changelog.gz)

set(CPACK_PACKAGE_NAME tessaron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessaron developers")
set(CPACK_PACKAGE_CONTACT "The Tessaron developers <tessaron@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical file manager in the manner of the early 1990s")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaron shows one folder as a paged list of 48 entries on a full-screen\n"
    "640 x 350, 16-colour picture, driven by keyboard and mouse, and works on the\n"
    "real files: DOS drive letters stand for folders of the computer. It tags,\n"
    "copies and moves files to any drive and folder, deletes them with a safety\n"
    "net and undeletes, renames, shows and changes file information, finds files\n"
    "over a whole drive, prints, runs outside viewers, editors and archivers,\n"
    "compresses files and shows GIF and PCX pictures.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The printing library is loaded only when printing first needs it, so the binaries do not
# name it: its package is added by hand, the one that holds the library the build found.
set(TS_CUPS_PACKAGE libcups2)
get_filename_component(cups_library "${CUPS_LIBRARIES}" REALPATH)
execute_process(COMMAND dpkg-query --search "${cups_library}" OUTPUT_VARIABLE cups_owner
                RESULT_VARIABLE failed ERROR_QUIET)
if(NOT failed AND cups_owner MATCHES "^([^:, ]+)")
  set(TS_CUPS_PACKAGE ${CMAKE_MATCH_1})
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${TS_CUPS_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TS_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
