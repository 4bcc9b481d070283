# sifton_version_block(TARGET [FILE_VERSION text] [ORIGINAL_FILENAME text] [DESCRIPTION text])
#
# Compiles a version block into the module TARGET (a program or a shared library): the
# strings CompanyName, FileDescription, FileVersion (the project's version unless given),
# InternalName, LegalCopyright, OriginalFilename (the maker's telephone number unless given),
# ProductName and ProductVersion, in US English with code page 1252. The block is the exported
# data symbol SiftonVersionBlock (see lib/platform/VersionBlock.h); a library that limits its
# exports with a version script lists that symbol among them.
set(SIFTON_VERSION_BLOCK_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionBlock.cpp.in)

function(sifton_version_block target)
  cmake_parse_arguments(PARSE_ARGV 1 VB "" "FILE_VERSION;ORIGINAL_FILENAME;DESCRIPTION" "")
  set(VB_TARGET ${target})
  set(VB_PRODUCT_VERSION ${Sifton_VERSION})
  if(NOT DEFINED VB_FILE_VERSION)
    set(VB_FILE_VERSION ${Sifton_VERSION})
  endif()
  if(NOT DEFINED VB_ORIGINAL_FILENAME)
    set(VB_ORIGINAL_FILENAME "+61 2 5550 1234")
  endif()
  if(NOT DEFINED VB_DESCRIPTION)
    set(VB_DESCRIPTION "Sifton")
  endif()
  set(VB_HEADER ${PROJECT_SOURCE_DIR}/lib/platform/VersionBlock.h)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  configure_file(${SIFTON_VERSION_BLOCK_TEMPLATE} ${source} @ONLY)
  target_sources(${target} PRIVATE ${source})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # A program's symbols are not in its dynamic table unless asked for.
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=SiftonVersionBlock")
  endif()
endfunction()
