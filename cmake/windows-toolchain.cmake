# The Windows build (the windows preset): MinGW-w64 GCC 12 with POSIX threads,
# against the prefix of Qt 6.4.2 and the small libraries cross-built from
# Debian's sources. The prefix comes as one archive, found at
# $BREVANE_WINDOWS_DEPS (the archive or its folder) or in ../shared/windows/ beside
# the checkout, and is unpacked into the build tree, never into the checkout.
# The toolchain is read again for every compiler check: the unpacked prefix is
# handed on through the environment of this CMake run.
if(NOT DEFINED ENV{BREVANE_WINDOWS_PREFIX})
    set(_brevane_deps "$ENV{BREVANE_WINDOWS_DEPS}")
    if(_brevane_deps STREQUAL "")
        get_filename_component(_brevane_deps "${CMAKE_CURRENT_LIST_DIR}/../../shared/windows" ABSOLUTE)
    endif()
    if(IS_DIRECTORY "${_brevane_deps}")
        file(GLOB _brevane_archive "${_brevane_deps}/qt6-mingw64-*.tar.zst")
    else()
        set(_brevane_archive "${_brevane_deps}")
    endif()
    list(LENGTH _brevane_archive _brevane_count)
    if(NOT _brevane_count EQUAL 1 OR NOT EXISTS "${_brevane_archive}")
        message(FATAL_ERROR "The Windows build needs the archive of its Qt prefix "
                            "(qt6-mingw64-*.tar.zst): set BREVANE_WINDOWS_DEPS to it or to its "
                            "folder, or put it in ../shared/windows/ beside the checkout.")
    endif()
    set(_brevane_unpacked "${CMAKE_BINARY_DIR}/windows-deps")
    file(SHA256 "${_brevane_archive}" _brevane_hash)
    set(_brevane_stamp "${_brevane_unpacked}/.unpacked-${_brevane_hash}")
    if(NOT EXISTS "${_brevane_stamp}")
        message(STATUS "Unpacking ${_brevane_archive}")
        file(REMOVE_RECURSE "${_brevane_unpacked}")
        file(ARCHIVE_EXTRACT INPUT "${_brevane_archive}" DESTINATION "${_brevane_unpacked}")
        file(TOUCH "${_brevane_stamp}")
    endif()
    set(ENV{BREVANE_WINDOWS_PREFIX} "${_brevane_unpacked}/qt6")
endif()
set(BREVANE_WINDOWS_PREFIX "$ENV{BREVANE_WINDOWS_PREFIX}")
include("${BREVANE_WINDOWS_PREFIX}/lib/cmake/Qt6/qt.toolchain.cmake")

# pkg-config (libsndfile, libsamplerate) reads the prefix's files and MinGW's own
# (zlib), never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${BREVANE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
