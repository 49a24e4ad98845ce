# Build helpers shared by every folder.

set(QVX_WARNINGS -Wall -Wextra)
set(QVX_COMMON_FLAGS -ffp-contract=off)
# QVX_SANITIZE: ON for AddressSanitizer and UndefinedBehaviorSanitizer,
# "thread" for ThreadSanitizer (the two cannot share a build).
if(QVX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(QVX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Flags for every target of ours (not for third-party code).
function(qvx_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${QVX_WARNINGS} ${QVX_COMMON_FLAGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# qvx_sources(<layer> file...): adds files of the current folder to a layer library.
function(qvx_sources layer)
  foreach(f ${ARGN})
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY QVX_SOURCES_${layer} ${abs})
  endforeach()
endfunction()

# qvx_make_layer(<layer> below...): the static library qvx_<layer> of every file
# added to it, linked to the layers below it. A layer with no files yet is an
# interface library so that whatever links it still builds.
function(qvx_make_layer layer)
  get_property(srcs GLOBAL PROPERTY QVX_SOURCES_${layer})
  set(deps)
  foreach(d ${ARGN})
    list(APPEND deps qvx_${d})
  endforeach()
  if(srcs)
    add_library(qvx_${layer} STATIC ${srcs})
    qvx_target_defaults(qvx_${layer})
    target_include_directories(qvx_${layer} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(qvx_${layer} PUBLIC ${deps})
  else()
    add_library(qvx_${layer} INTERFACE)
    target_include_directories(qvx_${layer} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(qvx_${layer} INTERFACE ${deps})
  endif()
endfunction()

# qvx_layer_use_wx(<layer> component...): the layer and whatever links it use wxWidgets.
function(qvx_layer_use_wx layer)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  get_target_property(type qvx_${layer} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  target_include_directories(qvx_${layer} SYSTEM ${scope} ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(qvx_${layer} ${scope} ${wxWidgets_DEFINITIONS})
  target_compile_options(qvx_${layer} ${scope} ${wxWidgets_CXX_FLAGS})
  target_link_libraries(qvx_${layer} ${scope} ${wxWidgets_LIBRARIES})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so a new facility or module family needs no line here.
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
