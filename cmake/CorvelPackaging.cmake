# Debian packages through CPack (scripts/package): the base library, its development files
# and the application. Each install() rule names the component it belongs to.
set(CORVEL_PACKAGE_CONTACT "Ostrel Ltd <packages@${PIGMORA_ORGANIZATION_DOMAIN}>")
set(CORVEL_DEB_RELEASE 1)
set(CORVEL_DEB_VERSION ${PIGMORA_VERSION}-${CORVEL_DEB_RELEASE})
# The changelog date is the last commit's, so the packages come out the same on every build.
execute_process(COMMAND git log -1 --format=%aD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE CORVEL_DEB_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT CORVEL_DEB_DATE)
  string(TIMESTAMP CORVEL_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

set(CORVEL_DEB_PACKAGES
  CorvelBase libcorvelbase1
  CorvelBaseDevelopment libcorvelbase-dev
  Pigmora pigmora)
find_program(GZIP_PROGRAM gzip REQUIRED)
while(CORVEL_DEB_PACKAGES)
  list(POP_FRONT CORVEL_DEB_PACKAGES component CORVEL_DEB_PACKAGE)
  set(docdir ${CMAKE_BINARY_DIR}/debian/${CORVEL_DEB_PACKAGE})
  configure_file(cmake/debian/copyright.in ${docdir}/copyright @ONLY)
  configure_file(cmake/debian/changelog.in ${docdir}/changelog.Debian @ONLY)
  execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${docdir}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${docdir}/copyright ${docdir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CORVEL_DEB_PACKAGE} COMPONENT ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${CORVEL_DEB_PACKAGE})
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pigmora)
set(CPACK_PACKAGE_VENDOR "Ostrel Ltd")
set(CPACK_PACKAGE_CONTACT ${CORVEL_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VERSION ${PIGMORA_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL CorvelBase CorvelBaseDevelopment Pigmora)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVEL_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PIGMORA_ORGANIZATION_DOMAIN}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pigmora/Pigmora.app/Contents/Frameworks)

# CPack's own shlibs support is package-wide and would also describe the bundle's private copy,
# so the library package brings its shlibs file and the ldconfig trigger itself.
set(CPACK_COMPONENT_CORVELBASE_DESCRIPTION "engine core library of Pigmora
libCorvelBase holds the engine core: memory primitives and allocator objects,
the binary reader and writer, containers, string and path utilities, the
zip-aware file system and the process services.")
set(CPACK_DEBIAN_CORVELBASE_PACKAGE_SECTION libs)
file(WRITE ${CMAKE_BINARY_DIR}/debian/libcorvelbase1/control/shlibs
     "libCorvelBase ${CORVEL_BASE_SOVERSION} libcorvelbase1 (>= ${CORVEL_BASE_VERSION})\n")
file(WRITE ${CMAKE_BINARY_DIR}/debian/libcorvelbase1/control/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_CORVELBASE_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/debian/libcorvelbase1/control/shlibs ${CMAKE_BINARY_DIR}/debian/libcorvelbase1/control/triggers)

set(CPACK_COMPONENT_CORVELBASEDEVELOPMENT_DESCRIPTION "engine core library of Pigmora - development files
The headers of libCorvelBase, its link name, a CMake package
(find_package(CorvelBase CONFIG)) and a pkg-config file (corvel-base),
with the API reference, a guide and example programs.")
set(CPACK_DEBIAN_CORVELBASEDEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_CORVELBASEDEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
# The API reference's pages load Debian's jQuery instead of a copy of their own.
set(_dev_depends "libcorvelbase1 (= ${CORVEL_DEB_VERSION}), libjs-jquery")
if(CORVEL_USE_MIMALLOC)
  # The inline allocation in the headers calls the allocator the library was built with.
  string(APPEND _dev_depends ", libmimalloc-dev")
endif()
set(CPACK_DEBIAN_CORVELBASEDEVELOPMENT_PACKAGE_DEPENDS ${_dev_depends})

set(CPACK_COMPONENT_PIGMORA_DESCRIPTION "launcher and document thumbnailer of Pigmora
The Pigmora launcher as an application bundle with a desktop entry for
Pigmora documents (.vtz), and the thumbnailer that file managers use to show
their previews, with its MIME type.")
set(CPACK_DEBIAN_PIGMORA_PACKAGE_SECTION graphics)
# The analytics client sets libcurl options of 7.87 (the symbols alone would ask for less) and
# verifies HTTPS servers against the system's trust store, which ca-certificates keeps.
set(CPACK_DEBIAN_PIGMORA_PACKAGE_DEPENDS
    "shared-mime-info, fonts-urw-base35, libcurl4 (>= 7.87.0), ca-certificates")

include(CPack)
