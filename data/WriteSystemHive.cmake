# sifton_write_system_hive(TEMPLATE OUTPUT PROGRAM_FOLDER): writes the system hive from its
# template, with @SIFTON_HHCTRL_OCX@ standing for the full path of HHCTRL.OCX in PROGRAM_FOLDER
# (written as a registry string: backslashes and quotes escaped). Used at configure time for
# the build directory and by the installation for its own prefix.
function(sifton_write_system_hive template output program_folder)
  set(path "${program_folder}/HHCTRL.OCX")
  string(REPLACE "\\" "\\\\" path "${path}")
  string(REPLACE "\"" "\\\"" path "${path}")
  set(SIFTON_HHCTRL_OCX "${path}")
  configure_file(${template} ${output} @ONLY)
endfunction()
