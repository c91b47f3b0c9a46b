# The program test runs the real tarvik_mobile with the real application library.
tarvik_test_built_file(tarvik_mobile app)
add_dependencies(app_program_test tarvik_mobile app)
