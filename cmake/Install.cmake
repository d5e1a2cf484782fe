# Installation layout and the two Debian packages, in one place, by target name.
#   bin/hostapp, bin/appserver           launchers that find this installation's folders
#   lib/cdp31400/bin/                    the programs
#   lib/cdp31400/                        the host framework's shared libraries (the shell's)
#   lib/cdp31400/appserver/              the server's own copy of the non-GUI core
#   lib/cdp31400/modules/                the modules the shell loads
#   share/cdp31400/reports/              report definitions
#   share/cdp31400/help/                 the planner's guide and its pictures
#   share/cdp31400/examples/             sample settings of the shell and the server
#   share/applications, share/icons      the desktop entry and its icon
#   share/doc/<package>/                 the guides, the copyright and the changelog
#   share/man/man1/                      the programs' manual pages
#   lib/systemd/system/                  the server's units (in the package)
# Two components, two packages: "appserver" (cdp31400-appserver: Qt Core and Sql only,
# for a headless machine) and "desktop" (cdp31400-desktop: the shell, the module, the reports).
set(CDP_PKG_DIR lib/cdp31400)
set(CDP_SHARE_DIR share/cdp31400)
set(CDP_SERVER_PACKAGE cdp31400-appserver)
set(CDP_DESKTOP_PACKAGE cdp31400-desktop)

if(TARGET appserver)
    # The server finds its core in a folder of its own, so that its package shares no file
    # with the desktop's.
    set_target_properties(appserver PROPERTIES INSTALL_RPATH "$ORIGIN/../appserver")
    install(TARGETS appserver RUNTIME DESTINATION ${CDP_PKG_DIR}/bin COMPONENT appserver)
    install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/launchers/appserver DESTINATION bin
            COMPONENT appserver)
    if(TARGET host_core)
        install(TARGETS host_core LIBRARY DESTINATION ${CDP_PKG_DIR}/appserver
                COMPONENT appserver)
    endif()
endif()
if(TARGET hostapp)
    set_target_properties(hostapp PROPERTIES INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS hostapp RUNTIME DESTINATION ${CDP_PKG_DIR}/bin COMPONENT desktop)
    install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/launchers/hostapp DESTINATION bin
            COMPONENT desktop)
endif()
foreach(library host host_core)
    if(TARGET ${library})
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "SHARED_LIBRARY")
            set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
            install(TARGETS ${library} LIBRARY DESTINATION ${CDP_PKG_DIR} COMPONENT desktop)
        endif()
    endif()
endforeach()
get_property(shipped_modules GLOBAL PROPERTY PROJECT_SHIPPED_HOST_MODULES)
foreach(module IN LISTS shipped_modules)
    set_target_properties(${module} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS ${module} LIBRARY DESTINATION ${CDP_PKG_DIR}/modules COMPONENT desktop)
endforeach()
if(EXISTS ${PROJECT_SOURCE_DIR}/reports)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/reports/ DESTINATION ${CDP_SHARE_DIR}/reports
            COMPONENT desktop)
else()
    install(DIRECTORY DESTINATION ${CDP_SHARE_DIR}/reports COMPONENT desktop)
endif()
# The planner's guide, which the screens' help opens, with its pictures.
install(FILES ${PROJECT_SOURCE_DIR}/docs/planner-guide.md DESTINATION ${CDP_SHARE_DIR}/help)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CDP_SHARE_DIR}/help)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/examples/hostapp.ini
        DESTINATION ${CDP_SHARE_DIR}/examples COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/examples/appserver.ini
        DESTINATION ${CDP_SHARE_DIR}/examples COMPONENT appserver)
# The balancer in front of several instances, as the guide sets it up.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/nginx/appserver.conf
        DESTINATION ${CDP_SHARE_DIR}/examples RENAME nginx-appserver.conf COMPONENT appserver)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cdp31400.desktop DESTINATION share/applications
        COMPONENT desktop)
# The application's own icon, the one the shell's windows show.
set(CDP_ICON ${PROJECT_SOURCE_DIR}/host/gui/app/icons/host-icon.svg)
if(NOT EXISTS ${CDP_ICON})
    set(CDP_ICON ${PROJECT_SOURCE_DIR}/packaging/cdp31400.svg)
endif()
install(FILES ${CDP_ICON} DESTINATION share/icons/hicolor/scalable/apps RENAME cdp31400.svg
        COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/cdp31400-appserver.service
              ${PROJECT_SOURCE_DIR}/packaging/systemd/cdp31400-appserver@.service
        DESTINATION lib/systemd/system COMPONENT appserver)

# Each package's documents: the guides where the unit's Documentation= points, the copyright
# and the changelog, compressed as Debian wants it (gzip -9n: the same bytes at every build).
set(CDP_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${CDP_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${CDP_CHANGELOG_GZ}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
    VERBATIM)
# The programs' manual pages, compressed the same way.
set(CDP_MAN_PAGES)
foreach(program appserver hostapp)
    set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/man/${program}.1 > ${page}
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/${program}.1
        VERBATIM)
    list(APPEND CDP_MAN_PAGES ${page})
endforeach()
add_custom_target(package_documents ALL DEPENDS ${CDP_CHANGELOG_GZ} ${CDP_MAN_PAGES})
install(FILES ${CMAKE_BINARY_DIR}/packaging/appserver.1.gz DESTINATION share/man/man1
        COMPONENT appserver)
install(FILES ${CMAKE_BINARY_DIR}/packaging/hostapp.1.gz DESTINATION share/man/man1
        COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian/cdp31400-appserver
        DESTINATION share/lintian/overrides COMPONENT appserver)
foreach(component appserver desktop)
    if(component STREQUAL "appserver")
        set(package ${CDP_SERVER_PACKAGE})
        set(guides ${PROJECT_SOURCE_DIR}/docs/admin-guide.md
                   ${PROJECT_SOURCE_DIR}/docs/wire-protocol.md)
    else()
        set(package ${CDP_DESKTOP_PACKAGE})
        set(guides ${PROJECT_SOURCE_DIR}/docs/planner-guide.md)
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION share/doc/${package}
                COMPONENT desktop)
    endif()
    install(FILES ${guides} ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                  ${CDP_CHANGELOG_GZ}
            DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

# What belongs to the system rather than to the prefix: only in the packages (prefix /usr), so
# that `cmake --install --prefix /opt/...` writes nothing outside its prefix.
install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/logrotate/cdp31400-appserver\"
             DESTINATION \"/etc/logrotate.d\")
    endif()"
    COMPONENT appserver)

# The Debian packages: `cpack -G DEB` in the build folder (make package).
set(CDP_PACKAGE_MAINTAINER "Produção de Refeições <suporte@example.com>"
    CACHE STRING "The Maintainer of the Debian packages: the site's support address")
set(CPACK_PACKAGE_NAME cdp31400)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CDP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL appserver desktop)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host framework is private to the packages: dpkg-shlibdeps finds it in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Both replace the one package that held everything before.
set(CPACK_DEBIAN_PACKAGE_BREAKS "cdp31400")
set(CPACK_DEBIAN_PACKAGE_REPLACES "cdp31400")

set(CPACK_DEBIAN_APPSERVER_PACKAGE_NAME ${CDP_SERVER_PACKAGE})
set(CPACK_DEBIAN_APPSERVER_PACKAGE_SECTION net)
# What dpkg-shlibdeps cannot see: the SQL drivers; adduser for the scripts.
set(CPACK_DEBIAN_APPSERVER_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, adduser")
# The first line is the synopsis; CPack indents the others.
set(CPACK_DEBIAN_APPSERVER_DESCRIPTION
    "menu release for production: application server
The application server of Liberação de Cardápio para Produção: it checks the
costs of a month's menus against their targets and restrictions, releases and
blocks them for production, keeps sessions and authorizations and records an
audit trail, in SQLite or PostgreSQL. It needs no graphical libraries.
It runs as the systemd unit cdp31400-appserver, or as several instances of
cdp31400-appserver@.service on one host.")
# postinst makes the server's user and folders, puts the sample settings in /etc/cdp31400 when
# none are there (the package never overwrites an administrator's settings) and handles the
# units as dh_installsystemd does; prerm stops them; postrm purges.
set(CPACK_DEBIAN_APPSERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/appserver/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/appserver/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/appserver/postrm
    ${PROJECT_SOURCE_DIR}/packaging/debian/appserver/conffiles)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME ${CDP_DESKTOP_PACKAGE})
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION x11)
# What dpkg-shlibdeps cannot see: the SQL drivers, the platform plugins, the SVG icon engine
# of the windows' icon, the fonts.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
    "menu release for production: desktop shell and module
The host shell with the module PKG_CDP31400 of Liberação de Cardápio para
Produção: central kitchens choose branches, services and a month, release the
menus for production after the application server has checked their costs,
and print, preview and save the report of released menus.
The application server is in the package cdp31400-appserver.")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/desktop/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/desktop/postrm)
include(CPack)
