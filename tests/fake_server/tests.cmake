# The program test starts the real fake-server program.
tarvik_test_built_file(fake-server)
tarvik_test_program(fake_server_program_test program)
add_dependencies(${program} fake-server)

# In CI the TLS test fails rather than skips when it cannot make its certificate.
tarvik_test_command(fake_server_tls_test command)
add_test(NAME fake_server_tls_test_in_ci_without_openssl COMMAND ${command})
set_tests_properties(fake_server_tls_test_in_ci_without_openssl PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "CI=true;PATH=${CMAKE_CURRENT_BINARY_DIR}/no-tools;QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    PASS_REGULAR_EXPRESSION "CI must run this test")

# The demo tests run the real program in demo mode; the run script's test starts it through the
# script's own functions.
foreach(t demo_company_test run_script_test)
    tarvik_test_program(${t} program)
    add_dependencies(${program} fake-server)
endforeach()
