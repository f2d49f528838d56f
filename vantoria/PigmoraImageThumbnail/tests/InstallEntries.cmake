# cmake -DBUILD=<build dir> -DWORK=<scratch dir> -DSAMPLE=<document> -DBINDIR=.. -DDATADIR=.. -DLIBDIR=..
#       -P InstallEntries.cmake
cmake_minimum_required(VERSION 3.25)
# Installs the build under a scratch prefix, and staged under DESTDIR for another prefix as a
# package is, and checks that the desktop entries name the programs where they landed.
file(REMOVE_RECURSE ${WORK})

function(expect_line file line)
  file(STRINGS ${file} lines)
  if(NOT line IN_LIST lines)
    string(REPLACE ";" "\n  " shown "${lines}")
    message(FATAL_ERROR "${file} lacks the line\n  ${line}\nit has\n  ${shown}")
  endif()
endfunction()

# root: where the files are; prefix: what the entries must name.
function(check_entries root prefix)
  set(thumbnailer ${prefix}/${BINDIR}/PigmoraImageThumbnail)
  set(entry ${root}/${DATADIR}/thumbnailers/pigmora.thumbnailer)
  expect_line(${entry} "TryExec=${thumbnailer}")
  expect_line(${entry} "Exec=${thumbnailer} -s %s %i %o")
  if(NOT EXISTS ${root}/${BINDIR}/PigmoraImageThumbnail)
    message(FATAL_ERROR "the thumbnailer is not installed under ${root}")
  endif()
  set(launcher ${prefix}/${LIBDIR}/pigmora/Pigmora.app/Contents/MacOS/Pigmora)
  expect_line(${root}/${DATADIR}/applications/pigmora.desktop "Exec=\"${launcher}\" %f")
  if(NOT EXISTS ${root}/${LIBDIR}/pigmora/Pigmora.app/Contents/MacOS/Pigmora)
    message(FATAL_ERROR "the launcher is not installed under ${root}")
  endif()
  file(READ ${root}/${DATADIR}/mime/packages/pigmora.xml mime)
  if(NOT mime MATCHES "<icon name=\"application-x-pigmora-document\"/>")
    message(FATAL_ERROR "the MIME type names no icon")
  endif()
  if(NOT EXISTS ${root}/${DATADIR}/icons/hicolor/scalable/mimetypes/application-x-pigmora-document.svg)
    message(FATAL_ERROR "the MIME type's icon is not installed")
  endif()
endfunction()

# Straight into a prefix, and the installed thumbnailer runs from there.
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
check_entries(${prefix} ${prefix})
execute_process(COMMAND ${prefix}/${BINDIR}/PigmoraImageThumbnail -s 64 ${SAMPLE} ${WORK}/thumbnail.png
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/thumbnail.png)
  message(FATAL_ERROR "the installed thumbnailer failed (${status}): ${errors}")
endif()

# Staged for a package: the files under DESTDIR, the entries naming the final prefix.
set(ENV{DESTDIR} ${WORK}/stage)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /opt/pigmora-check OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
unset(ENV{DESTDIR})
check_entries(${WORK}/stage/opt/pigmora-check /opt/pigmora-check)
file(REMOVE_RECURSE ${WORK})
