# Checks of the tree and of the built libraries that are not test programs.

# Formatting of every tracked C++ file.
find_program(CLANG_FORMAT_PROGRAM clang-format REQUIRED)
add_test(NAME source_format
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DCLANG_FORMAT=${CLANG_FORMAT_PROGRAM} -P ${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake)
set_tests_properties(source_format PROPERTIES TIMEOUT 120 LABELS "tree")

# No library or program keeps a hidden copy of a type that a library exports (one typeinfo per
# type).
add_test(NAME library_typeinfo
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
                 "-DLIBRARIES=$<TARGET_FILE:host_core>,$<TARGET_FILE:host>,$<TARGET_FILE:PKG_CDP31400>"
                 "-DPROGRAMS=$<TARGET_FILE:hostapp>,$<TARGET_FILE:appserver>,$<TARGET_FILE:test_module>"
                 "-DREQUIRE=libhost.so:EHostError,libhost_core.so:PacketError,libhost_core.so:DataSetError"
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckTypeinfo.cmake)
set_tests_properties(library_typeinfo PROPERTIES TIMEOUT 60 LABELS "tree")

# The build helpers refuse an argument they do not know.
add_test(NAME cmake_helpers_strict
         COMMAND ${CMAKE_COMMAND} -DPROJECT_SOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DPROJECT_BINARY_DIR=${PROJECT_BINARY_DIR}/strict_check
                 -P ${PROJECT_SOURCE_DIR}/cmake/tests/StrictHelpers.cmake)
set_tests_properties(cmake_helpers_strict PROPERTIES TIMEOUT 60 LABELS "tree"
                     PASS_REGULAR_EXPRESSION "add_project_library: unknown arguments: SOURCE")
