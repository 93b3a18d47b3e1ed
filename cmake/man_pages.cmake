# Writes the manual page OUTPUT from its source in docs/ with the version of project() and the
# folder of the example files put in, then gzip's it as Debian keeps pages (-n: no time stamp
# inside) when GZIP names a gzip; WRITTEN is set to the name of the file written. Used when
# configuring (pages to read with man -l) and when installing, where the prefix is known at last.
function(kuv_write_page source output version data gzip written)
  file(READ ${source} text)
  string(REPLACE "@KUV_VERSION@" "${version}" text "${text}")
  string(REPLACE "@KUV_DATA@" "${data}" text "${text}")
  file(WRITE ${output} "${text}")
  set(${written} ${output} PARENT_SCOPE)
  if(gzip)
    execute_process(COMMAND ${gzip} -9 -n -f ${output} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip failed on ${output}")
    endif()
    set(${written} ${output}.gz PARENT_SCOPE)
  endif()
endfunction()
