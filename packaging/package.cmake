# The Debian package, made with `cmake --build build --target package`: the
# launcher in /usr/games, the game itself in /usr/lib/games/detonix, the packs
# in /usr/share/games/detonix, the desktop entry, icon, metainfo, man page;
# the meeting point in /usr/sbin, its man page and its systemd unit.

# Where the game is published: the metainfo points its screenshots there and
# names the game by the host turned round. Both stand in until it has one.
set(DETONIX_HOMEPAGE "https://detonix.invalid" CACHE STRING "Home page of the game")
set(DETONIX_APP_ID "invalid.detonix.Detonix" CACHE STRING "AppStream id of the game")
set(DETONIX_MAINTAINER "Detonix developers <detonix@packages.invalid>" CACHE STRING
    "Maintainer of the Debian package")

set(PACKAGE_PREFIX /usr)
set(PACKS_DIR ${PACKAGE_PREFIX}/share/games/detonix)
set(GAME_BINARY ${PACKAGE_PREFIX}/lib/games/detonix/detonix)
set(PKG_BUILD ${CMAKE_BINARY_DIR}/packaging)
set(PKG_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
configure_file(${PKG_SOURCE}/detonix.in ${PKG_BUILD}/detonix @ONLY)
set(METAINFO ${PKG_BUILD}/${DETONIX_APP_ID}.metainfo.xml)
configure_file(${PKG_SOURCE}/detonix.metainfo.xml.in ${METAINFO} @ONLY)
configure_file(${PKG_SOURCE}/detonix.6.in ${PKG_BUILD}/detonix.6 @ONLY)
configure_file(${PKG_SOURCE}/detonix-meet.8.in ${PKG_BUILD}/detonix-meet.8 @ONLY)
configure_file(${PKG_SOURCE}/changelog.in ${PKG_BUILD}/changelog @ONLY)

# Debian wants both compressed without a name or time stamp, at the best level.
add_custom_command(
  OUTPUT ${PKG_BUILD}/detonix.6.gz ${PKG_BUILD}/detonix-meet.8.gz ${PKG_BUILD}/changelog.gz
  COMMAND gzip -9 -n -k -f ${PKG_BUILD}/detonix.6 ${PKG_BUILD}/detonix-meet.8 ${PKG_BUILD}/changelog
  DEPENDS ${PKG_BUILD}/detonix.6 ${PKG_BUILD}/detonix-meet.8 ${PKG_BUILD}/changelog
  VERBATIM)
add_custom_target(package_files ALL DEPENDS ${PKG_BUILD}/detonix.6.gz ${PKG_BUILD}/detonix-meet.8.gz
                  ${PKG_BUILD}/changelog.gz)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS detonix RUNTIME DESTINATION lib/games/detonix)
install(PROGRAMS ${PKG_BUILD}/detonix DESTINATION games)
install(FILES ${PACK_FILES} DESTINATION share/games/detonix)
install(FILES ${PKG_SOURCE}/detonix.desktop DESTINATION share/applications)
install(DIRECTORY ${ICON_DIR}/hicolor DESTINATION share/icons)
install(FILES ${METAINFO} DESTINATION share/metainfo)
install(FILES ${PKG_BUILD}/detonix.6.gz DESTINATION share/man/man6)
install(TARGETS detonix-meet RUNTIME DESTINATION sbin)
install(FILES ${PKG_BUILD}/detonix-meet.8.gz DESTINATION share/man/man8)
install(FILES ${PKG_SOURCE}/detonix-meet.service DESTINATION lib/systemd/system)
install(FILES ${PKG_SOURCE}/copyright ${PKG_BUILD}/changelog.gz DESTINATION share/doc/detonix)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME detonix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${PACKAGE_PREFIX})
set(CPACK_PACKAGE_CONTACT ${DETONIX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local multiplayer arena game with bombs")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Up to eight fighters walk an arena, lay bombs whose flames burn bricks,\n"
    "pick up bonuses and win rounds until one of them reaches the winning\n"
    "score. People play on two keyboard layouts and up to six joysticks;\n"
    "computer players fill the empty places. Friends play over the network,\n"
    "by address or by an invite of a meeting point (detonix-meet, here too).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# the start-up messages open their window with xmessage
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS x11-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
