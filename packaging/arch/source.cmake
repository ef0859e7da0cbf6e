# SPDX-License-Identifier: ISC
# The Arch package's sources: the archive of the checkout's last commit,
# adagifer-VERSION.tar.gz with its files under adagifer-VERSION/, and the
# PKGBUILD configured with its version, maintainer and the archive's
# SHA-256, both written into OUT. cmake -P, given SOURCE (the checkout),
# OUT, PKGBUILD (the template), PROJECT_VERSION and ADAGIFER_MAINTAINER.
# git refuses a checkout that another user owns unless told to trust it,
# as when root builds in a user's tree.
set(archive ${OUT}/adagifer-${PROJECT_VERSION}.tar.gz)
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND git -c safe.directory=* -C ${SOURCE} archive
                        --prefix=adagifer-${PROJECT_VERSION}/ -o ${archive} HEAD
                COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${archive} ADAGIFER_ARCHIVE_SHA256)
configure_file(${PKGBUILD} ${OUT}/PKGBUILD @ONLY)
