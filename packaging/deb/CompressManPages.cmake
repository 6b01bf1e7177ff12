# Run by CPack on the staged tree before the .deb is made: every manual page gzipped as
# Debian wants it, without a time stamp so the package builds the same twice.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
