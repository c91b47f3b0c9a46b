# In CI a TLS test that cannot make its certificate fails rather than skips: run it with CI=true
# and no openssl on the PATH, and expect that failure.
tarvik_test_command(api_client_tls_test command)
add_test(NAME api_client_tls_test_in_ci_without_openssl COMMAND ${command})
set_tests_properties(api_client_tls_test_in_ci_without_openssl PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "CI=true;PATH=${CMAKE_CURRENT_BINARY_DIR}/no-tools;QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    PASS_REGULAR_EXPRESSION "CI must run this test")

# The program the restart test starts, which starts itself again.
add_executable(program_restart_helper ${CMAKE_CURRENT_LIST_DIR}/program_restart_helper.cpp)
target_link_libraries(program_restart_helper PRIVATE app_data)
tarvik_warnings(program_restart_helper)
tarvik_test_program(program_restart_test program)
add_dependencies(${program} program_restart_helper)
tarvik_test_built_file(program_restart_helper)
