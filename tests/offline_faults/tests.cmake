include(${CMAKE_CURRENT_LIST_DIR}/library.cmake)
tarvik_test_program(offline_faults_test program)
target_link_libraries(${program} PRIVATE tarvik_offline_faults)
add_dependencies(${program} offline_fault_client)
target_compile_definitions(${program} PRIVATE
    OFFLINE_FAULT_CLIENT="$<TARGET_FILE:offline_fault_client>")
