# The layers' include paths, held by the compiler. A layer's target sees one include root in the
# build folder, which holds links to the headers of that layer and of the layers below it and
# nothing else, so "kit/canvas.h" keeps its spelling while "game/globals.h" is simply not there
# for the kit. The folders of a root are real folders with one link per file: neither a ".." in
# an include nor a header's own folder leads back into the source tree. A fence in front of the
# system's headers stops every SDL and X11 header outside the sdl backend.

set(TW_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)
set(TW_DISPLAY_FENCE ${TW_INCLUDE_ROOTS}/display_fence)

# tw_headers(<var> <folder>... [ONLY <regex>] [EXCLUDE <regex>]): every file under the source
# folders but a .cpp, as paths from the source root, kept if it matches ONLY and not EXCLUDE.
# A file added later re-runs the configuration at the next build.
function(tw_headers var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ONLY;EXCLUDE" "")
  set(headers)
  foreach(folder ${arg_UNPARSED_ARGUMENTS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
      ${CMAKE_SOURCE_DIR}/${folder}/*)
    list(APPEND headers ${found})
  endforeach()
  list(FILTER headers EXCLUDE REGEX "\\.cpp$")
  if(arg_ONLY)
    list(FILTER headers INCLUDE REGEX "${arg_ONLY}")
  endif()
  if(arg_EXCLUDE)
    list(FILTER headers EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  set(${var} ${headers} PARENT_SCOPE)
endfunction()

# tw_include_root(<name> <folder>... [EXCLUDE <regex>]): lays out the include root <name> with a
# link to each of tw_headers' files, and drops the links of files no longer wanted.
function(tw_include_root name)
  tw_headers(wanted ${ARGN})
  set(root ${TW_INCLUDE_ROOTS}/${name})
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  foreach(file ${present})
    if(NOT file IN_LIST wanted)
      file(REMOVE ${root}/${file})
    endif()
  endforeach()
  foreach(file ${wanted})
    set(link ${root}/${file})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} target)
      if(target STREQUAL ${CMAKE_SOURCE_DIR}/${file})
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    get_filename_component(folder ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${file} ${link} SYMBOLIC)
  endforeach()
endfunction()

# tw_layer(<target> <root> [DISPLAY]): the target's own files see the include root and, unless
# DISPLAY, the fence. Nothing passes to the targets that link it: each layer states its own.
function(tw_layer target root)
  cmake_parse_arguments(PARSE_ARGV 2 arg "DISPLAY" "" "")
  target_include_directories(${target} PRIVATE ${TW_INCLUDE_ROOTS}/${root})
  if(NOT arg_DISPLAY)
    target_include_directories(${target} BEFORE PRIVATE ${TW_DISPLAY_FENCE})
  endif()
endfunction()

# tw_check_headers(<target> <root> [DISPLAY] <folder>... [ONLY <regex>] [EXCLUDE <regex>]):
# compiles each .h of tw_headers' files on its own as a file of the layer, so a header that only
# the layers above include still cannot reach above its own. Nothing links the objects.
function(tw_check_headers target root)
  cmake_parse_arguments(PARSE_ARGV 2 arg "DISPLAY" "ONLY;EXCLUDE" "")
  set(filters)
  foreach(filter ONLY EXCLUDE)
    if(arg_${filter})
      list(APPEND filters ${filter} ${arg_${filter}})
    endif()
  endforeach()
  tw_headers(headers ${arg_UNPARSED_ARGUMENTS} ${filters})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  set(sources)
  foreach(header ${headers})
    set(source ${CMAKE_BINARY_DIR}/header_checks/${target}/${header}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${target} OBJECT ${sources})
  if(arg_DISPLAY)
    tw_layer(${target} ${root} DISPLAY)
  else()
    tw_layer(${target} ${root})
  endif()
endfunction()

# The fence: a stand-in that fails for each header in the system's SDL and X11 folders, under
# each name a file could reach it by (<SDL2/SDL_events.h>, and <SDL_events.h> as SDL's own
# include folder spells it), laid out again at each configuration.
function(tw_display_fence)
  string(CONCAT stand_in
    "// Stands in front of the system's own header: only the sdl backend reaches it.\n"
    "#error \"SDL and X11 headers belong to the sdl backend (platform/sdl/) alone\"\n")
  set(system ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  set(folders)
  foreach(dir ${system})
    file(GLOB found LIST_DIRECTORIES true ${dir}/SDL* ${dir}/X11)
    list(APPEND folders ${found})
  endforeach()
  # A library installed outside the system's folders: pkg-config names SDL's own folder, and
  # the folder that holds X11/.
  foreach(dir ${SDL2_INCLUDE_DIRS})
    if(NOT dir IN_LIST system)
      list(APPEND folders ${dir})
    endif()
  endforeach()
  foreach(dir ${X11_INCLUDE_DIRS})
    if(NOT dir IN_LIST system)
      list(APPEND folders ${dir}/X11)
    endif()
  endforeach()
  set(names)
  foreach(folder ${folders})
    if(NOT IS_DIRECTORY ${folder})
      continue()
    endif()
    get_filename_component(prefix ${folder} NAME)
    file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/*)
    foreach(file ${files})
      list(APPEND names ${prefix}/${file})
      if(prefix MATCHES "^SDL")
        list(APPEND names ${file})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  if(NOT names MATCHES "SDL" OR NOT names MATCHES "X11/")
    message(FATAL_ERROR "No SDL or X11 headers found to fence off in ${system}")
  endif()
  file(REMOVE_RECURSE ${TW_DISPLAY_FENCE})
  foreach(name ${names})
    file(WRITE ${TW_DISPLAY_FENCE}/${name} "${stand_in}")
  endforeach()
endfunction()
tw_display_fence()
