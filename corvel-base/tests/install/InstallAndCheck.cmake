# cmake -DBUILD=<build dir> -DPREFIX=<scratch prefix> -DCHECK=<check-consumer> -DWORK=<dir> -P InstallAndCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
foreach(component IN ITEMS CorvelBase CorvelBaseDevelopment)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component ${component}
                  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
endforeach()
execute_process(COMMAND ${CHECK} ${PREFIX} ${WORK} COMMAND_ERROR_IS_FATAL ANY)
