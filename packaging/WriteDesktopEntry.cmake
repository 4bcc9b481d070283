# sifton_write_desktop_entry(TEMPLATE OUTPUT PROGRAM): writes the menu entry from its template
# with @SIFTON_EXEC@ standing for PROGRAM's full path, in double quotes (the Exec key's quoting
# rules) when it holds a character other than letters, digits and "/._+-".
function(sifton_write_desktop_entry template output program)
  set(exec "${program}")
  if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
    # Inside a quoted argument `"`, `` ` ``, `$` and `\` are escaped with a backslash; the
    # value as a whole then escapes each backslash once more.
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  set(SIFTON_EXEC "${exec}")
  configure_file(${template} ${output} @ONLY)
endfunction()
