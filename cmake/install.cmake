# The headers, both libraries, a package for find_package(Zeb) with Zeb::kernel and Zeb::core, and
# a pkg-config file, zeb.pc, for both.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(zeb_kernel PROPERTIES EXPORT_NAME kernel)
set_target_properties(zeb_core PROPERTIES EXPORT_NAME core)
# Each library is built with the run path it is installed with, which serves the build tree as well.
# Otherwise the build's run path would end in an empty entry, room for the one written at install,
# and an empty entry names the current folder, from which any library of the right name would load.
set_target_properties(zeb_kernel zeb_core PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS zeb_kernel zeb_core EXPORT Zeb INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/zeb TYPE INCLUDE)

# A release keeps every export of the releases before it with the same major version.
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Zeb)
install(EXPORT Zeb NAMESPACE Zeb:: FILE ZebConfig.cmake DESTINATION ${package_folder})
write_basic_package_version_file(ZebConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZebConfigVersion.cmake DESTINATION ${package_folder})

# The file finds the prefix from its own place, so that the installed tree may be moved.
set(pkgconfig_folder ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
string(REGEX REPLACE "[^/]+" ".." ZEB_PC_PREFIX ${pkgconfig_folder})
configure_file(cmake/zeb.pc.in zeb.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeb.pc DESTINATION ${pkgconfig_folder})
