# The last step of an installation: SFInstal runs in the program folder, as it does at the end
# of every installation, and what it logged is shown. Set by the caller: SIFTON_PROGRAM_DIR and
# SIFTON_STAGED_SETTINGS. An installation runs on a console: the checker's message goes to
# standard error, never into a box. A staged installation (DESTDIR, as when the package is
# built) keeps the builder's own settings out of it and must be complete.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SIFTON_PROGRAM_DIR}")
set(environment --unset=DISPLAY --unset=WAYLAND_DISPLAY)
set(staged FALSE)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  set(staged TRUE)
  set(state "${SIFTON_STAGED_SETTINGS}/state")
  file(MAKE_DIRECTORY "${SIFTON_STAGED_SETTINGS}")
  list(APPEND environment "XDG_CONFIG_HOME=${SIFTON_STAGED_SETTINGS}/config"
       "XDG_DATA_HOME=${SIFTON_STAGED_SETTINGS}/data" "XDG_STATE_HOME=${state}")
elseif("$ENV{XDG_STATE_HOME}" MATCHES "^/")
  set(state "$ENV{XDG_STATE_HOME}")
else()
  set(state "$ENV{HOME}/.local/state")
endif()
message(STATUS "Checking the installation: ${folder}/SFInstal")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} "${folder}/SFInstal"
                WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(WARNING "SFInstal did not run to its end: ${result}")
endif()
set(log "${state}/Marrowby/Sifton/SiftonInstallErrors.log")
if(EXISTS "${log}")
  file(READ "${log}" problems)
  if(staged)
    message(FATAL_ERROR "The staged installation is not complete:\n${problems}")
  endif()
  message(WARNING "The installation is not complete:\n${problems}")
endif()
