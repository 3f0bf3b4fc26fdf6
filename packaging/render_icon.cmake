# Renders one SVG drawing to a square PNG: cmake -DTOOL= -DSIZE= -DSVG= -DPNG= -P this.
# rsvg-convert writes no time stamp, so the same drawing always gives the same file.
get_filename_component(folder ${PNG} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(
  COMMAND ${TOOL} --width=${SIZE} --height=${SIZE} --keep-aspect-ratio
          --format=png --output=${PNG} ${SVG}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${PNG})
  file(REMOVE ${PNG})
  message(FATAL_ERROR "${TOOL} could not render ${SVG} at ${SIZE}x${SIZE} "
                      "(status ${status}): ${errors}")
endif()
