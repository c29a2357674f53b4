# CHORDWELL_SANITIZER=address|thread adds the sanitizer to every target.
#
# address: AddressSanitizer with UndefinedBehaviorSanitizer, including the two float
# checks that -fsanitize=undefined leaves out, every report fatal. With clang and
# CHORDWELL_FUZZ the same build also carries libFuzzer's coverage and the fuzz targets.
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

    if(CHORDWELL_FUZZ)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()

    # Hosts that load the plug-in (jalv in the tests) are not built with the sanitizer:
    # its shared runtime must be preloaded into them.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(runtime_file libclang_rt.${runtime}-x86_64.so)
    else()
        set(runtime_file lib${runtime}.so)
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_file}
                    OUTPUT_VARIABLE CHORDWELL_SANITIZER_PRELOAD OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
