# SPDX-License-Identifier: ISC
# Run by cpack on the staged files before it packs them. install() gives
# programs 0755 and other files 0644 of its own, but the folders it makes
# on the way to them take the builder's umask: every folder, the staging
# folder itself (a ZIP's top folder) among them, is made 0755 here.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path "${CPACK_TEMPORARY_DIRECTORY}" ${staged})
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
