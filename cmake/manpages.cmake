# SPDX-License-Identifier: ISC
# The manual pages name the files of each layout: the one the program
# reads beside itself and, in a package, the collection it links to.
# Included by the build, and by the install of a plain build, whose pages
# name the prefix the install is given, whatever it holds.

# The path in roff, as one argument of a macro, in out: "\" written
# "\e", "-" as "\-" and "'" as "\(aq" (the bytes a reader pastes, not a
# hyphen and a closing quote), '"' as "\(dq", and "\%" in front, so that
# it is never hyphenated. In a line of the text (inline), a blank is
# "\ ", which neither stretches nor ends the line (mandoc shows it as a
# no-break space); else the argument is quoted, its blanks as they are,
# for a line of its own such as a tag.
function(roffpath out path inline)
  string(REPLACE "\\" "\\e" path "${path}")
  string(REPLACE "-" "\\-" path "${path}")
  string(REPLACE "'" "\\(aq" path "${path}")
  string(REPLACE "\"" "\\(dq" path "${path}")
  if(inline)
    string(REPLACE " " "\\ " path "${path}")
    set(${out} "\\%${path}" PARENT_SCOPE)
  else()
    set(${out} "\"\\%${path}\"" PARENT_SCOPE)
  endif()
endfunction()

# The path as one word of the shell, written in roff, in out: in single
# quotes (a quote in it closed, escaped and opened again) unless it holds
# only letters, digits and / . _ + , : = @ -; in roff "\" is "\e", "-" is
# "\-" and the quote "\(aq", the byte a reader pastes.
function(shellpath out path)
  if(NOT path MATCHES "^[A-Za-z0-9/._+,:=@-]+$")
    string(REPLACE "'" "'\\''" path "${path}")
    set(path "'${path}'")
  endif()
  string(REPLACE "\\" "\\e" path "${path}")
  string(REPLACE "-" "\\-" path "${path}")
  string(REPLACE "'" "\\(aq" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The pages of man/ in source, configured into the folder out for the
# program at program and, in a package, the collection at collection,
# the guides of docs/ installed in the folder docs, each name followed by
# suffix (".gz" where they are compressed); ADAGIFER_VERSION and
# ADAGIFER_DATE name the version.
function(manpages source out program collection docs suffix)
  roffpath(ADAGIFER_MAN_PROGRAM "${program}" ON)
  roffpath(ADAGIFER_MAN_DATAFILE "${program}.DAT" ON)
  roffpath(ADAGIFER_MAN_DATAFILETAG "${program}.DAT" OFF)
  shellpath(ADAGIFER_MAN_LINKED "${program}")
  roffpath(shells "${docs}/shells.md${suffix}" ON)
  set(ADAGIFER_MAN_SHELLS ".IR ${shells} .")
  roffpath(guide "${docs}/collections.md${suffix}" ON)
  set(ADAGIFER_MAN_GUIDE ".IR ${guide} .")
  if(collection)
    roffpath(collection "${collection}" ON)
    set(ADAGIFER_MAN_COLLECTION "a link to\n.IR ${collection} ,\nshipped with the package.")
  else()
    set(ADAGIFER_MAN_COLLECTION "installed from source beside it.")
  endif()
  foreach(page adagifer.6 adagifer-check.6)
    configure_file(${source}/man/${page} ${out}/${page} @ONLY)
  endforeach()
endfunction()
