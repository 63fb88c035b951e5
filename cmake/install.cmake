# The headers, both libraries, and a package for find_package(Zeb) with Zeb::kernel and Zeb::core.
include(GNUInstallDirs)

set_target_properties(zeb_kernel PROPERTIES EXPORT_NAME kernel)
set_target_properties(zeb_core PROPERTIES EXPORT_NAME core)
install(TARGETS zeb_kernel zeb_core EXPORT Zeb INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/zeb TYPE INCLUDE)
install(EXPORT Zeb NAMESPACE Zeb:: FILE ZebConfig.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zeb)
