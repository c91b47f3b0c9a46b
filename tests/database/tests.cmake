# The program the crash test starts and kills while it writes.
add_executable(store_crash_writer ${CMAKE_CURRENT_LIST_DIR}/store_crash_writer.cpp)
target_include_directories(store_crash_writer PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(store_crash_writer PRIVATE app_data)
tarvik_warnings(store_crash_writer)
tarvik_test_program(box_crash_test program)
add_dependencies(${program} store_crash_writer)
tarvik_test_built_file(store_crash_writer)

# The program the lock test starts several times over one box.
add_executable(store_lock_holder ${CMAKE_CURRENT_LIST_DIR}/store_lock_holder.cpp)
target_link_libraries(store_lock_holder PRIVATE app_data)
tarvik_warnings(store_lock_holder)
tarvik_test_program(store_lock_test program)
add_dependencies(${program} store_lock_holder)
tarvik_test_built_file(store_lock_holder)

# A coverage-guided fuzzer for the frame parser, where the compiler can build one.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
    set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer")
    check_cxx_source_compiles([[
        #include <cstddef>
        #include <cstdint>
        extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }
    ]] TARVIK_HAVE_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(TARVIK_HAVE_LIBFUZZER)
        # The parser's own sources, so that the fuzzer's coverage reaches into them.
        set(src ${CMAKE_SOURCE_DIR}/app/database)
        add_executable(frame_fuzzer ${CMAKE_CURRENT_LIST_DIR}/frame_fuzzer.cpp
            ${src}/box_frame.cpp ${src}/record_codec.cpp ${src}/crc32.cpp
            ${src}/builtin_adapters.cpp ${src}/stored_fields.cpp)
        target_include_directories(frame_fuzzer PRIVATE ${CMAKE_CURRENT_LIST_DIR})
        target_link_libraries(frame_fuzzer PRIVATE app_core ZLIB::ZLIB)
        target_compile_options(frame_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(frame_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
        tarvik_warnings(frame_fuzzer)
    endif()
endif()
