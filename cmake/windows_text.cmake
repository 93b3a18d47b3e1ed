# Writes a text file of the Windows zip, its lines ending in CR LF as Notepad and type show
# them: a manual page set as text by groff (PAGE), or a file with the version put in (TEXT).
# Run as cmake -DPAGE=file.1|-DTEXT=file -DOUT=... [-DGROFF=...] [-DVERSION=...] -P this file.
if(PAGE)
  # -rHY=0: whole words, so that a search in the text finds every one.
  execute_process(COMMAND ${GROFF} -k -man -rHY=0 -Tutf8 -P-cbou ${PAGE}
    OUTPUT_VARIABLE text RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed OR errors)
    message(FATAL_ERROR "groff failed on ${PAGE}: ${errors}")
  endif()
else()
  file(READ ${TEXT} text)
  string(REPLACE "@KUV_VERSION@" "${VERSION}" text "${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
