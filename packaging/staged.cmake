# SPDX-License-Identifier: ISC
# Run by cpack on the staged files before it packs them. install() gives
# programs 0755 and other files 0644 of its own, but the folders it makes
# on the way to them take the builder's umask: every folder, the staging
# folder itself (a ZIP's top folder) among them, is made 0755 here. Every
# file, folder and link takes the packages' time (SOURCE_DATE_EPOCH, which
# the project's cpack configuration sets), where a generator takes the
# times that it finds.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path "${CPACK_TEMPORARY_DIRECTORY}" ${staged})
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged} COMMAND_ERROR_IS_FATAL ANY)
endif()
