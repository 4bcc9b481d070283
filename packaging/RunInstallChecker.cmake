# The last step of an installation: SFInstal runs in the program folder, as it does at the end
# of every installation, and what it logged is shown. Set by the caller: SIFTON_PROGRAM_DIR and
# SIFTON_STAGED_SETTINGS. A staged installation (DESTDIR, as when the package is built) keeps
# the builder's own settings and desktop out of it and must be complete.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SIFTON_PROGRAM_DIR}")
set(command "${folder}/SFInstal")
set(staged FALSE)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  set(staged TRUE)
  file(MAKE_DIRECTORY "${SIFTON_STAGED_SETTINGS}")
  set(command ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
      "XDG_CONFIG_HOME=${SIFTON_STAGED_SETTINGS}" ${command})
endif()
message(STATUS "Checking the installation: ${folder}/SFInstal")
execute_process(COMMAND ${command} WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(WARNING "SFInstal did not run to its end: ${result}")
endif()
set(log "${folder}/SiftonInstallErrors.log")
if(EXISTS "${log}")
  file(READ "${log}" problems)
  if(staged)
    message(FATAL_ERROR "The staged installation is not complete:\n${problems}")
  endif()
  message(WARNING "The installation is not complete:\n${problems}")
endif()
