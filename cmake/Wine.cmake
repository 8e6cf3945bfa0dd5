# Runs the Windows build's programs under Wine: CTest's tests, and anything the
# build runs (CMAKE_CROSSCOMPILING_EMULATOR), through a script made here that
# keeps a Wine prefix of the build's own in build/windows/wine.
find_program(BREVANE_WINE wine REQUIRED)
set(BREVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
set(BREVANE_WINDOWS_PREFIX ${BREVANE_WINDOWS_PREFIX})
# Wine maps the Unix root to drive Z:, so Unix paths serve in WINEPATH.
set(BREVANE_WINDOWS_PREFIX_WIN ${BREVANE_WINDOWS_PREFIX})
# The MinGW runtime (libstdc++, libgcc, winpthread) and zlib.
set(BREVANE_WINE_DLL_DIRS "/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
