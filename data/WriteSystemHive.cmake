# sifton_write_system_hive(TEMPLATE OUTPUT PROGRAM_FOLDER [VIM path] [WINEDIT path] [TEXTPAD path]):
# writes the system hive from its template, with @SIFTON_HHCTRL_OCX@ standing for the full path
# of HHCTRL.OCX in PROGRAM_FOLDER and @SIFTON_EDITOR_KEYS@ for the registrations of the editors
# found on this machine: "Vim.Application" (its class id and LocalServer32) for a Vim, and the
# "App Paths" keys of WinEdit and TextPad; an editor not found is not registered. Paths are
# written as registry strings (backslashes and quotes escaped). Used at configure time for the
# build directory and by the installation for its own prefix.
function(sifton_registry_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(sifton_write_system_hive template output program_folder)
  cmake_parse_arguments(PARSE_ARGV 3 EDITOR "" "VIM;WINEDIT;TEXTPAD" "")
  sifton_registry_string(SIFTON_HHCTRL_OCX "${program_folder}/HHCTRL.OCX")
  set(keys "")
  if(EDITOR_VIM)
    set(vim_class "{0F0BFAE1-4C90-11D1-82D7-0004AC368519}")
    sifton_registry_string(vim "${EDITOR_VIM}")
    string(APPEND keys "; The Vim found on this machine, under the class id of Vim's automation server.\n"
           "[HKEY_CLASSES_ROOT\\Vim.Application]\n@=\"Vim Application\"\n\n"
           "[HKEY_CLASSES_ROOT\\Vim.Application\\CLSID]\n@=\"${vim_class}\"\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\${vim_class}]\n@=\"Vim Application\"\n\n"
           "[HKEY_CLASSES_ROOT\\CLSID\\${vim_class}\\LocalServer32]\n@=\"${vim}\"\n\n")
  endif()
  foreach(editor WINEDIT TEXTPAD)
    if(EDITOR_${editor})
      if(editor STREQUAL "WINEDIT")
        set(app "WinEdit.exe")
      else()
        set(app "TextPad.exe")
      endif()
      sifton_registry_string(path "${EDITOR_${editor}}")
      string(APPEND keys "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\${app}]\n"
             "@=\"${path}\"\n\n")
    endif()
  endforeach()
  set(SIFTON_EDITOR_KEYS "${keys}")
  configure_file(${template} ${output} @ONLY)
endfunction()
