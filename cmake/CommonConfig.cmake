# One interface target that carries the language level, warnings and Qt's
# strictness switches to every other target of the project.
add_library(brevane_common INTERFACE)
target_compile_features(brevane_common INTERFACE cxx_std_20)
target_compile_options(brevane_common INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra>)
target_compile_definitions(brevane_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)

# Sanitizer builds (the asan preset) switch these on for every target.
option(BREVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(BREVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Sources are globbed. AUTOMOC reruns when a file it has read changes, but not
# when the glob finds a new header. A generated header that lists the sources, and
# that changes only with the list, is one of the files it reads: a new file changes
# it and moc runs again.
function(brevane_track_globbed_sources target)
    get_target_property(sources ${target} SOURCES)
    list(JOIN sources "\n// " listed)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_source_list.h)
    file(CONFIGURE OUTPUT ${list_file} CONTENT "// Sources of ${target}:\n// ${listed}\n")
    target_sources(${target} PRIVATE ${list_file})
endfunction()

# Unity builds: the sources of a target are compiled in batches, one compiler run
# for several files, so the Qt, QCoro and standard headers every file includes are
# read once a batch instead of once a file (the test files too: each keeps its
# code in a namespace of its own, tests/CMakeLists.txt).
# ccache still finds the batches of another clone (it hashes the preprocessed
# batch, whose paths it reads relative to the checkout). A file whose names clash
# with another's in a batch is kept out with SKIP_UNITY_BUILD_INCLUSION.
option(BREVANE_UNITY_BUILD "Compile each target's sources in batches" ON)
# A batch includes its files by their absolute paths, so __FILE__ (in every
# QVERIFY and QCOMPARE) would name the checkout and differ between clones; named
# relative to the checkout, the batches of another clone hit the cache.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()
set(CMAKE_UNITY_BUILD ${BREVANE_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
