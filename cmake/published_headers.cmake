# lx_publish(target scope source include_as)
# Makes `source` (a file or a directory of the source tree LX_ROOT) includable as
# "include_as" by target (and, with PUBLIC or INTERFACE, by its users) through a
# link in the build tree, so that a library shows its users the headers it
# publishes and nothing else of the tree beside them.
function(lx_publish target scope source include_as)
  set(root ${CMAKE_BINARY_DIR}/published/${target})
  set(link ${root}/${include_as})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link} OR EXISTS ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${LX_ROOT}/${source} ${link} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
