# Installation layout and the Debian package, in one place, by target name.
#   bin/hostapp, bin/appserver           launchers that find this installation's folders
#   lib/cdp31400/bin/                    the programs
#   lib/cdp31400/                        the host framework's shared libraries
#   lib/cdp31400/modules/                the modules the shell loads
#   share/cdp31400/reports/              report definitions
#   share/cdp31400/help/                 the planner's guide and its pictures
#   share/cdp31400/examples/             sample settings of the shell and the server
#   share/applications, share/icons      the desktop entry and its icon
#   lib/systemd/system/                  the server's unit (in the package)
set(CDP_PKG_DIR lib/cdp31400)
set(CDP_SHARE_DIR share/cdp31400)

foreach(program hostapp appserver)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
        install(TARGETS ${program} RUNTIME DESTINATION ${CDP_PKG_DIR}/bin)
        install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/launchers/${program}
                DESTINATION bin)
    endif()
endforeach()
foreach(library host host_core)
    if(TARGET ${library})
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "SHARED_LIBRARY")
            set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
            install(TARGETS ${library} LIBRARY DESTINATION ${CDP_PKG_DIR})
        endif()
    endif()
endforeach()
if(TARGET PKG_CDP31400)
    set_target_properties(PKG_CDP31400 PROPERTIES INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS PKG_CDP31400 LIBRARY DESTINATION ${CDP_PKG_DIR}/modules)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/reports)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/reports/ DESTINATION ${CDP_SHARE_DIR}/reports)
else()
    install(DIRECTORY DESTINATION ${CDP_SHARE_DIR}/reports)
endif()
# The planner's guide, which the screens' help opens, with its pictures.
install(FILES ${PROJECT_SOURCE_DIR}/docs/planner-guide.md DESTINATION ${CDP_SHARE_DIR}/help)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CDP_SHARE_DIR}/help)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/examples/hostapp.ini
              ${PROJECT_SOURCE_DIR}/packaging/examples/appserver.ini
        DESTINATION ${CDP_SHARE_DIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cdp31400.desktop DESTINATION share/applications)
# The application's own icon, the one the shell's windows show.
set(CDP_ICON ${PROJECT_SOURCE_DIR}/host/gui/app/icons/host-icon.svg)
if(NOT EXISTS ${CDP_ICON})
    set(CDP_ICON ${PROJECT_SOURCE_DIR}/packaging/cdp31400.svg)
endif()
install(FILES ${CDP_ICON} DESTINATION share/icons/hicolor/scalable/apps RENAME cdp31400.svg)

# The Debian package: `cpack -G DEB` in the build folder (make package).
set(CPACK_PACKAGE_NAME cdp31400)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Produção de Refeições <suporte@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Liberação de Cardápio para Produção: host shell, module and application server")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host framework is private to the package: dpkg-shlibdeps finds it in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
# What dpkg-shlibdeps cannot see: the SQL drivers, the platform plugins, the fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, adduser")
# postinst adds the server's user and folders and puts the sample settings in /etc/cdp31400
# when none are there: the package never overwrites an administrator's settings.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/cdp31400-appserver.service
        DESTINATION lib/systemd/system)
include(CPack)
