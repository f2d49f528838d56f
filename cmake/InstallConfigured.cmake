# Files that name installed paths (desktop entries, thumbnailer entries) are written while
# installing, for the prefix of that installation: `cmake --install --prefix DIR` and CPack's
# packaging prefix may differ from the prefix the build was configured with.
#
#   corvel_install_configured(TEMPLATE file.in OUTPUT name DESTINATION dir COMPONENT component
#                             [PATHS VARIABLE=path ...])
#
# Each VARIABLE is set to <install prefix>/<path> (path as it is when absolute) and the template
# is configured with @VARIABLE@ substitution only, then installed as DESTINATION/name.
function(corvel_install_configured)
  cmake_parse_arguments(ARG "" "TEMPLATE;OUTPUT;DESTINATION;COMPONENT" "PATHS" ${ARGN})
  set(staged "${CMAKE_CURRENT_BINARY_DIR}/install-time/${ARG_OUTPUT}")
  set(code "")
  foreach(pair IN LISTS ARG_PATHS)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} variable)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 path)
    string(APPEND code "set(_corvel_path [==[${path}]==])\n"
                       "cmake_path(ABSOLUTE_PATH _corvel_path BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" "
                       "NORMALIZE OUTPUT_VARIABLE ${variable})\n")
  endforeach()
  string(APPEND code
    "set(_corvel_path [==[${ARG_DESTINATION}]==])\n"
    "cmake_path(ABSOLUTE_PATH _corvel_path BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" "
    "NORMALIZE OUTPUT_VARIABLE _corvel_destination)\n"
    "configure_file([==[${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TEMPLATE}]==] [==[${staged}]==] @ONLY)\n"
    "file(INSTALL DESTINATION \"\${_corvel_destination}\" TYPE FILE FILES [==[${staged}]==])\n")
  install(CODE "${code}" COMPONENT ${ARG_COMPONENT})
endfunction()
