# CHORDWELL_SANITIZER=address|thread adds the sanitizer to every target.
#
# address: AddressSanitizer with UndefinedBehaviorSanitizer, including the two float
# checks that -fsanitize=undefined leaves out, every report fatal. With clang and
# CHORDWELL_FUZZ the same build also makes the fuzz targets (tests/fuzz).
# thread: ThreadSanitizer; tests/tsan.supp names the one race inside JUCE it may meet.
set(CHORDWELL_SANITIZER "" CACHE STRING "Build with a sanitizer: address or thread")
option(CHORDWELL_FUZZ "With CHORDWELL_SANITIZER=address and clang: also build the libFuzzer targets" OFF)

if(CHORDWELL_SANITIZER STREQUAL "address")
    set(CHORDWELL_SANITIZER_FLAGS
        -fsanitize=address,undefined,float-divide-by-zero,float-cast-overflow
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    set(runtime asan)
elseif(CHORDWELL_SANITIZER STREQUAL "thread")
    set(CHORDWELL_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    set(runtime tsan)
elseif(NOT CHORDWELL_SANITIZER STREQUAL "")
    message(FATAL_ERROR "CHORDWELL_SANITIZER must be empty, address or thread")
endif()

if(CHORDWELL_FUZZ AND NOT (CHORDWELL_SANITIZER STREQUAL "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    message(FATAL_ERROR "CHORDWELL_FUZZ needs clang (CC=clang CXX=clang++) and CHORDWELL_SANITIZER=address")
endif()

if(CHORDWELL_SANITIZER_FLAGS)
    add_compile_options(${CHORDWELL_SANITIZER_FLAGS})
    add_link_options(${CHORDWELL_SANITIZER_FLAGS})

    # JUCE's own modules and wrappers compile four times faster unoptimised, and the
    # sanitizers check them all the same.
    set(CHORDWELL_JUCE_COMPILE_OPTIONS -O0)

    # Two checks are left out of JUCE's code only (Chordwell's own code keeps every
    # check), for what JUCE 7.0.5's LV2 wrapper does with every host's buffers: it reads
    # events at addresses that are not always 8-byte aligned (harmless on x86), and
    # computes `atom + 1` for an absent (null) atom before it looks whether it is there.
    if(CHORDWELL_SANITIZER STREQUAL "address")
        list(APPEND CHORDWELL_JUCE_COMPILE_OPTIONS -fno-sanitize=alignment,pointer-overflow)
    endif()

    # Hosts that load the plug-in (jalv in the tests) are not built with the sanitizer:
    # its shared runtime must be preloaded into them. Everything else uses that same
    # shared runtime too (gcc's default; clang links a static one unless told), so that
    # the plug-in and the programs that load it at build time agree on it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(runtime_file libclang_rt.${runtime}-x86_64.so)
    else()
        set(runtime_file lib${runtime}.so)
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_file}
                    OUTPUT_VARIABLE CHORDWELL_SANITIZER_PRELOAD OUTPUT_STRIP_TRAILING_WHITESPACE)

    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        get_filename_component(runtime_folder ${CHORDWELL_SANITIZER_PRELOAD} DIRECTORY)
        add_link_options(-shared-libsan -Wl,-rpath,${runtime_folder})
    endif()
endif()
