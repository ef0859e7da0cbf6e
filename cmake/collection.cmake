# SPDX-License-Identifier: ISC
# The shipped collection, data/adagifer.DAT, beside the program, where it
# looks for it: in the build (for every system, the DOS image's included)
# and in each layout it is installed in.

# The collection copied to path, beside the program built, by the target
# collection.
function(collectionbeside path)
  add_custom_command(OUTPUT ${path}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/adagifer.DAT ${path}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/adagifer.DAT VERBATIM)
  add_custom_target(collection ALL DEPENDS ${path})
endfunction()

# The collection file installed in the folder dir; with a folder link
# given as well (the program's), it lies in dir and a relative link to it
# in link, named as the collection, so that the package may be moved.
function(installcollection file dir)
  install(FILES ${file} DESTINATION ${dir})
  if(ARGC GREATER 2)
    set(link ${ARGV2})
    get_filename_component(name ${file} NAME)
    file(RELATIVE_PATH target /${link} /${dir}/${name})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/collectionlink)
    file(CREATE_LINK ${target} ${CMAKE_CURRENT_BINARY_DIR}/collectionlink/${name} SYMBOLIC)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/collectionlink/${name} DESTINATION ${link})
  endif()
endfunction()
