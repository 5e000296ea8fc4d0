# `cmake --install` and the two Debian packages (cpack -G DEB): the game (component game,
# package vortank) and the web service (component service, package vortank-service).
include(GNUInstallDirs)

set(VT_APP_ID com.vortank.game)
set(VT_DIST ${CMAKE_SOURCE_DIR}/dist)
set(VT_GEN ${CMAKE_BINARY_DIR}/dist)

# The game: in games/, as Debian keeps games; the binary finds its assets in
# ../share/vortank. Fonts come from the system through fontconfig (the package depends on them).
install(TARGETS vortank RUNTIME DESTINATION games COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vortank COMPONENT game)
install(FILES ${VT_DIST}/${VT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/vortank-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VT_APP_ID}.png COMPONENT game)
endforeach()
configure_file(${VT_DIST}/${VT_APP_ID}.metainfo.xml ${VT_GEN}/${VT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${VT_GEN}/${VT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# The service: binary, the skin records it hands out, the default config and the unit.
install(TARGETS vortank-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/skins/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vortank-service/skins
        COMPONENT service)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VT_DIST}/vortank-service.conf
             ${VT_DIST}/vortank-service.service ${VT_DIST}/vortank-service.logrotate)
install(CODE "set(VT_DIST \"${VT_DIST}\")\nset(VT_GEN \"${VT_GEN}\")" COMPONENT service)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_service_files.cmake COMPONENT service)

# Man pages from each program's --help, remade when the program is.
foreach(page "vortank;6;a duel of two spinning tanks;Games;game"
             "vortank-service;8;the web service of the Vortank game;System Administration;service")
  list(GET page 0 name)
  list(GET page 1 section)
  list(GET page 2 title)
  list(GET page 3 manual)
  list(GET page 4 component)
  set(out ${VT_GEN}/man/${name}.${section})
  add_custom_command(OUTPUT ${out}.gz
                     COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_COMMAND}
                             -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DSECTION=${section} "-DTITLE=${title}"
                             "-DMANUAL=${manual}" -DVERSION=${VT_VERSION} -DOUT=${out}
                             -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
                     DEPENDS ${name} ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake VERBATIM)
  list(APPEND VT_MAN_PAGES ${out}.gz)
  install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()
add_custom_target(vt_man_pages ALL DEPENDS ${VT_MAN_PAGES})

# What Debian wants in every package's doc folder.
string(TIMESTAMP VT_BUILD_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(pkg vortank vortank-service)
  file(WRITE ${VT_GEN}/${pkg}/changelog
       "${pkg} (${VT_VERSION}) unstable; urgency=medium\n\n  * Release ${VT_VERSION}.\n\n"
       " -- Vortank Studio <dev@vortank.example.com>  ${VT_BUILD_DATE}\n")
  execute_process(COMMAND gzip -9nf ${VT_GEN}/${pkg}/changelog)
endforeach()
install(FILES ${VT_DIST}/copyright ${VT_GEN}/vortank/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vortank COMPONENT game)
install(FILES ${VT_DIST}/copyright ${VT_GEN}/vortank-service/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vortank-service COMPONENT service)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortank)
set(CPACK_PACKAGE_VERSION ${VT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vortank Studio")
set(CPACK_PACKAGE_CONTACT "Vortank Studio <dev@vortank.example.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vortank.example.com/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME vortank)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# SDL2_mixer and libcurl are loaded at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0, libcurl4, fonts-comfortaa, fonts-dejavu-core, fonts-noto-cjk, fonts-noto-core, fonts-symbola, fontconfig")
set(CPACK_COMPONENT_GAME_DESCRIPTION "casual 3D duel of two spinning tanks
Two tanks spin in an arena: tap to fire while your turret sweeps
round, and spend the coins you win on upgrades and skins.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME vortank-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "init-system-helpers (>= 1.52)")
set(CPACK_DEBIAN_SERVICE_PACKAGE_SUGGESTS "logrotate, sqlite3, postgresql-client")
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "web service of the Vortank game
Hands out opponent names and keeps the players' ranking, in SQLite
or PostgreSQL, under systemd with a dynamic user.")
file(WRITE ${VT_GEN}/conffiles "/etc/vortank/service.conf\n/etc/logrotate.d/vortank-service\n")
foreach(script postinst prerm postrm)
  configure_file(${VT_DIST}/deb/service-${script} ${VT_GEN}/deb/${script} COPYONLY)
endforeach()
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
    ${VT_GEN}/conffiles ${VT_GEN}/deb/postinst ${VT_GEN}/deb/prerm ${VT_GEN}/deb/postrm)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
