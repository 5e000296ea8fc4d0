# Writes a gzipped man page from a program's --help, so the two never say different things.
#   cmake -DPROGRAM=path -DNAME=vortank -DSECTION=6 -DTITLE="..." -DVERSION=x -DOUT=file.gz -P man_page.cmake
# The home folder shows as ~ in the defaults that derive from it.
set(ENV{HOME} "~")
unset(ENV{XDG_DATA_HOME})
unset(ENV{XDG_STATE_HOME})
unset(ENV{XDG_CONFIG_HOME})
unset(ENV{XDG_CACHE_HOME})
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${rc}")
endif()
string(REPLACE "${PROGRAM}" "${NAME}" help "${help}")
# roff: a backslash is \e, and a line may not start with a dot or a quote.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(TOUPPER "${NAME}" upper)
file(WRITE ${OUT}.tmp
     ".TH ${upper} ${SECTION} \"\" \"${NAME} ${VERSION}\" \"${MANUAL}\"\n"
     ".SH NAME\n${NAME} \\- ${TITLE}\n"
     ".SH DESCRIPTION\nThe text of \\fB${NAME} \\-\\-help\\fR:\n.PP\n.nf\n${help}.fi\n")
file(RENAME ${OUT}.tmp ${OUT})
execute_process(COMMAND gzip -9nf ${OUT})
