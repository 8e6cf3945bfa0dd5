# Installing the programs and the Debian package (docs/packaging.md).
# Included from the top-level list file, so that CPack sees these variables.
#
#   bin/                                      brevane-manager, brevane-cli
#   lib/brevane-manager/7342USB.so            the USB-MIDI library (stand-in or the maker's)
#   share/applications, share/metainfo        the menu entry and the AppStream data
#   share/icons/hicolor/*/apps                the icon, scalable and 48, 128, 256 pixels
#   share/man/man1                            manual pages made from --help
#   share/bash-completion/completions         completion for brevane-cli
#   share/doc/brevane-manager                 copyright, changelog
#
# The module catalogues, translations and pictures are compiled into the programs
# as Qt resources: nothing else is read from disk at run time.

set(brevane_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(brevane_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/brevane-manager)

install(TARGETS brevane-manager brevane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Relocations resolved at start and then read-only, as Debian builds its binaries.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach(target brevane-manager brevane-cli brevane_native)
        target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    endforeach()
endif()

# The maker's library takes the stand-in's place when the build is given one.
set(BREVANE_MAKER_LIBRARY "" CACHE FILEPATH
    "The maker's USB-MIDI library to install instead of our stand-in")
set(brevane_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(BREVANE_MAKER_LIBRARY)
    get_target_property(brevane_library_suffix brevane_native SUFFIX)
    if(NOT brevane_library_suffix)
        set(brevane_library_suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    endif()
    install(FILES ${BREVANE_MAKER_LIBRARY} DESTINATION ${BREVANE_INSTALL_LIBRARY_DIR}
            RENAME 7342USB${brevane_library_suffix} PERMISSIONS ${brevane_library_permissions})
else()
    install(TARGETS brevane_native
            LIBRARY DESTINATION ${BREVANE_INSTALL_LIBRARY_DIR}
                    PERMISSIONS ${brevane_library_permissions}
            RUNTIME DESTINATION ${BREVANE_INSTALL_LIBRARY_DIR})
endif()

# The menu entry, the AppStream data and the icon, all named after the app id.
install(FILES ${brevane_packaging_dir}/${BREVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${brevane_packaging_dir}/${BREVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/assets/art/icons/${BREVANE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${size}x${size}/apps/${BREVANE_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES ${brevane_packaging_dir}/brevane-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brevane-cli)

# The release in the changelog and the AppStream data is the project's version.
file(STRINGS ${brevane_packaging_dir}/changelog brevane_changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "^brevane-manager \\(([^)]*)\\)" brevane_match "${brevane_changelog_top}")
set(brevane_changelog_version "${CMAKE_MATCH_1}")
file(READ ${brevane_packaging_dir}/${BREVANE_APP_ID}.metainfo.xml brevane_metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" brevane_match "${brevane_metainfo}")
if(NOT brevane_changelog_version STREQUAL PROJECT_VERSION
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The first entries of packaging/changelog and of the releases in "
                        "packaging/${BREVANE_APP_ID}.metainfo.xml must be version ${PROJECT_VERSION}")
endif()

# Generated files: the compressed changelog and the manual pages, made from the
# programs' own --help so that they say what the programs do. Debian keeps both
# compressed with gzip -9n (no name or time stamp).
set(brevane_generated_dir ${CMAKE_BINARY_DIR}/packaging)
find_program(BREVANE_GZIP gzip REQUIRED)
add_custom_command(
    OUTPUT ${brevane_generated_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${brevane_generated_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${brevane_packaging_dir}/changelog ${brevane_generated_dir}/changelog
    COMMAND ${BREVANE_GZIP} -9nf ${brevane_generated_dir}/changelog
    DEPENDS ${brevane_packaging_dir}/changelog
    VERBATIM)
set(brevane_generated_files ${brevane_generated_dir}/changelog.gz)
install(FILES ${brevane_packaging_dir}/copyright ${brevane_generated_dir}/changelog.gz
        DESTINATION ${brevane_doc_dir})

find_program(BREVANE_HELP2MAN help2man)
if(BREVANE_HELP2MAN)
    set(brevane_man_summary_brevane-manager
        "manage a Brevane multi-effects device: presets, IRs, sound clones, firmware")
    set(brevane_man_summary_brevane-cli
        "manage the presets, clones and IRs of a Brevane device from a terminal")
    foreach(program brevane-manager brevane-cli)
        set(page ${brevane_generated_dir}/${program}.1)
        add_custom_command(
            OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${brevane_generated_dir}
            COMMAND ${BREVANE_HELP2MAN} --no-info --section=1
                    --name=${brevane_man_summary_${program}}
                    --include=${brevane_packaging_dir}/man/${program}.h2m
                    --output=${page} $<TARGET_FILE:${program}>
            COMMAND ${BREVANE_GZIP} -9nf ${page}
            DEPENDS ${program} ${brevane_packaging_dir}/man/${program}.h2m
            COMMENT "Writing the manual page of ${program}"
            VERBATIM)
        list(APPEND brevane_generated_files ${page}.gz)
        install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
else()
    message(WARNING "help2man not found: no manual pages (scripts/install-deps.sh installs it)")
endif()
add_custom_target(brevane_packaging_files ALL DEPENDS ${brevane_generated_files})

# The Debian package: brevane-manager_<version>_<arch>.deb, from `cpack` in the
# build folder (scripts/check-package.sh builds and checks it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevane-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brevane Audio")
set(CPACK_PACKAGE_CONTACT "Brevane Manager maintainers <maintainers@brevane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manager for Brevane multi-effects devices")
set(CPACK_PACKAGE_DESCRIPTION
    "Brevane Manager finds a multi-effects device of the Brevane family on USB and
shows the presets, user impulse responses (IRs) and sound clones stored on it.
It renames, empties and resets them, exports presets to .prst files and imports
them again, imports IRs from WAV files and tone models into clone slots, and
updates the device firmware. The window speaks English and Chinese; the
brevane-cli command does the same from a terminal.
.
Without the maker's USB-MIDI library the package carries a stand-in that
simulates the five device models, so the program can be tried without one.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link are found by dpkg-shlibdeps; what Qt loads at run
# time is named here: the platform plugins (the window), the SQLite driver of the
# history of changes, and the fonts the Chinese texts are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
