# Writes the manual page from its template: the version, the render's options as the program
# itself lists them from its tables of pictures and parameters, and the numbers of its limits.
# Variables: PROGRAM, TEMPLATE, OUTPUT, PROJECT_VERSION.
execute_process(COMMAND ${PROGRAM} --manual-options
                OUTPUT_VARIABLE RENDER_OPTIONS
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --manual-options failed: ${status}")
endif()
# The numbers the text states come from the program's constants: one NAME=value line each.
execute_process(COMMAND ${PROGRAM} --manual-values
                OUTPUT_VARIABLE values
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --manual-values failed: ${status}")
endif()
string(REGEX MATCHALL "[A-Z_]+=[0-9]+" values "${values}")
foreach(value IN LISTS values)
  string(REGEX REPLACE "=.*" "" name "${value}")
  string(REGEX REPLACE ".*=" "" number "${value}")
  set(${name} ${number})
endforeach()
# The template holds the placeholder on a line of its own.
string(REGEX REPLACE "\n$" "" RENDER_OPTIONS "${RENDER_OPTIONS}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
