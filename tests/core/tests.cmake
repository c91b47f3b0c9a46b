# A source built without the address sanitizer in a program built with it, as the frame fuzzer
# joins its own sources to a core library that may be built either way.
if(TARVIK_SANITIZE)
    add_library(record_pool_unwatched STATIC ${CMAKE_CURRENT_LIST_DIR}/record_pool_unwatched.cpp)
    target_compile_options(record_pool_unwatched PRIVATE -fno-sanitize=address)
    target_link_libraries(record_pool_unwatched PRIVATE app_core)
    tarvik_warnings(record_pool_unwatched)
    tarvik_test_program(record_pool_test program)
    target_link_libraries(${program} PRIVATE record_pool_unwatched)
    target_compile_definitions(${program} PRIVATE TARVIK_TEST_UNWATCHED_SOURCE)
endif()
