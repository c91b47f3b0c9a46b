# The program test runs the real tarvik_mobile with the real application library.
target_compile_definitions(app_program_test PRIVATE
    TARVIK_HOST_EXE="$<TARGET_FILE:tarvik_mobile>"
    TARVIK_APP_LIBRARY="$<TARGET_FILE:app>")
add_dependencies(app_program_test tarvik_mobile app)
