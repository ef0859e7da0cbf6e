# SPDX-License-Identifier: ISC
# Read by cpack before each generator packs (CPACK_PROJECT_CONFIG_FILE):
# a stop where the build makes no package; the packages' dates
# (cmake/epoch.cmake); and, where the path of the build folder holds a
# space, which rpmbuild cannot take and CPack's RPM generator refuses,
# the RPM packed through a link to that folder whose own path holds
# none, in a folder of its own in the temporary folder. cpack copies the
# package through the link after the last script it runs, so the link
# is left; the build's next RPM removes it.
if(CPACK_ADAGIFER_NOPACKAGE)
  message(FATAL_ERROR "This build makes no package: it has no package's layout. The presets "
                      "deb, rpm, arm64, armhf, armel, i386, riscv64, ppc64el, mips64el and "
                      "mipsel make the Debian packages and the RPM (cpack --preset NAME)")
endif()
include(${CPACK_ADAGIFER_SOURCE}/cmake/epoch.cmake)
if(CPACK_GENERATOR STREQUAL RPM AND CPACK_PACKAGE_DIRECTORY MATCHES " ")
  set(record "${CPACK_PACKAGE_DIRECTORY}/rpmlink.txt")
  if(EXISTS "${record}")
    file(READ "${record}" old)
    if(IS_SYMLINK "${old}/build")
      file(REMOVE_RECURSE "${old}")
    endif()
  endif()
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE link OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  if(link MATCHES " ")
    message(FATAL_ERROR "The temporary folder ${link} holds a space, as the build folder does: "
                        "name one without (TMPDIR) for rpmbuild")
  endif()
  file(CREATE_LINK "${CPACK_PACKAGE_DIRECTORY}" "${link}/build" SYMBOLIC)
  file(WRITE "${record}" "${link}")
  set(CPACK_PACKAGE_DIRECTORY "${link}/build")
endif()
