# sifton_write_system_hive(TEMPLATE OUTPUT PROGRAM_FOLDER): writes the system hive from its
# template, with @SIFTON_HHCTRL_OCX@ standing for the full path of HHCTRL.OCX in PROGRAM_FOLDER,
# written as a registry string (backslashes and quotes escaped). Used at configure time for the
# build directory and for the configured prefix, and by the installation for the prefix it is
# given. Editors are not registered here: the program looks for them when it runs, and an
# administrator registers others in the system-wide hive under /etc/xdg.
function(sifton_registry_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(sifton_write_system_hive template output program_folder)
  sifton_registry_string(SIFTON_HHCTRL_OCX "${program_folder}/HHCTRL.OCX")
  configure_file(${template} ${output} @ONLY)
endfunction()
