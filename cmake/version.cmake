# SPDX-License-Identifier: ISC
# The version, in the form each of its readers orders it by. The project
# version in CMakeLists.txt is a release's; while CHANGELOG.md opens with
# an "## Unreleased" section, the sources hold changes since the last
# release and are not yet that version: every form says so, and orders
# before it. Included by the build, and by the target pkgbuild for the
# commit it archives.

# Whether the text of a CHANGELOG.md opens with an "## Unreleased"
# section, its first heading of a section, as ON or OFF in out.
function(unreleased out text)
  string(REGEX MATCH "(^|\n)## [^\r\n]*" first "${text}")
  string(STRIP "${first}" first)
  if(first STREQUAL "## Unreleased")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Sets in the caller's scope the forms of version, X.Y.Z, where pending is
# ON (sources past the last release, before X.Y.Z) or OFF (the release):
# ADAGIFER_VERSION, the programs', the manual pages', the Windows and DOS
# packages' (X.Y.Z-dev); ADAGIFER_PACKAGEVERSION, Debian's and the RPM's
# (X.Y.Z~dev: both order "~" before the end); ADAGIFER_ARCHVERSION,
# pacman's, which takes neither "-" nor "~" in a pkgver (X.Y.Zdev: pacman
# orders letters after the last number before the end).
function(versionforms version pending)
  if(pending)
    set(ADAGIFER_VERSION ${version}-dev PARENT_SCOPE)
    set(ADAGIFER_PACKAGEVERSION ${version}~dev PARENT_SCOPE)
    set(ADAGIFER_ARCHVERSION ${version}dev PARENT_SCOPE)
  else()
    set(ADAGIFER_VERSION ${version} PARENT_SCOPE)
    set(ADAGIFER_PACKAGEVERSION ${version} PARENT_SCOPE)
    set(ADAGIFER_ARCHVERSION ${version} PARENT_SCOPE)
  endif()
endfunction()
