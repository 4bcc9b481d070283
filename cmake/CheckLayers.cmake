# Checks that every source file includes only what its folder's README allows.
#
# A folder that takes part names its allowed folders in a line of its README.md:
#     May include: `lib/common`, `lib/platform`, Qt
# Each entry in backquotes is a folder of the tree (`lib/*` stands for every folder below lib/);
# the word Qt allows Qt's headers. A folder may always include its own files. An include is
# resolved as the compiler resolves it: beside the including file, then below app/, lib/ and the
# top of the tree; what resolves nowhere is a system header and is not checked, except Qt's.
#
# Run at configure time by the top-level CMakeLists.txt, and as a test with
#     cmake -DSIFTON_ROOT=DIR -P cmake/CheckLayers.cmake
if(NOT SIFTON_ROOT)
  set(SIFTON_ROOT ${PROJECT_SOURCE_DIR})
endif()

file(GLOB_RECURSE _layer_readmes RELATIVE ${SIFTON_ROOT}
     ${SIFTON_ROOT}/lib/*README.md ${SIFTON_ROOT}/ui/README.md ${SIFTON_ROOT}/app/*README.md
     ${SIFTON_ROOT}/editor/*README.md)
set(_layer_faults "")
foreach(readme ${_layer_readmes})
  get_filename_component(folder ${readme} DIRECTORY)
  file(STRINGS ${SIFTON_ROOT}/${readme} rule REGEX "^May include:")
  if(NOT rule)
    continue()
  endif()
  string(REGEX MATCHALL "`[^`]+`" allowed "${rule}")
  string(REPLACE "`" "" allowed "${allowed}")
  list(APPEND allowed ${folder})
  string(FIND "${rule}" " Qt" qt_at)

  # The folder's own sources, without those of sub-folders that have a README of their own.
  file(GLOB sources ${SIFTON_ROOT}/${folder}/*.cpp ${SIFTON_ROOT}/${folder}/*.h)
  foreach(src ${sources})
    get_filename_component(src_dir ${src} DIRECTORY)
    file(STRINGS ${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" name "${line}")
      if(line MATCHES "include[ \t]*<Q")
        if(qt_at EQUAL -1)
          list(APPEND _layer_faults "${src}: ${name} (Qt is not allowed in ${folder})")
        endif()
        continue()
      endif()
      set(target "")
      foreach(base ${src_dir} ${SIFTON_ROOT}/app ${SIFTON_ROOT}/lib ${SIFTON_ROOT})
        if(EXISTS ${base}/${name} AND NOT IS_DIRECTORY ${base}/${name})
          set(target ${base}/${name})
          break()
        endif()
      endforeach()
      if(NOT target)
        continue()
      endif()
      file(RELATIVE_PATH rel ${SIFTON_ROOT} ${target})
      get_filename_component(target_folder ${rel} DIRECTORY)
      set(ok FALSE)
      foreach(entry ${allowed})
        if(entry MATCHES "^(.*)/\\*$")
          if(target_folder MATCHES "^${CMAKE_MATCH_1}(/|$)")
            set(ok TRUE)
          endif()
        elseif(target_folder STREQUAL entry OR target_folder MATCHES "^${entry}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        list(APPEND _layer_faults "${src}: ${name} (${target_folder} is not allowed in ${folder})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_layer_faults)
  list(JOIN _layer_faults "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers (see each folder's README.md):\n  ${text}")
endif()
