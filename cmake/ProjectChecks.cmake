# Checks of the tree and of the built libraries that are not test programs.

# No library keeps a hidden copy of a type that another exports (one typeinfo per type).
add_test(NAME library_typeinfo
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
                 "-DLIBRARIES=$<TARGET_FILE:host_core>,$<TARGET_FILE:host>,$<TARGET_FILE:PKG_CDP31400>"
                 "-DREQUIRE=libhost.so:EHostError,libhost_core.so:PacketError,libhost_core.so:DataSetError"
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckTypeinfo.cmake)
set_tests_properties(library_typeinfo PROPERTIES TIMEOUT 60 LABELS "tree")
