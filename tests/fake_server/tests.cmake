# The program test starts the real fake-server program.
target_compile_definitions(fake_server_program_test PRIVATE
    TARVIK_FAKE_SERVER_EXE="$<TARGET_FILE:fake-server>")
add_dependencies(fake_server_program_test fake-server)
