include(${CMAKE_CURRENT_LIST_DIR}/library.cmake)
target_link_libraries(offline_faults_test PRIVATE tarvik_offline_faults)
add_dependencies(offline_faults_test offline_fault_client)
target_compile_definitions(offline_faults_test PRIVATE
    OFFLINE_FAULT_CLIENT="$<TARGET_FILE:offline_fault_client>")
