# What `cmake --install` puts in place for programs built against the library: the shared
# library with its SONAME (component CorvelBase), and the headers, the link name, a CMake
# package and a pkg-config file (component CorvelBaseDevelopment).
include(CMakePackageConfigHelpers)

set(CORVEL_BASE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CorvelBase)

install(TARGETS CorvelBase EXPORT CorvelBaseTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT CorvelBase NAMELINK_COMPONENT CorvelBaseDevelopment)
install(DIRECTORY CVB/include/CVB ${CORVEL_BASE_GENERATED_INCLUDE}/CVB DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT CorvelBaseDevelopment)
install(EXPORT CorvelBaseTargets NAMESPACE CorvelBase:: DESTINATION ${CORVEL_BASE_CMAKE_DIR}
        COMPONENT CorvelBaseDevelopment)

# The inline allocation in the installed headers calls the allocator directly.
set(CORVEL_BASE_FIND_ALLOCATOR "")
if(CORVEL_USE_MIMALLOC)
  set(CORVEL_BASE_FIND_ALLOCATOR "find_dependency(mimalloc)")
endif()
configure_package_config_file(CorvelBaseConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/CorvelBaseConfig.cmake
                              INSTALL_DESTINATION ${CORVEL_BASE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CorvelBaseConfigVersion.cmake
                                 VERSION ${CORVEL_BASE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CorvelBaseConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/CorvelBaseConfigVersion.cmake
        DESTINATION ${CORVEL_BASE_CMAKE_DIR} COMPONENT CorvelBaseDevelopment)

# The pkg-config file names the prefix the files are really installed under, which is only
# known at install time (cmake --install --prefix, the packages' /usr).
install(CODE "
  set(CORVEL_BASE_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CORVEL_BASE_VERSION \"${CORVEL_BASE_VERSION}\")
  set(CORVEL_BASE_ALLOCATOR_LIBS \"$<$<BOOL:${CORVEL_USE_MIMALLOC}>:-lmimalloc>\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/corvel-base.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/corvel-base.pc\" @ONLY)
" COMPONENT CorvelBaseDevelopment)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/corvel-base.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT CorvelBaseDevelopment)
