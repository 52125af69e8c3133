# What the Windows programs load at run time besides their own code: the Qt DLLs, the MinGW
# runtime DLLs and Qt's Arabic translation.
#
# When the build is made on Linux its programs (the tests and the benchmarks) run under Wine,
# through a wrapper with a prefix of the build's own and those DLLs on Wine's search path, in the
# Arabic locale, so that Wine uses the Arabic code page 1256 as an Arabic Windows does.

# The folders holding the DLLs the programs load.
get_target_property(korvela_qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(KORVELA_QT_BINDIR "${korvela_qt_core}" DIRECTORY)
get_filename_component(KORVELA_QT_PREFIX "${KORVELA_QT_BINDIR}" DIRECTORY)
set(KORVELA_MINGW_RUNTIME)
if(MINGW)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "The compiler does not know where ${dll} is")
        endif()
        list(APPEND KORVELA_MINGW_RUNTIME "${path}")
    endforeach()
endif()
set(korvela_dll_dirs "${KORVELA_QT_BINDIR}")
foreach(path IN LISTS KORVELA_MINGW_RUNTIME)
    get_filename_component(dir "${path}" DIRECTORY)
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND korvela_dll_dirs "${dir}")
endforeach()
list(REMOVE_DUPLICATES korvela_dll_dirs)

# Qt's Arabic translation: Qt's own, or when Qt was built for Windows elsewhere, the host's, which
# is the same file.
find_file(KORVELA_QTBASE_AR qtbase_ar.qm
          PATHS ${KORVELA_QT_PREFIX}/translations ${QT_HOST_PATH}/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(KORVELA_TRANSLATIONS_DIR "${KORVELA_QTBASE_AR}" DIRECTORY)

if(NOT CMAKE_CROSSCOMPILING)
    return()
endif()

# Wine sees the Linux file system as drive Z:.
set(KORVELA_WINEPATH)
foreach(dir IN LISTS korvela_dll_dirs)
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND KORVELA_WINEPATH "${dir}")
endforeach()

# The programs of the build find Qt's plugins in its prefix and the translation where the host
# keeps it.
foreach(dir app tests bench)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${dir}/qt.conf CONTENT
         "[Paths]\nPrefix = Z:${KORVELA_QT_PREFIX}\nTranslations = Z:${KORVELA_TRANSLATIONS_DIR}\n")
endforeach()

# Qt's offscreen platform on Windows reads its fonts from one folder: the host's files of the
# families the windows use, as the Linux build finds them.
find_program(KORVELA_FC_LIST fc-list NO_CMAKE_FIND_ROOT_PATH)
if(KORVELA_FC_LIST)
    set(KORVELA_FONTDIR ${CMAKE_BINARY_DIR}/fonts)
    file(MAKE_DIRECTORY ${KORVELA_FONTDIR})
    foreach(family "Noto Sans Arabic" "Amiri" "Noto Sans" "DejaVu Sans" "DejaVu Serif")
        execute_process(COMMAND ${KORVELA_FC_LIST} -f "%{file}\n" "${family}"
                        OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(REPLACE "\n" ";" files "${files}")
        foreach(file IN LISTS files)
            get_filename_component(name "${file}" NAME)
            file(CREATE_LINK "${file}" "${KORVELA_FONTDIR}/${name}" SYMBOLIC)
        endforeach()
    endforeach()
    string(REPLACE "/" "\\" KORVELA_WINE_FONTDIR "Z:${KORVELA_FONTDIR}")
endif()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(KORVELA_WINE wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()
