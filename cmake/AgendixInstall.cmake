# Installation into the places the file-system hierarchy and the freedesktop conventions give a
# desktop program, and the Debian package built from it (scripts/package).
include(GNUInstallDirs)

set(AGENDIX_APP_ID org.agendix.Agendix)
set(AGENDIX_MAINTAINER "Agendix developers <agendix@agendix.org>")
set(AGENDIX_HOMEPAGE "https://agendix.org" CACHE STRING "The project's home page")
set(AGENDIX_SCREENSHOT_URL "https://agendix.org/screenshots" CACHE STRING
  "Where the pictures of tools/scheduler-gallery are published")
# Honours SOURCE_DATE_EPOCH, so that a rebuild of the same sources gives the same package.
string(TIMESTAMP AGENDIX_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP AGENDIX_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)

# Installing (and so packaging) takes the files as built: scripts/package builds only what is
# installed, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS agendix agendix-dbsetup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Relocations resolved at start and then made read-only, as Debian's hardening asks.
foreach(program agendix agendix-dbsetup)
  target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

# The desktop entry (its presence beside bin/ is how the program knows it is installed) and the
# software centres' description.
install(FILES ${packaging}/${AGENDIX_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${AGENDIX_APP_ID}.metainfo.xml.in
  ${staged}/${AGENDIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${staged}/${AGENDIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG the program draws its window icon from, and PNG sizes rendered from it.
set(icon_svg ${PROJECT_SOURCE_DIR}/app/icons/agendix.svg)
set(icon_args)
set(icon_pngs)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${staged}/icons/${size}x${size}/${AGENDIX_APP_ID}.png)
  file(MAKE_DIRECTORY ${staged}/icons/${size}x${size})
  list(APPEND icon_args ${size} ${png})
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND iconrender ${icon_svg} ${icon_args}
  DEPENDS iconrender ${icon_svg}
  COMMENT "Rendering the application icon"
  VERBATIM)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${AGENDIX_APP_ID}.svg)

# The user manual, once the source tree has one.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/manual/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/agendix/manual OPTIONAL)

# Manual pages, compressed as Debian's policy asks; agendix-dbsetup's is made from its --help.
find_program(AGENDIX_HELP2MAN help2man REQUIRED)
set(man_dir ${staged}/man)
file(MAKE_DIRECTORY ${man_dir})
add_custom_command(OUTPUT ${man_dir}/agendix-dbsetup.1.gz
  COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:agendix-dbsetup>:$ENV{PATH}"
    ${AGENDIX_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
    "--name=create a new Agendix database" --output=${man_dir}/agendix-dbsetup.1
    agendix-dbsetup
  COMMAND gzip -9nf ${man_dir}/agendix-dbsetup.1
  DEPENDS agendix-dbsetup
  COMMENT "Writing the manual page of agendix-dbsetup"
  VERBATIM)
add_custom_command(OUTPUT ${man_dir}/agendix.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/agendix.1 ${man_dir}/agendix.1
  COMMAND gzip -9nf ${man_dir}/agendix.1
  DEPENDS ${packaging}/agendix.1
  VERBATIM)
install(FILES ${man_dir}/agendix.1.gz ${man_dir}/agendix-dbsetup.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's copyright and change log.
configure_file(${packaging}/changelog.in ${staged}/changelog @ONLY)
add_custom_command(OUTPUT ${staged}/changelog.gz
  COMMAND gzip -9nkf ${staged}/changelog
  DEPENDS ${staged}/changelog
  VERBATIM)
install(FILES ${packaging}/copyright ${staged}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/agendix)

add_custom_target(agendix_install_files ALL
  DEPENDS ${icon_pngs} ${man_dir}/agendix.1.gz ${man_dir}/agendix-dbsetup.1.gz ${staged}/changelog.gz)

# The Debian package. dpkg-shlibdeps names the libraries the build linked (Qt, libical,
# libsodium, QtKeychain, SQLite); the database drivers are plugins Qt loads by name, so they are
# named here: SQLite for the embedded database, the others for shared servers.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME agendix)
set(CPACK_PACKAGE_VENDOR "The Agendix developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "appointment and resource scheduler for a team")
set(CPACK_PACKAGE_DESCRIPTION
  "Agendix books appointments against resources (people, rooms, vehicles)
on one calendar that the whole team shares, in day, work-week, week and
month views. Every workstation runs the same program; all of them share
one SQL database: an embedded one for a single workstation, or a
PostgreSQL or SQL Server database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${AGENDIX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${AGENDIX_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The command pictures come from the Breeze icon theme, drawn by the SVG icon engine.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, breeze-icon-theme, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, libqt6sql6-odbc, tdsodbc, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
