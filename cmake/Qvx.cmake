# Build helpers shared by every folder.

set(QVX_WARNINGS -Wall -Wextra)
if(QVX_WERROR)
  list(APPEND QVX_WARNINGS -Werror)
endif()
# Products and sums fuse only where the processor can: the x86-64 baseline
# has no fused multiply-add, so only the sample loops built for AVX2 and FMA
# (base/core/qvxWideIsa.h) fuse.
set(QVX_COMMON_FLAGS -ffp-contract=fast)
# QVX_SANITIZE: ON for AddressSanitizer and UndefinedBehaviorSanitizer,
# "thread" for ThreadSanitizer (the two cannot share a build).
if(QVX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(QVX_SANITIZE)
  # Line tables are all a sanitizer's report needs: full debug information
  # in every statically linked test makes such a build many times larger.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  add_link_options(-fsanitize=address,undefined)
  # The undefined-behaviour checks keep every null check, so g++ takes no
  # function's address for a constant it may compare with null
  # (qvxBinding.h checks the binding rows in the other builds).
  add_compile_definitions(QVX_KEEPS_NULL_CHECKS)
endif()
# A sanitizer build links the folders' libraries shared. Its checks carry
# static data of their own (source locations, type descriptors) that
# multiplies every binary's size about twentyfold, and linked statically each
# of the many test binaries would hold its own copy of the whole tree.
# Their files are named "libqvxfolder_<folder>.so", which the module file
# lookup (platform/qvxModuleFile.cpp) takes for a part of the program that
# loaded it rather than a module of its own.
# The RTAS entry calls the group maker its plug-in defines: a program that
# links that library for its other parts leaves the call unresolved, as the
# static archive's unused member did.
# Every program runs some four times slower under the sanitizers: the tests'
# time limits, which only guard against a hang, stretch by
# QVX_SANITIZER_SLOWDOWN (as tests/support/qvxSanitizerSlowdown.h does for
# the waits inside them).
if(QVX_SANITIZE)
  set(QVX_FOLDER_LIBRARY_TYPE SHARED)
  set(QVX_PLUGIN_LINK_SUFFIX _static)
  set(QVX_SANITIZER_SLOWDOWN 4)
  add_link_options(-Wl,--allow-shlib-undefined)
else()
  set(QVX_FOLDER_LIBRARY_TYPE STATIC)
  set(QVX_PLUGIN_LINK_SUFFIX "")
  set(QVX_SANITIZER_SLOWDOWN 1)
endif()

# Flags for every target of ours (not for third-party code). Programs, tests
# and benchmarks see the whole tree; folder libraries see only what they
# declare (qvx_folder).
function(qvx_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${QVX_WARNINGS} ${QVX_COMMON_FLAGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Layers are folders. A folder that builds code declares itself with
#   qvx_folder(<target> [USES <folder>...] [WX <component>...] [LINK <library>...])
# and adds its files with qvx_sources(). USES names, relative to the project
# root, the folders whose headers it may include; the library links their
# libraries and its include path holds just those folders (and what they
# declare in turn). The layering test reads the declarations from
# qvx_folders.txt in the build tree, one line per folder:
#   <folder>|<used folder> ...|<wx component> ...
# and checks every include of the tree against them.
function(_qvx_folder_id out folder)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(${out} ${id} PARENT_SCOPE)
endfunction()

function(_qvx_current_folder out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(qvx_folder target)
  cmake_parse_arguments(F "" "" "USES;WX;LINK" ${ARGN})
  _qvx_current_folder(folder)
  _qvx_folder_id(id "${folder}")
  set_property(GLOBAL APPEND PROPERTY QVX_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY QVX_FOLDER_TARGET_${id} ${target})
  set_property(GLOBAL PROPERTY QVX_FOLDER_USES_${id} ${F_USES})
  set_property(GLOBAL PROPERTY QVX_FOLDER_WX_${id} ${F_WX})
  set_property(GLOBAL PROPERTY QVX_FOLDER_LINK_${id} ${F_LINK})
endfunction()

# qvx_sources(file...): adds files of the current folder (or of a family list
# it includes) to the folder's library.
function(qvx_sources)
  _qvx_current_folder(folder)
  _qvx_folder_id(id "${folder}")
  get_property(target GLOBAL PROPERTY QVX_FOLDER_TARGET_${id})
  if(NOT target)
    message(FATAL_ERROR "qvx_sources in ${folder}: the folder has no qvx_folder() declaration")
  endif()
  foreach(f ${ARGN})
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY QVX_FOLDER_SOURCES_${id} ${abs})
  endforeach()
endfunction()

# The folders a folder reaches through its declarations, itself included.
function(_qvx_folder_closure out folder)
  set(seen ${folder})
  set(todo ${folder})
  while(todo)
    list(POP_FRONT todo f)
    _qvx_folder_id(id "${f}")
    get_property(uses GLOBAL PROPERTY QVX_FOLDER_USES_${id})
    foreach(u ${uses})
      if(NOT u IN_LIST seen)
        list(APPEND seen ${u})
        list(APPEND todo ${u})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Builds <tree>/<folder> -> source folder links for the folders given. Links
# of an earlier configuration that are no longer wanted are removed (only
# links: nothing is ever deleted through one).
function(_qvx_include_tree tree folders)
  set(record ${tree}/.qvx_links)
  set(old)
  if(EXISTS ${record})
    file(STRINGS ${record} old)
  endif()
  set(wanted)
  foreach(f ${folders})
    # A folder inside another one that is linked is reached through that link.
    set(covered FALSE)
    foreach(g ${folders})
      string(FIND "${f}/" "${g}/" at)
      if(at EQUAL 0 AND NOT f STREQUAL g)
        set(covered TRUE)
      endif()
    endforeach()
    if(NOT covered)
      list(APPEND wanted ${f})
    endif()
  endforeach()
  foreach(f ${old})
    if(NOT f IN_LIST wanted AND IS_SYMLINK ${tree}/${f})
      file(REMOVE ${tree}/${f})
    endif()
  endforeach()
  foreach(f ${wanted})
    set(link ${tree}/${f})
    if(IS_SYMLINK ${link})
      continue()
    endif()
    if(EXISTS ${link})
      message(WARNING "${link} is in the way of an include link; remove the build's qvx_include folder")
      continue()
    endif()
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${f} ${link} SYMBOLIC)
  endforeach()
  string(REPLACE ";" "\n" lines "${wanted}")
  file(WRITE ${record} "${lines}\n")
endfunction()

# Makes the library of every declared folder, once all folders have spoken.
function(qvx_make_folders)
  get_property(folders GLOBAL PROPERTY QVX_FOLDERS)
  set(QVX_FOLDER_TARGETS)
  foreach(folder ${folders})
    _qvx_folder_id(id "${folder}")
    get_property(target GLOBAL PROPERTY QVX_FOLDER_TARGET_${id})
    list(APPEND QVX_FOLDER_TARGETS ${target})
  endforeach()
  foreach(folder ${folders})
    _qvx_folder_id(id "${folder}")
    get_property(target GLOBAL PROPERTY QVX_FOLDER_TARGET_${id})
    get_property(srcs GLOBAL PROPERTY QVX_FOLDER_SOURCES_${id})
    if(srcs)
      add_library(${target} ${QVX_FOLDER_LIBRARY_TYPE} ${srcs})
      if(QVX_FOLDER_LIBRARY_TYPE STREQUAL "SHARED")
        string(REGEX REPLACE "^qvx_" "qvxfolder_" fileName ${target})
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${fileName})
      endif()
      target_compile_options(${target} PRIVATE ${QVX_WARNINGS} ${QVX_COMMON_FLAGS})
    else()
      add_library(${target} INTERFACE)
    endif()
  endforeach()
  set(manifest "")
  foreach(folder ${folders})
    _qvx_folder_id(id "${folder}")
    get_property(target GLOBAL PROPERTY QVX_FOLDER_TARGET_${id})
    get_property(uses GLOBAL PROPERTY QVX_FOLDER_USES_${id})
    get_property(wx GLOBAL PROPERTY QVX_FOLDER_WX_${id})
    get_property(link GLOBAL PROPERTY QVX_FOLDER_LINK_${id})
    get_target_property(type ${target} TYPE)
    set(scope PUBLIC)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(scope INTERFACE)
    endif()
    set(deps)
    list(FIND folders "${folder}" rank)
    foreach(u ${uses})
      _qvx_folder_id(uid "${u}")
      get_property(utarget GLOBAL PROPERTY QVX_FOLDER_TARGET_${uid})
      if(NOT utarget)
        message(FATAL_ERROR "${folder} uses ${u}, which declares no library (qvx_folder)")
      endif()
      # Linked and on the include path, an upward use would build; refused
      # here, it never reaches a build at all.
      list(FIND folders "${u}" usedRank)
      if(NOT usedRank LESS rank)
        message(FATAL_ERROR "${folder} uses ${u}, which does not rank below it (rank ${rank} against ${usedRank}): "
                            "a folder may use only folders declared before it")
      endif()
      list(APPEND deps ${utarget})
    endforeach()
    target_link_libraries(${target} ${scope} ${deps} ${link})
    _qvx_folder_closure(closure "${folder}")
    set(tree ${CMAKE_BINARY_DIR}/qvx_include/${target})
    _qvx_include_tree(${tree} "${closure}")
    target_include_directories(${target} ${scope} ${tree})
    if(wx)
      qvx_target_use_wx(${target} ${wx})
    endif()
    if(QVX_SANITIZE)
      _qvx_static_twin(${target} "${deps}" "${link}" "${wx}")
    endif()
    string(REPLACE ";" " " usesText "${uses}")
    string(REPLACE ";" " " wxText "${wx}")
    string(APPEND manifest "${folder}|${usesText}|${wxText}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/qvx_folders.txt "${manifest}")
endfunction()

# A plug-in module holds the whole tree itself: it finds its data folder
# beside its own file, and two copies loaded side by side share nothing. In
# a sanitizer build, where the folders' libraries are shared, each folder
# also gets an archive of the same objects, <target>_static, for the plug-in
# modules to link (QVX_PLUGIN_LINK_SUFFIX names it).
function(_qvx_static_twin target deps link wx)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    add_library(${target}_static INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(${target}_static STATIC $<TARGET_OBJECTS:${target}>)
    set(scope PUBLIC)
  endif()
  set(twins)
  foreach(d ${deps} ${link})
    if(d IN_LIST QVX_FOLDER_TARGETS)
      list(APPEND twins ${d}_static)
    else()
      list(APPEND twins ${d})
    endif()
  endforeach()
  target_link_libraries(${target}_static ${scope} ${twins})
  if(wx)
    qvx_target_use_wx(${target}_static ${wx})
  endif()
endfunction()

# qvx_target_use_wx(<target> component...): the target and whatever links it use wxWidgets.
# A wx-config call takes most of a second and some forty folders use wx, so
# the top list finds wx once with every component the tree uses
# (wxWidgets_* there), and a folder takes from it the libraries of its own
# components. Were a component's library not found by its name, that
# component set is looked up on its own, once.
function(qvx_target_use_wx target)
  set(libraries)
  set(found TRUE)
  foreach(item ${wxWidgets_LIBRARIES})
    if(NOT item MATCHES "^-lwx_")
      list(APPEND libraries ${item})   # -L, -pthread
    endif()
  endforeach()
  foreach(component ${ARGN})
    if(component STREQUAL "base")
      set(pattern "^-lwx_baseu-")
    elseif(component STREQUAL "adv")
      continue()   # part of core since wx 3.1
    else()
      set(pattern "^-lwx_[a-z0-9]+u_${component}-")
    endif()
    set(matched FALSE)
    foreach(item ${wxWidgets_LIBRARIES})
      if(item MATCHES "${pattern}")
        list(APPEND libraries ${item})
        set(matched TRUE)
      endif()
    endforeach()
    if(NOT matched)
      set(found FALSE)
    endif()
  endforeach()
  set(includes ${wxWidgets_INCLUDE_DIRS})
  set(definitions ${wxWidgets_DEFINITIONS})
  set(flags ${wxWidgets_CXX_FLAGS})
  if(NOT found)
    string(REPLACE ";" "_" set "${ARGN}")
    get_property(known GLOBAL PROPERTY QVX_WX_${set}_KNOWN)
    if(NOT known)
      find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
      foreach(v INCLUDE_DIRS DEFINITIONS CXX_FLAGS LIBRARIES)
        set_property(GLOBAL PROPERTY QVX_WX_${set}_${v} "${wxWidgets_${v}}")
      endforeach()
      set_property(GLOBAL PROPERTY QVX_WX_${set}_KNOWN TRUE)
    endif()
    get_property(includes GLOBAL PROPERTY QVX_WX_${set}_INCLUDE_DIRS)
    get_property(definitions GLOBAL PROPERTY QVX_WX_${set}_DEFINITIONS)
    get_property(flags GLOBAL PROPERTY QVX_WX_${set}_CXX_FLAGS)
    get_property(libraries GLOBAL PROPERTY QVX_WX_${set}_LIBRARIES)
  endif()
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} SYSTEM ${scope} ${includes})
  target_compile_definitions(${target} ${scope} ${definitions})
  target_compile_options(${target} ${scope} ${flags})
  target_link_libraries(${target} ${scope} ${libraries})
endfunction()

# qvx_layer(<name> <library>...): one name for the libraries of a layer that
# spans several folders (qvx_dsp: the DSP folders).
function(qvx_layer name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()

# qvx_add_ranked_subfolders(<name>...): adds the named subfolders of the
# current folder in the order given, bottom to top. A folder's rank is its
# place in the order the build declares folders (the top list, then each
# layer's list): it may declare only folders of lower rank, which
# qvx_make_folders refuses otherwise (and the layering test checks). A subfolder with a CMakeLists.txt that the list
# leaves out stops the configuration, so no folder goes unranked.
function(qvx_add_ranked_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    get_filename_component(name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt AND NOT name IN_LIST ARGN)
      message(FATAL_ERROR "${dir} has no rank: name it in qvx_add_ranked_subfolders() of ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
  foreach(name ${ARGN})
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# for folders outside the layers (tools), where order does not matter.
function(qvx_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT dirs)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Includes every <topic>.cmake of the current folder: a folder whose files come
# in families lists each family in its own file, so adding one touches no
# shared list.
macro(qvx_include_lists)
  file(GLOB _qvx_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _qvx_lists)
  foreach(_qvx_list ${_qvx_lists})
    include(${_qvx_list})
  endforeach()
endmacro()
