# The programs use PellixKit through its public headers only: what sits in an internal/
# folder pulls in libcurl, libtiff or libpng and may change with the library.
file(GLOB_RECURSE sources ${SOURCE_DIR}/pellix-dava/*.[ch]pp ${SOURCE_DIR}/pellix-server/*.[ch]pp
     ${SOURCE_DIR}/PellixDava/*.[ch]pp)
set(offenders "")
foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "#include +\"PellixKit/.*/internal/")
    if(lines)
        list(APPEND offenders "${source}: ${lines}")
    endif()
endforeach()
if(offenders)
    list(JOIN offenders "\n" text)
    message(FATAL_ERROR "internal PellixKit headers included by a program:\n${text}")
endif()
