# Writes the manual page from its template: the version, the options as the program itself
# lists them from its tables of options, pictures and parameters, and the numbers of its limits.
# Variables: PROGRAM, TEMPLATE, OUTPUT, PROJECT_VERSION.

# The output of the program with the option into the variable, without its last newline: the
# template holds each placeholder on a line of its own.
function(program_text option variable)
  execute_process(COMMAND ${PROGRAM} ${option}
                  OUTPUT_VARIABLE text
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${option} failed: ${status}")
  endif()
  string(REGEX REPLACE "\n$" "" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The options of a drawing with the pictures' parameters, those on their own, those of a movie.
program_text(--manual-options RENDER_OPTIONS)
program_text(--manual-replies REPLY_OPTIONS)
program_text(--manual-movie MOVIE_OPTIONS)
# The numbers the text states come from the program's constants: one NAME=value line each.
program_text(--manual-values values)
string(REGEX MATCHALL "[A-Z_]+=[0-9]+" values "${values}")
foreach(value IN LISTS values)
  string(REGEX REPLACE "=.*" "" name "${value}")
  string(REGEX REPLACE ".*=" "" number "${value}")
  set(${name} ${number})
endforeach()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
